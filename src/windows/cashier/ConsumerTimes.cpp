/*
 * Runs a counted-times consumption dialog that works in one of two fixed modes, chosen once in the
 * constructor from whether the customer passed in has a member number. In member mode, btn1Click
 * leads to useMemberTimes, which hands CardOperation::run a set of steps: take the times off the
 * card, record the use, then print and send a message. In walk-in mode it leads to sellWalkIn,
 * which records the use and a ConsumerRecord row in one database transaction, then prints. The
 * amount-due, cash and bank boxes keep each other in step through their textChanged handlers, and
 * the event filter puts default values back into boxes left empty. Both paths store the recorded
 * serial, minus its first three characters, in the static CP.
 */
#include "ConsumerTimes.h"
#include "cashier/SalePosting.h"

#include "cards/CardEdit.h"
#include "cards/MemberRow.h"
#include "cards/QXKVU.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/ReceiptPrinting.h"
#include "foundation/ReceiptRender.h"
#include "foundation/Session.h"
#include "foundation/TextMessage.h"
#include "foundation/TextMessageWindow.h"
#include "foundation/ZeroGuard.h"
#include "foundation/WholeNumberBox.h"
#include "shared/CardOperation.h"

#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

QString ConsumerTimes::CP;

namespace {

const QString kInputError = QStringLiteral("对不起! 输入错误!");
const QString kFailed = QStringLiteral("对不起! 消费失败!");

// A whole number of at least 1 that a card value block can take; 0 otherwise.
qint32 count(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 1 || value > std::numeric_limits<qint32>::max())
        return 0;
    return qint32(value);
}

// Sets the text only when it differs, so no textChanged is emitted for an unchanged value. This is
// what stops the cash and bank handlers from feeding each other forever.
void setIfDifferent(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

// Every input box holds at most 10 characters.
QLineEdit *inputBox(QWidget *parent, const char *name, const QString &text)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(10);
    return edit;
}

// Puts the caption in column 0, the field in column 1 and the optional unit in column 2. Both
// labels take the field's parent, so the field must already be parented.
void addRow(QGridLayout *grid, int row, const QString &caption, QWidget *field, const QString &unit = QString())
{
    grid->addWidget(new QLabel(caption, field->parentWidget()), row, 0);
    grid->addWidget(field, row, 1);
    if (!unit.isEmpty())
        grid->addWidget(new QLabel(unit, field->parentWidget()), row, 2);
}

} // namespace

