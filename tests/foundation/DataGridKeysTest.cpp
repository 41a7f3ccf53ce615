// A lazy load read by the keys of its rows: a row deep in the list is read by
// its key (it stays the row shown where it is, whatever happens before it),
// a title click sorts beside the window with every row and keeps equal rows
// in the order shown, and a first page that comes late is shown when it
// comes while the window goes on.

#include "DatabaseLock.h"
#include "OtherProgramHolding.h"
#include "PaintCount.h"
#include "TestProgram.h"
#include "XlsxReader.h"
#include "foundation/Database.h"
#include "foundation/grid/DataGrid.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <numeric>

namespace {

class DataGridKeysTest : public ProgramTest
{
protected:
    static constexpr int kRows = 650; // more than three pages

    void SetUp() override
    {
        Db::Transaction transaction;
        for (int i = 0; i < kRows; ++i)
            Db::exec(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash,AmountCash) values(?,?,?,?)"),
                     {QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("M%1").arg(i % 3),
                      double(i % 10), QString::number(i)});
        transaction.commit();
        grid.setColumns({{QStringLiteral("流水编号"), QStringLiteral("SerialNO"), DataGrid::Text},
                         {QStringLiteral("会员编号"), QStringLiteral("MemberNO"), DataGrid::Count},
                         {QStringLiteral("实收金额"), QStringLiteral("Cash"), DataGrid::Sum}});
    }
    // Newest first, as the long lists are.
    static QString newestFirst() { return QStringLiteral("select *, rowid as RowNo from Deposit order by rowid desc"); }
    void loadCounted(const QString &key)
    {
        grid.loadLazily(newestFirst(), {}, key);
        ASSERT_TRUE(waitUntil([this] { return !grid.totalsPending(); }));
    }
    QStringList serials(const QList<int> &rows) const
    {
        QStringList found;
        for (const int row : rows)
            found << grid.value(row, QStringLiteral("SerialNO")).toString();
        return found;
    }
    DataGrid grid;
};

} // namespace

TEST_F(DataGridKeysTest, DeepRowsAreReadByTheirKeys)
{
    const QList<int> deep{649, 400, 401, 0, 213};
    // The same rows whether read by key or by place.
    loadCounted(QString());
    const QStringList byPlace = serials(deep);
    EXPECT_EQ(byPlace, QStringList({"S000", "S249", "S248", "S649", "S436"}));
    loadCounted(QStringLiteral("RowNo"));
    ASSERT_EQ(grid.rowCount(), kRows);
    EXPECT_EQ(grid.footerText(1), QStringLiteral("650"));
    EXPECT_EQ(serials(deep), byPlace);

    // A row is found by its key, not counted from the top: sales before it
    // taken away by another program change nothing of what a later page
    // shows (read by place, every row would move up by ten), and a row gone
    // shows empty.
    loadCounted(QStringLiteral("RowNo"));
    Db::exec(QStringLiteral("delete from Deposit where SerialNO between 'S400' and 'S409'"));
    EXPECT_EQ(serials({300, 640, 245}), QStringList({"S349", "S009", ""}));
    EXPECT_EQ(grid.rowCount(), kRows);
}

// When the first page is far (few rows match), its keys are read through
// the index first and the page by them: the same rows in the same order.
TEST_F(DataGridKeysTest, AFirstPageFoundThroughItsKeysIsTheSame)
{
    const QString select = QStringLiteral("select *, rowid as RowNo from Deposit where MemberNO=? order by rowid desc");
    const QString keys = QStringLiteral("select rowid from Deposit where MemberNO=? order by rowid desc");
    const QVariantList member{QStringLiteral("M1")};
    grid.loadLazily(select, member, QStringLiteral("RowNo"));
    ASSERT_TRUE(waitUntil([this] { return !grid.totalsPending(); }));
    const QList<int> rows{0, 1, 199, 200, 216};
    const QStringList inOrder = serials(rows);
    EXPECT_EQ(inOrder, QStringList({"S649", "S646", "S052", "S049", "S001"}));

    DataGrid::setFirstPageThroughKeysOnly(true); // not in the list's order at all
    grid.loadLazily(select, member, QStringLiteral("RowNo"), keys);
    DataGrid::setFirstPageThroughKeysOnly(false);
    ASSERT_TRUE(waitUntil([this] { return grid.rowCount() > 0; }));
    EXPECT_EQ(grid.value(0, QStringLiteral("SerialNO")).toString(), QStringLiteral("S649"));
    ASSERT_TRUE(waitUntil([this] { return !grid.totalsPending(); }));
    EXPECT_EQ(grid.rowCount(), 217);
    EXPECT_EQ(grid.footerText(1), QStringLiteral("217"));
    EXPECT_EQ(serials(rows), inOrder);
}

