/*
 * Drives the customer-return window and its header, product-pick and barcode dialogs against a
 * seeded database with a fixed clock. Each test checks the texts of the dialogs the program shows,
 * the grid rows and the stored rows. The fixture seeds one product with stock 2 and two members
 * with different card types. open shows a CustomerReturn window, addReturn confirms a header
 * through the receipt dialog, and scan adds a product line by barcode. Order matters: a header row
 * must exist before scan or an audit, and program.dialogs.answer(true) must be set before any
 * click that asks a question.
 */
#include "TestProgram.h"

#include "CardFixture.h"
#include "ModalDriver.h"

#include "cards/ReadCard.h"
#include "foundation/Clock.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Session.h"
#include "goods/CustomerReturn.h"
#include "goods/CustomerReturnList.h"
#include "goods/CustomerReturnListAdd.h"
#include "goods/CustomerReturnReceipt.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

class CustomerReturnTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        Clock::setNow(QDateTime(QDate(2026, 3, 9), QTime(9, 30, 0)));
        Session::LoginUser = "admin";
        Session::IsICCard = false;
        // Product P1 starts with Inventory 2, so an audited return of 4 must read 6, and
        // cancelling that audit brings it back to 2.
        Db::exec("insert into ProductInfo(ProCode,ProName,Barcode,ProType,Inventory,MeasurementUnit,Cost,Price,"
                 "MemberPrice) values('P1','可乐','6901','饮料',2,'瓶',2,'3.5','3')");
        // M1 carries the card type the return header refuses when looked up by number; M2 carries
        // a type it accepts.
        Db::exec("insert into CustomerInfo(CardsName1,CName1,CardsType1) values('M1','张三','计次卡'),"
                 "('M2','李四','储值/折扣卡')");
    }
    // Reads the stock straight from the table, so the check does not depend on the window
    // refreshing its grid.
    static QString stock() { return Db::scalar("select Inventory from ProductInfo where ProCode='P1'").toString(); }
    std::unique_ptr<CustomerReturn> open()
    {
        auto w = std::make_unique<CustomerReturn>();
        w->show();
        // Lets the window finish its show-time loading before the test reads its grids.
        QApplication::processEvents();
        return w;
    }
    // A return through the header dialog: `fill` sets its boxes before confirming.
    void addReturn(CustomerReturn &w, const std::function<void(CustomerReturnReceipt &)> &fill)
    {
        // The header's confirm asks a question first; answering yes in advance lets the add go
        // through.
        program.dialogs.answer(true);
        // onModal runs the first lambda once the receipt dialog is up, while the second lambda,
        // the btn9 click, is what opens it.
        onModal<CustomerReturnReceipt>(
            [&](CustomerReturnReceipt &d) {
                fill(d);
                d.btn1->click();
            },
            [&] { w.btn9->click(); });
        // Moves the clock on before the next return, since the return number is built from the
        // clock's time.
        Clock::advance(1);
    }
    static std::function<void(CustomerReturnReceipt &)> refund(const QString &amount)
    {
        // Captures the amount by value, because the lambda runs after refund has returned.
        return [=](CustomerReturnReceipt &d) { d.edt7->setText(amount); };
    }
    void scan(CustomerReturn &w, const QString &quantity)
    {
        // 6901 is product P1's barcode.
        w.edt2->setText("6901");
        onModal<CustomerReturnListAdd>(
            [&](CustomerReturnListAdd &d) {
                EXPECT_EQ(d.edtP->text(), "1"); // by barcode: not the sale price
                EXPECT_FALSE(d.cbbS->isVisibleTo(&d));
                d.edtQ->setText(quantity);
                d.btn1->click();
                // After a successful add, the add dialog has closed itself.
                EXPECT_FALSE(d.isVisible());
            },
            [&] { QTest::keyClick(w.edt2, Qt::Key_Return); });
    }
};

