/*
 * Drives the goods-in window as a user would. A header dialog makes a document, the barcode box or
 * the product list adds its lines, and buttons audit, cancel, edit and delete, with stock checked
 * in ProductInfo after each step. onModal runs a callback inside each modal dialog while the click
 * or key that opens it is in flight, and program.dialogs answers and records the notes and
 * questions shown. The fixed clock makes document numbers predictable: 2026-03-09 09:30:00 gives
 * RK260309093000, and a second document in the same second gets RK260309093001. SetUp seeds one
 * supplier, one staff member, and products P1 with no stock and P2 with five. The last tests also
 * go through the data dictionary, supplier and product windows.
 */
#include "TestProgram.h"

#include "ModalDriver.h"

#include "foundation/Clock.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "admin/DataDictionary.h"
#include "goods/CommodityWarehousing.h"
#include "goods/CommodityWarehousingList.h"
#include "goods/CommodityWarehousingListAdd.h"
#include "goods/CommodityWarehousingReceipt.h"
#include "goods/Product.h"
#include "goods/ProductInfoAS.h"
#include "goods/Suppliers.h"
#include "goods/SuppliersAdd.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTableView>
#include <QTreeWidget>

namespace {

class CommodityWarehousingTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        Clock::setNow(QDateTime(QDate(2026, 3, 9), QTime(9, 30, 0)));
        Db::exec("insert into Suppliers(SupplierCode,VendorName,Contacts) values('S1','甲商行','王')");
        // This staff member gives the buyer list in the header dialog a second name next to admin.
        Db::exec("insert into StaffInfo(StaffName) values('李四')");
        addProduct("P1", "6901", 0);
        addProduct("P2", "6902", 5);
    }

    // The unit defaults to 瓶; passing an empty unit lets a test reach the missing-unit refusal.
    static void addProduct(const QString &code, const QString &barcode, int stock, const QString &unit = "瓶")
    {
        Db::exec("insert into ProductInfo(ProCode,ProName,Barcode,ProType,Inventory,MeasurementUnit,Cost,Price) "
                 "values(?,?,?,'饮料',?,?,2,'3')",
                 {code, "商品" + code, barcode, stock, unit});
    }
    static QString stock(const QString &code)
    {
        return Db::scalar("select Inventory from ProductInfo where ProCode=?", {code}).toString();
    }
    std::unique_ptr<CommodityWarehousing> open()
    {
        auto w = std::make_unique<CommodityWarehousing>();
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Adds a document through the header dialog.
    void addDocument(CommodityWarehousing &w)
    {
        // The header dialog's confirmation is answered Yes before the click. The clock is not
        // moved here, so two documents can fall in the same second.
        program.dialogs.answer(true);
        onModal<CommodityWarehousingReceipt>(
            [](CommodityWarehousingReceipt &d) {
                d.cbb1->setCurrentIndex(0);
                d.cbb2->setCurrentIndex(0);
                d.btn1->click();
            },
            [&] { w.btn9->click(); });
    }
    // A line through the barcode box; `fill` sets the line dialog's boxes.
    void scan(CommodityWarehousing &w, const QString &barcode,
              const std::function<void(CommodityWarehousingListAdd &)> &fill)
    {
        // Return in the barcode box looks the product up and opens the line dialog; fill runs
        // while that dialog is modal.
        w.edt2->setText(barcode);
        onModal<CommodityWarehousingListAdd>(fill, [&] { QTest::keyClick(w.edt2, Qt::Key_Return); });
    }
    static std::function<void(CommodityWarehousingListAdd &)> line(const QString &quantity, const QString &price)
    {
        // The callback sets the quantity, the price and the first supplier, then confirms the
        // line.
        return [=](CommodityWarehousingListAdd &d) {
            d.edtQ->setText(quantity);
            d.edtP->setText(price);
            d.cbbS->setCurrentIndex(0);
            d.btn1->click();
        };
    }
};

