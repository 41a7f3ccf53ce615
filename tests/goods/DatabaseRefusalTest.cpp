/*
 * Locks the database from outside with DatabaseLock while the stock-in, supplier and
 * customer-return windows act. Each test checks that every refused read or write shows the
 * expected message, that a dialog stays open with what was typed, and that DatabaseLock::dump is
 * unchanged afterwards. The fixture seeds one supplier, two products and one unaudited stock-in
 * document, RK1, with a single line for P1. Each test takes a dump before locking and releases the
 * lock before comparing the dump again. Where a question comes first, it is answered yes so the
 * refused write is reached.
 */
#include "DatabaseLock.h"
#include "ModalDriver.h"
#include "TestProgram.h"

#include "foundation/Clock.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "goods/CommodityWarehousing.h"
#include "goods/CommodityWarehousingListAdd.h"
#include "goods/CommodityWarehousingReceipt.h"
#include "goods/CustomerReturn.h"
#include "goods/CustomerReturnReceipt.h"
#include "goods/Suppliers.h"
#include "goods/SuppliersAdd.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Another program holds the database while the back-office windows work: each
// refusal is told in the window, what was typed stays, and nothing is written.
namespace {

// Shown when a read meets the lock; the refused-write text ends with the same reason after a
// newline.
const QString Locked = QStringLiteral("对不起, 查询失败! 另一程序正在使用数据库, 请稍后再试.");
// A refused write: the window's failure text, then the reason on a line of its own.
QString refused(const char *failure)
{
    // The failure is read as UTF-8, so the Chinese literals passed in come out intact.
    return QString::fromUtf8(failure) + QStringLiteral("\n原因: 另一程序正在使用数据库, 请稍后再试.");
}

class DatabaseRefusalTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        Clock::setNow(QDateTime(QDate(2026, 3, 9), QTime(9, 30, 0)));
        Db::exec("insert into Suppliers(SupplierCode,VendorName,Contacts) values('S1','甲商行','王')");
        Db::exec("insert into ProductInfo(ProCode,ProName,Barcode,ProType,Inventory,MeasurementUnit,Cost,Price) "
                 "values('P1','商品P1','6901','饮料','3','瓶','2','3')");
        Db::exec("insert into ProductInfo(ProCode,ProName,Barcode,ProType,Inventory,MeasurementUnit,Cost,Price) "
                 "values('P2','商品P2','6902','饮料','3','瓶','2','3')");
        // RK1 is unaudited, so deleting its line or the whole document gets as far as the
        // question.
        Db::exec("insert into CommodityWarehousing(RKCode,RKMode,RKTate,Notes,Audit,Buyers,PurchaseMoney) "
                 "values('RK1','采购入库','2026/03/09','','未审核','admin','0')");
        Db::exec("insert into CommodityWarehousingList(RKCode,ProCode,ProName,ProType,Inventory,MeasurementUnit,Cost,"
                 "VendorName,ProductionDate) values('RK1','P1','商品P1','饮料','2','瓶','2','甲商行','2026/03/09')");
    }

    // Shows any window type and lets it finish loading before the test reads it.
    template <class W>
    static std::unique_ptr<W> open()
    {
        auto w = std::make_unique<W>();
        w->show();
        QApplication::processEvents();
        return w;
    }
};

} // namespace

