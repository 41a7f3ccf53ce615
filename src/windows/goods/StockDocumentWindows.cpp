/*
 * Builds the windows for goods stock documents: a list of document headers with their lines, a
 * header dialog, a line dialog and a product picker, each shaped by a Kind and a set of texts. The
 * list window keeps its last header query in m_headerQuery, and every action reloads through it;
 * the lines grid always shows the lines of the selected header. Actions that change a document
 * first read its audit state, then open a dialog or run a change, then reload. Before the picker
 * or a line dialog opens, the selected document number goes into m_current, because those windows
 * add lines to that number. A refused read is told and leaves the window as it was; a refused save
 * is told through saveFailure with the action's failure text.
 */
#include "StockDocumentWindows.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/Widgets.h"
#include "shared/ProductCategories.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace StockDocument {

namespace {

// Turning autoDefault off keeps a focused button from becoming the dialog's default, so Enter in a
// box never presses it; only a button made default, as the line dialog's confirm, answers Enter.
QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setAutoDefault(false);
    return b;
}

// Every picker starts at Clock's today, so a date box the user never touches still saves today's
// date.
QDateEdit *datePicker(QWidget *parent, const char *name)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QString::fromUtf8(name));
    d->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    d->setCalendarPopup(true);
    d->setDate(Clock::today());
    return d;
}

// 32767 is QLineEdit's own default length, so a call without a limit leaves the box unlimited as
// Qt defines it.
QLineEdit *lineEdit(QWidget *parent, const char *name, int maxLength = 32767)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setMaxLength(maxLength);
    return e;
}

// Doubles go through Decimal::text so numbers show in the program's decimal form; any other value,
// or a field the row lacks, comes through QVariant::toString, which gives an empty text for an
// invalid value.
QString text(const QVariantMap &row, const char *field)
{
    const QVariant v = row.value(QString::fromUtf8(field));
    return v.typeId() == QMetaType::Double ? Decimal::text(v.toDouble()) : v.toString();
}

// A read of the documents that the database refused (another program holds
// it): told, and the window stays as it is.
void readFailed(QWidget *parent, const Db::Error &error)
{
    Dialogs::note(parent, error.readFailure());
}

// Shared by the document delete and the line delete as the text saveFailure falls back on.
const QString DeleteFailed = QStringLiteral("对不起, 删除失败!");

} // namespace

// The header grid counts rows under the mode column and the line grid sums quantity and amount,
// each aggregate having its caption in the column to its left. For a word W the caption is "商品W"
// and the search label "W单号：". The field names stay fixed whatever the word, so every query these
// grids load must return RKCode, RKMode, RKTate, Notes, Audit and Buyers, and the line fields
// below.
ListTexts goodsListTexts(const QString &word, const QString &buyerTitle, const QString &quantityTitle,
                         const QString &priceTitle)
{
    using C = DataGrid::Column;
    return {QStringLiteral("商品") + word,
            word + QStringLiteral("单号："),
            QStringLiteral(" 历史单据 "),
            QStringLiteral(" %1明细 ").arg(word),
            {C{word + QStringLiteral("单据"), QStringLiteral("RKCode"), DataGrid::Text, QStringLiteral("记录数：")},
             C{word + QStringLiteral("方式"), QStringLiteral("RKMode"), DataGrid::Count},
             C{word + QStringLiteral("日期"), QStringLiteral("RKTate")},
             C{word + QStringLiteral("备注"), QStringLiteral("Notes")},
             C{word + QStringLiteral("审核"), QStringLiteral("Audit")},
             C{buyerTitle, QStringLiteral("Buyers")}},
            {C{QStringLiteral("商品编号"), QStringLiteral("ProCode"), DataGrid::Text, QStringLiteral("记录数：")},
             C{QStringLiteral("商品名称"), QStringLiteral("ProName"), DataGrid::Count},
             C{QStringLiteral("商品类别"), QStringLiteral("ProType")},
             C{QStringLiteral("计量单位"), QStringLiteral("MeasurementUnit"), DataGrid::Text, QStringLiteral("数量总计：")},
             C{quantityTitle, QStringLiteral("Inventory"), DataGrid::Sum},
             C{priceTitle, QStringLiteral("Cost"), DataGrid::Text, QStringLiteral("金额总计：")},
             C{QStringLiteral("金额小计"), QStringLiteral("SAM"), DataGrid::Sum},
             C{QStringLiteral("供应商"), QStringLiteral("VendorName")},
             C{QStringLiteral("生产日期"), QStringLiteral("ProductionDate")}}};
}