TEST_F(CustomerReturnTest, CountedTimesMemberFoundByNumberCannotReturn)
{
    // Cleared before every directly shown receipt dialog in these tests; the dialog then starts
    // with a fresh number and a refund of 0.
    CustomerReturnReceipt::IsSet = false;
    CustomerReturnReceipt d;
    d.show();
    QApplication::processEvents();
    // The number is TH followed by the fixed clock's two-digit year, month, day, hour, minute and
    // second.
    EXPECT_EQ(d.edt1->text(), "TH260309093000");
    EXPECT_EQ(d.edt7->text(), "0");

    d.edt2->setText("M1");
    // M1 is found, but its card type is refused: the dialog still shows its number and type,
    // empties the typed box, and leaves confirm disabled.
    d.btnMClick();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 计次卡会员类型不允许进行退货操作!"}));
    EXPECT_FALSE(d.btn1->isEnabled());
    EXPECT_EQ(d.edt3->text(), "M1");
    EXPECT_EQ(d.edt6->text(), "计次卡");
    EXPECT_TRUE(d.edt2->text().isEmpty());
    QTest::keyClick(d.edt7, Qt::Key_Return); // Enter in the refund box does not confirm either
    // Neither the disabled button nor Enter has stored a header.
    EXPECT_EQ(Db::scalar("select count(*) from CustomerReturn").toInt(), 0);

    program.dialogs.clear();
    // An unknown number gets its own message and also leaves confirm disabled.
    d.edt2->setText("NOBODY");
    QTest::keyClick(d.edt2, Qt::Key_Return);
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 会员不存在!"}));
    EXPECT_FALSE(d.btn1->isEnabled());

    // Typing "m 2" yields "M2": the box upper-cases what is typed and drops the space.
    QTest::keyClicks(d.edt2, "m 2");
    EXPECT_EQ(d.edt2->text(), "M2");
    QTest::keyClick(d.edt2, Qt::Key_Return);
    // A member whose type is accepted enables confirm and fills the name and type boxes.
    EXPECT_TRUE(d.btn1->isEnabled());
    EXPECT_EQ(d.edt4->text(), "李四");
    EXPECT_EQ(d.edt6->text(), "储值/折扣卡");
}

TEST_F(CustomerReturnTest, WalkInReturnAuditRaisesStockAndShowsTheRefundOnce)
{
    auto w = open();
    EXPECT_EQ(w->lblNote->text(), "* 退货信息必须通过审核后方为通过！");
    addReturn(*w, [](CustomerReturnReceipt &) {}); // walk-in, refund "0"
    ASSERT_EQ(w->DBGridEh1->rowCount(), 1);
    // A walk-in return stores an empty member code, and the logged-in user as operator.
    EXPECT_EQ(w->DBGridEh1->currentValue("MCode").toString(), "");
    EXPECT_EQ(w->DBGridEh1->currentValue("RefundAmount").toString(), "0");
    EXPECT_EQ(w->DBGridEh1->currentValue("Operator").toString(), "admin");
    scan(*w, "4"); // more than the stock: returns have no limit
    EXPECT_EQ(w->DBGridEh2->rowCount(), 1);
    // A barcode add does not announce its success.
    EXPECT_FALSE(program.dialogs.shown("添加成功!"));

    program.dialogs.clear();
    program.dialogs.answer(true);
    // The audit asks, reports the pass, then shows a refund note with its own caption and a
    // countdown of 0; the stock goes from 2 to 2 + 4 = 6.
    w->btn7->click();
    ASSERT_EQ(program.dialogs.records().size(), 3);
    EXPECT_EQ(program.dialogs.records()[0].text, "审核即为确认退货信息, 是否继续?");
    EXPECT_EQ(program.dialogs.records()[1].text, "通过审核!");
    const Dialogs::Record note = program.dialogs.records()[2];
    EXPECT_EQ(note.caption, "货款退还");
    EXPECT_EQ(note.text, "退还现金：0 元。");
    EXPECT_EQ(note.countdownMs, 0);
    EXPECT_EQ(stock(), "6");

    program.dialogs.clear();
    w->btn7->click(); // audited already: nothing, not even the question
    EXPECT_TRUE(program.dialogs.records().isEmpty());
    // The second click must not add the 4 a second time.
    EXPECT_EQ(stock(), "6");

    program.dialogs.answer(true);
    // Cancelling the audit asks, reports it, and takes the 4 back off, leaving 2.
    w->btn10->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"取消审核即为取消退货信息, 是否继续?", "已取消审核!"}));
    EXPECT_EQ(stock(), "2");
}

