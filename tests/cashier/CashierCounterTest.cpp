/*
 * Drives the cashier counter and its payment window through whole sales, using the simulated
 * reader and a real SQLite database. The tests check what each way of checking out leaves on the
 * card, in the sale tables, in the cart table ConsumerTempTable and in the receipt sink. The
 * CounterTest fixture fixes the clock and session and builds one counter per test. Its helpers lay
 * a member card matching a CustomerInfo row, fill the cart, and check out through the payment
 * window from a zero-delay timer. Failures come from triggers, locks held by other programs,
 * damaged pages and a flaky reader. A sale must be recorded once with its card change, or leave
 * card, database and cart as they were.
 */
#include "CardFixture.h"
#include "DamagedFile.h"
#include "FlakyReader.h"
#include "DatabaseLock.h"
#include "OtherProgramAt.h"
#include "OtherProgramWrites.h"
#include "ReceiptSink.h"
#include "SecondTerminal.h"
#include "WindowProbe.h"

#include "cards/CardDialog.h"
#include "cashier/CashierCounter.h"
#include "cashier/GiveChangeWindow.h"
#include "cashier/SelectProductInfo.h"
#include "cashier/VerifyPassword.h"
#include "foundation/Clock.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/ReceiptPrinting.h"
#include "foundation/Session.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"

#include <QAction>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <variant>

namespace {

// 305419896 is 0x12345678 written in decimal.
const QString kMember = QStringLiteral("305419896"); // serial 12345678, four bytes

class CounterTest : public CardTest
{
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        // The fixed clock gives the sale serial CP20250610100000. ShowWindows false makes
        // btn8Click ask a question instead of opening the payment window. Both printer settings on
        // make each recorded sale send one job to the sink.
        Clock::setNow(QDateTime(QDate(2025, 6, 10), QTime(10, 0, 0)));
        Session::LoginUser = QStringLiteral("lily");
        Session::ShowWindows = false;
        Session::CardPW = false;
        Session::PWStr.clear();
        program.setting("Printer", "IsPrint", "1");
        program.setting("Printer", "Spending", "1");
        // A fresh counter is built for each test and shown so that focus and key events reach its
        // boxes.
        counter = new CashierCounter;
        counter->show();
    }
    void TearDown() override
    {
        delete counter;
        Clock::reset();
        CardTest::TearDown();
    }
    // An issued member card with the given balance on the reader, and its row.
    QString memberCard(double balance, const QString &valid = QStringLiteral("2026/06/10"),
                       const QString &password = QString(), const QString &type = QStringLiteral("储值/折扣卡"))
    {
        const QString path = layIssued();
        QXKVU::MemberCardContent m = sampleMember();
        m.validDate = valid;
        m.password = password;
        m.cardType = type;
        m.points = 100;
        // The balance is held in cents, so 100.3 yuan is stored as 10030; the optional returned by
        // cents is taken as holding a value.
        m.balance = *QXKVU::cents(balance);
        EXPECT_TRUE(QXKVU::writeMemberCard(m).isEmpty());
        // The member row mirrors the card (the same balance, 100 points, discount 1), so reading
        // the card raises no mismatch note.
        Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,CName1,Balance,Points1,Discount,TEL1) "
                                "values(?,?,?,?,?,?)"),
                 {kMember, QStringLiteral("张三"), balance, QStringLiteral("100"), QStringLiteral("1"), QString()});
        return path;
    }
    void cart(const QList<std::pair<QString, double>> &lines)
    {
        int n = 0;
        // Lines are numbered from 1 in ProCode and Barcode, each with quantity 1. refreshCart then
        // rereads the table into the grid and the totals.
        for (const auto &[name, price] : lines)
            Db::exec(QStringLiteral("insert into ConsumerTempTable(ProCode,ProName,Barcode,MeasurementUnit,Qs,UnitPrice) "
                                    "values(?,?,?,?,?,?)"),
                     {QStringLiteral("P%1").arg(++n), name, QStringLiteral("69%1").arg(n), QStringLiteral("瓶"), 1,
                      price});
        counter->refreshCart();
    }
    qint32 cardBalance(const QString &path)
    {
        // Laying the dump again and reading the UID first gives a fresh read of the card; the
        // result is -1 when the balance cannot be read.
        lay(path);
        QXKVU::ReadUID();
        return QXKVU::readMemberCard().balance.value_or(-1);
    }
    // The checkout of a sale of 10 yuan as the operator does it, in the
    // payment window (on the member card or in cash) or at the counter;
    // whether the payment window stayed open after its pay button.
    bool checkoutOf10(bool paymentWindow, bool onTheCard)
    {
        Session::ShowWindows = paymentWindow;
        bool stayedOpen = false;
        if (paymentWindow) {
            // btn8Click opens the payment window modally, and this zero-delay timer runs inside
            // its loop. It types 10 into the card or cash box, pays, and rejects the window if it
            // stayed open so that btn8Click can return.
            QTimer::singleShot(0, [&] {
                auto *window = qobject_cast<GiveChangeWindow *>(QApplication::activeModalWidget());
                ASSERT_TRUE(window);
                (onTheCard ? window->edtCard : window->edtCash)->setText(QStringLiteral("10"));
                window->btn2Click();
                stayedOpen = window->isVisible();
                if (stayedOpen)
                    window->reject();
            });
        } else {
            // Without the payment window, the counter asks to confirm the checkout, and the answer
            // is yes.
            program.dialogs.answer(true);
        }
        counter->btn8Click();
        return stayedOpen;
    }
    // The counter's checkout; a window it opens is closed at once. Whether it
    // opened one.
    bool checkoutOpensAWindow()
    {
        bool opened = false;
        // Closes whatever modal the checkout opens. If none opened, the processEvents below runs
        // the timer at once, so it never fires later against the released local.
        QTimer::singleShot(0, [&opened] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                opened = true;
                modal->close();
            }
        });
        counter->btn8Click();
        QApplication::processEvents();
        return opened;
    }
    // Returns the sale with the highest ID, or an empty map when there is none.
    QVariantMap lastSale() { return Db::row(QStringLiteral("select * from ConsumerRecord order by ID desc")).value_or(QVariantMap()); }
    int count(const char *table) { return Db::scalar(QStringLiteral("select count(*) from ") + QLatin1String(table)).toInt(); }

    // Collects print jobs so that tests can count receipts and read their text.
    ReceiptSink sink;
    CashierCounter *counter = nullptr;
};

TEST_F(CounterTest, AmountsFollowTotalDiscountFavourableAndPaid)
{
    struct Case
    {
        const char *discount;
        double price;
        const char *favourable; // typed afterwards, or null
        const char *paid, *favourableShown;
    };
    // At 0.88, 100 pays 88 with 12 off. At 0.95, 99.99 becomes 94.9905, shown as 95 with 4.99 off.
    // A favourable 120 above the total empties both boxes, and 30.5 off 100 leaves 69.5. Rounding
    // to one decimal can go above the total: 12.35 to 12.4, 3.99 and 0.99 × 3.99 = 3.9501 to 4.0,
    // 0.06 to 0.1. Then the total itself is paid and nothing is off.
    const Case cases[] = {{"0.88", 100, nullptr, "88", "12"},
                          {"0.95", 99.99, nullptr, "95", "4.99"},
                          {"1", 100, "120", "", ""},
                          {"1", 100, "30.5", "69.5", "30.5"},
                          // rounded to one decimal the discounted amount would exceed the total
                          {"1", 12.35, nullptr, "12.35", "0"},
                          {"1", 3.99, nullptr, "3.99", "0"},
                          {"0.99", 3.99, nullptr, "3.99", "0"},
                          {"1", 0.06, nullptr, "0.06", "0"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.price);
        // Each case starts from an empty counter.
        counter->btnClearClick();
        counter->edtDiscount->setText(QLatin1String(c.discount));
        cart({{QStringLiteral("可乐"), c.price}});
        if (c.favourable)
            counter->edt12->setText(QLatin1String(c.favourable));
        EXPECT_EQ(counter->edt13->text(), QLatin1String(c.paid));
        EXPECT_EQ(counter->edt12->text(), QLatin1String(c.favourableShown));
    }
}

TEST_F(CounterTest, PointsOfTheSaleFollowTheAmountToPay)
{
    program.setting("Points", "Start", "1");
    program.setting("Points", "RecordMode", "0");
    // 10 yuan earn 3 points, so paying 88.5 gives 8 whole tens and 24 points; the part below ten
    // earns nothing.
    program.setting("Points", "RecordYuan", "10");
    program.setting("Points", "RecordPoint", "3");
    counter->edtDiscount->setText(QStringLiteral("1"));
    cart({{QStringLiteral("可乐"), 100}});
    counter->edt13->setText(QStringLiteral("88.5"));
    EXPECT_EQ(Session::Points, "24");
    // Record mode 1 gives the sale itself no points.
    program.setting("Points", "RecordMode", "1");
    counter->edt13->setText(QStringLiteral("88"));
    EXPECT_EQ(Session::Points, "0") << "points on deposits only";
}

