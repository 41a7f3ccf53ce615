#include "DamagedFile.h"
#include "TestProgram.h"

#include "admin/SystemUser.h"
#include "admin/UnitName.h"
#include "cashier/SelectProduct.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Session.h"
#include "foundation/grid/DataGrid.h"
#include "goods/InventoryQuery.h"
#include "goods/Product.h"
#include "goods/ProductInfoAS.h"
#include "goods/StockSummaries.h"
#include "goods/SuppliersAdd.h"
#include "members/AddMember.h"
#include "members/MBlackList.h"
#include "members/MemberLevelSetting.h"
#include "members/MemberManagement2014.h"
#include "points/PointConvert.h"
#include "points/PointProSet.h"
#include "prepaid/MemberMTDeposit.h"
#include "reports/ConsumerQueries.h"
#include "shell/ICSystem.h"
#include "staff/AttendanceList.h"
#include "staff/AttendanceSet.h"
#include "staff/StaffAttendance.h"
#include "staff/StaffInfo.h"
#include "staff/StaffManagement.h"
#include "staff/StaffRewardsAndPunishment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>

namespace {

class DamagedDatabaseTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        Clock::setNow(QDateTime(QDate(2014, 3, 1), QTime(9, 30, 0)));
        ICSystem::LoginOverride = [] { return true; };
        Session::IsICCard = false;
    }
    void TearDown() override { ICSystem::LoginOverride = nullptr; }

    QString database() const { return program.file(QStringLiteral("DataBase/SoftBase.db")); }
    QString shown() const { return QDir::toNativeSeparators(database()); }
    // Opens a sound file of its own (the bytes `sound`), damaged in `table`.
    bool openDamaged(const QByteArray &sound, const char *table, DamagedFile::Where where) const
    {
        QFile::remove(database());
        {
            QFile f(database());
            if (!f.open(QIODevice::WriteOnly) || f.write(sound) != sound.size())
                return false;
        }
        return DamagedFile::damage(database(), table, where) && Db::open(database());
    }
};

} // namespace

// A start on a damaged file names the file and the damage under the first
// line, and says how to get the backup back. A file whose first page is
// garbage cannot be opened: the program ends. One whose damage shows in a
// table opens for reading only, so that the administrator can still put a
// backup back (数据库还原): the start writes nothing into it, though it lacks
// a table and an index that a start makes and is not in write-ahead logging,
// and the close neither empties the cart in it nor copies it among the
// backups, where the good one stays as it was.
TEST_F(DamagedDatabaseTest, AStartNamesTheDamagedFileAndWritesNothingIntoIt)
{
    QDir().mkpath(program.file("Backup"));
    const QString goodBackup = program.file("Backup/QuillmarkIC_20140228180000.bak");
    ASSERT_TRUE(Db::snapshot(goodBackup));
    const QByteArray good = DamagedFile::hash(goodBackup);
    Db::exec("insert into ConsumerTempTable(ProCode,ProName,Qs,UnitPrice) values('P1','可乐','1','3')");
    Db::exec("drop table PendingCardChange");
    Db::exec("drop index IX_CustomerInfo_Balance");
    Db::exec("PRAGMA journal_mode=DELETE");
    Db::close();
    const QByteArray pristine = DamagedFile::bytes(database());
    const QString backups = "自动备份文件夹: " + QDir::toNativeSeparators(program.file("Backup"));

    for (const DamagedFile::Where where : {DamagedFile::Header, DamagedFile::FirstPage}) {
        SCOPED_TRACE(where == DamagedFile::Header ? "first page" : "a table's first page");
        {
            QFile f(database());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(pristine);
        }
        ASSERT_TRUE(DamagedFile::damage(database(), "Suppliers", where));
        const QByteArray before = DamagedFile::hash(database());
        program.dialogs.clear();
        {
            ICSystem w;
            const bool started = w.FormCreate();
            ASSERT_FALSE(program.dialogs.records().isEmpty());
            const QString told = program.dialogs.records().first().text;
            if (where == DamagedFile::Header) {
                EXPECT_FALSE(started);
                EXPECT_EQ(program.dialogs.records().size(), 1);
                const QStringList lines = told.split('\n');
                EXPECT_EQ(lines.value(0), "数据库连接失败, 程序即将退出!");
                EXPECT_EQ(lines.value(1), "原因: 数据库文件已损坏: " + shown());
                EXPECT_TRUE(told.contains("再把备份文件 (.bak) 复制为 " + shown())) << told.toStdString();
                EXPECT_TRUE(told.endsWith(backups)) << told.toStdString();
            } else {
                ASSERT_TRUE(started);
                EXPECT_TRUE(Db::damaged());
                EXPECT_EQ(told, Db::damageRefusal() + "\n" + backups);
                EXPECT_TRUE(told.startsWith("数据库文件已损坏: " + shown() + "\n")) << told.toStdString();
                EXPECT_TRUE(told.contains("\"数据库还原\"")) << told.toStdString();
                program.dialogs.clear();
                w.close();
                EXPECT_EQ(program.dialogs.texts(),
                          QStringList({"数据库文件已损坏, 损坏的数据库不作备份, 本次未自动备份.\n原因: " + Db::damageRefusal()}));
            }
        }
        Db::close();
        EXPECT_EQ(DamagedFile::hash(database()), before) << "nothing written into the damaged file";
        EXPECT_EQ(QDir(program.file("Backup")).entryList(QDir::Files | QDir::Hidden),
                  QStringList({"QuillmarkIC_20140228180000.bak"}));
        EXPECT_EQ(DamagedFile::hash(goodBackup), good);
    }
}