// Every label except the buyer's is built from the word; the buyer label is passed in as it
// stands.
HeaderTexts goodsHeaderTexts(const QString &word, const QString &buyerLabel)
{
    return {QStringLiteral("商品%1单据").arg(word), word + QStringLiteral("单据："), word + QStringLiteral("方式："),
            word + QStringLiteral("日期："), buyerLabel, word + QStringLiteral("备注：")};
}

// ---- List window ----------------------------------------------------------------

ListWindow::ListWindow(const Kind &kind, const ListTexts &texts, QString &current, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_current(current)
{
    setWindowTitle(texts.caption);
    resize(980, 640);

    // The search text is upper-cased with its blanks dropped, so typed numbers match the stored
    // form.
    auto *search = new QGroupBox(QStringLiteral("查询条件"), this);
    edt1 = lineEdit(search, "edt1", Widgets::SearchTextLength);
    edt1->setToolTip(QStringLiteral("提示: 支持模糊查询"));
    FunctionLibrary::attachTypedForm(edt1, FunctionLibrary::UpperCase | FunctionLibrary::NoBlanks);
    chk1 = new QCheckBox(QStringLiteral("日期"), search);
    chk1->setObjectName(QStringLiteral("chk1"));
    dtp1 = datePicker(search, "dtp1");
    dtp2 = datePicker(search, "dtp2");
    // The range stays off until chk1 is ticked; the two toggled connections below switch both
    // pickers with the box.
    dtp1->setEnabled(false);
    dtp2->setEnabled(false);
    btn1 = button(search, "btn1", "查  询 (&Q)");
    btn5 = button(search, "btn5", "退  出 (&E)");
    auto *searchRow = new QHBoxLayout(search);
    searchRow->addWidget(new QLabel(texts.searchLabel, search));
    searchRow->addWidget(edt1);
    searchRow->addWidget(chk1);
    searchRow->addWidget(dtp1);
    searchRow->addWidget(new QLabel(QStringLiteral("至"), search));
    searchRow->addWidget(dtp2);
    searchRow->addWidget(btn1);
    searchRow->addWidget(btn5);

    btn10 = button(this, "btn10", "取消审核(&H)");
    btn9 = button(this, "btn9", "添 加(&A)");
    btn6 = button(this, "btn6", "修 改(&S)");
    btn7 = button(this, "btn7", "审 核(&H)");
    btn8 = button(this, "btn8", "删 除(&D)");
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    for (QPushButton *b : {btn10, btn9, btn6, btn7, btn8})
        bar->addWidget(b);

    grpHeaders = new QGroupBox(texts.headerGroup, this);
    grpHeaders->setObjectName(QStringLiteral("grpHeaders"));
    DBGridEh1 = new DataGrid(grpHeaders, QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns(texts.headerColumns);
    (new QVBoxLayout(grpHeaders))->addWidget(DBGridEh1);

    grpLines = new QGroupBox(texts.lineGroup, this);
    grpLines->setObjectName(QStringLiteral("grpLines"));
    edt2 = lineEdit(grpLines, "edt2");
    // a barcode: its blanks dropped, as the product window stores it
    FunctionLibrary::attachTypedForm(edt2, FunctionLibrary::UpperCase | FunctionLibrary::NoBlanks);
    btn2 = button(grpLines, "btn2", "添 加(&P)");
    btn4 = button(grpLines, "btn4", "删 除(R)");
    DBGridEh2 = new DataGrid(grpLines, QStringLiteral("DBGridEh2"));
    DBGridEh2->setColumns(texts.lineColumns);
    auto *lineBar = new QHBoxLayout;
    lineBar->addWidget(new QLabel(QStringLiteral("条码快速录入："), grpLines));
    lineBar->addWidget(edt2);
    lineBar->addStretch();
    lineBar->addWidget(btn2);
    lineBar->addWidget(btn4);
    auto *linesLayout = new QVBoxLayout(grpLines);
    linesLayout->addLayout(lineBar);
    linesLayout->addWidget(DBGridEh2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(search);
    layout->addLayout(bar);
    // Equal stretch factors split the spare height evenly between the header grid and the line
    // grid.
    layout->addWidget(grpHeaders, 1);
    layout->addWidget(grpLines, 1);

    connect(chk1, &QCheckBox::toggled, dtp1, &QWidget::setEnabled);
    connect(chk1, &QCheckBox::toggled, dtp2, &QWidget::setEnabled);
    connect(btn1, &QPushButton::clicked, this, &ListWindow::btn1Click);
    connect(edt1, &QLineEdit::returnPressed, this, &ListWindow::btn1Click);
    connect(btn5, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn10, &QPushButton::clicked, this, &ListWindow::btn10Click);
    connect(btn9, &QPushButton::clicked, this, &ListWindow::btn9Click);
    connect(btn6, &QPushButton::clicked, this, &ListWindow::btn6Click);
    connect(btn7, &QPushButton::clicked, this, &ListWindow::btn7Click);
    connect(btn8, &QPushButton::clicked, this, &ListWindow::btn8Click);
    connect(btn2, &QPushButton::clicked, this, &ListWindow::btn2Click);
    connect(btn4, &QPushButton::clicked, this, &ListWindow::btn4Click);
    // Every change of the current header reloads its lines, so the lower grid never shows another
    // document's lines.
    connect(DBGridEh1, &DataGrid::currentRowChanged, this, [this] { loadLines(); });
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, [this] {
        if (DBGridEh1->rowCount() == 0)
            btn9Click();
        else
            btn6Click();
    });
    // Enter in the barcode box runs the entry, never the default button.
    edt2->installEventFilter(this);
    // a double-click on an empty header list adds a document
    DBGridEh1->view()->viewport()->installEventFilter(this);
}

bool ListWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edt2 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            edt2Enter();
            return true;
        }
    }
    // Only an empty list takes the double-click here, and the event is consumed; with rows it goes
    // on to the grid, where rowDoubleClicked opens the change dialog.
    if (watched == DBGridEh1->view()->viewport() && event->type() == QEvent::MouseButtonDblClick
        && DBGridEh1->rowCount() == 0) {
        btn9Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// m_shown makes FormShow run at the first show only, so showing the window again keeps the last
// search and dates.
void ListWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// The first query has no word and no dates, so every document is listed; the range from three
// months ago to today only fills the pickers for a later search with chk1 ticked.
void ListWindow::FormShow()
{
    dtp2->setDate(Clock::today());
    dtp1->setDate(Clock::today().addMonths(-3));
    m_headerQuery = headerQuery(m_kind, QString(), std::nullopt);
    loadHeaders();
    edt1->setFocus();
}

// Callers take an empty number to mean that no header is selected and return without acting.
QString ListWindow::selectedNumber() const
{
    return DBGridEh1->currentValue(m_kind.numberField).toString();
}

// The last built query is reloaded. With keep set, the row holding that number becomes current
// again, the last match winning if several do; with no match or an empty keep it is row 0, and
// with no rows -1. A failed load clears the lines and returns false; otherwise the result is that
// of loading the lines.
bool ListWindow::loadHeaders(const QString &keep)
{
    if (!DBGridEh1->loadOrTell(m_headerQuery.sql, m_headerQuery.params)) {
        DBGridEh2->clear();
        return false;
    }
    int row = 0;
    for (int r = 0; !keep.isEmpty() && r < DBGridEh1->rowCount(); ++r)
        if (DBGridEh1->value(r, m_kind.numberField).toString() == keep)
            row = r;
    DBGridEh1->setCurrentRow(DBGridEh1->rowCount() > 0 ? row : -1);
    return loadLines();
}

// With no selected document the lines are cleared and true is returned, as there is nothing to
// read; otherwise the first line, if any, is made current.
bool ListWindow::loadLines()
{
    const QString number = selectedNumber();
    if (number.isEmpty()) {
        DBGridEh2->clear();
        return true;
    }
    const Query q = lineQuery(m_kind, number);
    if (!DBGridEh2->loadOrTell(q.sql, q.params))
        return false;
    if (DBGridEh2->rowCount() > 0)
        DBGridEh2->setCurrentRow(0);
    return true;
}

// True means the caller must stop: the read failed, already told by auditState, or the document is
// audited and text is shown. Only a document known to be unaudited gives false.
bool ListWindow::refuseAudited(const QString &text)
{
    const auto audited = auditState(selectedNumber());
    if (!audited)
        return true;
    if (!*audited)
        return false;
    Dialogs::note(this, text);
    return true;
}

// Gives the audit state, or nullopt after telling a refused read, so callers can tell a failure
// apart from an unaudited document.
std::optional<bool> ListWindow::auditState(const QString &number)
{
    try {
        return isAudited(m_kind, number);
    } catch (const Db::Error &error) {
        readFailed(this, error);
        return std::nullopt;
    }
}

// The query is kept in m_headerQuery, so each later reload after an add, change, audit or delete
// repeats this same search.
void ListWindow::btn1Click()
{
    std::optional<std::pair<QDate, QDate>> dates;
    if (chk1->isChecked())
        dates = std::pair(dtp1->date(), dtp2->date());
    m_headerQuery = headerQuery(m_kind, edt1->text(), dates);
    loadHeaders();
}

// After the add dialog closes the list reloads without a number to keep, so row 0 becomes current,
// which need not be the new document; focus goes to the barcode box for scanning.
void ListWindow::btn9Click()
{
    openHeaderDialog(std::nullopt);
    loadHeaders();
    edt2->clear();
    edt2->setFocus();
}

// The header is read fresh rather than taken from the grid, and after the dialog the list reloads
// keeping this number selected.
void ListWindow::btn6Click()
{
    const QString number = selectedNumber();
    if (number.isEmpty())
        return;
    if (refuseAudited(m_kind.auditedNoHeaderChange))
        return;
    std::optional<QVariantMap> row;
    try {
        row = header(m_kind, number);
    } catch (const Db::Error &error) {
        readFailed(this, error);
        return;
    }
    openHeaderDialog(row);
    loadHeaders(number);
    DBGridEh1->setFocus();
}

// The picker adds lines to the document named by m_current, so it is set before openPicker; once
// the picker closes, the lines reload.
void ListWindow::btn2Click()
{
    if (selectedNumber().isEmpty())
        return;
    if (refuseAudited(m_kind.auditedNoLineChange))
        return;
    m_current = selectedNumber();
    openPicker();
    loadLines();
    edt2->clear();
    edt2->setFocus();
}

void ListWindow::edt2Enter()
{
    m_current = selectedNumber();
    if (m_current.isEmpty()) {
        edt2->clear();
        return;
    }
    // a refused read keeps the barcode typed, to be entered again
    const auto audited = auditState(m_current);
    if (!audited)
        return;
    if (*audited) {
        edt2->clear();
        Dialogs::note(this, m_kind.auditedNoLineChange);
        return;
    }
    // Both reads share one try, so a refusal in either is told and the barcode stays for another
    // Enter.
    std::optional<QVariantMap> product;
    bool twice = false;
    try {
        product = Db::row(QStringLiteral("select * from ProductInfo where Barcode=?"), {edt2->text()});
        twice = product && hasLine(m_kind, m_current, product->value(QStringLiteral("ProCode")).toString());
    } catch (const Db::Error &error) {
        readFailed(this, error);
        return;
    }
    // A barcode with no product, or a product already on this document, is only told; any other
    // product opens the line dialog.
    if (!product)
        Dialogs::note(this, QStringLiteral("该商品信息不存在!"));
    else if (twice)
        Dialogs::note(this, m_kind.scannedTwice);
    else
        openLineDialog(*product);
    // Whatever the outcome, short of a refused read, the lines reload and the box is emptied for
    // the next scan.
    loadLines();
    edt2->clear();
    edt2->setFocus();
}

// deleteLine is given only the document number and product code, matching hasLine's refusal of the
// same product twice on one document.
void ListWindow::btn4Click()
{
    const QString number = selectedNumber();
    if (number.isEmpty())
        return;
    if (refuseAudited(m_kind.auditedNoLineChange))
        return;
    const QString code = DBGridEh2->currentValue(QStringLiteral("ProCode")).toString();
    // The code is read before this check, but with no current line nothing is deleted.
    if (DBGridEh2->currentRow() < 0)
        return;
    if (!Dialogs::question(this, m_kind.deleteLineQuestion, QStringLiteral("删除确认")))
        return;
    try {
        deleteLine(m_kind, number, code);
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(DeleteFailed));
        return;
    }
    loadLines();
    DBGridEh2->setFocus();
}