TEST_F(CounterTest, CardReadFillsThePanelAndRefusesExpiredBlacklistedAndForeignMembers)
{
    // The card is valid until the day after the fixed clock, so the first read succeeds.
    memberCard(100.3, QStringLiteral("2025/06/11"));
    counter->btn7Click();
    EXPECT_EQ(counter->edtMTID->text(), kMember);
    EXPECT_EQ(counter->edtMoney->text(), "100.3");
    EXPECT_EQ(counter->edtMName->text(), "张三");
    EXPECT_EQ(counter->edtDiscount->text(), "1");
    EXPECT_TRUE(counter->edtTIDORPHONE->text().isEmpty()) << "emptied when the member row is found";

    // valid until today: refused from the first moment of that day
    Clock::setNow(QDateTime(QDate(2025, 6, 11), QTime(0, 0, 1)));
    // One second into the last valid day, the card is already refused and the member dropped.
    counter->btn7Click();
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("会员已过期, 本会员将无法正常使用!")));
    EXPECT_TRUE(counter->edtMTID->text().isEmpty());

    Clock::setNow(QDateTime(QDate(2025, 6, 10), QTime(10, 0, 0)));
    // Back on a valid day, a blacklisted number is refused with a warning.
    Db::exec(QStringLiteral("insert into MBlackList(CardNo) values(?)"), {kMember});
    cart({{QStringLiteral("可乐"), 3}});
    counter->btn7Click();
    EXPECT_EQ(program.dialogs.records().last().kind, Dialogs::Kind::Warning);
    EXPECT_TRUE(counter->edtMTID->text().isEmpty());
    EXPECT_EQ(count("ConsumerTempTable"), 0) << "the blacklisted card clears the counter";

    Db::exec(QStringLiteral("delete from MBlackList"));
    Db::exec(QStringLiteral("delete from CustomerInfo"));
    // With no member row the card still reads, and its number is shown with a suffix.
    counter->btn7Click();
    EXPECT_EQ(counter->edtMTID->text(), kMember + QStringLiteral(" (异卡)"));
}

TEST_F(CounterTest, MemberSaleWritesCardThenRecordsInOneGo)
{
    const QString path = memberCard(100.3);
    counter->btn7Click();
    // The product name contains an apostrophe; it is stored in the sale lines and printed as it
    // is.
    cart({{QStringLiteral("O'Brien 饼干"), 20.1}});
    ASSERT_EQ(counter->edt13->text(), "20.1");
    program.dialogs.answer(true); // 准备进行结算
    counter->btn8Click();

    // 100.3 - 20.1 = 80.2 in the member row, and the card ends at 8020 cents.
    EXPECT_EQ(Db::scalar(QStringLiteral("select Balance from CustomerInfo where CardsName1=?"), {kMember}).toString(),
              "80.2");
    const QVariantMap sale = lastSale();
    EXPECT_EQ(sale.value("MemberCode").toString(), kMember);
    EXPECT_EQ(sale.value("MCardPay").toString(), "20.1");
    EXPECT_EQ(sale.value("CashPay").toString(), "0");
    EXPECT_EQ(sale.value("SerialNO").toString(), "CP20250610100000");
    EXPECT_EQ(count("ConsumerRecordList"), 1);
    EXPECT_EQ(Db::scalar(QStringLiteral("select ProName from ConsumerRecordList")).toString(), "O'Brien 饼干");
    ASSERT_EQ(sink.jobs.size(), 1);
    EXPECT_TRUE(sink.texts()[0].contains(QStringLiteral("O'Brien 饼干"))) << "the receipt lists the cart lines";
    EXPECT_EQ(count("ConsumerTempTable"), 0);
    EXPECT_TRUE(counter->edtMTID->text().isEmpty());
    EXPECT_EQ(cardBalance(path), 8020);
    EXPECT_EQ(pendingChanges(), 0) << "the sale ended the record of its card change";
}

// A cart that cannot be read whole (a damaged page under its lines) is never
// shown as empty nor sold from: the lines read stay, the total says
// "未能计算", the counter says why once, and every way to a sale (the button,
// F12, Enter in the amount to pay, the payment window, the member's card)
// reads the cart again and sells nothing while it fails, the card and the
// database untouched. Once the cart reads whole, it sells.
TEST_F(CounterTest, ACartThatCannotBeReadWholeIsNeverSold)
{
    const QString path = memberCard(100);
    counter->btn7Click();
    {
        Db::Transaction t;
        // 600 lines of 0.1 each total 60 when read whole, so the table has a middle page to
        // damage.
        for (int i = 1; i <= 600; ++i)
            Db::exec(QStringLiteral("insert into ConsumerTempTable(ProCode,ProName,Barcode,MeasurementUnit,Qs,UnitPrice) "
                                    "values(?,?,?,?,?,?)"),
                     {QStringLiteral("P%1").arg(i), QStringLiteral("商品%1").arg(i), QStringLiteral("690000%1").arg(i),
                      QStringLiteral("瓶"), 1, 0.1});
        t.commit();
    }
    const QString database = program.file(QStringLiteral("DataBase/SoftBase.db"));
    // The database is closed while its file is copied and damaged, then reopened on the damaged
    // file. The hash taken before reopening is checked at the end to show that nothing was
    // written.
    Db::close();
    const QByteArray sound = DamagedFile::bytes(database);
    ASSERT_TRUE(DamagedFile::damage(database, QStringLiteral("ConsumerTempTable"), DamagedFile::MiddlePage));
    const QByteArray damaged = DamagedFile::hash(database);
    ASSERT_TRUE(Db::open(database));
    // Keeps the card's bytes before any attempt, to show that none of the ways touched the card.
    const QByteArray card = dump(path).bytes();
    // This is the one note expected: the query failure followed by the database's damage text.
    const QString why = QStringLiteral("对不起, 查询失败! ") + Db::damageRefusal();

    program.dialogs.clear();
    counter->refreshCart();
    counter->refreshCart(); // as the main window reads it at its show: said once
    EXPECT_EQ(program.dialogs.texts(), QStringList({why}));
    EXPECT_GT(counter->DBGridEh1->rowCount(), 0) << "the lines read stay";
    EXPECT_LT(counter->DBGridEh1->rowCount(), 600);
    // Column 5 of the footer and the total box both say the total could not be computed, and the
    // amount to pay stays empty.
    EXPECT_EQ(counter->DBGridEh1->footerText(5), "未能计算");
    EXPECT_EQ(counter->edt11->text(), "未能计算");
    EXPECT_TRUE(counter->edt13->text().isEmpty());

    // There are four ways to a sale. The payment-window way expects no window at all, because the
    // cart is read again and fails before the window would open.
    const std::pair<const char *, std::function<void()>> sales[] = {
        {"the button", [&] { counter->btn8->click(); }},
        {"F12", [&] { QTest::keyClick(counter->edt12, Qt::Key_F12); }},
        {"Enter in the amount to pay", [&] { QTest::keyClick(counter->edt13, Qt::Key_Return); }},
        {"the payment window", [&] {
             Session::ShowWindows = true;
             EXPECT_FALSE(checkoutOpensAWindow());
             Session::ShowWindows = false;
         }},
    };
    for (const auto &[way, sell] : sales) {
        SCOPED_TRACE(way);
        // Typed totals must not stand in for a cart that cannot be read whole.
        counter->edt11->setText(QStringLiteral("5")); // a total typed over
        counter->edt13->setText(QStringLiteral("5"));
        program.dialogs.clear();
        sell();
        EXPECT_EQ(program.dialogs.texts(), QStringList({why})) << "no question, no payment: why, once";
        EXPECT_EQ(counter->edt11->text(), "未能计算");
        EXPECT_EQ(counter->edtMTID->text(), kMember) << "the sale stays on the counter";
    }
    EXPECT_EQ(dump(path).bytes(), card) << "the card untouched";
    EXPECT_EQ(count("ConsumerRecord"), 0);
    Db::close();
    EXPECT_EQ(DamagedFile::hash(database), damaged) << "nothing written";

    // a sound file in its place: the cart reads whole and sells
    QFile::remove(database);
    {
        // The sound bytes saved before the damage are written back as the database file.
        QFile f(database);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sound);
    }
    ASSERT_TRUE(Db::open(database));
    program.dialogs.clear();
    // The cart now reads whole: no note, all 600 lines, and a total of 60.
    counter->refreshCart();
    EXPECT_TRUE(program.dialogs.texts().isEmpty());
    EXPECT_EQ(counter->DBGridEh1->rowCount(), 600);
    ASSERT_EQ(counter->edt11->text(), "60");
    program.dialogs.answer(true); // 准备进行结算
    counter->btn8Click();
    EXPECT_EQ(count("ConsumerRecord"), 1);
    EXPECT_EQ(count("ConsumerRecordList"), 600);
    EXPECT_EQ(count("ConsumerTempTable"), 0);
    // 100 - 60 = 40 yuan, which is 4000 cents.
    EXPECT_EQ(cardBalance(path), 4000);
}

// A card whose figures differ from the member's row is what the customer
// holds: taken as it is, and said at each read with both figures, and logged.
TEST_F(CounterTest, CardThatDiffersFromTheMemberRowIsSaidAtEachRead)
{
    memberCard(100.3);
    // The row now holds 80.3 against the card's 100.3. Budget1 is changed as well, but the note
    // names only the balance.
    Db::exec(QStringLiteral("update CustomerInfo set Balance='80.3',Budget1='5'"));
    const QString note = QStringLiteral("会员 305419896 的卡片与会员资料不一致, 以卡片为准:\n"
                                        "余额: 卡上 100.3 元, 会员资料中 80.3 元\n请联系管理员核对.");
    // Two reads each show the note again.
    for (int read = 0; read < 2; ++read) {
        program.dialogs.clear();
        counter->btn7Click();
        EXPECT_EQ(counter->edtMoney->text(), "100.3") << "the card counts";
        EXPECT_EQ(program.dialogs.texts(), QStringList{note});
    }
    // The log is one file per day, named from the fixed date.
    QFile log(program.file(QStringLiteral("Log/Log20250610.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // In the log each line break of the note is written as " / ", and the two reads give two
    // entries.
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count(QString(note).replace('\n', QStringLiteral(" / "))), 2);

    // 100.30 and 100.3 are the same amount, so the figures are compared as amounts, not as text.
    Db::exec(QStringLiteral("update CustomerInfo set Balance='100.30'"));
    program.dialogs.clear();
    counter->btn7Click();
    EXPECT_TRUE(program.dialogs.texts().isEmpty()) << "the same figures";
}

TEST_F(CounterTest, MemberSaleRefusalsWriteNothing)
{
    memberCard(50);
    counter->btn7Click();
    // 50.1 against a balance of 50 is refused before any question is asked.
    cart({{QStringLiteral("A"), 50.1}});
    counter->btn8Click();
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("会员卡余额不足, 请先充值后消费!")));

    // another member's card at the write
    counter->btnClearClick();
    counter->btn7Click();
    cart({{QStringLiteral("A"), 50}});
    // A second card with another serial takes the reader's place before the checkout writes.
    const QString other = make(QStringLiteral("other"), QByteArray::fromHex("0A0B0C0D"));
    lay(other);
    ASSERT_FALSE(bind().isEmpty());
    program.dialogs.answer(true);
    counter->btn8Click();
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("对不起, 结算失败, 读取会员编号不符, 请检查后重新读卡！")));
    // The refusal is an information box with a warning caption, and nothing is recorded.
    EXPECT_EQ(program.dialogs.records().last().kind, Dialogs::Kind::Information) << "the information icon";
    EXPECT_EQ(program.dialogs.records().last().caption, "警告");
    EXPECT_EQ(count("ConsumerRecord"), 0);
    EXPECT_EQ(counter->edtMTID->text(), kMember) << "the counter keeps the sale";
    EXPECT_EQ(count("ConsumerTempTable"), 1);
}

