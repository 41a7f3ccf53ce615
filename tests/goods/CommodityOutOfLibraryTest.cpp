/*
 * Drives the goods-out window through its child dialogs. A header dialog adds a document, the
 * barcode box or the product list opens a line dialog, and buttons audit the document, cancel the
 * audit or try to edit. onModal acts inside each modal dialog while the click or key that opens it
 * is still running, and program.dialogs answers questions and records the notes shown. Stock is
 * read straight from ProductInfo to check that an audit takes quantities off and a cancel puts
 * them back. SetUp fixes the clock and seeds one supplier and two products: P1 with no stock and
 * P2 with five.
 */
#include "TestProgram.h"

#include "ModalDriver.h"

#include "foundation/Clock.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "goods/CommodityOutOfLibrary.h"
#include "goods/CommodityOutOfLibraryList.h"
#include "goods/CommodityOutOfLibraryListAdd.h"
#include "goods/CommodityOutOfLibraryReceipt.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

class CommodityOutOfLibraryTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        // Document numbers are built from this time: 2026-03-09 09:30:00 gives CK260309093000.
        Clock::setNow(QDateTime(QDate(2026, 3, 9), QTime(9, 30, 0)));
        Db::exec("insert into Suppliers(SupplierCode,VendorName,Contacts) values('S1','甲商行','王')");
        addProduct("P1", "6901", 0);
        addProduct("P2", "6902", 5);
    }

    static void addProduct(const QString &code, const QString &barcode, int stock)
    {
        // Every product costs 2 and sells at 3, so a line picked from the product list starts at a
        // price of 2.
        Db::exec("insert into ProductInfo(ProCode,ProName,Barcode,ProType,Inventory,MeasurementUnit,Cost,Price) "
                 "values(?,?,?,'饮料',?,'瓶',2,'3')",
                 {code, "商品" + code, barcode, stock});
    }
    static QString stock(const QString &code)
    {
        return Db::scalar("select Inventory from ProductInfo where ProCode=?", {code}).toString();
    }
    std::unique_ptr<CommodityOutOfLibrary> open()
    {
        auto w = std::make_unique<CommodityOutOfLibrary>();
        w->show();
        QApplication::processEvents();
        return w;
    }
    void addDocument(CommodityOutOfLibrary &w)
    {
        // The confirmation the header dialog raises is answered Yes in advance.
        program.dialogs.answer(true);
        onModal<CommodityOutOfLibraryReceipt>(
            [](CommodityOutOfLibraryReceipt &d) {
                d.cbb1->setCurrentIndex(0);
                d.cbb2->setCurrentIndex(0);
                d.btn1->click();
            },
            [&] { w.btn9->click(); });
        // The clock moves one second after each document, so two documents added in a row get
        // different numbers.
        Clock::advance(1);
    }
    void scan(CommodityOutOfLibrary &w, const QString &barcode,
              const std::function<void(CommodityOutOfLibraryListAdd &)> &fill)
    {
        // The barcode is typed and Return is pressed; fill runs inside the line dialog that this
        // opens, while that dialog is modal.
        w.edt2->setText(barcode);
        onModal<CommodityOutOfLibraryListAdd>(fill, [&] { QTest::keyClick(w.edt2, Qt::Key_Return); });
    }
    static std::function<void(CommodityOutOfLibraryListAdd &)> line(const QString &quantity)
    {
        // The callback sets only the quantity and the first supplier, and keeps the price the
        // dialog proposes.
        return [=](CommodityOutOfLibraryListAdd &d) {
            d.edtQ->setText(quantity);
            d.cbbS->setCurrentIndex(0);
            d.btn1->click();
        };
    }
};