TEST_F(CommodityWarehousingTest, ReceiveTenAuditAndCancel)
{
    auto w = open();
    addDocument(*w);
    ASSERT_EQ(w->DBGridEh1->rowCount(), 1);
    EXPECT_EQ(w->selectedNumber(), "RK260309093000");
    EXPECT_EQ(w->DBGridEh1->currentValue("RKMode").toString(), "采购入库");
    EXPECT_EQ(w->DBGridEh1->currentValue("RKTate").toString(), "2026/03/09");
    EXPECT_EQ(w->DBGridEh1->currentValue("Buyers").toString(), "admin");
    EXPECT_EQ(w->DBGridEh1->currentValue("Audit").toString(), "未审核");

    scan(*w, "6901", [](CommodityWarehousingListAdd &d) {
        EXPECT_EQ(d.edtCode->text(), "P1");
        EXPECT_EQ(d.edtUnit->text(), "瓶");
        // For a product found by barcode, both quantity and price start at 1, not at the product's
        // cost of 2.
        EXPECT_EQ(d.edtQ->text(), "1");
        EXPECT_EQ(d.edtP->text(), "1");
        EXPECT_EQ(d.cbbS->count(), 1);
        d.edtQ->setText("10");
        d.edtP->setText("2.5");
        d.cbbS->setCurrentIndex(0);
        d.btn1->click();
    });
    EXPECT_TRUE(program.dialogs.shown("添加成功!"));
    ASSERT_EQ(w->DBGridEh2->rowCount(), 1);
    EXPECT_EQ(w->DBGridEh2->currentValue("VendorName").toString(), "甲商行");
    // Footer 6 is the amount, 10 × 2.5 = 25, and footer 4 is the quantity total.
    EXPECT_EQ(w->DBGridEh2->footerText(6), "25");
    EXPECT_EQ(w->DBGridEh2->footerText(4), "10");
    // The barcode box is emptied once a line goes in, ready for the next scan.
    EXPECT_TRUE(w->edt2->text().isEmpty());

    w->btn7->click();
    EXPECT_TRUE(program.dialogs.shown("通过审核!"));
    // The audit adds the 10 received to P1's stock of 0.
    EXPECT_EQ(stock("P1"), "10");
    EXPECT_EQ(w->DBGridEh1->currentValue("Audit").toString(), "已审核");
    EXPECT_EQ(w->DBGridEh1->currentValue("PurchaseMoney").toString(), "25");
    w->btn7->click(); // already audited: nothing
    EXPECT_EQ(stock("P1"), "10");

    w->btn10->click();
    EXPECT_TRUE(program.dialogs.shown("已取消审核!"));
    // Cancelling the audit takes the 10 back off; the stored total stays at 25.
    EXPECT_EQ(stock("P1"), "0");
    EXPECT_EQ(w->DBGridEh1->currentValue("Audit").toString(), "未审核");
    EXPECT_EQ(w->DBGridEh1->currentValue("PurchaseMoney").toString(), "25");
}

TEST_F(CommodityWarehousingTest, BarcodeEntryRefusals)
{
    auto w = open();
    addDocument(*w);
    scan(*w, "6901", line("1", "1"));
    program.dialogs.clear();
    // "69%" and "690_" would match 6901 if the barcode were used as a LIKE pattern. Both are
    // refused as unknown, so the match is exact.
    for (const char *barcode : {"6901", "6903", "69%", "690_"}) {
        w->edt2->setText(barcode);
        QTest::keyClick(w->edt2, Qt::Key_Return);
    }
    // Repeating 6901 gets the already-added refusal and the other three get the not-found one;
    // none of them adds a line.
    EXPECT_EQ(program.dialogs.texts(), QStringList({"该商品已添加, 不能重复添加!", "该商品信息不存在!",
                                                    "该商品信息不存在!", "该商品信息不存在!"}));
    EXPECT_EQ(w->DBGridEh2->rowCount(), 1);
    // typed letters are upper-cased
    QTest::keyClicks(w->edt2, "ab");
    EXPECT_EQ(w->edt2->text(), "AB");
}