TEST_F(CounterTest, CardWriteFailureOrDatabaseFailureIsSaidPlainly)
{
    const QString path = memberCard(100);
    counter->btn7Click();
    cart({{QStringLiteral("A"), 10}});
    // the value sector no longer opens with the shop's key
    edit(path, [](MifareCard &card) { card.setKeys(12, foreignKey(), foreignKey()); });
    program.dialogs.answer(true);
    counter->btn8Click();
    // The card write fails, so nothing is recorded and the member stays on the counter.
    EXPECT_EQ(count("ConsumerRecord"), 0);
    EXPECT_EQ(counter->edtMTID->text(), kMember);

    // The shop's key is given back to sector 12 so that the card write can succeed and the
    // database can fail next.
    edit(path, [](MifareCard &card) { card.setKeys(12, QByteArray::fromHex("FFFFFFFFFFFF"), QByteArray::fromHex("FFFFFFFFFFFF")); });
    const QByteArray before = dump(path).bytes();
    // The trigger fails every insert into ConsumerRecord. 1811 in the note is SQLite's extended
    // code for a constraint raised by a trigger.
    Db::exec(QStringLiteral("create trigger refuse before insert on ConsumerRecord begin select raise(fail,'disk full'); end"));
    program.dialogs.clear();
    program.dialogs.answer(true);
    counter->btn8Click();
    // The member row's balance change is rolled back with the failed insert.
    EXPECT_EQ(Db::scalar(QStringLiteral("select Balance from CustomerInfo")).toDouble(), 100) << "rolled back";
    ASSERT_FALSE(program.dialogs.records().isEmpty());
    EXPECT_EQ(program.dialogs.records().last().text,
              QStringLiteral("对不起, 数据库保存失败, 卡片已恢复原状, 本次结算未记录!\n会员编号: ") + kMember
                  + QStringLiteral("\n原因: 数据库出错 (错误代码 1811).\n请稍后重新结算."));
    EXPECT_EQ(program.dialogs.records().last().kind, Dialogs::Kind::Warning);
    // The card was charged and then set back byte for byte.
    EXPECT_EQ(dump(path).bytes(), before) << "the card was put back after the database failed";
    EXPECT_EQ(counter->edtMTID->text(), kMember) << "nothing happened: the sale stays on the counter";
    EXPECT_EQ(count("ConsumerTempTable"), 1);
    // No receipt is printed for a sale that was not recorded.
    EXPECT_TRUE(sink.jobs.isEmpty());
}

TEST_F(CounterTest, SaleRecordsWhatTheCardHoldsAfterTheWriteAtTheCounterAndInThePaymentWindow)
{
    // The counter read 100 yuan and 100 points; the card (and the member row)
    // has since been used elsewhere, down to 60 yuan and 90 points.
    const QList<std::pair<const char *, bool>> ways = {{"counter", false}, {"payment window", true}};
    for (const auto &[way, paymentWindow] : ways) {
        SCOPED_TRACE(way);
        Db::exec(QStringLiteral("delete from CustomerInfo"));
        const QString path = memberCard(100);
        counter->btnClearClick();
        counter->btn7Click();
        cart({{QStringLiteral("A"), 20.1}});
        Session::Points = QStringLiteral("5");
        edit(path, [](MifareCard &card) {
            // Blocks 48 and 50 hold points and balance as value blocks, set here to 90 points and
            // 6000 cents.
            card.setBlock(48, MifareCard::valueBlock(90, 48));
            card.setBlock(50, MifareCard::valueBlock(6000, 50));
        });
        // The change is mirrored in the row so that card and books agree at 60 and 90.
        Db::exec(QStringLiteral("update CustomerInfo set Balance='60',Points1='90'"));
        if (paymentWindow) {
            // Here the payment window is built directly with the counter as parent, not opened by
            // btn8Click.
            GiveChangeWindow window(counter);
            window.edtPaid->setText(QStringLiteral("20.1"));
            window.edtCard->setText(QStringLiteral("20.1"));
            window.btn2Click();
            EXPECT_EQ(window.result(), QDialog::Accepted);
        } else {
            program.dialogs.answer(true);
            counter->btn8Click();
        }
        const QVariantMap row = Db::row(QStringLiteral("select * from CustomerInfo")).value_or(QVariantMap());
        // 60 - 20.1 = 39.9 and 90 + 5 = 95: the sale applies its change to what the card holds at
        // the write, not to the 100 yuan and 100 points read earlier.
        EXPECT_EQ(row.value("Balance").toString(), "39.9");
        EXPECT_EQ(row.value("Points1").toString(), "95");
        EXPECT_EQ(cardBalance(path), 3990);
        EXPECT_EQ(QXKVU::readMemberCard().points, 95);
    }
    // One sale is recorded for each way.
    EXPECT_EQ(count("ConsumerRecord"), 2);
}

// Points on the card, then the database refuses the record of the balance's
// change, and the card has left: the database failed, not the card write,
// and the note says why, as every other refusal does.
TEST_F(CounterTest, ARecordRefusedBetweenPointsAndBalanceIsSaidAsTheDatabasesRefusal)
{
    const QString path = memberCard(100);
    counter->btn7Click();
    cart({{QStringLiteral("A"), 10}});
    Session::Points = QStringLiteral("5");
    // This temporary trigger lets the first PendingCardChange row in but fails any insert while a
    // row already exists. So the points change is logged and written, and the record of the
    // balance change is refused.
    Db::exec(QStringLiteral("create temp trigger refuse before insert on PendingCardChange "
                            "when exists(select 1 from PendingCardChange) begin select raise(fail,'disk full'); end"));
    {
        FlakyReaderScope flaky;
        flaky.reader->leaveAtNextLook = true; // gone when the card is put back
        program.dialogs.answer(true);
        counter->btn8Click();
    }
    Db::exec(QStringLiteral("drop trigger temp.refuse"));
    EXPECT_EQ(count("ConsumerRecord"), 0);
    // The balance block still holds 10000 cents, while the note shows the points at 105 on the
    // card.
    EXPECT_EQ(MifareCard::valueOf(dump(path).block(50)).value_or(-1), 10000) << "the balance was not touched";
    EXPECT_EQ(program.dialogs.texts().last(),
              QStringLiteral("对不起, 数据库保存失败, 卡片未能恢复原状, 本次结算未记录!\n会员编号: ") + kMember
                  + QStringLiteral("\n原因: 数据库出错 (错误代码 1811).\n卡片现有:\n卡片已不在读卡器上, 未能恢复\n"
                                   "积分 105 (原 100)\n此卡下次读卡时将自动恢复原状.\n请重新读卡后再结算."));
}

TEST_F(CounterTest, CardLeavingRightAfterTheChargeIsSaidWithWhatItHeld)
{
    const QString path = memberCard(100);
    counter->btn7Click();
    cart({{QStringLiteral("A"), 10}});
    {
        FlakyReaderScope flaky;
        flaky.reader->leaveAfter = 1; // taken away as soon as the balance step went through
        program.dialogs.answer(true);
        counter->btn8Click();
    }
    // The balance was taken off the card (10000 to 9000 cents) before it left, and the books still
    // say 100.
    EXPECT_EQ(MifareCard::valueOf(dump(path).block(50)).value_or(-1), 9000) << "the card lost the money";
    EXPECT_EQ(count("ConsumerRecord"), 0);
    EXPECT_EQ(Db::scalar(QStringLiteral("select Balance from CustomerInfo")).toString(), "100");
    EXPECT_EQ(program.dialogs.texts().last(),
              QStringLiteral("对不起, 写卡失败, 卡片未能恢复原状, 本次结算未记录!\n会员编号: ") + kMember
                  + QStringLiteral("\n卡片现有:\n卡片已不在读卡器上, 未能恢复\n余额 (无法读取) (原 100 元)\n"
                                   "此卡下次读卡时将自动恢复原状.\n请重新读卡后再结算."));

    // Laid down again: the counter's read puts the money back first.
    program.dialogs.clear();
    lay(path);
    // Reading the card again puts the 10 yuan back first, and the restore note comes before any
    // other.
    counter->btn7Click();
    EXPECT_EQ(MifareCard::valueOf(dump(path).block(50)).value_or(-1), 10000);
    EXPECT_EQ(counter->edtMoney->text(), "100");
    ASSERT_FALSE(program.dialogs.records().isEmpty());
    EXPECT_EQ(program.dialogs.texts().first(),
              QStringLiteral("会员 305419896 的上次操作 \"收银结算\" 未完成, 未记入账目:\n"
                             "余额: 已由 90 元 恢复为 100 元\n卡片与账目现已一致."));
}