void ListWindow::btn7Click()
{
    step(true);
}

void ListWindow::btn10Click()
{
    step(false);
}

// Audit and cancel share this path. It returns quietly when the state read failed or the document
// is already in the wanted state, so auditing an audited document does nothing. An empty question
// for the kind skips the confirmation.
void ListWindow::step(bool auditing)
{
    const QString number = selectedNumber();
    if (number.isEmpty())
        return;
    const auto state = auditState(number);
    if (!state || *state == auditing)
        return;
    const QString &question = auditing ? m_kind.auditQuestion : m_kind.cancelQuestion;
    if (!question.isEmpty() && !Dialogs::question(this, question, auditing ? m_kind.auditCaption : m_kind.cancelCaption))
        return;
    const QString failed = auditing ? QStringLiteral("审核失败!") : QStringLiteral("取消失败!");
    Result result;
    try {
        result = auditing ? audit(m_kind, number) : cancelAudit(m_kind, number);
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(failed));
        return;
    }
    // Done reloads keeping the number and tells the result; only a successful audit goes on to
    // audited(number). StockShort names the product that lacks stock, and NotApplicable ends
    // silently.
    switch (result.outcome) {
    case Outcome::Done:
        loadHeaders(number);
        Dialogs::note(this, auditing ? QStringLiteral("通过审核!") : QStringLiteral("已取消审核!"));
        if (auditing)
            audited(number);
        break;
    case Outcome::ProductMissing:
        // stays until closed
        Dialogs::information(this, QStringLiteral("无法找到商品!"));
        break;
    case Outcome::Failed:
        Dialogs::note(this, failed);
        break;
    case Outcome::StockShort:
        Dialogs::note(this, QStringLiteral("对不起, 商品\"%1\"的库存数量不足, 不能审核!").arg(result.product));
        break;
    case Outcome::NotApplicable:
        break;
    }
}

