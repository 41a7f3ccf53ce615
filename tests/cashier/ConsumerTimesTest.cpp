/*
 * Exercises the counted-times window (ConsumerTimes) against simulated cards, an in-process
 * database, a receipt sink and a message gateway. Each test builds a window from a Customer,
 * either a member from memberCard() and member() or an empty one for walk-in mode, fills the edit
 * boxes and clicks through confirm(). It then checks the card's block 49, the Budget1 column, the
 * ConsumerTimeRecord and ConsumerRecord rows, the dialog texts and the receipt jobs. SetUp fixes
 * the clock, so serial numbers and timestamps come out as known strings.
 */
#include "CardFixture.h"
#include "FlakyReader.h"
#include "OtherProgramWrites.h"
#include "ReceiptSink.h"
#include "TestGateway.h"

#include "cashier/CashierCounter.h"
#include "cashier/ConsumerTimes.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/ReceiptPrinting.h"
#include "foundation/Session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

const QString kMember = QStringLiteral("305419896"); // serial 12345678

class ConsumerTimesTest : public CardTest
{
protected:
    // Receipt printing for sales is switched on here, which is why `receipts` collects a job on
    // each accepted use.
    void SetUp() override
    {
        CardTest::SetUp();
        // A fixed clock makes every serial and AddDateTime predictable; the TCP serials asserted
        // below are this second written as year, month, day, hour, minute and second.
        Clock::setNow(QDateTime(QDate(2024, 5, 6), QTime(10, 20, 30)));
        // This name is what the tests expect in Operator1 and Cashier.
        Session::LoginUser = QStringLiteral("lily");
        program.setting("Printer", "IsPrint", "1");
        program.setting("Printer", "Spending", "1");
    }
    void TearDown() override
    {
        // Resetting the clock before the base teardown leaves later tests on real time.
        Clock::reset();
        CardTest::TearDown();
    }
    // A counted-times member with `times` on the card and in the row.
    QString memberCard(qint32 times, const QByteArray &serial = QByteArray::fromHex("12345678"),
                       const QString &name = QStringLiteral("card"))
    {
        // The card gets the times and the database row gets the same count in Budget1, so the two
        // start in agreement. The phone number is the one the message test expects.
        const QString path = layIssued(name, serial);
        auto content = sampleMember();
        content.cardType = QStringLiteral("计次卡");
        content.times = times;
        // An empty return from writeMemberCard is taken as a successful write.
        EXPECT_TRUE(QXKVU::writeMemberCard(content).isEmpty());
        Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,CName1,Budget1,TEL1) values(?,?,?,?)"),
                 {QXKVU::memberNumber(serial), content.name, QString::number(times), QStringLiteral("13800000000")});
        return path;
    }
    static ConsumerTimes::Customer member(qint32 times)
    {
        // The fields go in the order number, name, remaining times, card type and phone; the tests
        // read `.number` and `.times` back by name.
        return {kMember, QStringLiteral("张三"), QString::number(times), QStringLiteral("计次卡"),
                QStringLiteral("13800000000")};
    }
    static qint32 value(const QString &path, int block)
    {
        // A block that is not a valid value block yields -999999, so any comparison with a real
        // count fails visibly instead of passing on a default.
        return MifareCard::valueOf(dump(path).block(block)).value_or(-999999);
    }
    static QString budget()
    {
        return Db::scalar(QStringLiteral("select Budget1 from CustomerInfo where CardsName1=?"), {kMember}).toString();
    }
    static QList<QVariantMap> uses() { return Db::rows(QStringLiteral("select * from ConsumerTimeRecord")); }
    static QList<QVariantMap> sales() { return Db::rows(QStringLiteral("select * from ConsumerRecord")); }
    void confirm(ConsumerTimes &w, bool answer = true)
    {
        // The recorded dialogs are cleared first, so texts() afterwards holds only what this click
        // produced. With `answer` false no yes is queued; the refusal tests rely on validation
        // failing before any question is asked.
        program.dialogs.clear();
        if (answer)
            program.dialogs.answer(true);
        w.btn1->click();
    }

    // The fixture member collects the print jobs the window sends, so tests can assert the
    // template and the serial in the document.
    ReceiptSink receipts;
};