TEST_F(CounterTest, WalkInAmountThatIsNoNumberIsRefused)
{
    // A walk-in sale, so neither path needs a member card.
    counter->rb2->setChecked(true);
    cart({{QStringLiteral("A"), 10}});
    // Covers each of the three amount boxes, both at the counter and in the payment window.
    for (QLineEdit *box : {counter->edt13, counter->edt12, counter->edt11})
    for (const bool paymentWindow : {false, true}) {
        SCOPED_TRACE(box->objectName().toStdString() + (paymentWindow ? ", payment window" : ", posted at the counter"));
        Session::ShowWindows = paymentWindow;
        program.dialogs.clear();
        // All three boxes start with sound amounts (10 total, 0 off, 10 to pay), so only the box
        // about to be typed over is wrong.
        for (QLineEdit *e : {counter->edt11, counter->edt12, counter->edt13})
            e->setText(e == counter->edt11 ? QStringLiteral("10") : e == counter->edt12 ? QStringLiteral("0")
                                                                                         : QStringLiteral("10"));
        QApplication::setActiveWindow(counter);
        box->setFocus();
        box->selectAll();
        // Selecting all and typing a dot leaves only the dot, which is no number.
        QTest::keyClicks(box, QStringLiteral("."));
        ASSERT_EQ(box->text(), ".");
        const bool opened = checkoutOpensAWindow();
        EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("输入错误!")});
        EXPECT_FALSE(opened) << "the payment window was given the text";
        EXPECT_EQ(count("ConsumerRecord"), 0);
        EXPECT_EQ(count("ConsumerTempTable"), 1) << "the sale stays on the counter";
    }
}

// A line priced before amounts were bounded, beside a 10-yuan line: no
// total leaves it out, and no sale of the cart is recorded, even when the
// total box is typed over.
TEST_F(CounterTest, ACartBeyondAnExactSumIsNeverRecorded)
{
    // 21474836.47 yuan is 2147483647 cents, the largest signed 32-bit value.
    const QString refusal = QStringLiteral("对不起, 金额超出范围 (最大为 21474836.47 元)!");
    counter->rb2->setChecked(true);
    // A line of 1e20 next to a 10-yuan line makes the total show the beyond-range marker, with
    // nothing to pay.
    cart({{QStringLiteral("A"), 10}, {QStringLiteral("B"), 1e20}});
    EXPECT_EQ(counter->edt11->text(), Decimal::BeyondRange);
    EXPECT_EQ(counter->edt13->text(), "");
    // Four rounds: the total as shown or typed over with 10, each at the counter or in the payment
    // window.
    for (const bool typedOver : {false, true})
    for (const bool paymentWindow : {false, true}) {
        SCOPED_TRACE(std::string(typedOver ? "total typed over" : "total as shown")
                     + (paymentWindow ? ", payment window" : ", counter"));
        program.dialogs.clear();
        if (typedOver)
            counter->edt11->setText(QStringLiteral("10"));
        bool stayedOpen = false;
        if (typedOver) {
            // With the total typed over, the payment window does open and is paid 10 in cash, yet
            // it refuses the sale and stays open.
            stayedOpen = checkoutOf10(paymentWindow, false);
        } else {
            Session::ShowWindows = paymentWindow;
            EXPECT_FALSE(checkoutOpensAWindow()) << "the payment window was given the cart";
        }
        EXPECT_TRUE(program.dialogs.shown(refusal));
        EXPECT_FALSE(program.dialogs.shown(QStringLiteral("结算成功!")));
        // Only the typed-over total in the payment window opens a window, and that window then
        // stays open.
        EXPECT_EQ(stayedOpen, typedOver && paymentWindow);
        EXPECT_EQ(count("ConsumerRecord"), 0);
        EXPECT_EQ(count("ConsumerRecordList"), 0);
        EXPECT_EQ(count("ConsumerTempTable"), 2) << "the cart stays";
    }
}

TEST_F(CounterTest, CardHoldingLessThanTheSaleIsRefusedAndTheSaleStays)
{
    const QString path = memberCard(100);
    counter->btn7Click();
    cart({{QStringLiteral("A"), 20}});
    // The card now holds 15 yuan against a 20-yuan sale, while the counter had read 100.
    edit(path, [](MifareCard &card) { card.setBlock(50, MifareCard::valueBlock(1500, 50)); });
    const QByteArray before = dump(path).bytes();
    program.dialogs.answer(true);
    counter->btn8Click();
    EXPECT_EQ(program.dialogs.texts().last(),
              QStringLiteral("对不起, 卡内余额不足 (卡内现有 15 元), 本次结算未记录, 请重新读卡后再试!"));
    // The refusal comes before any write to the card.
    EXPECT_EQ(dump(path).bytes(), before);
    EXPECT_EQ(count("ConsumerRecord"), 0);
    EXPECT_EQ(counter->edtMTID->text(), kMember);
}

TEST_F(CounterTest, WalkInSaleIsRecordedWithTheWalkInMarkers)
{
    counter->rb2->setChecked(true);
    cart({{QStringLiteral("A"), 12.5}});
    program.dialogs.answer(true);
    counter->btn8Click();
    const QVariantMap sale = lastSale();
    // Walk-in sales are recorded with member code "-", the whole 12.5 in cash, and no card pay or
    // points.
    EXPECT_EQ(sale.value("MemberCode").toString(), "-");
    EXPECT_EQ(sale.value("MemberName").toString(), "非会员制");
    EXPECT_EQ(sale.value("CashPay").toString(), "12.5");
    EXPECT_EQ(sale.value("MCardPay").toString(), "0");
    EXPECT_EQ(sale.value("Points").toString(), "0");
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("结算成功!")));
}

TEST_F(CounterTest, PasswordIsCheckedExactlyAndClearedWithTheMember)
{
    // The password check is exact, so a different letter case is refused.
    Session::PWStr = QStringLiteral("Ab12");
    VerifyPassword dialog;
    dialog.edt1->setText(QStringLiteral("ab12"));
    dialog.btn1Click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.edt1->selectedText(), "ab12") << "ready to be typed over";
    dialog.edt1->setText(QStringLiteral("Ab12"));
    dialog.btn1Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Reading a card with its own password sets the session's password flag and text; clearing the
    // counter drops the flag.
    memberCard(10, QStringLiteral("2026/06/10"), QStringLiteral("9999"));
    counter->btn7Click();
    EXPECT_TRUE(Session::CardPW);
    EXPECT_EQ(Session::PWStr, "9999");
    counter->btnClearClick();
    EXPECT_FALSE(Session::CardPW);
}

// The payment window, driven as the operator would.
// The database refuses the sale after the card was charged, and the card is
// taken away before it could be put back. Nothing was recorded, so the sale
// stays on the counter (and in the payment window) and the note never calls
// the card charged; laid down again, the card's read puts the money back and
// the same sale is then recorded once.
TEST_F(CounterTest, RefusedSaleWhoseCardLeftBeforeTheUndoStaysUntilRecordedOnce)
{
    // One-tender payment mode, and 10 yuan earn 5 points, so the 10-yuan sale gives 105 points on
    // a card that held 100.
    program.setting("UserConfiguration", "FederationMode", "0");
    program.setting("Points", "Start", "1");
    program.setting("Points", "RecordMode", "0");
    program.setting("Points", "RecordYuan", "10");
    program.setting("Points", "RecordPoint", "5");
    for (const bool paymentWindow : {false, true}) {
        SCOPED_TRACE(paymentWindow ? "payment window" : "counter");
        const auto checkout = [&] { return checkoutOf10(paymentWindow, true); };
        // Each round starts without members, sales or sale lines.
        for (const char *table : {"CustomerInfo", "ConsumerRecord", "ConsumerRecordList"})
            Db::exec(QStringLiteral("delete from ") + QLatin1String(table));
        counter->btnClearClick();
        const QString path = memberCard(100);
        counter->btn7Click();
        cart({{QStringLiteral("饼干"), 10}});
        // The trigger fails the sale's insert after the card was charged.
        Db::exec(QStringLiteral("create trigger refuse before insert on ConsumerRecord "
                                "begin select raise(fail,'disk full'); end"));
        program.dialogs.clear();
        sink.jobs.clear();
        bool stayedOpen = false;
        {
            FlakyReaderScope flaky;
            // The card is gone when the counter tries to put it back.
            flaky.reader->leaveAtNextLook = true;
            stayedOpen = checkout();
        }
        Db::exec(QStringLiteral("drop trigger refuse"));
        // 10000 - 1000 = 9000 cents: the card was charged and not put back.
        EXPECT_EQ(MifareCard::valueOf(dump(path).block(50)).value_or(-1), 9000) << "the card was charged";
        EXPECT_EQ(count("ConsumerRecord"), 0);
        EXPECT_EQ(Db::scalar(QStringLiteral("select Balance from CustomerInfo")).toString(), "100");
        EXPECT_EQ(count("ConsumerTempTable"), 1) << "the cart stays";
        EXPECT_EQ(counter->DBGridEh1->rowCount(), 1);
        EXPECT_EQ(counter->edt13->text(), "10");
        EXPECT_EQ(counter->edtMTID->text(), kMember);
        EXPECT_EQ(stayedOpen, paymentWindow) << "the payment window stays open for another try";
        EXPECT_TRUE(sink.jobs.isEmpty());
        ASSERT_FALSE(program.dialogs.records().isEmpty());
        EXPECT_EQ(program.dialogs.records().last().kind, Dialogs::Kind::Warning);
        // The note lists the sale's card pay and points, then what the card now holds against what
        // it held before.
        EXPECT_EQ(program.dialogs.texts().last(),
                  QStringLiteral("对不起, 数据库保存失败, 卡片未能恢复原状, 本次结算未记录!\n会员编号: ") + kMember
                      + QStringLiteral("\n会员卡支付: 10 元, 本次积分: 5\n原因: 数据库出错 (错误代码 1811).\n"
                                       "卡片现有:\n卡片已不在读卡器上, 未能恢复\n余额 90 元 (原 100 元)\n积分 105 (原 100)\n"
                                       "此卡下次读卡时将自动恢复原状.\n请重新读卡后再结算."));

        // Laid down again and read: the money is back first.
        lay(path);
        // Reading the card again undoes the charge first and leaves no pending change.
        counter->btn7Click();
        EXPECT_EQ(MifareCard::valueOf(dump(path).block(50)).value_or(-1), 10000);
        EXPECT_EQ(counter->edtMoney->text(), "100");
        EXPECT_EQ(pendingChanges(), 0);
        // The same cart and member checked out again is recorded once, with 90 yuan and 105 points
        // in the row and on the card.
        checkout();
        EXPECT_EQ(count("ConsumerRecord"), 1);
        EXPECT_EQ(count("ConsumerTempTable"), 0);
        EXPECT_EQ(Db::scalar(QStringLiteral("select Balance from CustomerInfo")).toString(), "90");
        EXPECT_EQ(Db::scalar(QStringLiteral("select Points1 from CustomerInfo")).toString(), "105");
        EXPECT_EQ(cardBalance(path), 9000);
        EXPECT_EQ(QXKVU::readMemberCard().points, 105);
        EXPECT_EQ(pendingChanges(), 0);
    }
}

