/*
 * The header dialog of a customer return. A member looked up by typed number or read from an IC
 * card fills the member boxes; the refund amount, date and note complete the header. showReturn,
 * called before exec, fills an existing return, and the first showing numbers a new one. btn1Click
 * checks the amount, then inserts or updates as IsSet says and accepts. Enter is routed by
 * eventFilter, since no button is auto-default.
 */
#include "CustomerReturnReceipt.h"

#include "goods/StockDocument.h"
#include "cards/MemberRow.h"
#include "cards/QXKVU.h"
#include "cards/ReadCard.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/Session.h"
#include "foundation/ZeroGuard.h"

#include <QAction>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Read at save time: false inserts a new return, true updates the one showReturn filled in.
bool CustomerReturnReceipt::IsSet = false;

namespace {

// Without a maxLength the box keeps QLineEdit's own default length of 32767.
QLineEdit *lineEdit(QWidget *parent, const char *name, int maxLength = 32767)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setMaxLength(maxLength);
    return e;
}

QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(name));
    // No auto-default, so Enter in a box never presses a button; eventFilter decides what Enter
    // does.
    b->setAutoDefault(false);
    return b;
}

// Compared with the member type box to refuse returns from members of this card type.
const QString CountedTimesCard = QStringLiteral("计次卡");

} // namespace

CustomerReturnReceipt::CustomerReturnReceipt(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CustomerReturnReceipt"));
    setWindowTitle(QStringLiteral("顾客退货信息"));

    // The lookup box: the form it is given turns typed member numbers to upper case without
    // blanks.
    edt2 = lineEdit(this, "edt2");
    FunctionLibrary::attachTypedForm(edt2, FunctionLibrary::UpperCase | FunctionLibrary::NoBlanks);
    btnReadCard = button(this, "btnReadCard", "读IC卡(F2)");
    btnM = button(this, "btnM", "会员查询(&Q)");
    edt1 = lineEdit(this, "edt1");
    // The return number comes from FormShow or showReturn, never from typing.
    edt1->setReadOnly(true);
    edt3 = lineEdit(this, "edt3", 12);
    edt4 = lineEdit(this, "edt4", 12);
    edt6 = lineEdit(this, "edt6");
    edt7 = lineEdit(this, "edt7");
    // Starts at 0, so an untouched box is not refused as empty when saving.
    edt7->setText(QStringLiteral("0"));
    FunctionLibrary::attachNumericFilter(edt7, 1);
    attachZeroGuard(edt7);
    dtp1 = new QDateEdit(this);
    dtp1->setObjectName(QStringLiteral("dtp1"));
    dtp1->setDisplayFormat(Clock::ShortDateFormat);
    dtp1->setCalendarPopup(true);
    dtp1->setDate(Clock::today());
    edt5 = lineEdit(this, "edt5", 200);
    btn1 = button(this, "btn1", "确  定 (&O)");
    btn2 = button(this, "btn2", "返  回 (&E)");
    // F2 as a window-wide shortcut: act1Execute reads a card, or moves to the lookup box when
    // there is no IC card.
    act1 = new QAction(this);
    act1->setObjectName(QStringLiteral("act1"));
    act1->setShortcut(Qt::Key_F2);
    act1->setShortcutContext(Qt::WindowShortcut);
    addAction(act1);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("会员编号："), this));
    top->addWidget(edt2);
    top->addWidget(btnReadCard);
    top->addWidget(btnM);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("退货编号："), edt1);
    form->addRow(QStringLiteral("会员编号："), edt3);
    form->addRow(QStringLiteral("顾客姓名："), edt4);
    form->addRow(QStringLiteral("会员类型："), edt6);
    form->addRow(QStringLiteral("退款金额："), edt7);
    form->addRow(QStringLiteral("退款日期："), dtp1);
    form->addRow(QStringLiteral("退货备注："), edt5);
    form->addRow(new QLabel(QStringLiteral("* 非会员制顾客可不读取会员信息。"), this));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btnM, &QPushButton::clicked, this, &CustomerReturnReceipt::btnMClick);
    connect(btnReadCard, &QPushButton::clicked, this, &CustomerReturnReceipt::btnReadCardClick);
    connect(act1, &QAction::triggered, this, &CustomerReturnReceipt::act1Execute);
    connect(btn1, &QPushButton::clicked, this, &CustomerReturnReceipt::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the lookup box and in the refund amount is theirs, never the default button's.
    edt2->installEventFilter(this);
    edt7->installEventFilter(this);
}

// Fills the boxes from a returns row; with edt1 filled, FormShow keeps this number and date. The
// row has no member type, so edt6 gets a fixed text, which never matches the counted-times type.
// setText still works on the read-only boxes, so a later lookup can refill them.
void CustomerReturnReceipt::showReturn(const QVariantMap &row)
{
    edt1->setText(row.value(QStringLiteral("THCode")).toString());
    edt3->setText(row.value(QStringLiteral("MCode")).toString());
    edt4->setText(row.value(QStringLiteral("CName")).toString());
    edt7->setText(row.value(QStringLiteral("RefundAmount")).toString());
    dtp1->setDate(Clock::parseDate(row.value(QStringLiteral("THdate")).toString()));
    edt5->setText(row.value(QStringLiteral("Notes")).toString());
    edt6->setText(QStringLiteral("不显示"));
    for (QLineEdit *e : {edt3, edt4, edt6})
        e->setReadOnly(true);
    btn1->setText(QStringLiteral("保  存 (&S)"));
}