TEST_F(ConsumerTimesTest, MemberUseTakesTimesOffCardAndRowAndWritesTheHistory)
{
    const QString path = memberCard(5);
    ConsumerTimes w(member(5));
    w.show();
    EXPECT_TRUE(w.grpM->isVisible());
    EXPECT_FALSE(w.grpC->isVisible());
    EXPECT_EQ(w.Label4->text(), kMember);
    EXPECT_EQ(w.Label6->text(), QStringLiteral("5"));
    EXPECT_EQ(w.edt1->text(), QStringLiteral("1"));

    // Asking for 6 when 5 remain is refused at validation, so only the shortage message shows and
    // the card keeps 5.
    w.edt1->setText(QStringLiteral("6"));
    confirm(w, false);
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起! 余次不足, 请充值后再进行消费!")});
    EXPECT_EQ(value(path, 49), 5);

    w.edt1->setText(QStringLiteral("5")); // all that is left
    SimulatedReader::resetBeeps();
    // One beep is expected for the successful card write.
    confirm(w);
    EXPECT_EQ(program.dialogs.records().at(0).caption, QStringLiteral("计次消费确认"));
    EXPECT_EQ(program.dialogs.texts().at(0), QStringLiteral("正在进行计次消费, 是否继续?"));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(value(path, 49), 0);
    EXPECT_EQ(SimulatedReader::beeps(), 1);
    EXPECT_EQ(budget(), QStringLiteral("0"));
    ASSERT_EQ(uses().size(), 1);
    const QVariantMap use = uses().at(0);
    // The serial is the TCP prefix followed by the fixed clock's second.
    EXPECT_EQ(use.value(QStringLiteral("SerialNO")).toString(), QStringLiteral("TCP20240506102030"));
    EXPECT_EQ(use.value(QStringLiteral("CardName1")).toString(), kMember);
    EXPECT_EQ(use.value(QStringLiteral("MemberName")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(use.value(QStringLiteral("CardType")).toString(), QStringLiteral("计次卡"));
    EXPECT_EQ(use.value(QStringLiteral("CTimes")).toString(), QStringLiteral("5"));
    EXPECT_EQ(use.value(QStringLiteral("Operator1")).toString(), QStringLiteral("lily"));
    EXPECT_EQ(use.value(QStringLiteral("QueryDate")).toString(), QStringLiteral("2024/05/06"));
    EXPECT_EQ(use.value(QStringLiteral("AddDateTime")).toString(), QStringLiteral("20240506102030"));
    // Only walk-in uses create a ConsumerRecord sale row.
    EXPECT_TRUE(sales().isEmpty()) << "no sale row for a member's use";
    // No card change is left pending after a use that succeeds.
    EXPECT_EQ(pendingChanges(), 0);
    ASSERT_EQ(receipts.jobs.size(), 1);
    EXPECT_EQ(receipts.jobs.at(0).templateName, QStringLiteral("TMConsumer.html"));
    EXPECT_TRUE(receipts.jobs.at(0).document.contains(QStringLiteral("TCP20240506102030")));
}

TEST_F(ConsumerTimesTest, MemberUseSendsTheCountedTimesMessageWithTheRemainingTimes)
{
    Gateway gateway;
    program.setting("SMS", "SMSHost", gateway.host());
    program.setting("SMS", "SpendingSend", "1");
    program.setting("SMS", "SpendingMode", "1");
    // The expected body shows the placeholders filled in: member number, name, 2 times used and 5
    // − 2 = 3 remaining.
    program.setting("SMS", "TimeSpendingInfo", QStringLiteral("@-用&次,余#次"));
    memberCard(5);
    ConsumerTimes w(member(5));
    w.show();
    w.edt1->setText(QStringLiteral("2"));
    confirm(w);
    ASSERT_EQ(gateway.requests().size(), 1);
    // The request body is percent-decoded before the Chinese text is searched.
    const QString body = QUrl::fromPercentEncoding(gateway.requests().at(0).body);
    EXPECT_TRUE(body.contains(QStringLiteral("m=13800000000"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("c=") + kMember + QStringLiteral("张三用2次,余3次"))) << body.toStdString();
}

TEST_F(ConsumerTimesTest, MemberRefusalsWriteNothing)
{
    const QString path = memberCard(5);
    const struct
    {
        const char *times;
        const char *remaining;
        const char *text;
    } cases[] = {
        {"", "5", "对不起! 输入错误!"},
        {"0", "5", "对不起! 输入错误!"},
        {"1", "", "对不起, 未能读取卡片余次, 请重新读卡后再进行消费!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.times);
        auto customer = member(5);
        customer.times = QString::fromUtf8(c.remaining);
        ConsumerTimes w(customer);
        w.show();
        w.edt1->setText(QString::fromUtf8(c.times));
        confirm(w, false);
        EXPECT_EQ(program.dialogs.texts(), QStringList{QString::fromUtf8(c.text)});
        // A refusal leaves the window open; reject() closes it before the next case builds a new
        // one.
        EXPECT_TRUE(w.isVisible());
        w.reject();
    }
    EXPECT_EQ(value(path, 49), 5);
    EXPECT_TRUE(uses().isEmpty());
}

TEST_F(ConsumerTimesTest, AnotherCardAtTheWriteWarnsAndWritesNothing)
{
    const QString a = memberCard(5);
    // Card b has a different serial, so its member number differs from kMember.
    const QString b = memberCard(7, QByteArray::fromHex("0000BBBB"), QStringLiteral("b"));
    // Card b is laid on the reader in place of card a, so at write time the window sees a card
    // whose member number does not match.
    lay(b);
    ConsumerTimes w(member(5));
    w.show();
    SimulatedReader::resetBeeps();
    confirm(w);
    EXPECT_EQ(program.dialogs.records().last().caption, QStringLiteral("警告"));
    EXPECT_EQ(program.dialogs.records().last().kind, Dialogs::Kind::Information) << "the information icon";
    EXPECT_EQ(program.dialogs.texts().last(), QStringLiteral("对不起, 消费失败, 读取会员编号不符, 请检查后重新读卡！"));
    // One beep even though the use was refused, and neither card's times changed.
    EXPECT_EQ(SimulatedReader::beeps(), 1);
    EXPECT_EQ(value(a, 49), 5);
    EXPECT_EQ(value(b, 49), 7);
    EXPECT_TRUE(uses().isEmpty());
    EXPECT_TRUE(w.isVisible());
    w.reject();
}

TEST_F(ConsumerTimesTest, CardThatCannotBeWrittenOrDatabaseFailureIsSaid)
{
    const QString path = memberCard(5);
    // Block 49 lies in sector 12 of a MIFARE Classic layout, so replacing that sector's keys
    // leaves the block unwritable with the program's keys.
    edit(path, [](MifareCard &card) { card.setKeys(12, foreignKey(), foreignKey()); });
    {
        ConsumerTimes w(member(5));
        w.show();
        confirm(w);
        EXPECT_EQ(program.dialogs.texts().last(),
                  QStringLiteral("对不起, 写卡失败, 本次消费未记录, 请重新读卡后再进行消费!"));
        // The write fails before anything reaches the database, so Budget1 stays 5.
        EXPECT_EQ(budget(), QStringLiteral("5"));
        EXPECT_TRUE(uses().isEmpty());
        w.reject();
    }
    // The first card's row is deleted so that memberCard() can insert a fresh row for the same
    // member number.
    Db::exec(QStringLiteral("delete from CustomerInfo"));
    const QString fresh = memberCard(5);
    const QByteArray before = dump(fresh).bytes();
    // The trigger aborts every history insert, forcing the database step to fail after the card
    // has already been written.
    Db::exec(QStringLiteral("create trigger no_use before insert on ConsumerTimeRecord begin select raise(abort, 'full'); end"));
    ConsumerTimes w(member(5));
    w.show();
    confirm(w);
    EXPECT_EQ(program.dialogs.texts().last(), QStringLiteral("对不起, 数据库保存失败, 卡片已恢复原状, 本次消费未记录!\n会员编号: ")
                                                  + kMember + QStringLiteral("\n原因: 数据库出错 (错误代码 1811).\n请稍后重新消费."));
    // A byte-for-byte comparison of the whole card dump shows the times were written back.
    EXPECT_EQ(dump(fresh).bytes(), before) << "the time is back on the card";
    EXPECT_EQ(budget(), QStringLiteral("5")) << "the row update was rolled back with the history";
    EXPECT_TRUE(w.isVisible()) << "nothing happened: another try is possible";
    EXPECT_TRUE(receipts.jobs.isEmpty());
    w.reject();
}

// The database refuses the use and the card leaves before the times could
// go back: nothing was recorded and the window stays for another try, which
// starts with the card's read putting the times back and is recorded once.
TEST_F(ConsumerTimesTest, RefusedUseWhoseCardLeftBeforeTheUndoKeepsTheWindowForAnotherTry)
{
    const QString path = memberCard(5);
    Db::exec(QStringLiteral("create trigger no_use before insert on ConsumerTimeRecord begin select raise(abort, 'full'); end"));
    ConsumerTimes w(member(5));
    w.show();
    w.edt1->setText(QStringLiteral("2"));
    {
        // The flaky reader is active only inside this block. Its card leaves at the next look, so
        // the undo write cannot reach the card.
        FlakyReaderScope flaky;
        flaky.reader->leaveAtNextLook = true;
        confirm(w);
    }
    // With the trigger dropped, the retry below can succeed.
    Db::exec(QStringLiteral("drop trigger no_use"));
    // The card keeps 5 − 2 = 3, while the row still says 5.
    EXPECT_EQ(value(path, 49), 3) << "the card lost the times";
    EXPECT_EQ(budget(), QStringLiteral("5"));
    EXPECT_TRUE(uses().isEmpty());
    EXPECT_EQ(program.dialogs.texts().last(),
              QStringLiteral("对不起, 数据库保存失败, 卡片未能恢复原状, 本次消费未记录!\n会员编号: ") + kMember
                  + QStringLiteral("\n消费次数: 2 次\n原因: 数据库出错 (错误代码 1811).\n卡片现有:\n"
                                   "卡片已不在读卡器上, 未能恢复\n余次 3 (原 5)\n此卡下次读卡时将自动恢复原状.\n"
                                   "请重新读卡后再消费."));
    EXPECT_TRUE(w.isVisible());
    // The count the operator typed is kept for the retry.
    EXPECT_EQ(w.edt1->text(), QStringLiteral("2"));
    EXPECT_TRUE(receipts.jobs.isEmpty());

    // Laying the card again lets its read restore the times to 5 before the retry takes 2. That
    // leaves 3 on the card, 3 in the row and exactly one history row.
    lay(path);
    confirm(w);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(value(path, 49), 3);
    EXPECT_EQ(budget(), QStringLiteral("3"));
    EXPECT_EQ(uses().size(), 1);
    EXPECT_EQ(pendingChanges(), 0);
}

TEST_F(ConsumerTimesTest, TimesUsedElsewhereSinceTheCounterReadTheCard)
{
    // The counter read 5; the unattended terminal has since taken the card
    // (and the row) down to 3, then to 1.
    const QString path = memberCard(5);
    // The lambda simulates another terminal by setting both the card's value block and every
    // Budget1 row to `left`.
    auto usedElsewhere = [&](qint32 left) {
        edit(path, [left](MifareCard &card) { card.setBlock(49, MifareCard::valueBlock(left, 49)); });
        Db::exec(QStringLiteral("update CustomerInfo set Budget1=?"), {QString::number(left)});
    };
    usedElsewhere(3);
    {
        ConsumerTimes w(member(5));
        w.show();
        w.edt1->setText(QStringLiteral("2"));
        confirm(w);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        // The window believed 5 but the card held 3; taking 2 leaves 1. The row is set from the
        // card's value, not 5 − 2.
        EXPECT_EQ(value(path, 49), 1);
        EXPECT_EQ(budget(), QStringLiteral("1")) << "card and row agree";
        ASSERT_EQ(receipts.jobs.size(), 1);
        EXPECT_TRUE(receipts.jobs.at(0).document.contains(QStringLiteral("1 次"))) << "remaining times as the card holds them";
        EXPECT_FALSE(receipts.jobs.at(0).document.contains(QStringLiteral("3 次")));
    }
    {
        ConsumerTimes w(member(5));
        w.show();
        w.edt1->setText(QStringLiteral("2"));
        confirm(w);
        // The second try asks for 2 against the 1 on the card, so it is refused and nothing
        // changes.
        EXPECT_EQ(program.dialogs.texts().last(),
                  QStringLiteral("对不起, 卡内余次不足 (卡内现有 1), 本次消费未记录, 请重新读卡后再试!"));
        EXPECT_EQ(value(path, 49), 1) << "never below zero";
        EXPECT_EQ(budget(), QStringLiteral("1"));
        EXPECT_EQ(uses().size(), 1);
        w.reject();
    }
}

TEST_F(ConsumerTimesTest, WalkInSaleWritesTheSaleAndTheUse)
{
    // An empty Customer puts the window in walk-in mode, with the cash group shown and the member
    // group hidden.
    ConsumerTimes w(ConsumerTimes::Customer{});
    w.show();
    EXPECT_FALSE(w.grpM->isVisible());
    EXPECT_TRUE(w.grpC->isVisible());
    w.edt2->setText(QStringLiteral("12"));
    // Typing the amount due fills cash with the whole amount. Entering 2 for bank then makes cash
    // 12 − 2 = 10.
    EXPECT_EQ(w.edt4->text(), QStringLiteral("12")) << "cash takes the amount due";
    w.edt5->setText(QStringLiteral("2"));
    EXPECT_EQ(w.edt4->text(), QStringLiteral("10")) << "cash = due - bank";
    w.edt3->setText(QStringLiteral("3"));
    confirm(w);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    ASSERT_EQ(uses().size(), 1);
    const QVariantMap use = uses().at(0);
    EXPECT_EQ(use.value(QStringLiteral("SerialNO")).toString(), QStringLiteral("TCP20240506102030"));
    EXPECT_EQ(use.value(QStringLiteral("CardName1")).toString(), QStringLiteral("-"));
    EXPECT_EQ(use.value(QStringLiteral("MemberName")).toString(), QStringLiteral("非会员制"));
    EXPECT_EQ(use.value(QStringLiteral("CardType")).toString(), QStringLiteral("计次卡"));
    // In walk-in mode the entered times go to CTimes in the history and to Points in the sale.
    EXPECT_EQ(use.value(QStringLiteral("CTimes")).toString(), QStringLiteral("3"));
    ASSERT_EQ(sales().size(), 1);
    const QVariantMap sale = sales().at(0);
    // Each pair is a ConsumerRecord column and its expected text. The payment split matches the
    // boxes: 12 paid, 10 cash, 2 bank.
    const std::pair<const char *, const char *> expected[] = {
        {"SerialNO", "TCP20240506102030"}, {"MemberCode", "-"},  {"MemberName", "计次消费"}, {"SumMoney", "0"},
        {"FavorableMoney", "0"},           {"PaidMoney", "12"},  {"Points", "3"},            {"CashPay", "10"},
        {"MCardPay", "0"},                 {"CreditCardPay", "2"}, {"Cashier", "lily"},      {"QueryDate", "2024/05/06"},
        {"AddDatetime", "20240506102030"}};
    for (const auto &[column, text] : expected)
        EXPECT_EQ(sale.value(QLatin1String(column)).toString(), QString::fromUtf8(text)) << column;
    ASSERT_EQ(receipts.jobs.size(), 1);
    EXPECT_EQ(receipts.jobs.at(0).templateName, QStringLiteral("TCConsumer.html"));
    EXPECT_TRUE(receipts.jobs.at(0).document.contains(QStringLiteral("TCP20240506102030")));
}

// Counted-times uses in one second, here and at another terminal, each take
// the next free second, in the history, the sale row and on the receipt; each
// is stamped with the second it was made in.
TEST_F(ConsumerTimesTest, UsesInOneSecondEachTakeTheNextFreeSerial)
{
    // A row from another terminal already holds the serial one second ahead.
    Db::exec(QStringLiteral("insert into ConsumerTimeRecord(SerialNO,CardName1,AddDateTime) "
                            "values('TCP20240506102031','-','20240506102031')"));
    memberCard(5);
    {
        ConsumerTimes w(member(5));
        w.show();
        // The member use finds the current second's serial free and takes it.
        confirm(w);
        ASSERT_EQ(w.result(), QDialog::Accepted);
    }
    {
        ConsumerTimes w(ConsumerTimes::Customer{});
        w.show();
        w.edt2->setText(QStringLiteral("12"));
        w.edt3->setText(QStringLiteral("3"));
        // The walk-in use finds both the current second and the next one taken, so it gets the
        // serial ending 32. Its AddDateTime stays the real second, ending 30.
        confirm(w);
        ASSERT_EQ(w.result(), QDialog::Accepted);
    }
    QStringList stored;
    // Rows are read in insertion order (rowid), so the list shows the order of writing.
    for (const QVariantMap &use : Db::rows(QStringLiteral("select SerialNO,CardName1,AddDateTime from ConsumerTimeRecord "
                                                          "order by rowid")))
        stored << QStringList{use.value("SerialNO").toString(), use.value("CardName1").toString(),
                              use.value("AddDateTime").toString()}
                      .join(' ');
    EXPECT_EQ(stored, (QStringList{"TCP20240506102031 - 20240506102031", "TCP20240506102030 " + kMember + " 20240506102030",
                                   "TCP20240506102032 - 20240506102030"}));
    ASSERT_EQ(sales().size(), 1);
    EXPECT_EQ(sales().at(0).value("SerialNO").toString(), QStringLiteral("TCP20240506102032"));
    EXPECT_EQ(sales().at(0).value("AddDatetime").toString(), QStringLiteral("20240506102030"));
    ASSERT_EQ(receipts.jobs.size(), 2);
    EXPECT_TRUE(receipts.jobs.at(0).document.contains(QStringLiteral("TCP20240506102030")));
    EXPECT_TRUE(receipts.jobs.at(1).document.contains(QStringLiteral("TCP20240506102032")));
}

TEST_F(ConsumerTimesTest, WalkInRefusals)
{
    const struct
    {
        // Each case sets due, times, cash and bank, then gives the single refusal text expected.
        const char *due, *times, *cash, *bank, *text;
    } cases[] = {
        {"12.5", "1", "12.5", "0", "对不起! 输入错误!"},
        {"0", "1", "0", "0", "应收金额不能为0!"},
        {"12", "1", "10", "", "对不起! 输入错误!"},
        {"12", "", "12", "0", "对不起! 输入错误!"},
        {"9999999999", "1", "9999999999", "0", "对不起, 金额超出范围 (最大为 21474836.47 元)!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ConsumerTimes w(ConsumerTimes::Customer{});
        w.show();
        w.edt2->setText(QString::fromUtf8(c.due));
        w.edt3->setText(QString::fromUtf8(c.times));
        w.edt5->setText(QString::fromUtf8(c.bank));
        // Cash is set last because setting due and bank recalculates the cash box.
        w.edt4->setText(QString::fromUtf8(c.cash));
        confirm(w, false);
        EXPECT_EQ(program.dialogs.texts(), QStringList{QString::fromUtf8(c.text)});
        EXPECT_TRUE(w.isVisible());
        w.reject();
    }
    EXPECT_TRUE(uses().isEmpty());
    EXPECT_TRUE(sales().isEmpty());
}

TEST_F(ConsumerTimesTest, TenderBoxesSettleAndKeysAreFiltered)
{
    ConsumerTimes w(ConsumerTimes::Customer{});
    w.show();
    w.edt2->setText(QStringLiteral("12"));
    w.edt5->setText(QStringLiteral("13"));
    // A bank amount of 13 against 12 due is not kept.
    EXPECT_TRUE(w.edt5->text().isEmpty()) << "a bank amount above the due empties the box";
    w.edt3->clear();
    // From "0a.2" only "2" stays: the letter and the dot are dropped, and the 0 is not accepted
    // into an empty box.
    QTest::keyClicks(w.edt3, QStringLiteral("0a.2"));
    EXPECT_EQ(w.edt3->text(), QStringLiteral("2"));
    w.edt3->clear();
    QFocusEvent leave(QEvent::FocusOut);
    // Sending a focus-out event directly triggers the leave handling without having to move focus.
    QApplication::sendEvent(w.edt3, &leave);
    EXPECT_EQ(w.edt3->text(), QStringLiteral("1")) << "an emptied box becomes 1 when left";
    w.reject();

    ConsumerTimes m(member(5));
    m.show();
    m.edt1->clear();
    QTest::keyClicks(m.edt1, QStringLiteral("0"));
    EXPECT_EQ(m.edt1->text(), QString()) << "no 0 into an empty box";
    m.edt1->setText(QStringLiteral("0"));
    m.edt1->deselect();
    // With the cursor after an existing "0", typing 3 is refused and the text stays "0".
    m.edt1->setCursorPosition(1);
    QTest::keyClicks(m.edt1, QStringLiteral("3"));
    EXPECT_EQ(m.edt1->text(), QStringLiteral("0"));
    m.reject();
}

// F6 at the counter: walk-in mode without a member, the counter cleared after.
TEST_F(ConsumerTimesTest, CounterOpensTheWindowAndClearsItselfAfter)
{
    Session::ShowWindows = false;
    Session::CardPW = false;
    CashierCounter counter;
    counter.show();
    // rb2 selects walk-in mode for the window that btn6Click opens.
    counter.rb2->setChecked(true);
    bool walkIn = false;
    // btn6Click runs the window modally. The zero-delay timer fires inside that modal loop, finds
    // the window as the active modal widget and drives it.
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<ConsumerTimes *>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        walkIn = !w->memberMode();
        w->edt2->setText(QStringLiteral("8"));
        program.dialogs.answer(true);
        w->btn1->click();
    });
    counter.btn6Click();
    EXPECT_TRUE(walkIn);
    ASSERT_EQ(sales().size(), 1);
    EXPECT_EQ(sales().at(0).value(QStringLiteral("PaidMoney")).toString(), QStringLiteral("8"));
    // After an accepted sale the counter's edt11 reads 0.
    EXPECT_EQ(counter.edt11->text(), QStringLiteral("0"));

    // A member on the counter in member mode: the member's times; the member
    // panel is cleared whatever the window returned.
    counter.rb1->setChecked(true);
    counter.edtMTID->setText(kMember);
    counter.edtMName->setText(QStringLiteral("张三"));
    counter.edtTimes->setText(QStringLiteral("5"));
    counter.edtCcardType->setText(QStringLiteral("计次卡"));
    ConsumerTimes::Customer seen;
    bool memberMode = false;
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<ConsumerTimes *>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        memberMode = w->memberMode();
        seen.number = w->Label4->text();
        seen.times = w->Label6->text();
        // Rejecting the window still clears the counter's member panel, as the check below shows.
        w->reject();
    });
    counter.btn6Click();
    EXPECT_TRUE(memberMode);
    EXPECT_EQ(seen.number, kMember);
    EXPECT_EQ(seen.times, QStringLiteral("5"));
    EXPECT_TRUE(counter.edtMTID->text().isEmpty());
}

} // namespace