// Two counters on one card: the sale has charged the card and its
// transaction waits for another program; the card is read at a second
// counter (a child process on the same database and card folder) within
// that wait. Put back there first, under the database's lock, the sale is
// not recorded and the counter keeps member and cart; not taken there while
// the other program holds the database, the sale is recorded once and
// nothing is put back.
TEST_F(CounterTest, ACardReadAtAnotherCounterWhileTheSaleWaitsIsRecordedOrPutBackNeverBoth)
{
    // Covers both orders: the second counter reaches the database before the sale or after it.
    for (const bool putBackFirst : {true, false}) {
        SCOPED_TRACE(putBackFirst ? "the other counter gets the database first" : "the sale gets it first");
        // Each round starts from empty tables, the cart included.
        for (const char *table : {"CustomerInfo", "ConsumerRecord", "ConsumerRecordList", "ConsumerTempTable"})
            Db::exec(QStringLiteral("delete from ") + QLatin1String(table));
        counter->btnClearClick();
        const QString path = memberCard(100);
        counter->btn7Click();
        cart({{QStringLiteral("饼干"), 10}});
        program.dialogs.clear();
        program.dialogs.answer(true);
        qint32 cardInTheWait = 0;
        // Runs the checkout while a child process reads the same card. The second callback samples
        // the card during the sale's wait, and what the child saw comes back in the returned Read.
        const SecondTerminal::Read second = SecondTerminal::readInTheWait(
            program.path(), putBackFirst, [&] { counter->btn8Click(); },
            [&] { cardInTheWait = MifareCard::valueOf(dump(path).block(50)).value_or(-1); });
        EXPECT_EQ(cardInTheWait, 9000) << "the card was charged before the wait";
        ASSERT_TRUE(second.ran);
        const qint32 card = MifareCard::valueOf(dump(path).block(50)).value_or(-1);
        const QString books = Db::scalar(QStringLiteral("select Balance from CustomerInfo")).toString();
        // The child got the database first and put the card back, so the sale records nothing and
        // keeps member and cart.
        if (putBackFirst) {
            EXPECT_TRUE(second.taken);
            EXPECT_TRUE(second.boxes.join('\n').contains(QStringLiteral("余额: 已由 90 元 恢复为 100 元")))
                << second.boxes.join('|').toStdString();
            EXPECT_EQ(count("ConsumerRecord"), 0);
            EXPECT_EQ(card, 10000);
            EXPECT_EQ(books, QStringLiteral("100"));
            EXPECT_EQ(program.dialogs.texts().last(),
                      QStringLiteral("对不起, 此卡已在另一终端恢复原状, 本次结算未记录!\n会员编号: ") + kMember
                          + QStringLiteral("\n卡片现为本次结算之前的数值.\n请重新读卡后再结算."));
            EXPECT_EQ(count("ConsumerTempTable"), 1) << "the cart stays";
            EXPECT_EQ(counter->DBGridEh1->rowCount(), 1);
            EXPECT_EQ(counter->edtMTID->text(), kMember);
            EXPECT_TRUE(sink.jobs.isEmpty());
        } else {
            EXPECT_FALSE(second.taken);
            EXPECT_EQ(second.boxes, QStringList{QStringLiteral("对不起, 未能处理卡片上未完成的操作: 另一程序正在使用数据库, "
                                                               "请稍后再试.\n此卡暂不能使用, 请稍后重新读卡.")});
            EXPECT_EQ(count("ConsumerRecord"), 1);
            EXPECT_EQ(card, 9000);
            EXPECT_EQ(books, QStringLiteral("90"));
            const SecondTerminal::Read again = SecondTerminal::read(program.path());
            EXPECT_TRUE(again.taken);
            EXPECT_TRUE(again.boxes.isEmpty()) << "nothing to put back: " << again.boxes.join('|').toStdString();
            EXPECT_EQ(MifareCard::valueOf(dump(path).block(50)).value_or(-1), 9000);
        }
        EXPECT_EQ(pendingChanges(), 0);
    }
}

// This is the entry for the second counter's process; what it reads and reports is up to
// SecondTerminal::child.
TEST(SecondTerminalChild, ReadsTheCard)
{
    SecondTerminal::child();
}

class PaymentTest : public CounterTest
{
protected:
    void pay(double due, const char *cash, const char *bank, const char *card, bool combined)
    {
        // FederationMode 1 lets cash, bank card and member card be combined in one payment; 0
        // allows one tender.
        program.setting("UserConfiguration", "FederationMode", combined ? "1" : "0");
        GiveChangeWindow window(counter);
        window.edtPaid->setText(Decimal::text(due));
        // For a walk-in sale the card box is disabled, as the counter has no member.
        if (counter->edtMTID->text().isEmpty())
            window.edtCard->setEnabled(false);
        window.edtCash->setText(QLatin1String(cash));
        window.edtCredit->setText(QLatin1String(bank));
        window.edtCard->setText(QLatin1String(card));
        if (!combined) {
            // the box typed last holds the tender; the window keeps the others at 0
        }
        // Pays, then keeps the dialog's result and the change shown.
        window.btn2Click();
        result = window.result();
        change = window.edtGive->text();
    }
    int result = -1;
    QString change;
};

TEST_F(PaymentTest, TendersChangeAndRecordedCash)
{
    counter->rb2->setChecked(true);
    cart({{QStringLiteral("A"), 88}});
    // 100 in cash for 88 gives 12 change, and the sale records the 88 kept, not the 100 tendered.
    pay(88, "100", "0", "0", false);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(change, "12");
    EXPECT_EQ(lastSale().value("CashPay").toString(), "88");
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("现金找零：12 元。")));
}

TEST_F(PaymentTest, MemberTendersOnTheCard)
{
    const QString path = memberCard(100);
    counter->btn7Click();
    cart({{QStringLiteral("A"), 88}});

    // In one-tender mode, 50 on the card against 88 is not a full payment.
    pay(88, "0", "0", "50", false);
    EXPECT_NE(result, QDialog::Accepted);
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("支付金额不正确, 请重新输入!")));

    // Combined: 20 cash + 20 bank + 50 card = 90 against 88, and the 2 change comes out of the
    // cash, recorded as 18.
    pay(88, "20", "20", "50", true);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(change, "2");
    QVariantMap sale = lastSale();
    EXPECT_EQ(sale.value("CashPay").toString(), "18");
    EXPECT_EQ(sale.value("MCardPay").toString(), "50");
    EXPECT_EQ(sale.value("CreditCardPay").toString(), "20");
    // 100 - 50 leaves 50 yuan on the card.
    EXPECT_EQ(cardBalance(path), 5000);
    EXPECT_EQ(pendingChanges(), 0);
}

TEST_F(PaymentTest, DatabaseFailureAfterTheCardPutsItBackAndTheWindowStaysOpen)
{
    const QString path = memberCard(100);
    counter->btn7Click();
    cart({{QStringLiteral("A"), 88}});
    const QByteArray before = dump(path).bytes();
    // The trigger fails the insert of the sale lines, after the card was charged.
    Db::exec(QStringLiteral("create trigger refuse before insert on ConsumerRecordList begin select raise(fail,'disk full'); end"));
    pay(88, "0", "0", "88", false);
    EXPECT_NE(result, QDialog::Accepted) << "nothing was recorded: the sale can be paid again";
    EXPECT_EQ(dump(path).bytes(), before);
    EXPECT_EQ(count("ConsumerRecord"), 0);
    EXPECT_EQ(Db::scalar(QStringLiteral("select Balance from CustomerInfo")).toDouble(), 100);
    EXPECT_EQ(program.dialogs.texts().last(),
              QStringLiteral("对不起, 数据库保存失败, 卡片已恢复原状, 本次结算未记录!\n会员编号: ") + kMember
                  + QStringLiteral("\n原因: 数据库出错 (错误代码 1811).\n请稍后重新结算."));
    // the warning box of the member windows, not a plain one
    EXPECT_EQ(program.dialogs.records().last().kind, Dialogs::Kind::Warning);
    EXPECT_EQ(program.dialogs.records().last().caption, QStringLiteral("警告"));
    EXPECT_EQ(count("ConsumerTempTable"), 1);
}