void CustomerReturnReceipt::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs only at the first showing, after showReturn has run, so showing the dialog
    // again never renumbers it.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void CustomerReturnReceipt::FormShow()
{
    // An empty number means a new return: it gets a fresh number and today's date.
    if (edt1->text().isEmpty()) {
        dtp1->setDate(Clock::today());
        edt1->setText(StockDocument::newNumber(StockDocument::customerReturns()));
    }
    edt2->setFocus();
}

// Enter in edt2 looks up the typed number, or moves to the refund amount when the box is empty;
// Enter in edt7 saves. Both consume the key so QDialog never sees it.
bool CustomerReturnReceipt::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edt2) {
                if (edt2->text().isEmpty())
                    edt7->setFocus();
                else
                    btnMClick();
                return true;
            }
            if (watched == edt7) {
                btn1Click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Fills the member number, name and type from the member row of the typed number. When no member
// is found, the lookup box is cleared for another try.
void CustomerReturnReceipt::btnMClick()
{
    const QString number = edt2->text();
    if (number.isEmpty())
        return;
    std::optional<QVariantMap> member;
    try {
        member = MemberRow::read(number);
    } catch (const Db::Error &error) {
        // the number stays typed, to be looked up again
        Dialogs::note(this, error.readFailure());
        return;
    }
    if (!member) {
        Dialogs::note(this, QStringLiteral("对不起, 会员不存在!"));
        edt2->clear();
        edt2->setFocus();
        return;
    }
    // The member number box gets the row's CardsName1 field.
    edt3->setText(member->value(QStringLiteral("CardsName1")).toString());
    edt4->setText(member->value(QStringLiteral("CName1")).toString());
    edt6->setText(member->value(QStringLiteral("CardsType1")).toString());
    edt2->clear();
    edt7->setFocus();
    // A counted-times card disables saving until a lookup of some other member turns it back on;
    // the member boxes stay filled.
    if (edt6->text() == CountedTimesCard) {
        Dialogs::note(this, QStringLiteral("对不起, 计次卡会员类型不允许进行退货操作!"));
        btn1->setEnabled(false);
        edt2->clear();
        edt2->setFocus();
    } else {
        btn1->setEnabled(true);
    }
}

void CustomerReturnReceipt::btnReadCardClick()
{
    // Only works in a session that has an IC card reader.
    if (!Session::IsICCard)
        return;
    ReadCard dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The member number is the card's UID. Name and type come from the card only when their sector
    // authenticates and the read succeeds; otherwise each box keeps what it held.
    edt3->setText(ReadCard::ICUID);
    if (QXKVU::authenticate(QXKVU::sectorOf(QXKVU::MemberCard::Name)))
        if (const auto name = QXKVU::readText(QXKVU::MemberCard::Name))
            edt4->setText(*name);
    if (QXKVU::authenticate(QXKVU::sectorOf(QXKVU::MemberCard::CardType)))
        if (const auto type = QXKVU::readText(QXKVU::MemberCard::CardType))
            edt6->setText(*type);
    QXKVU::beep();
    edt7->setFocus();
}

void CustomerReturnReceipt::act1Execute()
{
    if (Session::IsICCard)
        btnReadCardClick();
    else
        edt2->setFocus();
}

void CustomerReturnReceipt::btn1Click()
{
    // The enabled check matters because Enter in edt7 calls here directly, even while the button
    // is disabled; with no return number there is nothing to save.
    if (!btn1->isEnabled() || edt1->text().isEmpty())
        return;
    if (edt7->text().isEmpty()) {
        Dialogs::note(this, QStringLiteral("对不起, 退款金额不可为空!"));
        edt7->setFocus();
        return;
    }
    if (FunctionLibrary::refuseBadAmount(this, {edt7}))
        return;
    // The date goes in Clock's date text; the member fields go as shown, empty for a customer who
    // is not a member.
    const StockDocument::ReturnHeader h{edt1->text(), edt3->text(), edt4->text(),
                                        edt7->text(), Clock::dateText(dtp1->date()), edt5->text()};
    const StockDocument::Kind &kind = StockDocument::customerReturns();
    if (!IsSet) {
        if (!Dialogs::question(this, kind.addQuestion, kind.addCaption))
            return;
        try {
            // The number insertReturn returns replaces the one shown, since the saved return keeps
            // that number.
            edt1->setText(StockDocument::insertReturn(h, Session::LoginUser));
        } catch (const Db::Error &e) {
            Dialogs::note(this, e.saveFailure(kind.addFailed));
            return;
        }
    } else {
        try {
            // Updates the return edt1 shows, as filled by showReturn.
            StockDocument::updateReturn(h);
        } catch (const Db::Error &e) {
            Dialogs::note(this, e.saveFailure(kind.saveFailed));
            return;
        }
    }
    // Reached only after a save that succeeded; every failure returns earlier and keeps the dialog
    // open with what was typed.
    accept();
}
