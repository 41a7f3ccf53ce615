// A lazy load whose first page comes late (another program holds the
// database past the moment the load waits for it): whatever the operator
// asks for before the page is there (the count, the whole list, a sort, a
// search, every row), the grid shows the rows read with their values, and is
// whole only once it holds every row.

#include "OtherProgramHolding.h"
#include "PaintCount.h"
#include "TestProgram.h"
#include "foundation/Database.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/grid/WholeList.h"

#include <QHeaderView>
#include <QMetaObject>
#include <QTest>
#include <QTableView>

#include <functional>

namespace {

class DataGridLatePageTest : public ProgramTest
{
protected:
    static constexpr int kRows = 450; // more than two pages

    void SetUp() override
    {
        Db::Transaction transaction;
        for (int i = 0; i < kRows; ++i)
            Db::exec(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash) values(?,?,?)"),
                     {QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("M%1").arg(i % 3), 1});
        transaction.commit();
        grid.setColumns({{QStringLiteral("流水编号"), QStringLiteral("SerialNO"), DataGrid::Text},
                         {QStringLiteral("会员编号"), QStringLiteral("MemberNO"), DataGrid::Count},
                         {QStringLiteral("实收金额"), QStringLiteral("Cash"), DataGrid::Sum}});
    }
    // Loads the list while another program holds the database, so that its
    // first page is still to come when the load returns; the other program
    // lets go half a second later, from a thread of its own, while `ask`
    // runs in the window's.
    void whileThePageIsLate(const QString &sql, const QString &key, const std::function<void()> &ask)
    {
        OtherProgramHolding other;
        ASSERT_TRUE(other.held());
        grid.loadLazily(sql, {}, key);
        ASSERT_EQ(grid.rowCount(), 0) << "the first page is still to come";
        other.letGoAfter(500);
        ask();
    }
    QStringList serials(const QList<int> &rows) const
    {
        QStringList found;
        for (const int row : rows)
            found << grid.cellText(row, 0);
        return found;
    }
    // The rows as the list holds them, with their values, counted: the
    // whole list.
    void expectWhole(int rows, const char *what)
    {
        EXPECT_TRUE(grid.isWhole()) << what;
        EXPECT_FALSE(grid.totalsPending()) << what;
        EXPECT_EQ(grid.rowCount(), rows) << what;
        EXPECT_EQ(grid.footerText(1), QString::number(rows)) << what;
        EXPECT_EQ(grid.footerText(2), QString::number(rows)) << what;
    }

    const QString all = QStringLiteral("select *, rowid as RowNo from Deposit order by rowid");
    const QString few = QStringLiteral("select *, rowid as RowNo from Deposit where rowid <= 3 order by rowid");
    DataGrid grid;
};

} // namespace

// The count (as a list window asks for it before it moves through the rows
// or looks for one), or the whole list before a window works on all its
// rows, asked for before the first page is there: the rows show with their
// values, for a long list and for a short one, read by keys or by place.
TEST_F(DataGridLatePageTest, TheCountAskedBeforeThePageShowsTheRowsWithTheirValues)
{
    const struct
    {
        const char *what;
        bool longList;
        const char *key;
        bool wholeAsked; // wholeOrTell(), else countRows()
    } cases[] = {{"long, by keys, counted", true, "RowNo", false},
                 {"long, by place, whole asked", true, "", true},
                 {"short, counted", false, "RowNo", false},
                 {"short, whole asked", false, "", true}};
    for (const auto &c : cases) {
        whileThePageIsLate(c.longList ? all : few, QLatin1String(c.key), [&] {
            if (c.wholeAsked)
                EXPECT_TRUE(wholeOrTell(&grid, QStringLiteral("不能保存"))) << c.what;
            else
                grid.countRows();
        });
        const int rows = c.longList ? kRows : 3;
        expectWhole(rows, c.what);
        EXPECT_EQ(serials({0, 1, 2}), QStringList({"S000", "S001", "S002"})) << c.what;
        EXPECT_EQ(grid.cellText(rows - 1, 0), QStringLiteral("S%1").arg(rows - 1, 3, 10, QLatin1Char('0'))) << c.what;
        EXPECT_EQ(grid.cellText(rows - 1, 2), QStringLiteral("1")) << c.what;
    }
    EXPECT_EQ(program.dialogs.texts(), QStringList()) << "nothing told: the page came";
}