TEST_F(CommodityOutOfLibraryTest, AuditLowersTheStockAndCancelRestoresIt)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "商品出库");
    addDocument(*w);
    ASSERT_EQ(w->DBGridEh1->rowCount(), 1);
    EXPECT_EQ(w->selectedNumber(), "CK260309093000");
    EXPECT_EQ(w->DBGridEh1->currentValue("RKMode").toString(), "销售出库");

    scan(*w, "6902", [](CommodityOutOfLibraryListAdd &d) {
        EXPECT_EQ(d.windowTitle(), "商品出库明细(选择商品)");
        EXPECT_EQ(d.edtP->text(), "1"); // by barcode: not the cost
        EXPECT_EQ(d.lblMax->text(), "* 最大出库数量：5");
        d.edtQ->setText("3");
        d.edtP->setText("2.5");
        d.cbbS->setCurrentIndex(0);
        d.btn1->click();
    });
    EXPECT_TRUE(program.dialogs.shown("添加成功!"));
    ASSERT_EQ(w->DBGridEh2->rowCount(), 1);
    // Footer column 6 is the document total: 3 × 2.5 = 7.5.
    EXPECT_EQ(w->DBGridEh2->footerText(6), "7.5");

    w->btn7->click();
    EXPECT_TRUE(program.dialogs.shown("通过审核!"));
    // The audit lowers P2 from 5 by the 3 taken out, leaving 2.
    EXPECT_EQ(stock("P2"), "2");
    EXPECT_EQ(w->DBGridEh1->currentValue("Audit").toString(), "已审核");
    EXPECT_EQ(w->DBGridEh1->currentValue("PurchaseMoney").toString(), "7.5");

    program.dialogs.clear();
    w->btn6->click();
    // Once the document is audited, edit is refused with one note and nothing else is shown.
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 该出库信息已经通过审核, 不允许再编辑."}));

    w->btn10->click();
    EXPECT_TRUE(program.dialogs.shown("已取消审核!"));
    // Cancelling the audit puts the 3 back; the stored total stays 7.5.
    EXPECT_EQ(stock("P2"), "5");
    EXPECT_EQ(w->DBGridEh1->currentValue("Audit").toString(), "未审核");
    EXPECT_EQ(w->DBGridEh1->currentValue("PurchaseMoney").toString(), "7.5");
}

TEST_F(CommodityOutOfLibraryTest, LineQuantityIsLimitedByTheStock)
{
    auto w = open();
    addDocument(*w);
    struct Case
    {
        const char *barcode;
        const char *quantity;
        const char *refusal;
    };
    const Case cases[] = {
        {"6901", "1", "出库数量不能大于库存数量!"}, // stock 0: any quantity
        {"6902", "6", "出库数量不能大于库存数量!"},
        {"6902", "0", "出库数量不能小于1!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.barcode + std::string(" ") + c.quantity);
        program.dialogs.clear();
        scan(*w, c.barcode, [&](CommodityOutOfLibraryListAdd &d) {
            d.edtQ->setText(c.quantity);
            d.cbbS->setCurrentIndex(0);
            d.btn1->click();
            // A refused line keeps the dialog open and empties the quantity box so it can be typed
            // again.
            EXPECT_TRUE(d.isVisible());
            EXPECT_TRUE(d.edtQ->text().isEmpty());
        });
        EXPECT_EQ(program.dialogs.texts(), QStringList({c.refusal}));
        EXPECT_EQ(w->DBGridEh2->rowCount(), 0);
    }
    scan(*w, "6902", line("5")); // the whole stock is allowed
    EXPECT_EQ(w->DBGridEh2->rowCount(), 1);
}

TEST_F(CommodityOutOfLibraryTest, QuantityBoxDropsALeadingZeroAndSupplierKeysMoveOn)
{
    auto w = open();
    addDocument(*w);
    scan(*w, "6902", [](CommodityOutOfLibraryListAdd &d) {
        d.edtQ->clear();
        // A lone leading "0" is refused, so "05" typed into the empty box gives "5". With the
        // whole text selected, a typed "0" is refused as well, but typed at the end it is
        // appended, giving "50".
        QTest::keyClicks(d.edtQ, "0");
        EXPECT_EQ(d.edtQ->text(), "");
        QTest::keyClicks(d.edtQ, "05");
        EXPECT_EQ(d.edtQ->text(), "5");
        d.edtQ->selectAll();
        QTest::keyClicks(d.edtQ, "0");
        EXPECT_EQ(d.edtQ->text(), "5");
        d.edtQ->end(false);
        QTest::keyClicks(d.edtQ, "0");
        EXPECT_EQ(d.edtQ->text(), "50");
        // any key in the supplier list moves on to the production date
        d.cbbS->setFocus();
        QTest::keyClick(d.cbbS, Qt::Key_J);
        QApplication::processEvents();
        EXPECT_TRUE(d.dtpD->hasFocus());
    });
}

TEST_F(CommodityOutOfLibraryTest, SecondDocumentTakingTheWholeStockIsRefusedAtItsAudit)
{
    auto w = open();
    addDocument(*w);
    addDocument(*w);
    ASSERT_EQ(w->DBGridEh1->rowCount(), 2);
    for (int row : {0, 1}) {
        // Both documents get a line taking all five of P2. Neither is audited yet, so each line
        // passes the check against the stock of 5.
        w->DBGridEh1->setCurrentRow(row);
        scan(*w, "6902", line("5"));
    }
    w->DBGridEh1->setCurrentRow(1);
    const QString first = w->selectedNumber();
    // Auditing the document in row 1 takes P2 down to 0.
    w->btn7->click();
    EXPECT_EQ(stock("P2"), "0");

    w->DBGridEh1->setCurrentRow(0);
    const QString second = w->selectedNumber();
    ASSERT_NE(first, second);
    program.dialogs.clear();
    // The second audit needs 5 against 0 in stock. It refuses with the product's name, leaves the
    // document unaudited, and leaves PurchaseMoney at 0, because the total is written only by an
    // audit.
    w->btn7->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 商品\"商品P2\"的库存数量不足, 不能审核!"}));
    EXPECT_EQ(stock("P2"), "0");
    EXPECT_EQ(Db::scalar("select Audit from CommodityOutOfLibrary where RKCode=?", {second}).toString(), "未审核");
    EXPECT_EQ(Db::scalar("select PurchaseMoney from CommodityOutOfLibrary where RKCode=?", {second}).toString(), "0");
}

