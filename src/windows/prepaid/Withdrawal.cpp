/*
 * Pays part of a member card's stored balance out in cash. The constructor builds the amount box
 * and a password row hidden until needed. Both boxes route Enter through eventFilter to btn1Click.
 * cardRead records whether the card's password was read and shows the password row only for a card
 * with one. btn1Click checks the member, balance, amount and password, converts the amount to
 * cents, and hands run an Operation. It subtracts those cents from the card balance and records a
 * Deposit row with the negated amount.
 */
#include "Withdrawal.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/Session.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Being static, it is shared by every Withdrawal window and holds the password of the card read
// last by any of them.
QString Withdrawal::MPWStr;

namespace {

MemberCardWindow::Setup setup()
{
    MemberCardWindow::Setup s;
    s.title = QStringLiteral("会员提现");
    s.autoCloseKey = QStringLiteral("Withdrawal");
    s.boxes = MemberCardWindow::CardBoxes;
    s.readsMemberRow = false;
    return s;
}

} // namespace

Withdrawal::Withdrawal(QWidget *parent) : MemberCardWindow(parent, setup())
{
    grpInput->setTitle(QStringLiteral(" 提现金额 "));
    edt2 = new QLineEdit(QStringLiteral("0"), grpInput);
    edt2->setObjectName(QStringLiteral("edt2"));
    edt2->setMaxLength(12);
    FunctionLibrary::attachNumericFilter(edt2, 2);
    // Both boxes use this window as their event filter, so Enter in either is handled by
    // eventFilter.
    edt2->installEventFilter(this);
    Label1 = new QLabel(QStringLiteral("* 提现金额必须小于卡片余额!"), grpInput);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label5 = new QLabel(QStringLiteral("请输入会员密码："), grpInput);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->hide();
    edtPW = new QLineEdit(grpInput);
    edtPW->setObjectName(QStringLiteral("edtPW"));
    edtPW->setMaxLength(12);
    edtPW->setEchoMode(QLineEdit::Password);
    // The password row appears only when cardRead finds a non-empty password.
    edtPW->hide();
    edtPW->installEventFilter(this);
    inputLayout->addWidget(new QLabel(QStringLiteral("提现金额："), grpInput), 0, 0);
    inputLayout->addWidget(edt2, 0, 1);
    inputLayout->addWidget(Label1, 0, 2);
    inputLayout->addWidget(Label5, 1, 0);
    inputLayout->addWidget(edtPW, 1, 1);

    btn1 = addOperationButton(QStringLiteral("btn1"), QStringLiteral("会员提现 (&T)"));
    connect(btn1, &QPushButton::clicked, this, &Withdrawal::btn1Click);
}

void Withdrawal::cardRead(const QXKVU::MemberCardData &card)
{
    // Block 6 counts only when block 5 before it was read; a password that
    // could not be read leaves no withdrawal possible until the card is read
    // again, rather than letting an earlier card's password stand.
    if (!card.validDate) {
        m_passwordRead = false;
        return;
    }
    m_passwordRead = card.password.has_value();
    // A card without a password gives an empty string, which hides the password row. That
    // visibility then decides whether btn1Click checks the password.
    MPWStr = card.password.value_or(QString());
    Label5->setVisible(!MPWStr.isEmpty());
    edtPW->setVisible(!MPWStr.isEmpty());
}

void Withdrawal::resetInputs()
{
    // The amount goes back to "0", the same starting value the constructor gives it.
    edtPW->clear();
    edt2->setText(QStringLiteral("0"));
}

QWidget *Withdrawal::inputBox()
{
    return edt2;
}

bool Withdrawal::eventFilter(QObject *watched, QEvent *event)
{
    // Events other than key presses in these two boxes go to the base class unchanged.
    if ((watched != edt2 && watched != edtPW) || event->type() != QEvent::KeyPress)
        return MemberCardWindow::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Keys other than Enter return false, so the box still handles its own typing.
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Enter in the amount box always submits. Enter in an empty password box is swallowed without
    // submitting.
    if (watched == edt2 || !edtPW->text().isEmpty())
        btn1Click();
    return true;
}

void Withdrawal::btn1Click()
{
    if (!hasMember())
        return refuse(QStringLiteral("对不起, 未查询到会员信息, 请核查后再操作!"), edtMember);
    if (!requireValues(Money))
        return;
    const double balance = number(edtMoney);
    // The amount is rounded to two places before it is compared. For example, with a balance of
    // 100, asking for 120 is refused and the box is cleared.
    const double amount = Decimal::round2(number(edt2));
    if (amount > balance) {
        refuse(QStringLiteral("对不起, 提现余额不足,请核查后再操作!"));
        edt2->clear();
        edt2->setFocus();
        return;
    }
    // An empty box only takes the focus, as a "0" does.
    if (!edt2->text().isEmpty() && FunctionLibrary::refuseBadAmount(this, {edt2}))
        return;
    // Zero or a negative amount only moves the focus, with no message.
    if (amount <= 0) {
        focusInput(edt2);
        return;
    }
    if (!m_passwordRead)
        return refuse(QStringLiteral("对不起, 未能读取卡片密码, 请重新读卡后再操作!"));
    // isVisibleTo asks whether the box would show with this window, so the password is checked
    // exactly for cards whose password is non-empty.
    if (edtPW->isVisibleTo(this) && edtPW->text() != MPWStr) {
        refuse(QStringLiteral("对不起, 密码验证错误,请核证后重新输入!"));
        edtPW->clear();
        edtPW->setFocus();
        return;
    }
    const QString member = edtTID->text();
    // An empty result means the amount is beyond what the card can hold in cents, and it is
    // refused.
    const auto cents = QXKVU::cents(amount);
    if (!cents)
        return refuse(QStringLiteral("对不起, 提现金额超出卡片可存范围, 请重新输入!"), edt2);

    Operation op;
    op.question = QStringLiteral("您正在给会员 ''") + member + QStringLiteral("'' 进行提现, 是否继续?");
    op.questionCaption = QStringLiteral("提现确认");
    op.mismatch = QStringLiteral("对不起, 提现失败, 读取会员编号不符, 请检查后重新读卡！");
    // The lambdas refer to member, cents and amount, locals that last only until btn1Click
    // returns. The card balance drops by the amount's cents.
    op.change.writeCard = [&](QXKVU::CardEdit &card) { return card.add(QXKVU::MemberCard::Balance, -*cents); };
    // A withdrawal is stored as a Deposit row with negative cash and zero AmountCash and Points.
    op.change.statements = [&] {
        const QDateTime now = Clock::now();
        Db::exec(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash,AmountCash,Points,Operator,querydate,"
                                "adddatetime) values(?,?,?,?,?,?,?,?)"),
                 {Clock::serial(), member, Decimal::text(-amount), QStringLiteral("0"), QStringLiteral("0"),
                  Session::LoginUser, Clock::dateText(now.date()), Clock::dateTimeText(now)});
    };
    op.change.figures = QStringLiteral("提现金额: ") + Decimal::text(amount) + QStringLiteral(" 元");
    run(op);
}
