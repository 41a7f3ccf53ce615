/*
 * Builds a read-only list dialog entirely from a Description. The constructor lays out the
 * optional header, a filter row and the grid, then runs the description's setUp hook. The first
 * show sets the range from three months back to today and may query. btn1Click builds the
 * statement through statement(), with extraFilter's conditions, plus a keys-only statement for a
 * lazy list with a key, and hands them to the grid. Reading a card or pressing Enter in the member
 * box fills or uses the member number and queries the same way.
 */
#include "DateRangeList.h"

#include "cards/QXKVU.h"
#include "cards/ReadCard.h"
#include "foundation/Widgets.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/InputFilters.h"
#include "foundation/Session.h"

#include <QAction>
#include <QDateEdit>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

DateRangeList::DateRangeList(const Description &description, QWidget *parent)
    : QDialog(parent), m_description(description)
{
    const Description &d = m_description;
    setObjectName(d.unit);
    setWindowTitle(d.caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(960, 600);

    // Without the header, lblTitle stays null.
    QGroupBox *header = d.captionHeader ? captionHeader(this, d.caption, lblTitle) : nullptr;

    grpFilter = new QGroupBox(d.filterGroup, this);
    grpFilter->setObjectName(QStringLiteral("grpFilter"));
    m_filterRow = new QHBoxLayout(grpFilter);
    // The member box exists only when a member column is named. Otherwise edt1 stays null, and
    // every later use checks it.
    if (!d.memberColumn.isEmpty()) {
        m_filterRow->addWidget(new QLabel(d.memberLabel, grpFilter));
        edt1 = new QLineEdit(grpFilter);
        edt1->setObjectName(QStringLiteral("edt1"));
        edt1->setMaxLength(Widgets::SearchTextLength);
        edt1->setToolTip(d.memberHint);
        // Blanks are dropped and a to z become capitals, also in a paste.
        FunctionLibrary::attachTypedForm(edt1, FunctionLibrary::UpperCase | FunctionLibrary::NoBlanks);
        // Lets eventFilter see this box's keys.
        edt1->installEventFilter(this);
        Widgets::keepWidthFor(edt1, 10);
        m_filterRow->addWidget(edt1);
    }
    m_filterRow->addWidget(new QLabel(d.dateLabel, grpFilter));
    dtp1 = new QDateEdit(grpFilter);
    dtp1->setObjectName(QStringLiteral("dtp1"));
    m_filterRow->addWidget(dtp1);
    m_filterRow->addWidget(new QLabel(QStringLiteral("至"), grpFilter));
    dtp2 = new QDateEdit(grpFilter);
    dtp2->setObjectName(QStringLiteral("dtp2"));
    m_filterRow->addWidget(dtp2);
    for (QDateEdit *picker : {dtp1, dtp2}) {
        picker->setDisplayFormat(Clock::ShortDateFormat);
        picker->setCalendarPopup(true);
    }
    if (d.readCard) {
        btnReadCard = new QPushButton(QStringLiteral("读IC卡(F2)"), grpFilter);
        btnReadCard->setObjectName(QStringLiteral("btnReadCard"));
        btnReadCard->setAutoDefault(false);
        connect(btnReadCard, &QPushButton::clicked, this, &DateRangeList::btnReadCardClick);
        m_filterRow->addWidget(btnReadCard);
        act1 = new QAction(this);
        act1->setObjectName(QStringLiteral("act1"));
        act1->setShortcut(Qt::Key_F2);
        // WindowShortcut makes F2 work wherever focus is in the window.
        act1->setShortcutContext(Qt::WindowShortcut);
        connect(act1, &QAction::triggered, this, &DateRangeList::act1Execute);
        addAction(act1);
    }
    btn1 = new QPushButton(d.queryButton, grpFilter);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setDefault(true);
    connect(btn1, &QPushButton::clicked, this, &DateRangeList::btn1Click);
    m_filterRow->addWidget(btn1);
    btnClose = new QPushButton(d.closeButton, grpFilter);
    btnClose->setObjectName(d.closeName);
    // autoDefault off keeps Enter on btn1 even while the close button has focus.
    btnClose->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    m_filterRow->addWidget(btnClose);
    m_filterRow->addStretch();

    // Without a listGroup title the grid sits in a plain widget, and its margins are removed
    // below.
    grpList = d.listGroup.isEmpty() ? new QWidget(this) : new QGroupBox(d.listGroup, this);
    grpList->setObjectName(QStringLiteral("grpList"));
    DBGridEh1 = new DataGrid(grpList);
    DBGridEh1->setColumns(d.columns);
    DBGridEh1->setSortingByTitle(d.sortByTitle);
    DBGridEh1->setFrozenColumns(d.frozenColumns);
    // The grid's rowsLoaded re-emits queried. A lazy list whose first rows arrive later thus
    // signals again when they are shown.
    connect(DBGridEh1, &DataGrid::rowsLoaded, this, &DateRangeList::queried);
    auto *listLayout = new QVBoxLayout(grpList);
    listLayout->addWidget(DBGridEh1);
    if (d.listGroup.isEmpty())
        listLayout->setContentsMargins(0, 0, 0, 0);
    if (d.exportable) {
        E1 = new QAction(QStringLiteral("导出到EXCEL"), DBGridEh1);
        E1->setObjectName(QStringLiteral("E1"));
        connect(E1, &QAction::triggered, this, &DateRangeList::E1Click);
        // Export is offered as a right-click action on the grid's view.
        DBGridEh1->view()->addAction(E1);
        DBGridEh1->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    }

    auto *layout = new QVBoxLayout(this);
    if (header)
        layout->addWidget(header);
    layout->addWidget(grpFilter);
    layout->addWidget(grpList, 1);

    // Runs last, after every widget and the layout exist, so the hook can add to filterRow() and
    // layout().
    if (d.setUp)
        d.setUp(*this);
}

QGroupBox *DateRangeList::captionHeader(QWidget *parent, const QString &caption, QLabel *&title)
{
    auto *header = new QGroupBox(parent);
    title = new QLabel(caption, header);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont font = title->font();
    font.setPixelSize(40);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(header))->addWidget(title);
    return header;
}