TEST_F(DatabaseRefusalTest, StockDocumentsRefusedWritesAreToldAndTheDialogsKeepWhatWasTyped)
{
    auto w = open<CommodityWarehousing>();
    ASSERT_EQ(w->DBGridEh2->rowCount(), 1);
    // Snapshot taken before the lock, so the comparison at the end shows whether any refused step
    // wrote something.
    const QString before = DatabaseLock::dump();
    // Only writes are refused, so the delete questions can still read and appear before the writes
    // fail.
    DatabaseLock lock(DatabaseLock::Writes);
    ASSERT_TRUE(lock.held());

    program.dialogs.answer(true);
    w->btn4->click(); // the line
    program.dialogs.answer(true);
    w->btn8->click(); // the document
    // Each delete shows its question and then its refusal, and both grids keep their rows.
    EXPECT_EQ(program.dialogs.texts(), QStringList({"正在删除一条商品入库信息，是否继续?", refused("对不起, 删除失败!"),
                                                    "正在删除一条入库信息，是否继续?", refused("对不起, 删除失败!")}));
    EXPECT_EQ(w->DBGridEh1->rowCount(), 1);
    EXPECT_EQ(w->DBGridEh2->rowCount(), 1);

    program.dialogs.clear();
    program.dialogs.answer(true);
    onModal<CommodityWarehousingReceipt>(
        [&](CommodityWarehousingReceipt &d) {
            // Picks the first entries of both boxes and types a note; the refused add must leave
            // the dialog open with the note.
            d.cbb1->setCurrentIndex(0);
            d.cbb2->setCurrentIndex(0);
            d.edt6->setText("第二批");
            d.btn1->click();
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.edt6->text(), "第二批");
        },
        [&] { w->btn9->click(); });
    // The second product is added by barcode, and the typed quantity must stay after the refusal.
    w->edt2->setText("6902");
    onModal<CommodityWarehousingListAdd>(
        [&](CommodityWarehousingListAdd &d) {
            d.edtQ->setText("7");
            d.cbbS->setCurrentIndex(0);
            d.btn1->click();
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.edtQ->text(), "7");
        },
        [&] { QTest::keyClick(w->edt2, Qt::Key_Return); });
    // The header add asks first; the line add reports its refusal without asking.
    EXPECT_EQ(program.dialogs.texts(),
              QStringList({"正在添加入库信息，是否继续?", refused("对不起, 入库信息添加失败!"),
                           refused("对不起, 添加失败!")}));
    lock.release();
    // An unchanged dump shows that no refused step wrote anything.
    EXPECT_EQ(DatabaseLock::dump(), before);
}

TEST_F(DatabaseRefusalTest, StockDocumentsRefusedReadsAreToldAndTheBarcodeStaysTyped)
{
    auto w = open<CommodityWarehousing>();
    const QString before = DatabaseLock::dump();
    // This lock refuses reads as well.
    DatabaseLock lock(DatabaseLock::All);
    ASSERT_TRUE(lock.held());

    w->edt2->setText("6902");
    // The barcode lookup fails, and the typed barcode is left in the box.
    QTest::keyClick(w->edt2, Qt::Key_Return);
    EXPECT_EQ(w->edt2->text(), "6902");
    w->btn8->click(); // its audit state cannot be read: nothing is asked or deleted
    w->btn7->click();
    w->btn1->click(); // search
    // The barcode lookup and the three clicks each end in the read refusal.
    EXPECT_EQ(program.dialogs.texts(), QStringList({Locked, Locked, Locked, Locked}));

    lock.release();
    EXPECT_EQ(DatabaseLock::dump(), before);
    // once the other program lets go, the same window works again
    w->btn1->click();
    // After release, the search fills the grid with RK1 again.
    EXPECT_EQ(w->DBGridEh1->rowCount(), 1);
}

TEST_F(DatabaseRefusalTest, SuppliersRefusedDeleteAndAddAreToldAndTheDialogKeepsItsInput)
{
    auto w = open<Suppliers>();
    const QString before = DatabaseLock::dump();
    DatabaseLock lock(DatabaseLock::Writes);
    ASSERT_TRUE(lock.held());
    program.dialogs.answer(true);
    // btn3 is the delete here, as its question shows; the row stays.
    w->btn3->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"您正在删除一条供应商信息，是否继续?", refused("对不起, 删除失败!")}));
    EXPECT_EQ(w->DBGridEh1->rowCount(), 1);
    lock.release();

    program.dialogs.clear();
    // A second lock, refusing reads as well, taken once the first is released.
    DatabaseLock all(DatabaseLock::All);
    SuppliersAdd::IsSet = false;
    auto dialog = open<SuppliersAdd>();
    dialog->edt1->setText("S2");
    dialog->edt2->setText("乙商行");
    dialog->edt3->setText("李");
    dialog->btn1->click();
    // The refused add stays open and keeps the typed name.
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 供应商信息添加失败!\n原因: 另一程序正在使用数据库, 请稍后再试."}));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->edt2->text(), "乙商行");
    // With reads refused, the change button's read of the supplier fails with the read text.
    w->btn2->click(); // change: the supplier cannot be read
    EXPECT_EQ(program.dialogs.texts().last(), Locked);
    all.release();
    EXPECT_EQ(DatabaseLock::dump(), before);
}