// A barcode typed in its printed groups finds its product: the blanks are
// dropped, as the product window stores barcodes.
TEST_F(CommodityWarehousingTest, ABarcodeInGroupsFindsItsProduct)
{
    addProduct("P3", "AB12CD", 0);
    auto w = open();
    addDocument(*w);
    program.dialogs.clear();
    w->edt2->setFocus();
    // Typed blanks are dropped and letters are upper-cased, so "ab 12 cd" becomes AB12CD and finds
    // P3.
    QTest::keyClicks(w->edt2, "ab 12 cd");
    EXPECT_EQ(w->edt2->text(), "AB12CD");
    onModal<CommodityWarehousingListAdd>(line("1", "2"), [&] { QTest::keyClick(w->edt2, Qt::Key_Return); });
    EXPECT_FALSE(program.dialogs.shown("该商品信息不存在!"));
    ASSERT_EQ(w->DBGridEh2->rowCount(), 1);
    EXPECT_EQ(w->DBGridEh2->value(0, "ProCode").toString(), "P3");
}

TEST_F(CommodityWarehousingTest, LineDialogChecksInOrderAndWritesNothingOnARefusal)
{
    // P3 has an empty unit, so the first case fails on the unit before any other check.
    addProduct("P3", "6903", 0, "");
    auto w = open();
    addDocument(*w);
    struct Case
    {
        QString barcode, quantity, price;
        int supplier;
        QString text;
        const char *emptied; // the box emptied, or ""
    };
    // Each case passes the checks before it and fails the next, which shows their order: unit,
    // quantity, price, supplier, then the amount limit. A supplier of -1 leaves none chosen, and
    // only the failing quantity or price box is emptied. In the last case the price alone passes,
    // but 3 × 10000000 = 30000000 exceeds the 21474836.47 limit.
    const Case cases[] = {
        {"6903", "1", "1", 0, "计量单位不能为空!", ""},
        {"6901", "0", "0", -1, "采购数量不能小于1!", "edtQ"},
        {"6901", "2", "0", -1, "采购价格不能小于0!", "edtP"},
        {"6901", "2", "1.5", -1, "供应商不能为空!", ""},
        {"6901", "1", "99999999999999999999", 0, "对不起, 金额超出范围 (最大为 21474836.47 元)!", ""},
        {"6901", "3", "10000000", 0, "对不起, 金额超出范围 (最大为 21474836.47 元)!", ""}, // the line's amount
    };
    for (const Case &c : cases) {
        program.dialogs.clear();
        scan(*w, c.barcode, [&](CommodityWarehousingListAdd &d) {
            d.edtQ->setText(c.quantity);
            d.edtP->setText(c.price);
            d.cbbS->setCurrentIndex(c.supplier);
            d.btn1->click();
            EXPECT_TRUE(d.isVisible());
            if (QString(c.emptied) == "edtQ") {
                EXPECT_TRUE(d.edtQ->text().isEmpty());
            }
            if (QString(c.emptied) == "edtP") {
                EXPECT_TRUE(d.edtP->text().isEmpty());
            }
        });
        EXPECT_EQ(program.dialogs.texts(), QStringList({c.text}));
    }
    // None of the refusals wrote a line.
    EXPECT_EQ(Db::scalar("select count(*) from CommodityWarehousingList").toInt(), 0);
}

TEST_F(CommodityWarehousingTest, AnAuditedDocumentRefusesEveryChange)
{
    auto w = open();
    addDocument(*w);
    scan(*w, "6901", line("3", "1"));
    w->btn7->click();
    struct Case
    {
        QPushButton *button;
        QString text;
    };
    const Case cases[] = {
        {w->btn6, "对不起, 该入库信息已经通过审核, 不允许编辑."},
        {w->btn2, "对不起, 该入库信息已经通过审核, 不允许再编辑."},
        {w->btn4, "对不起, 该入库信息已经通过审核, 不允许再编辑."},
        {w->btn8, "对不起, 该入库信息已经通过审核, 不允许删除."},
    };
    for (const Case &c : cases) {
        program.dialogs.clear();
        c.button->click();
        EXPECT_EQ(program.dialogs.texts(), QStringList({c.text}));
    }
    program.dialogs.clear();
    // A scan is refused with the same wording and still empties the box.
    w->edt2->setText("6902");
    QTest::keyClick(w->edt2, Qt::Key_Return);
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 该入库信息已经通过审核, 不允许再编辑."}));
    EXPECT_TRUE(w->edt2->text().isEmpty());
    EXPECT_EQ(w->DBGridEh2->rowCount(), 1);
    // The refused actions left the audited stock of 3 untouched.
    EXPECT_EQ(stock("P1"), "3");
}

