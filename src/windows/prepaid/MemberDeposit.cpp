/*
 * Builds the deposit window. edt2 takes the amount received, and edt2Change fills the disabled
 * edt3 with the amount from credited and edt7 with the points of the recharge points rule.
 * btn1Click checks the card type, the member, the amounts and the card's room, then hands run an
 * Operation. That Operation adds the credited cents and the points to the card, inserts one
 * Deposit row, then prints a receipt and sends a text message. The receipt uses the balance and
 * points read back from the card inside the write.
 */
#include "MemberDeposit.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/PointsRule.h"
#include "foundation/ReceiptPrinting.h"
#include "foundation/ReceiptRender.h"
#include "foundation/Session.h"
#include "foundation/TextMessage.h"
#include "foundation/TextMessageWindow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

MemberCardWindow::Setup setup()
{
    MemberCardWindow::Setup s;
    s.title = QStringLiteral("会员存款");
    s.autoCloseKey = QStringLiteral("MemberDeposit");
    return s;
}

QLineEdit *amountBox(QWidget *parent, const char *name, int maxLength)
{
    auto *box = new QLineEdit(QStringLiteral("0"), parent);
    box->setObjectName(QLatin1String(name));
    box->setMaxLength(maxLength);
    box->setToolTip(QStringLiteral("提示: 只能有两位小数"));
    return box;
}

} // namespace

MemberDeposit::MemberDeposit(QWidget *parent) : MemberCardWindow(parent, setup())
{
    grpInput->setTitle(QStringLiteral(" 存款金额 "));
    edt2 = amountBox(grpInput, "edt2", 10);
    edt3 = amountBox(grpInput, "edt3", 11);
    // edt3 and edt7 are filled only by edt2Change and resetInputs, never typed into.
    edt3->setEnabled(false);
    edt7 = new QLineEdit(QStringLiteral("0"), grpInput);
    edt7->setObjectName(QStringLiteral("edt7"));
    edt7->setEnabled(false);
    inputLayout->addWidget(new QLabel(QStringLiteral("实收金额："), grpInput), 0, 0);
    inputLayout->addWidget(edt2, 0, 1);
    inputLayout->addWidget(new QLabel(QStringLiteral("存款金额："), grpInput), 0, 2);
    inputLayout->addWidget(edt3, 0, 3);
    inputLayout->addWidget(new QLabel(QStringLiteral("获得积分："), grpInput), 1, 0);
    inputLayout->addWidget(edt7, 1, 1);
    // The window's own keys first, then the shared amount filter.
    FunctionLibrary::attachNumericFilter(edt2, 2);
    edt2->installEventFilter(this);
    connect(edt2, &QLineEdit::textChanged, this, &MemberDeposit::edt2Change);

    btn1 = addOperationButton(QStringLiteral("btn1"), QStringLiteral("会员存款 (&S)"));
    connect(btn1, &QPushButton::clicked, this, &MemberDeposit::btn1Click);
}

QString MemberDeposit::credited(const QString &received)
{
    const double amount = Decimal::value(received);
    QList<QVariantMap> rules;
    try {
        // Rules come highest threshold first, so the first rule that fits is the largest one not
        // above the amount.
        rules = Db::rows(QStringLiteral("select Moneys, Account from DepositMethod order by Moneys desc"));
    } catch (const Db::Error &) {
        // A failed query leaves the deposit without a bonus: the received text is credited as it
        // stands.
        return received;
    }
    for (const QVariantMap &rule : rules) {
        const double threshold = rule.value(QStringLiteral("Moneys")).toDouble();
        // Example: for 350.5 received, with rules of 500 and 100, the 500 rule is skipped as above
        // the amount and the 100 rule is used. Thresholds below 1 are skipped, so perStep never
        // gets a zero step.
        if (threshold > amount || threshold < 1)
            continue;
        // Only whole yuan count toward the bonus: 350.5 is truncated to 350 before perStep, and
        // the fraction stays in the credited amount.
        const qint64 bonus = PointsRule::perStep(static_cast<qint64>(std::trunc(amount)),
                                                 static_cast<qint64>(threshold),
                                                 rule.value(QStringLiteral("Account")).toString().toLongLong());
        return Decimal::text(amount + static_cast<double>(bonus));
    }
    return received;
}

void MemberDeposit::edt2Change()
{
    const QString received = edt2->text();
    // An emptied box leaves edt3 and edt7 at their last figures.
    if (received.isEmpty())
        return;
    // A text of "0" skips the rule query; any other text goes through credited.
    edt3->setText(received == QLatin1String("0") ? QStringLiteral("0") : credited(received));
    edt7->setText(QString::number(PointsRule::points(Decimal::value(received), PointsRule::onRecharge())));
}

bool MemberDeposit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != edt2 || event->type() != QEvent::KeyPress)
        return MemberCardWindow::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Enter on "0" is swallowed. An empty box still reaches btn1Click and is refused there.
        if (edt2->text() != QLatin1String("0"))
            btn1Click();
        return true;
    }
    // Only a "0" typed into the empty box is dropped: behind a "0" the box
    // shows, "100" goes in as typed (0100).
    return key->text() == QLatin1String("0") && edt2->text().isEmpty();
}