TEST_F(CommodityOutOfLibraryTest, PickedProductsStartAtTheirCostAndCannotBePickedTwice)
{
    auto w = open();
    addDocument(*w);
    onModal<CommodityOutOfLibraryList>(
        [&](CommodityOutOfLibraryList &d) {
            EXPECT_EQ(d.windowTitle(), "商品出库明细(选择商品)");
            d.DBGridEh1->setCurrentRow(1);
            // Row 1 of the list is P2, given the two seeded products.
            ASSERT_EQ(d.DBGridEh1->currentValue("ProCode").toString(), "P2");
            onModal<CommodityOutOfLibraryListAdd>(
                [](CommodityOutOfLibraryListAdd &l) {
                    EXPECT_EQ(l.edtCode->text(), "P2");
                    EXPECT_EQ(l.edtP->text(), "2");
                    // The static OutQuantity holds "5" at this point, which is P2's stock.
                    EXPECT_EQ(CommodityOutOfLibraryListAdd::OutQuantity, "5");
                    l.edtQ->setText("2");
                    l.cbbS->setCurrentIndex(0);
                    l.btn1->click();
                },
                [&] { d.btn1->click(); });
            d.DBGridEh1->setCurrentRow(1);
            program.dialogs.clear();
            // Return on a product already in the document is refused instead of opening the line
            // dialog again.
            QTest::keyClick(d.DBGridEh1->view(), Qt::Key_Return);
            EXPECT_EQ(program.dialogs.texts(), QStringList({"该商品已添加, 不能重复添加!"}));
            // a click on the background keeps the list as it is
            QTest::keyClicks(d.edt1, "X");
            const int listed = d.DBGridEh1->rowCount();
            QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(2, 2));
            EXPECT_EQ(d.edt1->text(), "X");
            EXPECT_EQ(d.DBGridEh1->rowCount(), listed);
        },
        [&] { w->btn2->click(); });
    ASSERT_EQ(w->DBGridEh2->rowCount(), 1);
    // The line kept the proposed price, which is P2's cost of 2.
    EXPECT_EQ(w->DBGridEh2->currentValue("Cost").toString(), "2");
}

} // namespace