TEST_F(CommodityWarehousingTest, AMissingProductStopsTheAuditWithAStayingNoteAndChangesNothing)
{
    addProduct("P3", "6903", 7);
    auto w = open();
    addDocument(*w);
    scan(*w, "6902", line("1", "1"));
    scan(*w, "6901", line("1", "1"));
    scan(*w, "6903", line("1", "1"));
    // Deleting P1 after its line was added leaves the audit with a missing product between the P2
    // and P3 lines.
    Db::exec("delete from ProductInfo where ProCode='P1'");
    program.dialogs.clear();
    w->btn7->click();
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_EQ(program.dialogs.records().first().text, "无法找到商品!");
    // A countdownMs of 0 means the note is not set to close itself.
    EXPECT_EQ(program.dialogs.records().first().countdownMs, 0);
    // P2, listed before the missing product, and P3, listed after it, both keep their stock, so no
    // part of the audit is applied.
    EXPECT_EQ(stock("P2"), "5");
    EXPECT_EQ(stock("P3"), "7");
    EXPECT_EQ(w->DBGridEh1->currentValue("Audit").toString(), "未审核");
}

TEST_F(CommodityWarehousingTest, DeletingALineAndADocumentAsksAndTouchesOnlyThatDocument)
{
    auto w = open();
    addDocument(*w);
    scan(*w, "6901", line("1", "1"));
    scan(*w, "6902", line("1", "1"));
    addDocument(*w); // same second: a number of its own
    ASSERT_EQ(w->DBGridEh1->rowCount(), 2);
    const QString second = w->selectedNumber();
    EXPECT_EQ(second, "RK260309093001");
    scan(*w, "6901", line("1", "1"));

    // After a Yes, btn4 deletes the selected line of the second document. The first document's P1
    // line stays, so one P1 row remains.
    program.dialogs.answer(true);
    w->btn4->click();
    EXPECT_EQ(w->DBGridEh2->rowCount(), 0);
    EXPECT_EQ(Db::scalar("select count(*) from CommodityWarehousingList where ProCode='P1'").toInt(), 1);

    // A No to the delete question keeps both documents.
    program.dialogs.answer(false);
    w->btn8->click();
    EXPECT_EQ(w->DBGridEh1->rowCount(), 2);
    program.dialogs.answer(true);
    w->btn8->click();
    EXPECT_EQ(program.dialogs.records().last().text, "正在删除一条入库信息，是否继续?");
    EXPECT_EQ(w->DBGridEh1->rowCount(), 1);
    // After the second document is deleted, the first is the one left and its two lines show.
    EXPECT_EQ(w->DBGridEh2->rowCount(), 2);
}