// A damaged page in the middle of a long list: the list shows the rows read
// before it, its footers say "未能计算" and the operator reads why (the file is
// damaged, which file, what to do). From then on a save in any window is
// refused with that reason, and the file stays byte for byte as it was.
TEST_F(DamagedDatabaseTest, AListStoppedByADamagedPageSaysWhyAndNoSaveGoesIntoTheFile)
{
    {
        Db::Transaction t;
        for (int i = 0; i < 3000; ++i)
            Db::exec("insert into ConsumerRecord(SerialNO,MemberCode,MemberName,SumMoney,PaidMoney,QueryDate) "
                     "values(?,?,?,?,?,?)",
                     {QString("CP%1").arg(i, 14, 10, QChar('0')), "77", "甲", "10", "10", "2014/02/01"});
        t.commit();
    }
    Db::close();
    ASSERT_TRUE(DamagedFile::damage(database(), "ConsumerRecord", DamagedFile::MiddlePage));
    const QByteArray before = DamagedFile::hash(database());
    ASSERT_TRUE(Db::open(database()));
    ASSERT_FALSE(Db::damaged()) << "the damage lies deeper than the first rows";

    const QString why = "对不起, 查询失败! " + Db::damageRefusal();
    {
        DateRangeList list(ConsumerQueries::MemberConsumerQuery());
        list.show();
        ASSERT_TRUE(waitUntil([&] { return !list.DBGridEh1->totalsPending(); }));
        EXPECT_GT(list.DBGridEh1->rowCount(), 0) << "the rows before the damaged page are shown";
        EXPECT_LT(list.DBGridEh1->rowCount(), 3000);
        EXPECT_EQ(list.DBGridEh1->footerText(1), "未能计算");
        EXPECT_EQ(program.dialogs.texts(), QStringList({why}));
        auto *footer = list.DBGridEh1->findChild<QWidget *>("DBGridEh1Footer");
        ASSERT_TRUE(footer);
        EXPECT_TRUE(footer->toolTip().startsWith(why)) << footer->toolTip().toStdString();
    }
    EXPECT_TRUE(Db::damaged());

    program.dialogs.clear();
    SuppliersAdd::IsSet = false;
    SuppliersAdd add;
    add.show();
    QApplication::processEvents();
    add.edt1->setText("S1");
    add.edt2->setText("甲公司");
    add.edt3->setText("王");
    program.dialogs.answer(true);
    add.btn1->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"正在增加供应商信息，是否继续?",
                                                    "对不起, 供应商信息添加失败!\n原因: " + Db::damageRefusal()}));
    Db::close();
    EXPECT_EQ(DamagedFile::hash(database()), before);
}

namespace {

// A list window over a table with a damaged page.
struct DamagedList
{
    const char *window;  // the window's title, for the trace
    const char *table;   // the table whose page is damaged
    const char *grid;    // the object name of the window's grid
    std::function<QWidget *()> open;
    DamagedFile::Where where = DamagedFile::MiddlePage;
    bool pinyinFilter = false; // the list runs again at each key typed in edt1
};

// The rows of `table`: `values` selects the row of c.n (1 to 3000).
void fill(const char *table, const char *columns, const char *values)
{
    Db::exec(QStringLiteral("insert into %1(%2) with recursive c(n) as (select 1 union all select n + 1 from c "
                            "where n < 3000) select %3 from c")
                 .arg(QLatin1String(table), QLatin1String(columns), QLatin1String(values)));
}

} // namespace