void DateRangeList::showModal(const Description &description, QWidget *parent)
{
    DateRangeList window(description, parent);
    window.exec();
}

QDate DateRangeList::rangeStart(const QDate &today)
{
    // QDate::addMonths keeps the day where the month has it, else the month's last day.
    return today.addMonths(-3);
}

QString DateRangeList::statement(const Description &d, const QString &member, const QDate &from, const QDate &to,
                                 QVariantList &values, const QStringList &extraConditions, bool keysOnly)
{
    QStringList conditions;
    // Values are bound in the order the conditions are joined: filterValues, then the member
    // value, then the two dates. Values for extraConditions are appended by the caller, because
    // those conditions come last.
    values.clear();
    if (!d.filter.isEmpty()) {
        conditions << d.filter;
        values << d.filterValues;
    }
    if (!d.memberColumn.isEmpty() && !member.isEmpty()) {
        // Db::containsTest takes `value` by reference, and whatever it leaves there is the value
        // bound.
        QVariant value = member;
        QString test = d.memberMatch == Contains ? Db::containsTest(d.memberColumn, member, value)
                                                 : d.memberColumn + QStringLiteral("=?");
        // The keys look the member up in the member column's own index
        // first: a short index to go through, then only the member's rows.
        // A number matched anywhere in the member's number is looked for once
        // in each number there is (stepping from number to number through the
        // index), not in each row: years of sales cost what the members do.
        // Numbers that differ only in letter case are one step; the test
        // gives them one answer, as it matches digits exactly and letters
        // without case.
        if (keysOnly && d.memberMatch == Contains)
            test = QStringLiteral("%1 in (select %1 from %2 where %3 in (with recursive Numbers(Number) as "
                                  "(select min(%3) from %2 union all select (select %3 from %2 where %3 > Number "
                                  "order by %3 limit 1) from Numbers where Number is not null) "
                                  "select Number from Numbers where %4))")
                       .arg(d.key, d.table, d.memberColumn, Db::containsTest(QStringLiteral("Number"), member, value));
        else if (keysOnly)
            test = QStringLiteral("%1 in (select %1 from %2 where %3)").arg(d.key, d.table, test);
        conditions << test;
        values << value;
    }
    // A lazy list with a key reads its rows in the key's order. The '+' turns the date column into
    // an expression, so its index is not chosen and the rows are not all sorted by date first. The
    // keys-only statement keeps the plain column.
    const bool keyOrder = d.lazy && !d.key.isEmpty() && !keysOnly;
    conditions << (keyOrder ? QStringLiteral("+") : QString()) + d.dateColumn + QStringLiteral(" between ? and ?");
    values << Clock::dateText(from) << Clock::dateText(to);
    conditions << extraConditions;

    // Example: the header's Deposit description with member "A1" gives "select * from Deposit
    // where Cash >= 0 and MemberNO=? and querydate between ? and ?", bound to A1 and the two
    // dates.
    QString sql = QStringLiteral("select %1 from %2 where %3")
                      .arg(keysOnly ? d.key : d.fields, d.table, conditions.join(QStringLiteral(" and ")));
    if (!d.orderBy.isEmpty())
        sql += QStringLiteral(" order by ") + d.orderBy;
    return sql;
}