TEST_F(DataGridKeysTest, ATitleClickSortsEveryRowKeepingEqualRowsInTheOrderShown)
{
    loadCounted(QStringLiteral("RowNo"));
    grid.setCurrentRow(5); // S644
    QSignalSpy moved(&grid, &DataGrid::currentRowChanged);
    grid.titleClick(2); // by amount, descending: 9s first, newest first among them
    // S649 leads before the sort too: the second row tells the new order.
    ASSERT_TRUE(waitUntil([this] { return grid.value(1, QStringLiteral("SerialNO")).toString() == QStringLiteral("S639"); }));
    EXPECT_EQ(serials({0, 1, 64, 65, 649}), QStringList({"S649", "S639", "S009", "S648", "S000"}));
    EXPECT_EQ(grid.rowCount(), kRows);
    EXPECT_EQ(grid.currentValue(QStringLiteral("SerialNO")).toString(), QStringLiteral("S644"))
        << "the current row goes with its record";
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.first().first().toInt(), grid.currentRow());
    EXPECT_EQ(grid.footerText(2), QStringLiteral("2925")) << "the footers stay";

    // A second click on another title: equal members keep the amounts' order.
    grid.titleClick(1); // by member, descending
    ASSERT_TRUE(waitUntil([this] { return grid.value(0, QStringLiteral("MemberNO")).toString() == QStringLiteral("M2"); }));
    EXPECT_EQ(serials({0, 1, 2}), QStringList({"S629", "S599", "S569"})) << "M2 with 9 first, newest first";

    // Find, export and a scan of every row see the rows in the order shown.
    const QString file = program.file(QStringLiteral("sorted.xlsx"));
    ASSERT_TRUE(grid.exportTo(file));
    const QList<QVariantList> sheet = readXlsxSheet(file);
    ASSERT_EQ(sheet.size(), kRows + 1);
    EXPECT_EQ(sheet.at(1).value(0), QStringLiteral("S629"));
    EXPECT_EQ(sheet.at(kRows).value(0), grid.value(kRows - 1, QStringLiteral("SerialNO")));
    grid.setCurrentRow(0);
    ASSERT_TRUE(grid.findNext(QStringLiteral("S599")));
    EXPECT_EQ(grid.currentRow(), 1);
}

// Equal values keep the order the rows were loaded in, whether the list was
// loaded in the order of its keys (rising or falling) or in another order.
TEST_F(DataGridKeysTest, ATitleClickKeepsEqualRowsInTheOrderLoaded)
{
    for (const char *order : {"rowid", "rowid desc", "MemberNO, SerialNO desc"}) {
        SCOPED_TRACE(order);
        grid.loadLazily(QStringLiteral("select *, rowid as RowNo from Deposit order by ") + QLatin1String(order), {},
                        QStringLiteral("RowNo"));
        ASSERT_TRUE(waitUntil([this] { return !grid.totalsPending(); }));
        QList<int> all(kRows);
        std::iota(all.begin(), all.end(), 0);
        QStringList expected = serials(all);
        std::stable_sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
            return a.mid(1).toInt() % 10 > b.mid(1).toInt() % 10; // Cash is the serial's last digit
        });
        grid.titleClick(2); // by amount, descending
        // Newest first, the first row has the highest amount before the sort too.
        waitUntil([&] { return serials(all) == expected; });
        EXPECT_EQ(serials(all), expected);
    }
}

// A scan of every row while a sort by the keys is still under way holds the
// rows in the order shown; the sort that ends after it changes nothing, and
// each key still finds its own row.
TEST_F(DataGridKeysTest, ASortUnderWayWhenEveryRowIsReadOrdersNothing)
{
    loadCounted(QStringLiteral("RowNo"));
    {
        OtherProgramHolding other; // the sort waits for it
        ASSERT_TRUE(other.held());
        grid.titleClick(2);
        ASSERT_EQ(grid.value(1, QStringLiteral("SerialNO")).toString(), QStringLiteral("S648")) << "not sorted yet";
        other.letReadersIn(0);
        ASSERT_TRUE(grid.fetchAll());
    }
    QTest::qWait(300); // what the sort brings, were it kept
    EXPECT_EQ(serials({0, 1, 649}), QStringList({"S649", "S648", "S000"}));
    for (const int row : {0, 1, 300, 649})
        EXPECT_EQ(grid.rowOfKey(grid.value(row, QStringLiteral("RowNo")).toLongLong()), row);
}

TEST_F(DataGridKeysTest, AFirstPageThatComesLateIsShownWhenItComes)
{
    DatabaseLock lock; // nobody else may read
    ASSERT_TRUE(lock.held());
    Db::setBusyTimeout(5000); // the program's own time-out
    QSignalSpy loaded(&grid, &DataGrid::rowsLoaded);
    QElapsedTimer clock;
    clock.start();
    grid.loadLazily(newestFirst(), {}, QStringLiteral("RowNo"));
    EXPECT_LT(clock.elapsed(), 2500) << "the window is not held up for the other program's time-out";
    EXPECT_EQ(grid.rowCount(), 0);
    bool turned = false;
    QTimer::singleShot(300, [&] {
        turned = true;
        lock.release();
    });
    ASSERT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }));
    EXPECT_TRUE(turned) << "the rows came after the other program let go";
    EXPECT_EQ(grid.value(0, QStringLiteral("SerialNO")).toString(), QStringLiteral("S649"));
    ASSERT_TRUE(waitUntil([this] { return !grid.totalsPending(); }));
    EXPECT_EQ(grid.rowCount(), kRows);
    EXPECT_EQ(loaded.size(), 1);
}