// A sort (by the database for a list read by keys, in the window for one
// read by place) or a search asked for before the first page is there waits
// for it, and then sorts or finds every row.
TEST_F(DataGridLatePageTest, ASortOrASearchBeforeThePageWaitsForIt)
{
    for (const char *key : {"RowNo", ""}) {
        SCOPED_TRACE(key);
        whileThePageIsLate(all, QLatin1String(key), [this] { grid.titleClick(0); }); // descending
        EXPECT_TRUE(waitUntil([this] { return grid.cellText(0, 0) == QStringLiteral("S449"); }));
        EXPECT_EQ(serials({1, 449}), QStringList({"S448", "S000"}));
        EXPECT_EQ(grid.view()->horizontalHeader()->sortIndicatorSection(), 0);
        ASSERT_TRUE(waitUntil([this] { return !grid.totalsPending(); }));
        expectWhole(kRows, key);

        bool found = false;
        whileThePageIsLate(all, QLatin1String(key), [&] { found = grid.findNext(QStringLiteral("S333")); });
        EXPECT_TRUE(found);
        EXPECT_EQ(grid.currentRow(), 333);
        EXPECT_EQ(grid.currentValue(QStringLiteral("SerialNO")).toString(), QStringLiteral("S333"));
        ASSERT_TRUE(waitUntil([this] { return !grid.totalsPending(); })); // the read is over
    }
}

// While the count (会员管理's 查询) or a sort waits for a first page that comes
// late, the windows go on painting, and a call that comes in the wait and
// loads the list again leaves the waiting read to the new load.
TEST_F(DataGridLatePageTest, TheWindowsPaintWhileThePageIsAwaited)
{
    grid.resize(600, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    PaintCount paints(grid.view()->viewport());
    const auto repaintAsked = [this] {
        QMetaObject::invokeMethod(&grid, [this] { grid.view()->viewport()->update(); }, Qt::QueuedConnection);
    };
    const std::function<void()> asks[] = {[this] { grid.countRows(); }, [this] { grid.titleClick(0); }};
    for (const auto &ask : asks) {
        paints.count = 0;
        whileThePageIsLate(all, QStringLiteral("RowNo"), [&] {
            repaintAsked();
            ask();
        });
        EXPECT_GT(paints.count, 0) << "painted in the wait";
        ASSERT_TRUE(waitUntil([this] { return !grid.totalsPending(); }));
        expectWhole(kRows, "after the wait");
    }

    whileThePageIsLate(all, QStringLiteral("RowNo"), [this] {
        QMetaObject::invokeMethod(&grid, [this] { grid.loadLazily(few, {}, QStringLiteral("RowNo")); },
                                  Qt::QueuedConnection);
        grid.countRows();
    });
    ASSERT_TRUE(waitUntil([this] { return !grid.totalsPending() && grid.rowCount() == 3; }));
    EXPECT_EQ(serials({0, 2}), QStringList({"S000", "S002"}));
}

// A first page that cannot be read even late (the other program holds the
// database past the program's time-out) is told once; the list is not
// whole. Read whole afterwards (for a search or a sort), the page is read
// again with every row: the rows show their values.
TEST_F(DataGridLatePageTest, APageThatCouldNotBeReadIsReadAgainWithEveryRow)
{
    const QString locked = QStringLiteral("对不起, 查询失败! 另一程序正在使用数据库, 请稍后再试.");
    for (const QString &sql : {all, few}) {
        program.dialogs.clear();
        {
            OtherProgramHolding other;
            ASSERT_TRUE(other.held());
            Db::setBusyTimeout(400);
            grid.loadLazily(sql, {}, QStringLiteral("RowNo"));
            ASSERT_EQ(grid.rowCount(), 0) << "the first page is still to come";
            ASSERT_TRUE(waitUntil([this] { return !grid.totalsPending(); }));
            Db::setBusyTimeout(Db::BusyTimeoutMs);
        }
        EXPECT_EQ(program.dialogs.texts(), QStringList({locked})) << "told once";
        EXPECT_FALSE(grid.isWhole());
        EXPECT_EQ(grid.rowCount(), 0);

        ASSERT_TRUE(grid.fetchAll());
        const int rows = sql == all ? kRows : 3;
        expectWhole(rows, qPrintable(sql));
        EXPECT_EQ(serials({0, rows - 1}),
                  QStringList({"S000", QStringLiteral("S%1").arg(rows - 1, 3, 10, QLatin1Char('0'))}));
    }
}