// A title click re-sorts the documents: the highlight stays on the document it
// was on, the lines shown are that document's, and a line deleted comes off it.
TEST_F(CommodityWarehousingTest, AfterATitleClickTheLinesAndTheLineDeleteFollowTheSelectedDocument)
{
    auto w = open();
    addDocument(*w);
    const QString first = w->selectedNumber();
    scan(*w, "6901", line("1", "1"));
    addDocument(*w);
    const QString second = w->selectedNumber();
    scan(*w, "6901", line("2", "1"));
    scan(*w, "6902", line("3", "1"));
    ASSERT_EQ(w->DBGridEh1->currentRow(), 0) << "newest first";
    ASSERT_EQ(w->DBGridEh2->rowCount(), 2);

    QHeaderView *titles = w->DBGridEh1->view()->horizontalHeader();
    titles->sectionClicked(0); // by number, descending: the order stays
    titles->sectionClicked(0); // ascending: the selected document moves down
    ASSERT_EQ(w->DBGridEh1->value(0, "RKCode").toString(), first);
    EXPECT_EQ(w->DBGridEh1->currentRow(), 1);
    // The highlight followed the second document to row 1, and the lines grid still shows that
    // document's two lines.
    EXPECT_EQ(w->selectedNumber(), second);
    EXPECT_EQ(w->DBGridEh2->rowCount(), 2);

    // The first document is clicked: its one line shows.
    w->DBGridEh1->setCurrentRow(0);
    // Moving to the first document reloads its single line.
    EXPECT_EQ(w->DBGridEh2->rowCount(), 1);
    w->DBGridEh1->setCurrentRow(1);
    titles->sectionClicked(0); // descending again: the selected document moves up
    EXPECT_EQ(w->DBGridEh1->currentRow(), 0);
    EXPECT_EQ(w->selectedNumber(), second);

    w->DBGridEh2->setCurrentRow(0);
    // Row 0 of the second document's lines is P1, the line deleted next.
    ASSERT_EQ(w->DBGridEh2->currentValue("ProCode").toString(), "P1");
    program.dialogs.answer(true);
    w->btn4->click();
    // The first document's own P1 line is untouched; only the second document's P1 went, leaving
    // P2.
    EXPECT_EQ(Db::scalar("select count(*) from CommodityWarehousingList where RKCode=?", {first}).toInt(), 1);
    EXPECT_EQ(Db::scalar("select group_concat(ProCode) from CommodityWarehousingList where RKCode=?", {second})
                  .toString(),
              "P2");
    EXPECT_EQ(w->DBGridEh2->rowCount(), 1);
}

TEST_F(CommodityWarehousingTest, ChangingTheHeaderThenAddingAnew)
{
    auto w = open();
    addDocument(*w);
    const QString number = w->selectedNumber();
    // btn6 opens the selected document's header with its values filled in. The dialog's button
    // then reads as a save rather than a confirm.
    onModal<CommodityWarehousingReceipt>(
        [&](CommodityWarehousingReceipt &d) {
            EXPECT_EQ(d.edt1->text(), number);
            EXPECT_EQ(d.btn1->text(), "保  存 (&S)");
            EXPECT_EQ(d.cbb1->currentText(), "采购入库");
            EXPECT_EQ(d.cbb2->count(), 2);
            d.cbb1->setCurrentText("客户退货");
            d.cbb2->setCurrentText("李四");
            d.dtp1->setDate(QDate(2026, 3, 1));
            d.edt6->setText("补货");
            d.btn1->click();
        },
        [&] { w->btn6->click(); });
    EXPECT_EQ(w->DBGridEh1->currentValue("RKMode").toString(), "客户退货");
    EXPECT_EQ(w->DBGridEh1->currentValue("Buyers").toString(), "李四");
    EXPECT_EQ(w->DBGridEh1->currentValue("RKTate").toString(), "2026/03/01");
    EXPECT_EQ(w->DBGridEh1->currentValue("Notes").toString(), "补货");

    // Moving 65 s on gives 09:31:05, so the number proposed is RK260309093105.
    Clock::advance(65);
    onModal<CommodityWarehousingReceipt>(
        [&](CommodityWarehousingReceipt &d) {
            EXPECT_EQ(d.edt1->text(), "RK260309093105");
            EXPECT_EQ(d.dtp1->date(), QDate(2026, 3, 9));
            EXPECT_EQ(d.btn1->text(), "确  定 (&O)");
            // mode and buyer are chosen from their lists; typing picks nothing
            QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("采"));
            QApplication::sendEvent(d.cbb1, &typed);
            QTest::keyClicks(d.cbb2, QStringLiteral("a"));
            EXPECT_EQ(d.cbb1->currentIndex(), -1);
            EXPECT_EQ(d.cbb2->currentIndex(), -1);
            // mode and buyer are required
            d.btn1->click();
            // Mode and buyer are left unchosen, so the required check keeps the dialog open and no
            // second document appears.
            EXPECT_TRUE(d.isVisible());
        },
        [&] { w->btn9->click(); });
    EXPECT_EQ(w->DBGridEh1->rowCount(), 1);
}