// Another program reaches for the database the moment the sale empties the
// cart: either it cannot, and the sale is recorded with its cart emptied, or
// it holds the sale up, and nothing is recorded, the card is put back and the
// cart stays whole for another try. Never a recorded sale whose lines stay on
// the counter for the next customer.
TEST_F(CounterTest, SoldCartGoesWithItsSaleOrTheSaleIsNotRecorded)
{
    // One-tender mode over eight rounds: member or walk-in, counter or payment window, and the
    // other program kept out or holding the sale up.
    program.setting("UserConfiguration", "FederationMode", "0");
    for (const bool member : {true, false})
    for (const bool paymentWindow : {false, true})
    for (const auto kind : {OtherProgramAt::Everything, OtherProgramAt::Reading}) {
        SCOPED_TRACE(std::string(member ? "member" : "walk-in") + (paymentWindow ? ", payment window" : ", counter")
                     + (kind == OtherProgramAt::Reading ? ", held up" : ", kept out"));
        const auto checkout = [&] { return checkoutOf10(paymentWindow, member); };
        Db::exec(QStringLiteral("delete from CustomerInfo"));
        counter->btnClearClick();
        QString path;
        if (member) {
            path = memberCard(100);
            counter->btn7Click();
        } else {
            counter->rb2->setChecked(true);
        }
        cart({{QStringLiteral("饼干"), 10}});
        const int sales = count("ConsumerRecord"), lines = count("ConsumerRecordList");
        // A dump of the database, compared later when the sale must have written nothing.
        const QString before = DatabaseLock::dump();
        const QByteArray cardBefore = member ? dump(path).bytes() : QByteArray();
        sink.jobs.clear();
        program.dialogs.clear();
        bool stayedOpen = false;
        {
            // The other program steps in when the sale's delete of the cart comes; kind chooses
            // whether it is kept out or holds the sale up.
            OtherProgramAt other(QStringLiteral("delete from ConsumerTempTable"), kind);
            stayedOpen = checkout();
            EXPECT_TRUE(other.came());
            EXPECT_EQ(other.held(), kind == OtherProgramAt::Reading);
        }
        // Neither outcome may report a failed delete.
        EXPECT_FALSE(program.dialogs.texts().join(' ').contains(QStringLiteral("删除失败")))
            << program.dialogs.texts().join(" | ").toStdString();
        // When the other program is kept out, the sale goes through whole: cart emptied, one
        // receipt, and the card charged.
        if (kind == OtherProgramAt::Everything) {
            EXPECT_EQ(count("ConsumerRecord"), sales + 1);
            EXPECT_EQ(count("ConsumerRecordList"), lines + 1);
            EXPECT_EQ(count("ConsumerTempTable"), 0);
            EXPECT_EQ(counter->DBGridEh1->rowCount(), 0);
            EXPECT_EQ(counter->edt11->text(), "0");
            ASSERT_EQ(sink.jobs.size(), 1);
            EXPECT_TRUE(sink.texts()[0].contains(QStringLiteral("饼干"))) << "the receipt lists the lines sold";
            if (member) {
                EXPECT_EQ(cardBalance(path), 9000);
            }
            continue;
        }
        // When it holds the sale up, the database is as before, cart and member stay, no receipt
        // is printed, and the card's bytes are put back.
        EXPECT_EQ(DatabaseLock::dump(), before) << "nothing recorded";
        EXPECT_EQ(counter->DBGridEh1->rowCount(), 1) << "the sale stays on the counter";
        EXPECT_EQ(counter->edt11->text(), "10");
        EXPECT_TRUE(sink.jobs.isEmpty());
        EXPECT_EQ(stayedOpen, paymentWindow) << "the payment window stays open for another try";
        if (member) {
            EXPECT_EQ(dump(path).bytes(), cardBefore) << "the card was put back";
            EXPECT_EQ(counter->edtMTID->text(), kMember);
        }
        // once the other program lets go, the same sale goes through
        checkout();
        // Once the other program lets go, the same sale is recorded with its cart.
        EXPECT_EQ(count("ConsumerRecord"), sales + 1);
        EXPECT_EQ(count("ConsumerTempTable"), 0);
        if (member) {
            EXPECT_EQ(cardBalance(path), 9000);
        }
    }
}

// Sales recorded in one second, at this counter and at another terminal, each
// take the next free second: each has its own serial, and under it only its
// own lines, on the receipt too. Each is stamped with the second it was made
// in, which the shift hand-over counts by.
TEST_F(CounterTest, SalesInOneSecondEachTakeTheNextFreeSerial)
{
    program.setting("UserConfiguration", "FederationMode", "0");
    // Another terminal's sale already holds 10:00:01, with one line of its own.
    Db::exec(QStringLiteral("insert into ConsumerRecord(SerialNO,MemberCode,AddDatetime) "
                            "values('CP20250610100001','-','20250610100001')"));
    Db::exec(QStringLiteral("insert into ConsumerRecordList(SerialNO,ProName) values('CP20250610100001','别处')"));
    memberCard(100);
    struct Sale
    {
        bool member, paymentWindow;
        const char *product, *serial;
    };
    // The clock never moves. The first sale takes 10:00:00; the next would take 10:00:01 but
    // passes on to 10:00:02, then come 10:00:03 and 10:00:04, all stamped 10:00:00.
    const Sale sales[] = {{true, false, "面包", "20250610100000"},
                          {true, true, "果汁", "20250610100002"}, // the other terminal's second is passed over
                          {false, false, "饼干", "20250610100003"},
                          {false, true, "牛奶", "20250610100004"}};
    for (const Sale &s : sales) {
        SCOPED_TRACE(s.product);
        // Member sales read the card again, and walk-in sales switch the mode.
        if (s.member)
            counter->btn7Click();
        else
            counter->rb2->setChecked(true);
        cart({{QString::fromUtf8(s.product), 10}});
        sink.jobs.clear();
        checkoutOf10(s.paymentWindow, s.member);
        const QString serial = QStringLiteral("CP") + QLatin1String(s.serial);
        EXPECT_EQ(lastSale().value("SerialNO").toString(), serial);
        EXPECT_EQ(lastSale().value("AddDatetime").toString(), "20250610100000");
        QStringList lines;
        for (const QVariantMap &line : Db::rows(QStringLiteral("select ProName from ConsumerRecordList where SerialNO=?"),
                                                {serial}))
            lines << line.value("ProName").toString();
        // Under each serial is only that sale's single line.
        EXPECT_EQ(lines.join('|').toStdString(), s.product);
        ASSERT_EQ(sink.jobs.size(), 1);
        EXPECT_TRUE(sink.texts()[0].contains(serial)) << sink.texts()[0].toStdString();
    }
    // Four sales here plus the other terminal's one give five serials.
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(distinct SerialNO) from ConsumerRecord")).toInt(), 5);
}

TEST_F(PaymentTest, CardTenderLimitedByBalanceAndCombinedCardMoneyNeverBecomesChange)
{
    memberCard(50);
    counter->btn7Click();
    cart({{QStringLiteral("A"), 88}});
    // The row says 100 while the counter shows the card's 50, which is the figure the card tender
    // is checked against.
    Db::exec(QStringLiteral("update CustomerInfo set Balance=100"));
    counter->edtMoney->setText(QStringLiteral("50"));
    // 28 cash + 60 card = 88, but 60 is more than the 50 shown.
    pay(88, "28", "0", "60", true);
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("会员卡余额不足, 请先充值后消费!")));
    program.dialogs.clear();
    // 0 cash + 50 bank + 45 card = 95 against 88. The 7 over could only be paid back out of card
    // or bank money, so the payment is refused.
    pay(88, "0", "50", "45", true);
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("支付金额不正确, 请重新输入!")));
    EXPECT_EQ(count("ConsumerRecord"), 0);
}

TEST_F(PaymentTest, ATenderBeyondTheLargestAmountIsRefused)
{
    counter->rb2->setChecked(true);
    cart({{QStringLiteral("A"), 88}});
    // A tender of 999999999999 yuan is beyond 21474836.47, and the refusal is the only note.
    pay(88, "999999999999", "0", "0", false);
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 金额超出范围 (最大为 21474836.47 元)!")});
    EXPECT_NE(result, QDialog::Accepted);
    EXPECT_EQ(count("ConsumerRecord"), 0);
}

TEST_F(PaymentTest, KeysBetweenTheTenderBoxes)
{
    // One-tender mode, walk-in sale of 88, typed as the cashier types: the
    // "0" of the box the focus moves into is selected, and the keys that
    // type nothing (Tab, Enter) leave the tender typed before.
    struct Case
    {
        const char *name;
        QList<std::variant<Qt::Key, const char *>> keys;
        const char *cash, *bank, *change;
    };
    // Tab and Space move the focus to the next tender box without typing, and two Spaces cycle
    // from cash through bank back to cash. Enter pays with what was typed.
    const Case cases[] = {
        {"cash, Tab, Enter", {"100", Qt::Key_Tab, Qt::Key_Return}, "88", "0", "12"},
        {"cash, blank, Enter", {"100", Qt::Key_Space, Qt::Key_Return}, "88", "0", "12"},
        {"blank, bank card, Enter", {Qt::Key_Space, "88", Qt::Key_Return}, "0", "88", "0"},
        {"blank twice back to cash, Enter", {Qt::Key_Space, Qt::Key_Space, "90", Qt::Key_Return}, "88", "0", "2"},
    };
    program.setting("UserConfiguration", "FederationMode", "0");
    counter->rb2->setChecked(true);
    cart({{QStringLiteral("A"), 88}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Db::exec(QStringLiteral("delete from ConsumerRecord"));
        GiveChangeWindow window(counter);
        window.edtPaid->setText(QStringLiteral("88"));
        window.edtCard->setEnabled(false);
        window.show();
        QApplication::setActiveWindow(&window);
        // The payment window opens with the focus in the cash box.
        ASSERT_EQ(QApplication::focusWidget(), window.edtCash);
        for (const auto &key : c.keys) {
            // Keys go to whichever box has the focus at each step.
            QWidget *focus = QApplication::focusWidget();
            if (std::holds_alternative<Qt::Key>(key))
                QTest::keyClick(focus, std::get<Qt::Key>(key));
            else
                QTest::keyClicks(focus, QString::fromLatin1(std::get<const char *>(key)));
        }
        EXPECT_EQ(window.result(), QDialog::Accepted);
        EXPECT_EQ(window.edtGive->text(), QLatin1String(c.change));
        const QVariantMap sale = lastSale();
        // Recorded cash is the tender less the change: 100 typed gives 88 with 12 change, and 90
        // gives 88 with 2.
        EXPECT_EQ(sale.value("CashPay").toString(), QLatin1String(c.cash));
        EXPECT_EQ(sale.value("CreditCardPay").toString(), QLatin1String(c.bank));
    }
}

TEST_F(CounterTest, EnterChainSelectsTheNextAmount)
{
    counter->rb2->setChecked(true);
    cart({{QStringLiteral("A"), 100}});
    QApplication::setActiveWindow(counter);
    counter->edt11->setFocus();
    // Enter in the total moves to the favourable box with its 0 selected.
    QTest::keyClick(counter->edt11, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), counter->edt12);
    QTest::keyClicks(counter->edt12, QStringLiteral("2.5"));
    EXPECT_EQ(counter->edt12->text(), "2.5") << "the digits replace the selected 0";
    // 100 - 2.5 = 97.5 to pay.
    EXPECT_EQ(counter->edt13->text(), "97.5");
}