// Both ways to the first page wait for another program at once, with the
// program's own time-out: the window goes on meanwhile, and the rows, count
// and footers of one of them show when the other program lets go.
TEST_F(DataGridKeysTest, BothWaysToTheFirstPageWaitOutAnotherProgramTogether)
{
    const QString select = QStringLiteral("select *, rowid as RowNo from Deposit where MemberNO=? order by rowid desc");
    const QString keys = QStringLiteral("select rowid from Deposit where MemberNO=? order by rowid desc");
    DatabaseLock lock;
    ASSERT_TRUE(lock.held());
    Db::setBusyTimeout(5000);
    QSignalSpy loaded(&grid, &DataGrid::rowsLoaded);
    QElapsedTimer clock;
    clock.start();
    grid.loadLazily(select, {QStringLiteral("M1")}, QStringLiteral("RowNo"), keys);
    EXPECT_LT(clock.elapsed(), 2500) << "the window is not held up for the other program's time-out";
    int ticks = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&ticks] { ++ticks; });
    ticking.start(20);
    QTimer::singleShot(2000, [&] { lock.release(); });
    ASSERT_TRUE(waitUntil([this] { return grid.rowCount() > 0 && !grid.totalsPending(); }));
    EXPECT_EQ(program.dialogs.texts(), QStringList()) << "the rows come once the other program lets go, "
                                                         "not a refusal after the time-out";
    EXPECT_GT(ticks, 50) << "the window went on while they waited";
    EXPECT_EQ(loaded.size(), 1);
    EXPECT_EQ(grid.rowCount(), 217);
    EXPECT_EQ(grid.footerText(1), QStringLiteral("217"));
    EXPECT_EQ(grid.value(0, QStringLiteral("SerialNO")).toString(), QStringLiteral("S649"));
}

// A save waits for another program while a title click's sort comes: the
// windows paint in that wait, and no row can be read in it. Once the save is
// done the rows show in the new order, the current row with its record and
// its neighbours with their values.
TEST_F(DataGridKeysTest, ASortThatComesWhileASaveWaitsShowsItsRowsAfterTheWait)
{
    loadCounted(QStringLiteral("RowNo"));
    grid.resize(600, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.setCurrentRow(400); // S249
    QTest::qWait(50);
    {
        OtherProgramHolding other;
        ASSERT_TRUE(other.held());
        grid.sortBy(0, Qt::AscendingOrder); // held up by the other program
        EXPECT_EQ(serials({0}), QStringList({"S649"})) << "the sort is still to come";
        ASSERT_TRUE(other.letReadersIn(800));
        Db::exec(QStringLiteral("insert into DepositMethod(Moneys,Account) values(1,'1')")); // the save waits
    }
    ASSERT_TRUE(waitUntil([this] { return grid.value(0, QStringLiteral("SerialNO")) == QStringLiteral("S000"); }));
    EXPECT_EQ(grid.currentRow(), 249);
    for (int row = 245; row <= 253; ++row)
        EXPECT_EQ(grid.cellText(row, 0), QStringLiteral("S%1").arg(row, 3, 10, QLatin1Char('0')));
    EXPECT_EQ(grid.footerText(2), QStringLiteral("2925"));
}

// Rows shown for the first time while a save waits for another program (the
// list scrolled from a call that came in that wait) cannot be read then: they
// are read and painted once the wait is over, not left empty.
TEST_F(DataGridKeysTest, RowsThatCouldNotBeReadInAWaitAreReadAfterIt)
{
    loadCounted(QStringLiteral("RowNo"));
    grid.resize(600, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    PaintCount paints(grid.view()->viewport());
    {
        OtherProgramWrites other(Db::fileName(), 800, [this] {
            QMetaObject::invokeMethod(&grid, [this] { grid.view()->scrollToBottom(); }, Qt::QueuedConnection);
        });
        ASSERT_TRUE(other.held());
        Db::exec(QStringLiteral("insert into DepositMethod(Moneys,Account) values(1,'1')"));
    }
    ASSERT_GT(paints.count, 0) << "painted in the wait";
    paints.count = 0;
    ASSERT_TRUE(waitUntil([&paints] { return paints.count > 0; })) << "painted again after it";
    EXPECT_EQ(grid.cellText(kRows - 1, 0), QStringLiteral("S000"));
    EXPECT_EQ(grid.cellText(kRows - 10, 0), QStringLiteral("S009"));
}