// Another program writes for a second while the operator confirms a use:
// it is waited out with the program's own busy time-out, recorded once.
TEST_F(ConsumerTimesTest, AUseWaitsOutAnotherProgramsBriefWrite)
{
    const QString path = memberCard(5);
    ConsumerTimes w(member(5));
    w.show();
    // The wait below depends on the database using its standard busy time-out.
    ASSERT_EQ(Db::busyTimeout(), Db::BusyTimeoutMs);
    QElapsedTimer clock;
    clock.start();
    {
        // Another connection holds a write on the program's database file for 1000 ms while the
        // confirm runs.
        OtherProgramWrites other(program.file(QStringLiteral("DataBase/SoftBase.db")), 1000);
        ASSERT_TRUE(other.held());
        confirm(w);
    }
    // The confirm had to wait for the lock. The bound is 900 rather than 1000 to allow for timer
    // slack.
    EXPECT_GE(clock.elapsed(), 900);
    // If the use was not recorded, the dialog texts are printed to show why.
    EXPECT_EQ(uses().size(), 1) << program.dialogs.texts().join('|').toStdString();
    // One use of the default count takes 5 to 4 on the card and in the row.
    EXPECT_EQ(value(path, 49), 4);
    EXPECT_EQ(budget(), QStringLiteral("4"));
}