// An audited document is refused before the question; after a delete the list reloads from its
// first row.
void ListWindow::btn8Click()
{
    const QString number = selectedNumber();
    if (number.isEmpty())
        return;
    if (refuseAudited(m_kind.auditedNoDelete))
        return;
    if (!Dialogs::question(this, m_kind.deleteDocumentQuestion, QStringLiteral("删除确认")))
        return;
    try {
        deleteDocument(m_kind, number);
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(DeleteFailed));
        return;
    }
    loadHeaders();
    DBGridEh1->setFocus();
}

// ---- Header dialog --------------------------------------------------------------

HeaderDialog::HeaderDialog(const Kind &kind, const HeaderTexts &texts, bool &isSet, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_isSet(isSet)
{
    setWindowTitle(texts.caption);
    edt1 = lineEdit(this, "edt1");
    edt1->setReadOnly(true);
    cbb1 = new QComboBox(this);
    cbb1->setObjectName(QStringLiteral("cbb1"));
    dtp1 = datePicker(this, "dtp1");
    cbb2 = new QComboBox(this);
    cbb2->setObjectName(QStringLiteral("cbb2"));
    // The mode and the buyer are chosen from their lists, not typed.
    Widgets::chooseOnly(cbb1);
    Widgets::chooseOnly(cbb2);
    edt6 = lineEdit(this, "edt6", 200);
    btn1 = button(this, "btn1", "确  定 (&O)");
    btn2 = button(this, "btn2", "返  回 (&E)");

    auto *form = new QFormLayout;
    form->addRow(texts.numberLabel, edt1);
    form->addRow(texts.modeLabel, cbb1);
    form->addRow(texts.dateLabel, dtp1);
    form->addRow(texts.buyerLabel, cbb2);
    form->addRow(texts.notesLabel, edt6);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The lists are filled before a caller shows a header in them.
    // An unreadable list stays as far as it came.
    Dialogs::readOrTell(this, [this] {
        for (const QVariantMap &row : Db::rows(QStringLiteral("select Units from UnitOfMeasurement where MTypes=? order by rowid"),
                                               {m_kind.modeCategory}))
            cbb1->addItem(row.value(QStringLiteral("Units")).toString());
        // "admin" always comes first in the buyer list, ahead of the staff names.
        cbb2->addItem(QStringLiteral("admin"));
        for (const QVariantMap &row : Db::rows(QStringLiteral("select StaffName from StaffInfo order by rowid")))
            cbb2->addItem(row.value(QStringLiteral("StaffName")).toString());
    });
    // Neither box starts with a choice, so btn1Click makes the user pick a mode and a buyer.
    cbb1->setCurrentIndex(-1);
    cbb2->setCurrentIndex(-1);

    connect(btn1, &QPushButton::clicked, this, &HeaderDialog::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
}

// A stored mode or buyer no longer in its list gives findText -1, leaving the box unselected, so
// confirming asks for it again. The confirm caption becomes "保  存 (&S)" for a change.
void HeaderDialog::showHeader(const QVariantMap &row)
{
    edt1->setText(text(row, "RKCode"));
    cbb1->setCurrentIndex(cbb1->findText(text(row, "RKMode")));
    dtp1->setDate(Clock::parseDate(text(row, "RKTate")));
    edt6->setText(text(row, "Notes"));
    cbb2->setCurrentIndex(cbb2->findText(text(row, "Buyers")));
    btn1->setText(QStringLiteral("保  存 (&S)"));
}

void HeaderDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// A number is made only when none is shown, so a change keeps the one from showHeader. In add mode
// the date resets to today; in change mode the stored date stays. m_isSet is read at the first
// show, so it must be set before then.
void HeaderDialog::FormShow()
{
    if (edt1->text().isEmpty())
        edt1->setText(newNumber(m_kind));
    if (!m_isSet)
        dtp1->setDate(Clock::today());
    cbb1->setFocus();
}

// Checks run in order number, mode, buyer, and focus goes to the first box that is empty.
void HeaderDialog::btn1Click()
{
    if (edt1->text().isEmpty()) {
        edt1->setFocus();
        return;
    }
    if (cbb1->currentIndex() < 0) {
        cbb1->setFocus();
        return;
    }
    if (cbb2->currentIndex() < 0) {
        cbb2->setFocus();
        return;
    }
    Header h{edt1->text(), cbb1->currentText(), Clock::dateText(dtp1->date()), edt6->text(), cbb2->currentText()};
    // An add asks the kind's question first, and edt1 takes the number insertHeader returns, which
    // may differ from the one shown. A change saves without asking. On any failure the dialog
    // stays open with its entries.
    if (!m_isSet) {
        if (!Dialogs::question(this, m_kind.addQuestion, m_kind.addCaption))
            return;
        try {
            edt1->setText(insertHeader(m_kind, h));
        } catch (const Db::Error &e) {
            Dialogs::note(this, e.saveFailure(m_kind.addFailed));
            return;
        }
        accept();
        return;
    }
    try {
        updateHeader(m_kind, h);
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(m_kind.saveFailed));
        return;
    }
    accept();
}

// ---- Line dialog ----------------------------------------------------------------

LineDialog::LineDialog(const Kind &kind, const LineTexts &texts, const QString &current, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_current(current)
{
    setWindowTitle(texts.caption);
    edtCode = lineEdit(this, "edtCode");
    edtName = lineEdit(this, "edtName");
    edtType = lineEdit(this, "edtType");
    edtUnit = lineEdit(this, "edtUnit");
    for (QLineEdit *e : {edtCode, edtName, edtType, edtUnit})
        e->setReadOnly(true);
    // The quantity takes up to 10 digits and starts at 1; the leading-zero filter is installed
    // only for kinds that ask for it.
    edtQ = lineEdit(this, "edtQ", 10);
    edtQ->setText(QStringLiteral("1"));
    FunctionLibrary::attachDigitsFilter(edtQ);
    if (kind.noLeadingZero)
        edtQ->installEventFilter(this);
    // The price starts at 1, takes up to 12 characters and as many decimals as the kind allows;
    // showProduct replaces it with the caller's price.
    edtP = lineEdit(this, "edtP", 12);
    edtP->setText(QStringLiteral("1"));
    FunctionLibrary::attachNumericFilter(edtP, kind.priceDecimals);
    cbbS = new QComboBox(this);
    cbbS->setObjectName(QStringLiteral("cbbS"));
    dtpD = datePicker(this, "dtpD");
    lblMax = new QLabel(this);
    lblMax->setObjectName(QStringLiteral("lblMax"));
    lblMax->hide();
    btn1 = button(this, "btn1", "确  定 (&O)");
    btn1->setDefault(true);
    btn2 = button(this, "btn2", "返  回 (&E)");

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("商品编号："), edtCode);
    form->addRow(QStringLiteral("商品名称："), edtName);
    form->addRow(QStringLiteral("商品类别："), edtType);
    form->addRow(QStringLiteral("计量单位："), edtUnit);
    form->addRow(texts.quantityLabel, edtQ);
    form->addRow(texts.priceLabel, edtP);
    // Kinds without a supplier hide the supplier box and date, but the line still carries the
    // box's empty text and today's date.
    if (kind.hasSupplier) {
        form->addRow(QStringLiteral("供应商："), cbbS);
        form->addRow(QStringLiteral("生产日期："), dtpD);
        // An unreadable list stays as far as it came: the confirm then asks
        // for a supplier.
        Dialogs::readOrTell(this, [this] {
            for (const QVariantMap &row : Db::rows(QStringLiteral("select VendorName from Suppliers order by rowid")))
                cbbS->addItem(row.value(QStringLiteral("VendorName")).toString());
        });
    } else {
        cbbS->hide();
        dtpD->hide();
    }
    // The supplier starts unselected, so checkLine can ask for one.
    cbbS->setCurrentIndex(-1);
    if (kind.supplierKeyMovesOn)
        cbbS->installEventFilter(this);
    lblNoSuppliers = Widgets::setupNote(this, "lblNoSuppliers",
                                        QStringLiteral("还没有供应商: 请先在 基本配置 → 供应商管理 中添加供应商."));
    // The note appears only for a kind with suppliers whose list came back empty.
    lblNoSuppliers->setVisible(kind.hasSupplier && cbbS->count() == 0);
    form->addRow(lblNoSuppliers);
    form->addRow(lblMax);
    if (!texts.note.isEmpty()) {
        auto *note = new QLabel(texts.note, this);
        note->setObjectName(QStringLiteral("lblNote"));
        note->setWordWrap(true);
        form->addRow(note);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Choosing a supplier moves focus on to the production date.
    connect(cbbS, &QComboBox::activated, dtpD, qOverload<>(&QWidget::setFocus));
    connect(btn1, &QPushButton::clicked, this, &LineDialog::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
    edtQ->setFocus();
}

bool LineDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // no leading zero: a "0" that would become the quantity's first character is dropped
        if (watched == edtQ && key->text() == QLatin1String("0")
            && FunctionLibrary::textAfterKey(edtQ, key->text()).startsWith(QLatin1Char('0')))
            return true;
        // the key does its work in the list, then the production date is next
        if (watched == cbbS && !key->text().isEmpty())
            QMetaObject::invokeMethod(dtpD, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

// The stock text is kept for checkLine; the maximum label shows only for stock-limited kinds given
// a stock.
void LineDialog::showProduct(const QVariantMap &product, const QString &price, const QString &stock)
{
    edtCode->setText(text(product, "ProCode"));
    edtName->setText(text(product, "ProName"));
    edtType->setText(text(product, "ProType"));
    edtUnit->setText(text(product, "MeasurementUnit"));
    edtP->setText(price);
    m_stock = stock;
    if (m_kind.stockLimited && !stock.isEmpty()) {
        lblMax->setText(QStringLiteral("* 最大出库数量：") + stock);
        lblMax->show();
    }
}

// Without a document number nothing is added.
void LineDialog::btn1Click()
{
    if (m_current.isEmpty())
        return;
    const Line line{m_current,        edtCode->text(), edtName->text(),       edtType->text(),
                    edtUnit->text(),  edtQ->text(),    edtP->text(),          cbbS->currentText(),
                    Clock::dateText(dtpD->date())};
    // checkLine names the box at fault: unit, quantity or price, and any other box means the
    // supplier list; focus goes there and the text is cleared when the refusal asks.
    if (const auto refusal = checkLine(m_kind, line, m_stock)) {
        Dialogs::note(this, refusal->text);
        QWidget *box = refusal->box == Box::Unit       ? static_cast<QWidget *>(edtUnit)
                       : refusal->box == Box::Quantity ? static_cast<QWidget *>(edtQ)
                       : refusal->box == Box::Price    ? static_cast<QWidget *>(edtP)
                                                       : static_cast<QWidget *>(cbbS);
        if (refusal->clear)
            static_cast<QLineEdit *>(box)->clear();
        box->setFocus();
        return;
    }
    try {
        insertLine(m_kind, line);
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 添加失败!")));
        return;
    }
    // The kind's added message, when it has one, shows before the dialog closes.
    if (!m_kind.lineAdded.isEmpty())
        Dialogs::note(this, m_kind.lineAdded);
    accept();
}

// ---- Product picker -------------------------------------------------------------

PickerWindow::PickerWindow(const Kind &kind, const PickerTexts &texts, const QString &current, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_current(current)
{
    setWindowTitle(texts.caption);
    resize(900, 560);

    // The category tree has a fixed width of 200, so the product group takes all the width the
    // window gains.
    auto *categories = new QGroupBox(QStringLiteral(" 商品类别 "), this);
    tv1 = new QTreeWidget(categories);
    tv1->setObjectName(QStringLiteral("tv1"));
    tv1->setHeaderHidden(true);
    (new QVBoxLayout(categories))->addWidget(tv1);
    categories->setFixedWidth(200);

    auto *products = new QGroupBox(QStringLiteral(" 商品 "), this);
    edt1 = lineEdit(products, "edt1");
    DBGridEh1 = new DataGrid(products, QStringLiteral("DBGridEh1"));
    using C = DataGrid::Column;
    // Every kind shows these columns; a kind's extra columns follow them.
    QList<C> columns = {
        C{QStringLiteral("商品编号"), QStringLiteral("ProCode"), DataGrid::Text, QStringLiteral("记录数：")},
        C{QStringLiteral("拼音简码"), QStringLiteral("PinyinCode"), DataGrid::Count},
        C{QStringLiteral("商品名称"), QStringLiteral("ProName")},
        C{QStringLiteral("商品类别"), QStringLiteral("ProType"), DataGrid::Text, QStringLiteral("库存总计：")},
        C{QStringLiteral("库存量"), QStringLiteral("Inventory"), DataGrid::Sum},
        C{QStringLiteral("计量单位"), QStringLiteral("MeasurementUnit")},
        C{QStringLiteral("商品备注"), QStringLiteral("Notes")},
    };
    columns += texts.extraColumns;
    DBGridEh1->setColumns(columns);
    btn1 = button(products, "btn1", "插  入 (&I)");
    btn2 = button(products, "btn2", "退  出(&E)");
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("拼音简码过滤："), products));
    filterRow->addWidget(edt1);
    filterRow->addStretch();
    filterRow->addWidget(btn1);
    filterRow->addWidget(btn2);
    auto *productLayout = new QVBoxLayout(products);
    productLayout->addLayout(filterRow);
    productLayout->addWidget(DBGridEh1);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(categories);
    layout->addWidget(products, 1);

    // ProductFilter joins the category tree, the product grid and the pinyin filter box; it first
    // loads at the first show.
    m_filter = new ProductCategories::ProductFilter(tv1, DBGridEh1, edt1, this);
    // The insert button moves focus to the grid, then acts as a double-click on its current row.
    connect(btn1, &QPushButton::clicked, this, [this] {
        DBGridEh1->setFocus();
        DBGridEh1DblClick();
    });
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, &PickerWindow::DBGridEh1DblClick);
    // Enter on the grid's view picks the current product instead of reaching the dialog.
    DBGridEh1->view()->installEventFilter(this);
}

// Returns the category the filter currently holds.
QString PickerWindow::ProType() const
{
    return m_filter->ProType();
}

void PickerWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void PickerWindow::FormShow()
{
    m_filter->load();
}

void PickerWindow::mousePressEvent(QMouseEvent *event)
{
    // a click on the window's background shows the category's whole list again
    QDialog::mousePressEvent(event);
    if (m_kind.pickerBackgroundReloads)
        m_filter->categoryClick();
}

bool PickerWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGridEh1->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            DBGridEh1DblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// With no current row the product map stays empty, its code is empty, the duplicate check runs
// with that empty code, and the line dialog opens with a price of "1". With a row, pickedPrice
// chooses the price from the copied fields. Afterwards the filter box is cleared and focused for
// the next pick.
void PickerWindow::DBGridEh1DblClick()
{
    QVariantMap product;
    const int row = DBGridEh1->currentRow();
    if (row >= 0)
        for (const char *field : {"ProCode", "ProName", "ProType", "MeasurementUnit", "Inventory", "Cost", "Price"})
            product.insert(QString::fromUtf8(field), DBGridEh1->value(row, QString::fromUtf8(field)));
    const QString code = product.value(QStringLiteral("ProCode")).toString();
    bool twice = false;
    try {
        twice = hasLine(m_kind, m_current, code);
    } catch (const Db::Error &error) {
        readFailed(this, error);
        return;
    }
    if (twice)
        Dialogs::note(this, m_kind.pickedTwice);
    else
        openLineDialog(product, row >= 0 ? pickedPrice(m_kind, product) : QStringLiteral("1"));
    edt1->clear();
    edt1->setFocus();
}

} // namespace StockDocument