TEST_F(CustomerReturnTest, RefundNoteNamesTheAuditedReturn)
{
    auto w = open();
    addReturn(*w, refund("5"));
    addReturn(*w, refund("8.5"));
    ASSERT_EQ(w->DBGridEh1->rowCount(), 2);
    w->DBGridEh1->setCurrentRow(1); // the older one, below the newest
    ASSERT_EQ(w->DBGridEh1->currentValue("RefundAmount").toString(), "5");
    program.dialogs.clear();
    program.dialogs.answer(true);
    w->btn7->click();
    // The note takes its amount from the selected row, 5, not from the newest row, 8.5.
    EXPECT_EQ(program.dialogs.texts().last(), "退还现金：5 元。");
}

TEST_F(CustomerReturnTest, ChangeKeepsTheEntryTime)
{
    auto w = open();
    addReturn(*w, [](CustomerReturnReceipt &d) {
        // Picks M2, whose type is accepted, before the refund and the note are set.
        d.edt2->setText("M2");
        d.btnMClick();
        d.edt7->setText("3.5");
        d.edt5->setText("破损");
    });
    const QString number = w->selectedNumber();
    const QString entered = Db::scalar("select THDateTimt from CustomerReturn").toString();
    // The entry time is stored from the clock as year/month/day hour:minute:second.
    EXPECT_EQ(entered, "2026/03/09 09:30:00");
    // Moves the clock far on, so any rewrite of the entry time on save would show.
    Clock::setNow(QDateTime(QDate(2026, 3, 12), QTime(16, 0, 0)));

    onModal<CustomerReturnReceipt>(
        [&](CustomerReturnReceipt &d) {
            EXPECT_EQ(d.edt1->text(), number);
            EXPECT_EQ(d.edt3->text(), "M2");
            EXPECT_TRUE(d.edt3->isReadOnly());
            // In a change, the type box shows this text instead of the card type, and the member
            // number is read-only.
            EXPECT_EQ(d.edt6->text(), "不显示");
            EXPECT_EQ(d.btn1->text(), "保  存 (&S)");
            d.edt7->setText("4");
            // The return date follows the date box, while the entry time must stay as entered.
            d.dtp1->setDate(QDate(2026, 3, 11));
            d.btn1->click();
        },
        [&] { w->btn6->click(); });
    const auto row = Db::row("select * from CustomerReturn");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value("RefundAmount").toString(), "4");
    EXPECT_EQ(row->value("THdate").toString(), "2026/03/11");
    EXPECT_EQ(row->value("THDateTimt").toString(), entered);
    EXPECT_EQ(row->value("MCode").toString(), "M2");
    EXPECT_EQ(row->value("Notes").toString(), "破损");
    // Saving a change updates the row in place rather than adding a second one.
    EXPECT_EQ(Db::scalar("select count(*) from CustomerReturn").toInt(), 1);
}

TEST_F(CustomerReturnTest, RefundBoxReplacesItsZeroAndAnEmptyRefundIsRefused)
{
    CustomerReturnReceipt::IsSet = false;
    CustomerReturnReceipt d;
    d.show();
    QApplication::processEvents();
    d.edt7->setFocus();
    // Puts the cursor after the box's starting 0.
    d.edt7->end(false);
    QTest::keyClicks(d.edt7, "5");
    // A digit typed after the lone 0 is not taken, so the box still reads 0.
    EXPECT_EQ(d.edt7->text(), "0");
    QTest::keyClicks(d.edt7, ".55");
    // From ".55", the point and only one decimal are taken, giving 0.5.
    EXPECT_EQ(d.edt7->text(), "0.5"); // one decimal
    d.edt7->clear();
    // An empty refund is refused with a message, and nothing is stored.
    d.btn1Click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 退款金额不可为空!"}));
    EXPECT_EQ(Db::scalar("select count(*) from CustomerReturn").toInt(), 0);
}