TEST_F(CommodityWarehousingTest, DoubleClickChangesTheHeaderOrAddsToAnEmptyList)
{
    auto w = open();
    // On an empty grid a double-click opens the header dialog for a new document; on a row it
    // opens the dialog for changing that document.
    onModal<CommodityWarehousingReceipt>([](CommodityWarehousingReceipt &d) { EXPECT_EQ(d.btn1->text(), "确  定 (&O)"); },
                                         [&] { QTest::mouseDClick(w->DBGridEh1->view()->viewport(), Qt::LeftButton); });
    addDocument(*w);
    onModal<CommodityWarehousingReceipt>([](CommodityWarehousingReceipt &d) { EXPECT_EQ(d.btn1->text(), "保  存 (&S)"); },
                                         [&] { emit w->DBGridEh1->rowDoubleClicked(0); });
}

TEST_F(CommodityWarehousingTest, SearchByNumberPartAndDates)
{
    auto w = open();
    addDocument(*w);
    Clock::setNow(QDateTime(QDate(2026, 3, 10), QTime(8, 0, 0)));
    addDocument(*w);
    // The first document's date is moved back so that the date search below finds it alone.
    Db::exec("update CommodityWarehousing set RKTate='2025/11/30' where RKCode='RK260309093000'");

    // Blanks are dropped and letters are upper-cased, giving RK260310; Return then finds the
    // documents whose number contains it.
    QTest::keyClicks(w->edt1, "rk2603 10");
    EXPECT_EQ(w->edt1->text(), "RK260310");
    QTest::keyClick(w->edt1, Qt::Key_Return);
    ASSERT_EQ(w->DBGridEh1->rowCount(), 1);
    EXPECT_EQ(w->selectedNumber(), "RK260310080000");

    w->edt1->clear();
    // Checking chk1 enables the date range. With the number box cleared, the search uses only the
    // dates.
    w->chk1->setChecked(true);
    EXPECT_TRUE(w->dtp1->isEnabled());
    w->dtp1->setDate(QDate(2025, 11, 30));
    w->dtp2->setDate(QDate(2025, 11, 30));
    w->btn1->click();
    ASSERT_EQ(w->DBGridEh1->rowCount(), 1);
    EXPECT_EQ(w->selectedNumber(), "RK260309093000");

    w->chk1->setChecked(false);
    // A typed "%" is matched as text, not as a wildcard, so nothing is found.
    w->edt1->setText("%");
    w->btn1->click();
    EXPECT_EQ(w->DBGridEh1->rowCount(), 0);
}