TEST_F(CounterTest, HotKeysActInsideEditBoxesOfTheMainWindow)
{
    delete counter;
    counter = nullptr;
    // Skips the login so the main window opens straight away.
    ICSystem::LoginOverride = [] { return true; };
    ICSystem window;
    window.show();
    window.showCounter(true);
    QApplication::setActiveWindow(&window);
    CashierCounter *c = window.counter;
    c->rb2->setChecked(true);
    // Two lines of 2 and 3, for a total of 5.
    Db::exec(QStringLiteral("insert into ConsumerTempTable(ProCode,ProName,Qs,UnitPrice) values('P1','A',1,2),('P2','B',1,3)"));
    c->refreshCart();
    ASSERT_EQ(c->edt11->text(), "5");
    c->DBGridEh1->setCurrentRow(0);
    c->edt12->setFocus();
    // Delete in an amount box still removes the current grid line, leaving a total of 3.
    QTest::keyClick(c->edt12, Qt::Key_Delete);
    EXPECT_EQ(c->DBGridEh1->rowCount(), 1);
    EXPECT_EQ(c->edt11->text(), "3");
    QTest::keyClick(c->edt12, Qt::Key_F3);
    EXPECT_EQ(QApplication::focusWidget(), c->edtBarcode);
    // Esc in the barcode box empties the cart.
    QTest::keyClick(c->edtBarcode, Qt::Key_Escape);
    EXPECT_EQ(c->DBGridEh1->rowCount(), 0);
    window.close();
    // The override is reset so later tests log in as usual.
    ICSystem::LoginOverride = nullptr;
}

} // namespace

namespace {

// Barcodes are printed in groups with blanks; the product window stores
// them without. Typed or pasted, the groups find their product.
TEST_F(CounterTest, ABarcodeInGroupsFindsItsProduct)
{
    // The product's barcode is stored without blanks.
    Db::exec(QStringLiteral("insert into ProductInfo(ProCode,ProName,Barcode,ProType,Inventory,MeasurementUnit,Price,"
                            "MemberPrice) values('P1','可乐','AB12CD',?,10,'瓶','3.5','3')"),
             {QStringLiteral("饮料")});
    counter->rb2->setChecked(true);
    for (const bool pasted : {false, true}) {
        SCOPED_TRACE(pasted ? "pasted" : "typed");
        program.dialogs.clear();
        counter->edtBarcode->clear();
        counter->edtBarcode->setFocus();
        if (pasted) {
            // The pasted text has blanks and a tab around and inside the groups.
            QGuiApplication::clipboard()->setText(QStringLiteral(" ab 12\tcd "));
            counter->edtBarcode->paste();
        } else {
            QTest::keyClicks(counter->edtBarcode, QStringLiteral("ab 12 cd"));
        }
        // Blanks and tabs are dropped and letters made upper case as the text goes in.
        EXPECT_EQ(counter->edtBarcode->text(), QStringLiteral("AB12CD"));
        QString found;
        // The product window opens modally on Enter; the timer reads its name and rejects it.
        QTimer::singleShot(0, [&found] {
            if (auto *dialog = qobject_cast<SelectProductInfo *>(QApplication::activeModalWidget())) {
                found = dialog->edtName->text();
                dialog->reject();
            }
        });
        QTest::keyClick(counter->edtBarcode, Qt::Key_Return);
        EXPECT_EQ(found, QStringLiteral("可乐"));
        EXPECT_TRUE(program.dialogs.texts().isEmpty());
    }
}

TEST_F(CounterTest, BarcodeAddsOneLinePerProductAtTheModesPrice)
{
    Db::exec(QStringLiteral("insert into ProductInfo(ProCode,ProName,Barcode,ProType,Inventory,MeasurementUnit,Price,"
                            "MemberPrice) values('P1','可乐','6901',?,10,'瓶','3.5','3')"),
             {QStringLiteral("饮料")});
    counter->rb2->setChecked(true);
    counter->edtBarcode->setText(QStringLiteral("0000"));
    counter->edtBarcodeEnter();
    // An unknown barcode is reported and adds nothing.
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("该商品信息不存在!")));

    // the quantity dialog opens modally: type 2 and confirm
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<SelectProductInfo *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->edtQ->setText(QStringLiteral("2"));
        dialog->btn1Click();
    });
    counter->edtBarcode->setText(QStringLiteral("6901"));
    counter->edtBarcodeEnter();
    ASSERT_EQ(counter->DBGridEh1->rowCount(), 1);
    EXPECT_EQ(counter->edt11->text(), "7") << "walk-in price 3.5 x 2";
    EXPECT_TRUE(counter->edtBarcode->text().isEmpty());

    counter->edtBarcode->setText(QStringLiteral("6901"));
    counter->edtBarcodeEnter();
    // A second scan of the same product is refused, leaving one line.
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("该商品已添加, 不能重复添加!")));
    EXPECT_EQ(counter->DBGridEh1->rowCount(), 1);
}

} // namespace

namespace {

// Another program holds the database while the operator adds a line (F3,
// then a scanned barcode): the counter says that adding failed, and why.
// Switching the empty counter to walk-in on the way deletes nothing.
TEST_F(CounterTest, AddingALineWhileAnotherProgramHoldsTheDatabaseSaysAddingFailedAndWhy)
{
    Db::exec(QStringLiteral("insert into ProductInfo(ProCode,ProName,Barcode,ProType,Inventory,MeasurementUnit,Price,"
                            "MemberPrice) values('P1','可乐','6901',?,10,'瓶','3.5','3')"),
             {QStringLiteral("饮料")});
    // A lock on writes and a lock on everything both give the same note.
    for (const DatabaseLock::Kind kind : {DatabaseLock::Writes, DatabaseLock::All}) {
        SCOPED_TRACE(kind == DatabaseLock::Writes ? "writes held" : "everything held");
        QApplication::setActiveWindow(counter);
        ASSERT_TRUE(QTest::qWaitForWindowActive(counter));
        counter->rb1->setChecked(true); // no member: entering the barcode box switches to walk-in
        counter->edt12->setFocus();
        program.dialogs.clear();
        {
            // The lock is held for the whole add and released at the end of the block, before the
            // notes are checked.
            DatabaseLock other(kind);
            ASSERT_TRUE(other.held());
            QTest::keyClick(counter->edt12, Qt::Key_F3);
            EXPECT_EQ(QApplication::focusWidget(), counter->edtBarcode);
            EXPECT_TRUE(counter->rb2->isChecked());
            // the quantity dialog, when the product could be read
            QTimer::singleShot(0, [] {
                if (auto *dialog = qobject_cast<SelectProductInfo *>(QApplication::activeModalWidget())) {
                    dialog->edtQ->setText(QStringLiteral("2"));
                    dialog->btn1Click();
                    dialog->reject();
                }
            });
            counter->edtBarcode->setText(QStringLiteral("6901"));
            counter->edtBarcodeEnter();
        }
        EXPECT_EQ(program.dialogs.texts(),
                  QStringList({QStringLiteral("对不起, 添加失败! 另一程序正在使用数据库, 请稍后再试.")}));
        EXPECT_EQ(count("ConsumerTempTable"), 0);
    }
}

TEST_F(CounterTest, MemberWindowsOfTheMenuLeaveTheCounterWithoutAMember)
{
    delete counter;
    counter = nullptr;
    ICSystem::LoginOverride = [] { return true; };
    ICSystem window;
    window.show();
    window.showCounter(true);
    CashierCounter *c = window.counter;
    // Every window that may change a member card drops the counter's member;
    // the others leave it. The cart stays either way, also when the main
    // window is activated again with the focus in the barcode box.
    const std::pair<const char *, bool> items[] = {
        {"N57", true},  {"N61", true},  {"N95", true},  {"N62", true},  {"N63", true},  {"N64", true},
        {"N65", true},  {"N66", true},  {"N67", true},  {"N69", true},  {"N26", true},  {"N101", true},
        {"N102", true}, {"N30", true},  {"N104", true}, {"N59", false}, {"N82", false}, {"N60", false}};
    Db::exec(QStringLiteral("insert into ConsumerTempTable(ProCode,ProName,Qs,UnitPrice) values('P1','A',1,2)"));
    c->refreshCart();
    for (const auto &[item, drops] : items) {
        SCOPED_TRACE(item);
        // The member is put back each round by setting the boxes, not by reading a card.
        c->edtMTID->setText(kMember);
        c->edtMoney->setText(QStringLiteral("10"));
        QApplication::setActiveWindow(&window);
        c->edtBarcode->setFocus();
        ASSERT_TRUE(c->rb1->isChecked());
        // Whatever window the item opens is activated and closed at once.
        QTimer::singleShot(0, [] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                QApplication::setActiveWindow(modal);
                modal->close();
            }
        });
        if (QLatin1String(item) == QLatin1String("N104"))
            program.dialogs.answer(true); // the warning question before the terminal
        window.mainMenu->item(QString::fromLatin1(item))->trigger();
        // Activation comes back to the main window, and processEvents runs the counter's handling
        // of it.
        QApplication::setActiveWindow(&window); // as the window manager does
        QApplication::processEvents();
        EXPECT_EQ(c->edtMTID->text().isEmpty(), drops);
        EXPECT_EQ(c->edtMoney->text().isEmpty(), drops);
        EXPECT_EQ(c->DBGridEh1->rowCount(), 1) << "the cart stays";
        EXPECT_EQ(c->edt11->text(), "2");
    }
    window.close();
    ICSystem::LoginOverride = nullptr;
}