void DateRangeList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void DateRangeList::FormShow()
{
    const QDate today = Clock::today();
    dtp2->setDate(today);
    dtp1->setDate(rangeStart(today));
    // With queryOnShow the list is read at once. Otherwise it waits for the query button.
    if (m_description.queryOnShow)
        btn1Click();
    if (edt1)
        edt1->setFocus();
    else
        DBGridEh1->view()->setFocus();
}

void DateRangeList::btn1Click()
{
    QStringList extra;
    QVariantList extraValues;
    // The hook gets the window itself, so it can read its own controls.
    if (m_description.extraFilter)
        m_description.extraFilter(*this, extra, extraValues);
    QVariantList values;
    const QString member = edt1 ? edt1->text() : QString();
    const QString sql = statement(m_description, member, dtp1->date(), dtp2->date(), values, extra);
    values << extraValues;
    if (m_description.lazy) {
        // The keys statement has the same conditions, so it takes the same values in the same
        // order. `values` serves both, and `same` is filled only to be dropped.
        QVariantList same; // the values again, in the same order
        const QString keys = m_description.key.isEmpty()
                                 ? QString()
                                 : statement(m_description, member, dtp1->date(), dtp2->date(), same, extra, true);
        DBGridEh1->loadLazilyOrTell(sql, values, m_description.key, keys);
    } else {
        DBGridEh1->loadOrTell(sql, values);
    }
    DBGridEh1->view()->setFocus();
    emit queried();
}

void DateRangeList::btnReadCardClick()
{
    // Without IC cards or a member box there is nothing to read into.
    if (!Session::IsICCard || !edt1)
        return;
    ReadCard dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The number on the card replaces whatever was typed, and the list is queried for it.
    edt1->setText(ReadCard::ICUID);
    QXKVU::beep();
    btn1Click();
}

void DateRangeList::act1Execute()
{
    if (Session::IsICCard)
        btnReadCardClick();
    else if (edt1)
        edt1->setFocus();
}

void DateRangeList::E1Click()
{
    // The caption names the suggested spreadsheet file.
    DBGridEh1->exportAsked(m_description.caption + QStringLiteral(".xlsx"));
}

bool DateRangeList::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the member box queries.
    if (watched == edt1 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Returning true consumes the key. Otherwise the dialog would also press its default
            // button, btn1, and query a second time.
            btn1Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