TEST_F(CommodityWarehousingTest, PickerFiltersByCategoryAndPinyinAndRefusesASecondPick)
{
    Db::exec("insert into ProductType(ParentID,ProType) values(1,'饮料'),(1,'零食')");
    // These pinyin codes make "KK" match P1 and P3 but not P2.
    Db::exec("update ProductInfo set PinyinCode='KKKL' where ProCode='P1'");
    Db::exec("update ProductInfo set PinyinCode='XB' where ProCode='P2'");
    addProduct("P3", "6903", 0);
    Db::exec("update ProductInfo set PinyinCode='KKX', ProType='零食' where ProCode='P3'");
    auto w = open();
    addDocument(*w);
    auto codes = [](CommodityWarehousingList &d) {
        QStringList out;
        for (int r = 0; r < d.DBGridEh1->rowCount(); ++r)
            out << d.DBGridEh1->value(r, "ProCode").toString();
        return out;
    };
    onModal<CommodityWarehousingList>(
        [&](CommodityWarehousingList &d) {
            EXPECT_EQ(d.windowTitle(), "商品入库明细(选择商品)");
            EXPECT_EQ(d.tv1->currentItem()->text(0), "全部类别");
            EXPECT_EQ(codes(d), QStringList({"P1", "P2", "P3"}));
            QTest::keyClicks(d.edt1, "kk");
            EXPECT_EQ(d.edt1->text(), "KK");
            EXPECT_EQ(codes(d), QStringList({"P1", "P3"}));
            d.tv1->setCurrentItem(d.tv1->findItems("饮料", Qt::MatchExactly | Qt::MatchRecursive).first());
            // Clicking a category clears the search box and shows only that category, so P1 and
            // P2, both 饮料, remain.
            emit d.tv1->itemClicked(d.tv1->currentItem(), 0);
            EXPECT_TRUE(d.edt1->text().isEmpty());
            EXPECT_EQ(codes(d), QStringList({"P1", "P2"}));
            // Both filters apply together: K within 饮料 leaves only P1.
            QTest::keyClicks(d.edt1, "K");
            EXPECT_EQ(codes(d), QStringList({"P1"}));

            onModal<CommodityWarehousingListAdd>(
                [](CommodityWarehousingListAdd &l) {
                    EXPECT_EQ(l.edtCode->text(), "P1");
                    EXPECT_EQ(l.edtType->text(), "饮料");
                    // The price proposed here is 1, not P1's cost of 2.
                    EXPECT_EQ(l.edtP->text(), "1");
                    l.edtQ->setText("4");
                    l.cbbS->setCurrentIndex(0);
                    l.btn1->click();
                },
                [&] { d.btn1->click(); });
            EXPECT_TRUE(d.isVisible()); // stays open for the next pick
            EXPECT_TRUE(d.edt1->text().isEmpty());
            d.DBGridEh1->setCurrentRow(0);
            program.dialogs.clear();
            QTest::keyClick(d.DBGridEh1->view(), Qt::Key_Return);
            // The list refuses a second pick with its own wording, which differs from the barcode
            // path's wording checked below.
            EXPECT_EQ(program.dialogs.texts(), QStringList({"该商品已存在, 不能重复添加!"}));
        },
        [&] { w->btn2->click(); });
    ASSERT_EQ(w->DBGridEh2->rowCount(), 1);
    // The line's Inventory column holds the quantity received, 4.
    EXPECT_EQ(w->DBGridEh2->currentValue("Inventory").toString(), "4");
    // the same product by barcode: the barcode's own wording
    program.dialogs.clear();
    w->edt2->setText("6901");
    QTest::keyClick(w->edt2, Qt::Key_Return);
    EXPECT_EQ(program.dialogs.texts(), QStringList({"该商品已添加, 不能重复添加!"}));
}

TEST_F(CommodityWarehousingTest, PickingFromAnEmptyListRefusesForTheMissingUnit)
{
    Db::exec("delete from ProductInfo");
    auto w = open();
    addDocument(*w);
    onModal<CommodityWarehousingList>(
        [&](CommodityWarehousingList &d) {
            // With no products the list is empty, yet its confirm button still opens a blank line
            // dialog.
            EXPECT_EQ(d.DBGridEh1->rowCount(), 0);
            onModal<CommodityWarehousingListAdd>(
                [](CommodityWarehousingListAdd &l) {
                    EXPECT_TRUE(l.edtCode->text().isEmpty());
                    l.cbbS->setCurrentIndex(0);
                    l.btn1->click();
                },
                [&] { d.btn1->click(); });
        },
        [&] { w->btn2->click(); });
    // The blank line fails at the unit, the first check, so nothing is written.
    EXPECT_EQ(program.dialogs.texts().last(), "计量单位不能为空!");
    EXPECT_EQ(w->DBGridEh2->rowCount(), 0);
}