// The mode is decided here and never changes: any non-empty member number means member mode. The
// amount-due box starts empty, while the times boxes start at "1" and the payment boxes at "0".
ConsumerTimes::ConsumerTimes(const Customer &customer, QWidget *parent)
    : QDialog(parent), m_customer(customer), m_member(!customer.number.isEmpty())
{
    setObjectName(QStringLiteral("ConsumerTimes"));
    setWindowTitle(QStringLiteral("消费次数"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    auto *main = new QVBoxLayout(this);

    lblHeader = new QLabel(QStringLiteral("消费次数"), this);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    QFont font = lblHeader->font();
    font.setPixelSize(40);
    font.setBold(true);
    lblHeader->setFont(font);
    lblHeader->setAlignment(Qt::AlignCenter);
    main->addWidget(lblHeader);

    grpM = new QGroupBox(QStringLiteral("会员信息"), this);
    grpM->setObjectName(QStringLiteral("grpM"));
    auto *member = new QGridLayout(grpM);
    Label4 = new QLabel(grpM);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label5 = new QLabel(grpM);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label6 = new QLabel(grpM);
    Label6->setObjectName(QStringLiteral("Label6"));
    edt1 = inputBox(grpM, "edt1", QStringLiteral("1"));
    addRow(member, 0, QStringLiteral("会员编号："), Label4);
    addRow(member, 1, QStringLiteral("顾客姓名："), Label5);
    addRow(member, 2, QStringLiteral("消费余次："), Label6);
    addRow(member, 3, QStringLiteral("消费次数："), edt1, QStringLiteral("次"));
    main->addWidget(grpM);

    grpC = new QGroupBox(QStringLiteral("顾客信息"), this);
    grpC->setObjectName(QStringLiteral("grpC"));
    auto *walkIn = new QGridLayout(grpC);
    edt2 = inputBox(grpC, "edt2", QString());
    edt3 = inputBox(grpC, "edt3", QStringLiteral("1"));
    edt4 = inputBox(grpC, "edt4", QStringLiteral("0"));
    edt5 = inputBox(grpC, "edt5", QStringLiteral("0"));
    addRow(walkIn, 0, QStringLiteral("应收金额："), edt2, QStringLiteral("元"));
    addRow(walkIn, 1, QStringLiteral("消费次数："), edt3, QStringLiteral("次"));
    addRow(walkIn, 2, QStringLiteral("现金支付："), edt4, QStringLiteral("元"));
    addRow(walkIn, 3, QStringLiteral("银行卡支付："), edt5, QStringLiteral("元"));
    main->addWidget(grpC);

    // Times: whole numbers without a leading 0; a box holding "0" takes
    // nothing but Backspace. Money: one decimal, no "05".
    attachWholeNumberBox(edt1);
    attachZeroGuard(edt1);
    attachWholeNumberBox(edt3);
    for (QLineEdit *money : {edt2, edt4, edt5}) {
        FunctionLibrary::attachNumericFilter(money, 1);
        attachZeroGuard(money);
    }
    for (QLineEdit *edit : {edt1, edt2, edt3, edt4, edt5})
        edit->installEventFilter(this);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btn1 = new QPushButton(QStringLiteral("消 费"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    // Enter in any box presses consume. Cancel is kept from becoming default so that it never
    // takes Enter over.
    btn1->setDefault(true);
    btn2 = new QPushButton(QStringLiteral("取 消"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setAutoDefault(false);
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);
    main->addLayout(buttons);

    connect(btn1, &QPushButton::clicked, this, &ConsumerTimes::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(edt2, &QLineEdit::textChanged, this, &ConsumerTimes::edt2Change);
    connect(edt4, &QLineEdit::textChanged, this, &ConsumerTimes::edt4Change);
    connect(edt5, &QLineEdit::textChanged, this, &ConsumerTimes::edt5Change);

    grpM->setVisible(m_member);
    grpC->setVisible(!m_member);
    resize(420, 260);
}

// FormShow runs only on the first show, so hiding and showing the dialog again leaves the focus
// and typed values untouched.
void ConsumerTimes::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Repeats the constructor's visibility choice and fills the member labels from the customer
// captured at construction. The remaining-times label shows the counter's text as given, with no
// fresh card read.
void ConsumerTimes::FormShow()
{
    grpM->setVisible(m_member);
    grpC->setVisible(!m_member);
    if (m_member) {
        Label4->setText(m_customer.number);
        Label5->setText(m_customer.name);
        Label6->setText(m_customer.times);
        edt1->setFocus();
        edt1->selectAll();
    } else {
        edt2->setFocus();
    }
    resize(width(), 260);
}

// Only restores values and never consumes the event. A times box left empty on focus out goes back
// to "1", and a money box to "0".
bool ConsumerTimes::eventFilter(QObject *watched, QEvent *event)
{
    // A box left empty gets its starting value back.
    if (event->type() == QEvent::FocusOut) {
        if ((watched == edt1 || watched == edt3) && static_cast<QLineEdit *>(watched)->text().isEmpty())
            static_cast<QLineEdit *>(watched)->setText(QStringLiteral("1"));
        if ((watched == edt2 || watched == edt4 || watched == edt5)
            && static_cast<QLineEdit *>(watched)->text().isEmpty())
            static_cast<QLineEdit *>(watched)->setText(QStringLiteral("0"));
    }
    return QDialog::eventFilter(watched, event);
}

// Copying the due into cash sets off edt4Change. With a due of 80 and a non-empty bank box, the
// bank box becomes 0.
void ConsumerTimes::edt2Change()
{
    edt4->setText(edt2->text());
}

// Cash and bank card share the amount due: changing one gives the other the
// rest; an amount above the due empties the box that holds it.
void ConsumerTimes::edt4Change()
{
    // Decimal::value is read before the emptiness checks, but a result is only used when the boxes
    // involved are non-empty.
    const double due = Decimal::value(edt2->text());
    const double cash = Decimal::value(edt4->text());
    if (!edt2->text().isEmpty() && !edt4->text().isEmpty() && !edt5->text().isEmpty())
        setIfDifferent(edt5, Decimal::text(Decimal::exact(due - cash)));
    if (!edt2->text().isEmpty() && !edt4->text().isEmpty() && cash > due)
        edt4->clear();
}

// Mirror of edt4Change, with the bank box as the one being typed in.
void ConsumerTimes::edt5Change()
{
    const double due = Decimal::value(edt2->text());
    const double bank = Decimal::value(edt5->text());
    if (!edt2->text().isEmpty() && !edt4->text().isEmpty() && !edt5->text().isEmpty())
        setIfDifferent(edt4, Decimal::text(Decimal::exact(due - bank)));
    if (!edt2->text().isEmpty() && !edt5->text().isEmpty() && bank > due)
        edt5->clear();
}

void ConsumerTimes::btn1Click()
{
    if (m_member)
        useMemberTimes();
    else
        sellWalkIn();
}

// Every refusal returns before any card or database work and leaves the dialog open.
void ConsumerTimes::useMemberTimes()
{
    const qint32 times = count(edt1->text());
    if (times == 0) {
        Dialogs::note(this, kInputError);
        return;
    }
    const QDateTime moment = Clock::now();
    bool ok = false;
    // The remaining times come from the label, not from the card. Text that is empty or not a
    // number stops the use here.
    const qint64 remaining = Label6->text().toLongLong(&ok);
    if (!ok) {
        // The counter could not read the card's remaining times: nothing is
        // computed from an empty box.
        Dialogs::note(this, QStringLiteral("对不起, 未能读取卡片余次, 请重新读卡后再进行消费!"));
        return;
    }
    // With 3 remaining, using 3 is allowed and using 4 is refused.
    if (times > remaining) {
        Dialogs::note(this, QStringLiteral("对不起! 余次不足, 请充值后再进行消费!"));
        return;
    }
    const QString number = Label4->text();
    CardOperation::Steps steps;
    steps.question = QStringLiteral("正在进行计次消费, 是否继续?");
    steps.questionCaption = QStringLiteral("计次消费确认");
    steps.title = QStringLiteral("计次消费");
    steps.mismatch = {OperatorNote::Kind::Information,
                      QStringLiteral("对不起, 消费失败, 读取会员编号不符, 请检查后重新读卡！"), QStringLiteral("警告")};
    steps.change.member = number;
    steps.change.what = QStringLiteral("消费");
    // Adds the negative of the times used to the card's times block. Capturing times by value
    // keeps the lambda independent of later edits to the box.
    steps.change.writeCard = [times](QXKVU::CardEdit &edit) { return edit.add(QXKVU::MemberCard::Times, -times); };
    QString serial;
    // Captures by reference: serial and CP are filled here for the done step to read later, so
    // both lambdas rely on run finishing inside this call.
    steps.change.statements = [&] {
        // The times recorded are the box text, which count has already checked to be at least 1.
        serial = SalePosting::recordCountedUse({number, Label5->text(), m_customer.cardType, edt1->text()}, moment);
        CP = serial.mid(3);
    };
    steps.change.writeFailed = QStringLiteral("对不起, 写卡失败, 本次消费未记录, 请重新读卡后再进行消费!");
    steps.change.figures = QStringLiteral("消费次数: ") + edt1->text() + QStringLiteral(" 次");
    steps.done = [&](const QXKVU::CardEdit &card) {
        // The times the card holds now, not the figure the counter read: the
        // card may have been used elsewhere since.
        ReceiptPrinting::TimesUseValues values;
        values.D_CARDNO = number;
        values.D_Serial = serial;
        // Dereferences the value read back from the card after the write.
        values.D_BTime = QString::number(*card.value(QXKVU::MemberCard::Times));
        values.D_CTime = edt1->text();
        ReceiptRender::printReceipt(this,
                                    ReceiptPrinting::TMConsumer({Session::PrintName, Session::LoginUser}, values));
        TextMessageWindow::send(this, TextMessage::TimeSpending, m_customer.phone, number, Label5->text(),
                                edt1->text());
    };
    // Nothing recorded (declined, cancelled, another card, not written,
    // refused): the window stays open for another try.
    if (CardOperation::run(this, steps).outcome != CardOperation::Outcome::Done)
        return;
    accept();
}

// Both boxes empty only moves the focus, with no message. The event filter normally refills an
// empty times box with "1" on focus out.
void ConsumerTimes::sellWalkIn()
{
    if (edt2->text().isEmpty() && edt3->text().isEmpty()) {
        edt2->setFocus();
        return;
    }
    bool ok = false;
    // The due must parse as a whole number: "12.5" passes the money filter but is refused here
    // with the input error note.
    const qint64 due = edt2->text().toLongLong(&ok);
    if (!ok) {
        Dialogs::note(this, kInputError);
        return;
    }
    if (due < 1) {
        Dialogs::note(this, QStringLiteral("应收金额不能为0!"));
        edt2->setFocus();
        return;
    }
    // The times sold go into the sale row: a box left empty is no sale.
    if (count(edt3->text()) == 0) {
        Dialogs::note(this, kInputError);
        edt3->setFocus();
        return;
    }
    // Runs after the due and times checks and before the sum check. A true result means the helper
    // has already refused the input.
    if (FunctionLibrary::refuseBadAmount(this, {edt2, edt4, edt5}, kInputError))
        return;
    const QDateTime moment = Clock::now();
    const double cash = Decimal::value(edt4->text());
    const double bank = Decimal::value(edt5->text());
    // Cash plus bank must equal the due exactly: with a due of 100, 60 + 40 is accepted and 60 +
    // 30 is refused.
    if (Decimal::exact(cash + bank) != double(due)) {
        Dialogs::note(this, kInputError);
        return;
    }
    if (!Dialogs::question(this, QStringLiteral("正在进行计次消费, 是否继续?"), QStringLiteral("计次消费确认")))
        return;
    QString serial;
    try {
        // The history row and the sale row are committed together. A Db::Error from either insert
        // or from the commit shows the failure note and returns with nothing printed.
        Db::Transaction transaction;
        serial = SalePosting::recordCountedUse(
            {QStringLiteral("-"), QStringLiteral("非会员制"), QStringLiteral("计次卡"), edt3->text()}, moment);
        CP = serial.mid(3);
        const QString stamp = moment.toString(Clock::SerialFormat);
        // This row's member code is "-". SumMoney and FavorableMoney are "0", PaidMoney holds the
        // due, and the times sold go into the Points column. Member-card pay is always "0" in this
        // path.
        Db::exec(QStringLiteral("insert into ConsumerRecord(SerialNO,MemberCode,MemberName,SumMoney,FavorableMoney,"
                                "PaidMoney,Points,CashPay,MCardPay,CreditCardPay,Cashier,QueryDate,AddDatetime) "
                                "values(?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                 {serial, QStringLiteral("-"), QStringLiteral("计次消费"), QStringLiteral("0"), QStringLiteral("0"),
                  edt2->text(), edt3->text(), edt4->text(), QStringLiteral("0"), edt5->text(), Session::LoginUser,
                  Clock::todayText(), stamp});
        transaction.commit();
    } catch (const Db::Error &) {
        Dialogs::note(this, kFailed);
        return;
    }
    ReceiptPrinting::TimesSaleValues values;
    values.D_Serial = serial;
    values.D_CTime = edt3->text();
    values.S_PMONEY = edt2->text();
    values.S_CMONEY = edt4->text();
    values.S_BMONEY = edt5->text();
    // The sale is recorded: a receipt that could not be printed (already
    // said by the printing step) does not keep the window open over it.
    ReceiptRender::printReceipt(this, ReceiptPrinting::TCConsumer({Session::PrintName, Session::LoginUser}, values));
    accept();
}