TEST_F(DatabaseRefusalTest, CustomerReturnHeaderRefusedLookupAndAddKeepWhatWasTyped)
{
    CustomerReturnReceipt::IsSet = false;
    // Locked before the dialog opens, so its opening reads meet the lock too.
    DatabaseLock lock(DatabaseLock::All);
    ASSERT_TRUE(lock.held());
    auto d = open<CustomerReturnReceipt>();
    EXPECT_EQ(d->edt1->text(), "TH260309093000"); // the clock's number, unread
    d->edt2->setText("1001");
    // The member lookup meets the lock: it shows the read text, and the typed number stays.
    d->btnM->click();
    EXPECT_EQ(d->edt2->text(), "1001");
    d->edt7->setText("12");
    program.dialogs.answer(true);
    d->btn1->click();
    // First the lookup's refusal, then the add's question, then the refusal of the write.
    EXPECT_EQ(program.dialogs.texts(),
              QStringList({Locked, "正在添加顾客退货信息，是否继续?", refused("对不起, 顾客退货信息添加失败!")}));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->edt7->text(), "12");
    lock.release();
    // After release, no return header was stored.
    EXPECT_EQ(Db::scalar("select count(*) from CustomerReturn").toInt(), 0);
}

// The return's audit and its cancel ask first; another program takes the
// database while the question is up. The refusal is told and no stock moves.
TEST_F(DatabaseRefusalTest, ReturnAuditAndCancelRefusedAfterTheQuestionAreTold)
{
    // One return TH1 with one line of P1, enough for an audit or a cancel to move stock.
    Db::exec("insert into CustomerReturn(THCode,MCode,CName,RefundAmount,THdate,Audit,Operator) "
             "values('TH1','','','5','2026/03/09','未审核','admin')");
    Db::exec("insert into CustomerReturnList(THCode,ProCode,ProName,ProType,Inventory,MeasurementUnit,Cost) "
             "values('TH1','P1','商品P1','饮料','1','瓶','3')");
    struct Case
    {
        const char *audit;
        const char *question;
        const char *failure;
        bool auditing;
    };
    // Each case sets the audit state its button needs: unaudited for the audit on btn7, audited
    // for the cancel on btn10.
    for (const Case &c : {Case{"未审核", "审核即为确认退货信息, 是否继续?", "审核失败!", true},
                          Case{"已审核", "取消审核即为取消退货信息, 是否继续?", "取消失败!", false}}) {
        SCOPED_TRACE(c.failure);
        // Set before opening, so the window loads that state.
        Db::exec("update CustomerReturn set Audit=?", {QString::fromUtf8(c.audit)});
        program.dialogs.clear();
        auto w = open<CustomerReturn>();
        ASSERT_EQ(w->DBGridEh1->rowCount(), 1);
        const QString before = DatabaseLock::dump();
        std::unique_ptr<DatabaseLock> lock;
        // The lock is taken inside the question's show hook, so the reads before the question
        // succeed and only the steps after the yes meet the lock.
        program.dialogs.onShow = [&](const Dialogs::Record &record) {
            if (record.text == QString::fromUtf8(c.question))
                lock = std::make_unique<DatabaseLock>(DatabaseLock::All);
        };
        program.dialogs.answer(true);
        // Neither click may throw while the lock refuses its write.
        EXPECT_NO_THROW((c.auditing ? w->btn7 : w->btn10)->click());
        // Cleared so later dialogs do not take another lock.
        program.dialogs.onShow = nullptr;
        // A held lock proves the question was shown, since only that question creates it.
        ASSERT_TRUE(lock && lock->held());
        // Releases the lock before the dump is read again.
        lock.reset();
        EXPECT_EQ(program.dialogs.texts(), QStringList({c.question, refused(c.failure)}));
        EXPECT_EQ(DatabaseLock::dump(), before);
    }
}