TEST_F(CustomerReturnTest, ARefundBeyondTheLargestAmountIsRefused)
{
    CustomerReturnReceipt::IsSet = false;
    CustomerReturnReceipt d;
    d.show();
    QApplication::processEvents();
    // Twenty digits, far past the largest amount the message names.
    d.edt7->setText("99999999999999999999");
    d.btn1->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 金额超出范围 (最大为 21474836.47 元)!"}));
    // The dialog stays open so the amount can be corrected.
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(Db::scalar("select count(*) from CustomerReturn").toInt(), 0);
}

TEST_F(CustomerReturnTest, ARefundThatIsNoNumberIsRefused)
{
    CustomerReturnReceipt::IsSet = false;
    CustomerReturnReceipt d;
    d.show();
    QApplication::processEvents();
    d.edt7->clear();
    d.edt7->setFocus();
    // A lone point can be typed into the box, but it is no number.
    QTest::keyClicks(d.edt7, ".");
    ASSERT_EQ(d.edt7->text(), ".");
    d.btn1->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 金额不是有效的数字, 请重新输入!"}));
    EXPECT_TRUE(d.isVisible());
    // Focus goes back to the refund box after the message.
    EXPECT_TRUE(d.edt7->hasFocus());
    EXPECT_EQ(Db::scalar("select count(*) from CustomerReturn").toInt(), 0);
}

TEST_F(CustomerReturnTest, PickedProductsStartAtTheSalePrice)
{
    auto w = open();
    addReturn(*w, refund("3.5"));
    // btn2 opens the product list, and the list's btn1 opens the add dialog for the picked
    // product.
    onModal<CustomerReturnList>(
        [&](CustomerReturnList &d) {
            EXPECT_EQ(d.windowTitle(), "顾客退货明细(退货商品)");
            onModal<CustomerReturnListAdd>(
                [](CustomerReturnListAdd &l) {
                    EXPECT_EQ(l.windowTitle(), "顾客退货明细(退货商品信息)");
                    // A product picked from the list starts at its sale price, 3.5, unlike the 1
                    // shown after a barcode scan.
                    EXPECT_EQ(l.edtP->text(), "3.5");
                    l.btn1->click();
                },
                [&] { d.btn1->click(); });
        },
        [&] { w->btn2->click(); });
    ASSERT_EQ(w->DBGridEh2->rowCount(), 1);
    EXPECT_EQ(w->DBGridEh2->currentValue("Cost").toString(), "3.5");
    // The line stores that price under Cost and the default quantity 1 under Inventory.
    EXPECT_EQ(w->DBGridEh2->currentValue("Inventory").toString(), "1");
}

class CustomerReturnCardTest : public CardTest
{
};

TEST_F(CustomerReturnCardTest, CardReadFillsTheMemberWithoutTestingTheType)
{
    Clock::setNow(QDateTime(QDate(2026, 3, 9), QTime(9, 30, 0)));
    Session::IsICCard = true;
    layIssued();
    QXKVU::MemberCardContent member = sampleMember();
    // Writes the card type that the lookup by number refuses.
    member.cardType = "计次卡";
    ASSERT_TRUE(QXKVU::writeMemberCard(member).isEmpty());

    CustomerReturnReceipt::IsSet = false;
    CustomerReturnReceipt d;
    d.show();
    QApplication::processEvents();
    // Looks for the card-reading dialog shortly after reading starts and arms its rejection a
    // second later.
    QTimer::singleShot(100, &d, [&] {
        if (auto *card = d.findChild<ReadCard *>())
            QTimer::singleShot(1000, card, [card] { card->reject(); }); // never hangs
    });
    SimulatedReader::resetBeeps();
    // Reading the card fills the member number, name and type, and enables confirm even for this
    // type; the reader beeps once.
    d.act1->trigger();
    EXPECT_EQ(d.edt3->text(), "305419896");
    EXPECT_EQ(SimulatedReader::beeps(), 1);
    EXPECT_EQ(d.edt4->text(), "张三");
    EXPECT_EQ(d.edt6->text(), "计次卡");
    EXPECT_TRUE(d.btn1->isEnabled());
    // Puts the session flag back, since the other tests expect no IC card.
    Session::IsICCard = false;
}

} // namespace