void MemberDeposit::resetInputs()
{
    // setText on edt2 also runs edt2Change; edt3 and edt7 are then set to "0" directly.
    edt2->setText(QStringLiteral("0"));
    edt3->setText(QStringLiteral("0"));
    edt7->setText(QStringLiteral("0"));
}

QWidget *MemberDeposit::inputBox()
{
    return edt2;
}

void MemberDeposit::btn1Click()
{
    // Count cards are refused before any other check.
    if (!allowsCardType(QStringLiteral("计次卡"), QStringLiteral("对不起, 计次卡无存款功能!")))
        return;
    if (!hasMember())
        return refuse(QStringLiteral("对不起, 未查询到会员信息, 请核查后再操作!"), edtMember);
    if (edt2->text().isEmpty())
        return refuse(QStringLiteral("对不起, 您还未输入实收金额, 请输入!"), edt2);
    const double received = number(edt2);
    if (received < 1)
        return refuse(QStringLiteral("对不起, 实收金额不能小于1, 请重新输入!"), edt2);
    if (edt3->text().isEmpty())
        return refuse(QStringLiteral("对不起, 您还未输入存款金额, 请输入!"));
    // The credited figure is rounded to two decimals before it is checked and written, and this
    // same value is stored in the Deposit row.
    const double credited = Decimal::round2(number(edt3));
    if (credited < 1)
        return refuse(QStringLiteral("对不起, 存款金额不能小于1, 请重新输入!"));
    if (!requireValues(Points | Money))
        return;

    const QString member = edtTID->text();
    const qint64 gained = edt7->text().toLongLong();
    const auto cents = QXKVU::cents(credited);
    // Every limit is checked before the card is touched: the credited cents, the new balance in
    // cents, and the points gained, both alone and added to the card's points. For example,
    // 2147483000 points on the card plus 1000 gained pass INT32_MAX and are refused.
    if (!cents || !QXKVU::cents(Decimal::round2(number(edtMoney) + credited)) || gained > INT32_MAX
        || gained + edtPoints->text().toLongLong() > INT32_MAX)
        return refuse(QStringLiteral("对不起, 存款金额超出卡片可存范围, 请重新输入!"), edt2);

    Operation op;
    op.question = QStringLiteral("您正在为会员 ''") + member + QStringLiteral("'' 进行存款，是否继续?");
    op.questionCaption = QStringLiteral("存款确认");
    op.mismatch = QStringLiteral("对不起, 存款失败, 读取会员编号不符, 请检查后重新读卡！");
    QString balance, points; // as the card holds them after the write, for the receipt
    // The lambdas capture locals by reference and must not outlive this call. balance and points
    // are filled here, so outputs prints what the card holds after the write.
    op.change.writeCard = [&](QXKVU::CardEdit &card) {
        if (!changeValues(card, {{QXKVU::MemberCard::Points, static_cast<qint32>(gained)},
                                 {QXKVU::MemberCard::Balance, *cents}}))
            return false;
        balance = QXKVU::centsText(*card.value(QXKVU::MemberCard::Balance));
        points = QString::number(*card.value(QXKVU::MemberCard::Points));
        return true;
    };
    // The box texts are taken now, before run, and go onto the receipt as shown.
    const QString creditedText = edt3->text();
    const QString receivedText = edt2->text();
    op.change.statements = [&] {
        const QDateTime now = Clock::now();
        // Cash stores the received amount rounded to two decimals, AmountCash the credited amount,
        // and Points the edt7 text.
        Db::exec(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash,AmountCash,Points,Operator,querydate,"
                                "adddatetime) values(?,?,?,?,?,?,?,?)"),
                 {Clock::serial(), member, Decimal::text(Decimal::round2(received)), Decimal::text(credited),
                  edt7->text(), Session::LoginUser, Clock::dateText(now.date()), Clock::dateTimeText(now)});
    };
    op.change.figures = QStringLiteral("存款金额: ") + Decimal::text(credited) + QStringLiteral(" 元, 本次积分: ")
                        + QString::number(gained);
    op.outputs = [&] {
        ReceiptPrinting::RechargeValues values;
        values.D_CARDNO = member;
        values.D_NAME = edtUserName->text();
        values.D_Level = edtLevels->text();
        values.D_Balance = balance;
        values.D_Point = points;
        values.S_PMONEY = receivedText;
        values.S_DMONEY = creditedText;
        ReceiptRender::printReceipt(this, ReceiptPrinting::Deposit({Session::PrintName, Session::LoginUser}, values));
        // Without a member row, an empty mobile number is passed to the text message window.
        const QString mobile = memberRow() ? memberRow()->value(QStringLiteral("TEL1")).toString() : QString();
        TextMessageWindow::send(this, TextMessage::Prepaid, mobile, member, edtUserName->text(), creditedText);
    };
    run(op);
}