// Every list window meets a list it cannot read to its end as the history
// lists do: the rows read before the damaged page stay (none when the first
// page is damaged), every footer figure says "未能计算", and the operator reads
// why once, in one note.
TEST_F(DamagedDatabaseTest, EveryListWindowKeepsTheRowsReadBeforeADamagedPageAndSaysWhyOnce)
{
    Session::LoginUser = QStringLiteral("admin");
    fill("MBlackList", "CardNo,MName,TID", "printf('%08d', n), '甲', 'T' || n");
    fill("PointProSet", "PID,PName,Quantity,Points,Explanation", "'G' || n, '礼品' || n, '1', '10', ''");
    fill("ProductInfo", "ProCode,ProName,PinyinCode,Barcode,ProType,Inventory,MeasurementUnit,Cost,Price,MemberPrice",
         "'P' || n, '可乐' || n, 'KL', '69' || n, '饮料', 5, '瓶', 1, '3', '2.5'");
    fill("AdminInfo", "UserName,DeptName,EmployeeName", "'user' || n, '收银员', '员工' || n");
    fill("MembershipLevel", "CardCode,MLevel,Discount", "'L' || n, '级别' || n, '0.9'");
    fill("StaffInfo", "UID,StaffID,StaffName,DeptName,Duties,Status", "'U' || n, 'S' || n, '员工' || n, '前台', '收银', '在职'");
    fill("AttendanceSet", "StaffName,StartTime,EndTime,Penalties", "'班次' || n, '09:00:00', '18:00:00', '10'");
    fill("AttendanceDetailsTemp", "SNOCODE,SCode,SName,Shifts,GoWork,AfterWork,Status",
         "'K' || n, 'S' || n, '员工' || n, '早班', '09:00:00', '', '正常'");
    fill("ConsumerRecordList", "SerialNO,ProCode,ProName,Qs,UnitPrice,QueryDate",
         "'CP20140301090000', 'P' || n, '可乐', 1, 3, '2014/03/01'");
    Db::exec("insert into ConsumerRecord(SerialNO,MemberCode,MemberName,SumMoney,PaidMoney,QueryDate) "
             "values('CP20140301090000','77','甲','9000','9000','2014/03/01')");
    fill("CustomerInfo", "CardsName1,CName1,Balance,Budget1,Points1", "'M' || n, '会员' || n, 1, 0, '0'");
    Db::close();
    const QByteArray sound = DamagedFile::bytes(database());

    const QList<DamagedList> lists = {
        {"黑名单管理", "MBlackList", "DBGridEh1", [] { return new MBlackList; }},
        {"礼品设置", "PointProSet", "DBGridEh1", [] { return new PointProSet; }},
        {"商品资料", "ProductInfo", "DBGridEh1", [] { return new Product; }},
        {"选择商品", "ProductInfo", "DBGridEh1", [] { return new SelectProduct(nullptr, true); },
         DamagedFile::MiddlePage, true},
        {"库存查询", "ProductInfo", "DBGridEh1", [] { return new InventoryQuery; }, DamagedFile::MiddlePage, true},
        {"系统用户管理", "AdminInfo", "DBGridEh1", [] { return new SystemUser; }},
        {"会员级别设置", "MembershipLevel", "DBGridEh2", [] { return new MemberLevelSetting; }},
        {"会员消费查询明细表", "ConsumerRecordList", "DBGridEh2",
         [] { return new DateRangeList(ConsumerQueries::MemberConsumerQuery()); }},
        {"员工档案", "StaffInfo", "DBGridEh1", [] { return new StaffManagement; }},
        {"考勤班次", "AttendanceSet", "DBGridEh1", [] { return new AttendanceSet; }},
        {"员工考勤", "AttendanceDetailsTemp", "DBGridEh1", [] { return new StaffAttendance; }},
        {"会员管理", "CustomerInfo", "DBGridEh1", [] { return new MemberManagement2014; }, DamagedFile::FirstPage},
    };
    for (const DamagedList &list : lists) {
        SCOPED_TRACE(list.window);
        ASSERT_TRUE(openDamaged(sound, list.table, list.where));
        program.dialogs.clear();
        {
            const std::unique_ptr<QWidget> window(list.open());
            window->show();
            QApplication::processEvents();
            auto *grid = window->findChild<DataGrid *>(list.grid);
            ASSERT_TRUE(grid);
            ASSERT_TRUE(waitUntil([&] { return !grid->totalsPending(); }));
            if (list.where == DamagedFile::MiddlePage) {
                EXPECT_GT(grid->rowCount(), 0) << "the rows before the damaged page are shown";
                EXPECT_LT(grid->rowCount(), 3000);
            } else {
                EXPECT_EQ(grid->rowCount(), 0);
            }
            EXPECT_FALSE(grid->isWhole());
            for (int column = 0; column < grid->columns().size(); ++column) {
                const DataGrid::Column &shown = grid->columns().at(column);
                if (shown.footer == DataGrid::Count || shown.footer == DataGrid::Sum) {
                    EXPECT_EQ(grid->footerText(column), "未能计算") << shown.title.toStdString();
                }
            }
            EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 查询失败! " + Db::damageRefusal()}));
            if (list.pinyinFilter) {
                auto *filter = window->findChild<QLineEdit *>("edt1");
                ASSERT_TRUE(filter);
                filter->setText("K");
                filter->setText("KL");
                EXPECT_GT(grid->rowCount(), 0);
                EXPECT_EQ(program.dialogs.texts().size(), 1) << "the same reason is not said at every key";
            }
        }
        Db::close();
    }
}