TEST_F(CounterTest, CardReadInPartIsRefused)
{
    // Without sector 1 neither the password nor the validity is known; without
    // sector 12 nothing the sale computes from.
    for (int sector : {1, 3, 5, 12}) {
        SCOPED_TRACE(sector);
        program.dialogs.clear();
        Db::exec(QStringLiteral("delete from CustomerInfo"));
        const QString path = memberCard(100, QStringLiteral("2025/06/11"), QStringLiteral("1234"));
        // Makes this sector unreadable with the shop's key.
        edit(path, [sector](MifareCard &card) { card.setKeys(sector, foreignKey(), foreignKey()); });
        cart({{QStringLiteral("A"), 10}});
        counter->btn7Click();
        EXPECT_TRUE(program.dialogs.shown(QStringLiteral("对不起, 未能完整读取会员卡信息, 请重新读卡!")));
        EXPECT_TRUE(counter->edtMTID->text().isEmpty());
        EXPECT_TRUE(counter->edtTIDORPHONE->text().isEmpty());
        EXPECT_FALSE(Session::CardPW);
        EXPECT_EQ(count("ConsumerTempTable"), 1) << "the cart waits for a good read";
        Db::exec(QStringLiteral("delete from ConsumerTempTable"));
    }
}

} // namespace

// Another program writes for a second just as the operator checks out: the
// sale waits for it with the program's own busy time-out (its transaction
// reads the cart before it writes, and still waits), and is recorded once.
TEST_F(PaymentTest, ASaleWaitsOutAnotherProgramsBriefWrite)
{
    const QString path = memberCard(100);
    // Walk-in first, then two member sales of 30 each, so the card goes from 10000 to 7000 to 4000
    // cents.
    enum class Way { WalkIn, Member, PaymentWindow };
    qint32 cents = 10000;
    for (const Way way : {Way::WalkIn, Way::Member, Way::PaymentWindow}) {
        SCOPED_TRACE(int(way));
        if (way == Way::WalkIn) {
            counter->rb2->setChecked(true);
        } else {
            counter->rb1->setChecked(true);
            lay(path);
            counter->btn7Click();
            ASSERT_EQ(counter->edtMTID->text(), kMember);
            cents -= 3000;
        }
        cart({{QStringLiteral("A"), 30}});
        const int sales = count("ConsumerRecord");
        program.dialogs.clear();
        // The busy time-out in force is the program's own.
        ASSERT_EQ(Db::busyTimeout(), Db::BusyTimeoutMs);
        QElapsedTimer clock;
        clock.start();
        {
            // Holds a write on the database file for 1000 ms.
            OtherProgramWrites other(program.file(QStringLiteral("DataBase/SoftBase.db")), 1000);
            ASSERT_TRUE(other.held());
            if (way == Way::PaymentWindow) {
                pay(30, "0", "0", "30", false);
                EXPECT_EQ(result, QDialog::Accepted);
            } else {
                program.dialogs.answer(true);
                counter->btn8Click();
            }
        }
        EXPECT_GE(clock.elapsed(), 900) << "it waited for the other program";
        EXPECT_EQ(count("ConsumerRecord"), sales + 1) << program.dialogs.texts().join('|').toStdString();
        EXPECT_EQ(count("ConsumerTempTable"), 0);
        EXPECT_EQ(cardBalance(path), cents);
        // The row's balance matches the card in yuan; for example, 7000 cents gives 70.
        EXPECT_EQ(Db::scalar(QStringLiteral("select Balance from CustomerInfo where CardsName1=?"), {kMember})
                      .toString(),
                  Decimal::text(cents / 100.0));
    }
}

// A walk-in sale the database refuses is said as a warning with the reason,
// at the counter and in the payment window; the cart stays.
TEST_F(PaymentTest, AWalkInSaleTheDatabaseRefusesSaysWhy)
{
    counter->rb2->setChecked(true);
    cart({{QStringLiteral("A"), 30}});
    const struct
    {
        bool paymentWindow;
        QString note;
    } cases[] = {{false, QStringLiteral("结算失败!\n原因: 另一程序正在使用数据库, 请稍后再试.")},
                 {true, QStringLiteral("对不起, 支付失败!\n原因: 另一程序正在使用数据库, 请稍后再试.")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.paymentWindow);
        program.dialogs.clear();
        // Holds the database for the round; it is released before the notes are checked.
        DatabaseLock lock;
        ASSERT_TRUE(lock.held());
        if (c.paymentWindow) {
            pay(30, "30", "0", "0", false);
            EXPECT_NE(result, QDialog::Accepted);
        } else {
            program.dialogs.answer(true);
            counter->btn8Click();
        }
        lock.release();
        ASSERT_FALSE(program.dialogs.records().isEmpty());
        // Each path has its own note text, and both are warnings.
        EXPECT_EQ(program.dialogs.records().last().text, c.note);
        EXPECT_EQ(program.dialogs.records().last().kind, Dialogs::Kind::Warning);
        EXPECT_EQ(count("ConsumerRecord"), 0);
        EXPECT_EQ(count("ConsumerTempTable"), 1);
    }
}

// A member's sale paid in the payment window, which stands at its own place,
// reached with F12 as the cashier does: the question whether to print the
// receipt opens over the payment window, as its notes do, not over the main
// window; the card window that waits for the member's card, as always, over
// the main window. The counter is ready for the next sale afterwards.
TEST_F(CounterTest, TheReceiptQuestionOfAPaymentOpensOverThePaymentWindow)
{
    delete counter;
    counter = nullptr;
    ICSystem::LoginOverride = [] { return true; };
    ICSystem main;
    main.show();
    main.showCounter(true);
    CashierCounter *c = main.counter;
    const QString path = memberCard(100);
    c->btn7Click();
    ASSERT_EQ(c->edtMTID->text(), kMember);
    Db::exec(QStringLiteral("insert into ConsumerTempTable(ProCode,ProName,Qs,UnitPrice) values('P1','A',1,10)"));
    c->refreshCart();
    Session::ShowWindows = true;
    // IsPrint 0 makes the sale ask whether to print.
    program.setting("Printer", "IsPrint", "0"); // ask

    // The question shows as a real box; every other box is scripted.
    const QString question = QStringLiteral("是否打印消费单据?");
    // Lets the print question reach a real message box and hands every other dialog to the
    // scripted ones.
    struct : Dialogs::Hook
    {
        ScriptedDialogs *others;
        QString real;
        bool handle(const Dialogs::Record &record, QVariant &answer) override
        {
            // Returning false for the question leaves it to the real box.
            return record.text != real && others->handle(record, answer);
        }
    } hook;
    hook.others = &program.dialogs;
    hook.real = question;
    Dialogs::setHook(&hook);

    struct Seen
    {
        QRect at, expected;
        QString over; // the window it opened over
    } card, asked;
    // Looks at the active modal every 20 ms; its parent is the window it was opened over.
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        QWidget *payment = modal ? modal->parentWidget() : nullptr;
        if (!payment)
            return;
        // Records the card window once: where it is, where it would be if centred on the main
        // window, and the window it was opened over. Then the card is laid so the sale goes on.
        if (qobject_cast<CardDialog *>(modal) && card.over.isEmpty()) {
            card = {modal->frameGeometry(), placeCentredOn(*modal, main), payment->window()->objectName()};
            lay(path); // the card comes: the sale goes on
        } else if (auto *box = qobject_cast<QMessageBox *>(modal);
                   box && box->text() == question && asked.over.isEmpty()) {
            // Records the print question once, expected to be centred on the payment window;
            // clicking No skips printing.
            asked = {box->frameGeometry(), placeCentredOn(*box, *payment->window()), payment->window()->objectName()};
            box->button(QMessageBox::No)->click();
        }
    });
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    // With no card on the reader, the sale must open the card window and wait.
    SimulatedReader::takeAway(folder); // the card window waits for the card
    GiveChangeWindow *paidIn = nullptr;
    QTimer::singleShot(0, [&] {
        paidIn = qobject_cast<GiveChangeWindow *>(QApplication::activeModalWidget());
        ASSERT_TRUE(paidIn);
        // The payment window stands more than 300 px from the main window's centre, so being
        // centred on one or the other can be told apart.
        ASSERT_GT((paidIn->frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 300);
        paidIn->edtCard->setText(QStringLiteral("10"));
        look.start();
        paidIn->btn2Click();
        if (paidIn->isVisible())
            paidIn->reject();
    });
    // F12 opens the payment window, and the single-shot above runs inside its modal loop.
    QTest::keyClick(c->edt12, Qt::Key_F12);
    look.stop();
    // The fixture's scripted dialogs take every box again.
    Dialogs::setHook(&program.dialogs);

    QApplication::setActiveWindow(&main); // as the window manager gives it back
    EXPECT_EQ(QApplication::activeWindow(), &main);
    EXPECT_EQ(c->DBGridEh1->rowCount(), 0) << "the counter is ready for the next sale";
    EXPECT_EQ(count("ConsumerRecord"), 1) << "the sale was recorded";
    EXPECT_EQ(cardBalance(path), 9000);
    for (const auto &[name, seen] : {std::pair<const char *, Seen>{"card window", card}, {"question", asked}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(seen.over, QStringLiteral("GiveChangeWindow")); // asked by the payment window
        // Each window must be within 40 px of its expected centre.
        EXPECT_LE((seen.at.center() - seen.expected.center()).manhattanLength(), 40)
            << rectText(seen.at).toStdString() << " for " << rectText(seen.expected).toStdString();
    }
    ICSystem::LoginOverride = nullptr;
}