// A unit, a supplier and a product made through their windows; ten of the
// product received and audited; the catalogue then shows a stock of 10.
TEST_F(CommodityWarehousingTest, ReceivingANewProductShowsItsStockInTheCatalogue)
{
    // The seeded supplier is removed, so the one added through its window is the only choice
    // later.
    Db::exec("delete from Suppliers");
    {
        DataDictionary dictionary;
        dictionary.show();
        QApplication::processEvents();
        dictionary.tv1->setCurrentItem(dictionary.tv1->findItems("计量单位", Qt::MatchExactly | Qt::MatchRecursive).first());
        // The queued text answer goes to the prompt that the dictionary's btn1 raises, adding 箱
        // under the unit entry.
        program.dialogs.answer(QString("箱"));
        dictionary.btn1->click();
    }
    {
        Suppliers suppliers;
        suppliers.show();
        QApplication::processEvents();
        program.dialogs.answer(true);
        onModal<SuppliersAdd>(
            [](SuppliersAdd &d) {
                QTest::keyClicks(d.edt1, "s01");
                d.edt2->setText("乙商行");
                d.edt3->setText("赵");
                d.btn1->click();
            },
            [&] { suppliers.btn1->click(); });
        EXPECT_EQ(suppliers.DBGridEh1->rowCount(), 1);
    }
    Product catalogue;
    catalogue.show();
    QApplication::processEvents();
    // A text answer is queued for the prompt that btn4 raises, naming the category chosen in the
    // product form below.
    program.dialogs.answer(QString("饮料"));
    catalogue.btn4->click();
    program.dialogs.answer(true);
    onModal<ProductInfoAS>(
        [](ProductInfoAS &d) {
            d.edt2->setText("6930001");
            d.edt3->setText("矿泉水");
            d.cbb1->setCurrentText("饮料");
            d.edt6->setText("1.2");
            d.edt7->setText("2");
            d.edt8->setText("2");
            d.cbb2->setCurrentText("箱");
            d.btn1->click();
        },
        [&] { catalogue.btn1->click(); });
    ASSERT_TRUE(program.dialogs.shown("商品信息添加成功!"));

    {
        auto w = open();
        addDocument(*w);
        scan(*w, "6930001", [](CommodityWarehousingListAdd &d) {
            // The unit added through the dictionary reaches the line dialog.
            EXPECT_EQ(d.edtUnit->text(), "箱");
            d.edtQ->setText("10");
            d.edtP->setText("1.2");
            d.cbbS->setCurrentText("乙商行");
            d.btn1->click();
        });
        w->btn7->click();
        EXPECT_TRUE(program.dialogs.shown("通过审核!"));
    }
    Product again;
    again.show();
    QApplication::processEvents();
    int row = -1;
    // The row is found by its barcode, so nothing depends on the catalogue's order.
    for (int r = 0; r < again.DBGridEh1->rowCount(); ++r)
        if (again.DBGridEh1->value(r, "Barcode").toString() == "6930001")
            row = r;
    ASSERT_GE(row, 0);
    const int column = 8; // 库存量
    // Column 8 is checked to be the Inventory field before its text is read.
    EXPECT_EQ(again.DBGridEh1->columns().at(column).field, "Inventory");
    EXPECT_EQ(again.DBGridEh1->cellText(row, column), "10");
}

} // namespace

// A new shop without suppliers is told where they are added, and the
// supplier dialog says which boxes it needs.
TEST_F(CommodityWarehousingTest, SetUpThatAStockLineNeedsIsNamed)
{
    {
        CommodityWarehousingListAdd line;
        line.show();
        // With the seeded supplier present, the hint stays hidden.
        EXPECT_FALSE(line.lblNoSuppliers->isVisible());
    }
    Db::exec("delete from Suppliers");
    CommodityWarehousingListAdd line;
    line.show();
    // With no suppliers, the line dialog shows a hint that names the supplier window.
    EXPECT_TRUE(line.lblNoSuppliers->isVisible());
    EXPECT_TRUE(line.lblNoSuppliers->text().contains("供应商管理"));

    SuppliersAdd supplier;
    supplier.show();
    // The supplier dialog's required-fields label is found by its object name, and it lists the
    // contact as required.
    const auto *required = supplier.findChild<QLabel *>("lblRequired");
    ASSERT_NE(required, nullptr);
    EXPECT_TRUE(required->isVisible());
    EXPECT_TRUE(required->text().contains("联系人"));
}