namespace {

// A window that fills its drop-down boxes, or a form, from a table with a
// damaged first page.
struct DamagedBoxes
{
    const char *window; // the window's title, for the trace
    const char *table;  // the table whose page is damaged
    std::function<QWidget *()> open;
    std::function<void(QWidget *)> readAgain = nullptr; // the same read once more (a selection, a clear)
};

} // namespace

// A window whose drop-down box or looked-up form cannot be read still opens
// (a form that changes a row opens only over the row it read), and the
// operator reads why once, in one note, not again when the window reads the
// same once more.
TEST_F(DamagedDatabaseTest, EveryWindowWhoseBoxesCannotBeReadOpensAndSaysWhyOnce)
{
    Session::LoginUser = QStringLiteral("admin");
    Db::exec("insert into StaffInfo(UID,StaffID,StaffName,DeptName,Duties,Status) "
             "values('U1','S1','员工','前台','收银','在职')");
    Db::exec("insert into UnitOfMeasurement(MTypes,Units) values('部门设置','前台')");
    Db::close();
    const QByteArray sound = DamagedFile::bytes(database());

    const QList<DamagedBoxes> windows = {
        {"积分兑换", "PointProSet", [] { return new PointConvert; },
         [](QWidget *w) { static_cast<PointConvert *>(w)->btn6Click(); }},
        {"计次充值", "RechargeWay", [] { return new MemberMTDeposit; }},
        {"会员开卡", "MembershipLevel", [] { return new AddMember; }},
        {"员工考勤", "AttendanceSet", [] { return new StaffAttendance; },
         [](QWidget *w) { static_cast<StaffAttendance *>(w)->cbb1Click(); }},
        {"员工档案 添加", "UnitOfMeasurement",
         [] {
             StaffInfo::SetInfo = 0;
             return new StaffInfo;
         }},
        {"员工档案 修改", "UnitOfMeasurement",
         [] {
             StaffInfo::SetInfo = -1;
             StaffInfo::UID = QStringLiteral("U1");
             return new StaffInfo;
         }},
        {"员工奖惩", "StaffInfo", [] { return new StaffRewardsAndPunishment; }},
        {"考勤明细", "StaffInfo", [] { return new DateRangeList(AttendanceList::description()); }},
        {"商品资料 添加", "ProductType",
         [] {
             ProductInfoAS::IsSet = false;
             return new ProductInfoAS;
         }},
        {"商品入库汇总报表", "Suppliers",
         [] { return new DateRangeList(StockSummaries::CommodityWarehousing_CommodityMode()); }},
        {"单位信息", "UnitInfo", [] { return new UnitName; }},
    };
    for (const DamagedBoxes &shown : windows) {
        SCOPED_TRACE(shown.window);
        ASSERT_TRUE(openDamaged(sound, shown.table, DamagedFile::FirstPage));
        program.dialogs.clear();
        {
            const std::unique_ptr<QWidget> window(shown.open());
            window->show();
            QApplication::processEvents();
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 查询失败! " + Db::damageRefusal()}));
            if (shown.readAgain) {
                shown.readAgain(window.get());
                EXPECT_EQ(program.dialogs.texts().size(), 1) << "the same reason is not said again";
            }
        }
        Db::close();
    }
}
