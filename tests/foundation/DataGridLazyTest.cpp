// The grid's lazy load: the first page at once, row count and footers from
// the database in another thread, rows read a page at a time wherever they are
// asked for, and everything that needs all rows (sorting, finding, export)
// still seeing all of them.

#include "DatabaseLock.h"
#include "TestProgram.h"
#include "XlsxReader.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QHeaderView>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

namespace {

class DataGridLazyTest : public ProgramTest
{
protected:
    static constexpr int kRows = 450; // more than two pages

    void SetUp() override
    {
        Db::Transaction transaction;
        for (int i = 0; i < kRows; ++i)
            Db::exec(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash,AmountCash) values(?,?,?,?)"),
                     {QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')), i % 2 ? QStringLiteral("odd") : QStringLiteral("even"),
                      i * 0.5, i == 7 ? QStringLiteral("x") : QString::number(i)});
        transaction.commit();
        grid.setColumns({{QStringLiteral("流水编号"), QStringLiteral("SerialNO"), DataGrid::Text, QStringLiteral("总计:")},
                         {QStringLiteral("会员编号"), QStringLiteral("MemberNO"), DataGrid::Count},
                         {QStringLiteral("实收金额"), QStringLiteral("Cash"), DataGrid::Sum},
                         {QStringLiteral("充值金额"), QStringLiteral("AmountCash"), DataGrid::Sum}});
    }
    void loadCounted(const QString &sql, const QVariantList &params = {})
    {
        grid.loadLazily(sql, params);
        ASSERT_TRUE(waitUntil([this] { return !grid.totalsPending(); }));
    }
    DataGrid grid;
};

} // namespace

TEST_F(DataGridLazyTest, CountsAndSumsAllRowsAndReadsAnyRow)
{
    loadCounted(QStringLiteral("select * from Deposit where MemberNO<>?"), {QStringLiteral("none")});
    ASSERT_EQ(grid.rowCount(), kRows);
    EXPECT_EQ(grid.footerText(0), QStringLiteral("总计:"));
    EXPECT_EQ(grid.footerText(1), QStringLiteral("450"));
    EXPECT_EQ(grid.footerText(2), QStringLiteral("50512.5")) << "0.5 * (0 + ... + 449)";
    EXPECT_EQ(grid.footerText(3), QStringLiteral("101018")) << "text that is no number counts 0";
    EXPECT_EQ(grid.view()->model()->rowCount(), kRows) << "the scroll bar covers every row";

    // Rows of pages not read yet, last page first.
    EXPECT_EQ(grid.value(449, QStringLiteral("serialno")).toString(), QStringLiteral("S449"));
    EXPECT_EQ(grid.cellText(201, 2), QStringLiteral("100.5"));
    EXPECT_EQ(grid.value(0, QStringLiteral("SerialNO")).toString(), QStringLiteral("S000"));
    grid.setCurrentRow(430);
    EXPECT_EQ(grid.currentValue(QStringLiteral("MemberNO")).toString(), QStringLiteral("even"));

    // No statement stays open between pages (the database can be vacuumed).
    EXPECT_NO_THROW(Db::exec(QStringLiteral("vacuum")));

    // A filter by parameter.
    loadCounted(QStringLiteral("select * from Deposit where MemberNO=?"), {QStringLiteral("odd")});
    EXPECT_EQ(grid.rowCount(), 225);
    EXPECT_EQ(grid.value(224, QStringLiteral("SerialNO")).toString(), QStringLiteral("S449"));

    // A failing select throws and shows nothing, and no count of nothing.
    EXPECT_THROW(grid.loadLazily(QStringLiteral("select * from NoSuchTable")), Db::Error);
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(grid.footerText(1), QStringLiteral("未能计算"));
}

TEST_F(DataGridLazyTest, SortingFindingAndExportSeeEveryRow)
{
    grid.loadLazily(QStringLiteral("select * from Deposit"));
    grid.titleClick(2); // descending by amount, the count still to come
    EXPECT_EQ(grid.value(0, QStringLiteral("SerialNO")).toString(), QStringLiteral("S449"));
    EXPECT_EQ(grid.value(449, QStringLiteral("SerialNO")).toString(), QStringLiteral("S000"));
    EXPECT_EQ(grid.footerText(2), QStringLiteral("50512.5"));

    grid.loadLazily(QStringLiteral("select * from Deposit"));
    grid.setCurrentRow(0);
    ASSERT_TRUE(grid.findNext(QStringLiteral("S333")));
    EXPECT_EQ(grid.currentRow(), 333);

    grid.loadLazily(QStringLiteral("select * from Deposit"));
    const QString file = program.file(QStringLiteral("all.xlsx"));
    ASSERT_TRUE(grid.exportTo(file));
    const QList<QVariantList> sheet = readXlsxSheet(file);
    ASSERT_EQ(sheet.size(), kRows + 1);
    EXPECT_EQ(sheet.last().value(0), QStringLiteral("S449"));
}


TEST_F(DataGridLazyTest, TotalsThatFollowTheFirstRows)
{
    // The first page first; count, footers and the further rows when counted.
    DataGrid::holdReadAfterFirstPage(true);
    const auto letGo = qScopeGuard([] { DataGrid::holdReadAfterFirstPage(false); });
    grid.loadLazily(QStringLiteral("select * from Deposit order by SerialNO desc"));
    ASSERT_TRUE(waitUntil([this] { return grid.rowCount() > 0; }));
    EXPECT_TRUE(grid.totalsPending());
    EXPECT_EQ(grid.rowCount(), 200);
    EXPECT_EQ(grid.value(0, QStringLiteral("SerialNO")).toString(), QStringLiteral("S449"));
    EXPECT_EQ(grid.footerText(0), QStringLiteral("总计:"));
    EXPECT_EQ(grid.footerText(1), QString()) << "no count before it is known";
    EXPECT_EQ(grid.footerText(2), QString());
    grid.setCurrentRow(150);
    QSignalSpy moved(&grid, &DataGrid::currentRowChanged);
    DataGrid::holdReadAfterFirstPage(false);
    ASSERT_TRUE(waitUntil([this] { return !grid.totalsPending(); }));
    EXPECT_EQ(grid.currentRow(), 150) << "the row the operator chose stays chosen";
    EXPECT_EQ(grid.currentValue(QStringLiteral("SerialNO")).toString(), QStringLiteral("S299"));
    EXPECT_TRUE(moved.isEmpty());
    EXPECT_EQ(grid.rowCount(), kRows);
    EXPECT_EQ(grid.view()->model()->rowCount(), kRows);
    EXPECT_EQ(grid.footerText(1), QStringLiteral("450"));
    EXPECT_EQ(grid.footerText(2), QStringLiteral("50512.5"));
    EXPECT_EQ(grid.value(449, QStringLiteral("SerialNO")).toString(), QStringLiteral("S000"));

    // A scan of all rows (here a sort) counts first; a later load is not overwritten by the earlier count.
    grid.loadLazily(QStringLiteral("select * from Deposit"));
    grid.titleClick(0);
    EXPECT_EQ(grid.value(0, QStringLiteral("SerialNO")).toString(), QStringLiteral("S449"));
    EXPECT_EQ(grid.footerText(1), QStringLiteral("450"));
    grid.loadLazily(QStringLiteral("select * from Deposit where MemberNO=?"), {QStringLiteral("odd")});
    grid.clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(grid.footerText(1), QStringLiteral("0"));

    // Fewer rows than a page: all of them and their footers in one read.
    grid.loadLazily(QStringLiteral("select * from Deposit where SerialNO like 'S00%'"));
    ASSERT_TRUE(waitUntil([this] { return !grid.totalsPending(); }));
    EXPECT_EQ(grid.rowCount(), 10);
    EXPECT_EQ(grid.footerText(2), QStringLiteral("22.5"));
}

// Asked for the count while the read beside the window is still on its way,
// the grid waits for that read to end and shows what it found.
TEST_F(DataGridLazyTest, CountRowsWaitsForTheReadUnderWay)
{
    DataGrid::holdReadAfterFirstPage(true);
    grid.loadLazily(QStringLiteral("select * from Deposit"));
    ASSERT_TRUE(grid.totalsPending());
    EXPECT_TRUE(waitUntil([this] { return grid.rowCount() == 200; })) << "the first page alone";
    std::thread letGo([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        DataGrid::holdReadAfterFirstPage(false);
    });
    grid.countRows();
    letGo.join();
    EXPECT_FALSE(grid.totalsPending());
    EXPECT_EQ(grid.rowCount(), kRows);
    EXPECT_EQ(grid.footerText(1), QStringLiteral("450"));
    EXPECT_EQ(grid.footerText(2), QStringLiteral("50512.5"));
}

// Footers are exact to the cent however many amounts they add, loaded at once
// or summed by the database; an amount stored as text counts the same.
TEST_F(DataGridLazyTest, FootersAddManyAmountsExactly)
{
    Db::exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) "
                            "insert into Deposit(SerialNO,MemberNO,Cash,AmountCash) "
                            "select 'M' || i, 'many', 169.71, '169.71' from n"));
    const QString many = QStringLiteral("select * from Deposit where MemberNO=?");
    auto expectFooters = [this](const char *load) {
        EXPECT_EQ(grid.footerText(1), QStringLiteral("100000")) << load;
        EXPECT_EQ(grid.footerText(2), QStringLiteral("16971000")) << load;
        EXPECT_EQ(grid.footerText(3), QStringLiteral("16971000")) << load;
    };
    grid.load(many, {QStringLiteral("many")});
    expectFooters("loaded");
    loadCounted(many, {QStringLiteral("many")});
    expectFooters("lazily loaded");
}

// Another program holds the database when all rows are needed: the sort, the
// search and the export say so, the rows read stay, and no partial file is
// written as if it were the whole list.
TEST_F(DataGridLazyTest, RowsThatCannotBeReadAreToldNotSortedSearchedOrExported)
{
    const QString locked = QStringLiteral("对不起, 查询失败! 另一程序正在使用数据库, 请稍后再试.");
    loadCounted(QStringLiteral("select * from Deposit"));
    grid.setCurrentRow(0);
    const QString file = program.file(QStringLiteral("all.xlsx"));
    {
        DatabaseLock lock(DatabaseLock::All);
        ASSERT_TRUE(lock.held());
        EXPECT_NO_THROW(grid.titleClick(2));
        EXPECT_EQ(grid.value(0, QStringLiteral("SerialNO")).toString(), QStringLiteral("S000")) << "order kept";
        EXPECT_EQ(grid.view()->horizontalHeader()->sortIndicatorSection(), -1);
        EXPECT_NO_THROW(EXPECT_FALSE(grid.findNext(QStringLiteral("S333"))));
        EXPECT_EQ(grid.currentRow(), 0);
        program.dialogs.answer(QStringLiteral("S333"));
        EXPECT_NO_THROW(grid.find());
        EXPECT_EQ(program.dialogs.texts(), QStringList({locked, locked, "查找内容:", locked}))
            << "a refusal, not \"not found\"";
        QString error;
        EXPECT_FALSE(grid.exportTo(file, &error));
        EXPECT_EQ(error, QStringLiteral("另一程序正在使用数据库, 请稍后再试."));
        EXPECT_FALSE(QFileInfo::exists(file));
    }
    // The rows read stay; once the database is free again all of them are seen.
    EXPECT_EQ(grid.rowCount(), kRows);
    EXPECT_EQ(grid.value(0, QStringLiteral("SerialNO")).toString(), QStringLiteral("S000"));
    ASSERT_TRUE(grid.findNext(QStringLiteral("S333")));
    EXPECT_EQ(grid.currentRow(), 333);
    grid.titleClick(2);
    EXPECT_EQ(grid.value(0, QStringLiteral("SerialNO")).toString(), QStringLiteral("S449"));
}

// The count that follows the first rows fails (a row past the first page
// cannot be summed): the rows read stay, and no footer shows a figure that is
// not the list's (neither the rows read so far nor a sum of 0). A click on the
// footers counts again; a scan of all rows counts again before it reads them.
// Rows loaded whole whose sums cannot be made show their count only.
TEST_F(DataGridLazyTest, ACountThatFailedShowsNoFigureAndIsMadeAgain)
{
    QList<DataGrid::Column> columns = grid.columns();
    columns << DataGrid::Column{QStringLiteral("溢出"), QStringLiteral("Overflow"), DataGrid::Sum};
    grid.setColumns(columns);
    const QString sql = QStringLiteral("select *, case when SerialNO = 'BAD' then abs(-9223372036854775807 - 1) "
                                       "else 0 end as Overflow from Deposit");
    const auto footers = [this] {
        QStringList texts;
        for (int c = 0; c < grid.columns().size(); ++c)
            texts << grid.footerText(c);
        return texts;
    };
    const QStringList noFigures{"总计:", "未能计算", "未能计算", "未能计算", "未能计算"};
    const QStringList counted{"总计:", "450", "50512.5", "101018", "0"};
    const auto countFails = [&] {
        Db::exec(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash) values('BAD','odd',1)"));
        grid.loadLazily(sql);
        EXPECT_TRUE(waitUntil([this] { return !grid.totalsPending(); }));
        EXPECT_EQ(grid.rowCount(), 200) << "the rows read stay";
        EXPECT_EQ(footers(), noFigures);
        Db::exec(QStringLiteral("delete from Deposit where SerialNO='BAD'"));
    };

    countFails();
    auto *footer = grid.findChild<QWidget *>(QStringLiteral("DBGridEh1Footer"));
    ASSERT_TRUE(footer);
    grid.resize(600, 300);
    grid.show();
    QTest::mouseClick(footer, Qt::LeftButton, {}, footer->mapFrom(&grid, grid.footerRect(2).center()));
    ASSERT_TRUE(waitUntil([this] { return !grid.totalsPending(); }));
    EXPECT_EQ(footers(), counted) << "counted again after the click";
    EXPECT_EQ(grid.rowCount(), kRows);

    countFails();
    grid.titleClick(0);
    EXPECT_EQ(grid.rowCount(), kRows);
    EXPECT_EQ(grid.value(0, QStringLiteral("SerialNO")).toString(), QStringLiteral("S449"));
    EXPECT_EQ(footers(), counted) << "counted again before the sort";

    grid.load(QStringLiteral("select * from Deposit")); // no column Overflow to sum
    EXPECT_EQ(footers(), QStringList({"总计:", "450", "未能计算", "未能计算", "未能计算"}));
}

// A text amount counts as the number the database reads in it, whether the
// list is loaded whole, lazily, or lazily and then read whole for a sort.
TEST_F(DataGridLazyTest, TextAmountsCountTheSameLoadedWholeOrLazily)
{
    const QList<std::pair<QString, QString>> cases = {{"12.5元", "5625"}, {"3", "1350"}, {"", "0"},
                                                      {"-1.25", "-562.5"}, {"abc", "0"}, {" \t+.5e1x", "2250"},
                                                      {"1e", "450"}, {"1,5", "450"}, {"-", "0"},
                                                      {"１２", "0"}}; // 450 rows of each
    const QString all = QStringLiteral("select * from Deposit");
    for (const auto &[text, footer] : cases) {
        Db::exec(QStringLiteral("update Deposit set AmountCash=?"), {text});
        grid.load(all);
        EXPECT_EQ(grid.footerText(3), footer) << qPrintable(text) << " loaded whole";
        loadCounted(all);
        EXPECT_EQ(grid.footerText(3), footer) << qPrintable(text) << " loaded lazily";
        grid.titleClick(3);
        EXPECT_EQ(grid.footerText(3), footer) << qPrintable(text) << " read whole for a sort";
    }
}

// A count that never ends: the first page shows at once and the window goes
// on. The operator scrolls down (page after page is read), searches, loads
// again and closes while it counts: each of these returns, so the count
// stops when asked.
TEST_F(DataGridLazyTest, TheCountRunsBesideTheWindowAndStopsWhenItCloses)
{
    auto *endless = new DataGrid;
    endless->setColumns({{QStringLiteral("编号"), QStringLiteral("SerialNO"), DataGrid::Text, QStringLiteral("记录数:")},
                         {QStringLiteral("数量"), QStringLiteral("Qs"), DataGrid::Count},
                         {QStringLiteral("金额"), QStringLiteral("Cash"), DataGrid::Sum}});
    endless->resize(400, 300);
    endless->show();
    const QString sql = QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n) "
                                       "select 'N' || i as SerialNO, i as Qs, i as Cash from n");
    endless->loadLazily(sql);
    EXPECT_TRUE(endless->totalsPending());
    ASSERT_TRUE(waitUntil([endless] { return endless->rowCount() > 0; }));
    EXPECT_EQ(endless->rowCount(), 200);
    EXPECT_EQ(endless->cellText(0, 0), QStringLiteral("N1"));
    EXPECT_EQ(endless->footerText(1), QString());

    bool ticked = false;
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    EXPECT_TRUE(waitUntil([&ticked] { return ticked; })) << "the event loop goes on";

    endless->view()->scrollToBottom();
    EXPECT_EQ(endless->rowCount(), 400) << "the next page, as the view reaches the end of the rows known";
    EXPECT_EQ(endless->cellText(399, 0), QStringLiteral("N400"));

    ASSERT_TRUE(endless->findNext(QStringLiteral("n5000")));
    EXPECT_EQ(endless->currentRow(), 4999);
    EXPECT_EQ(endless->currentValue(QStringLiteral("SerialNO")).toString(), QStringLiteral("N5000"));
    EXPECT_TRUE(endless->totalsPending());

    endless->loadLazily(sql);
    EXPECT_TRUE(waitUntil([endless] { return endless->rowCount() == 200; }));
    delete endless;
}

// The search of a lazy load asks the database and finds what the search of
// the same rows held in memory finds, row after row, wrapping at the end:
// texts without case, numbers as the cells show them.
TEST_F(DataGridLazyTest, TheDatabaseFindsWhatTheRowsShow)
{
    for (int decimals : {-1, 2}) {
        QList<DataGrid::Column> columns = grid.columns();
        columns[2].decimals = decimals;
        grid.setColumns(columns);
        DataGrid loaded;
        loaded.setColumns(columns);
        loaded.load(QStringLiteral("select * from Deposit"));
        // values bound as the list binds them
        loadCounted(QStringLiteral("select * from Deposit where MemberNO<>? and rowid>?"), {QStringLiteral("none"), 0});
        for (const QString &text : {QStringLiteral("S33"), QStringLiteral("ODD"), QStringLiteral("x"),
                                    QStringLiteral("1.5"), QStringLiteral("0.50"), QStringLiteral("224"),
                                    QStringLiteral("%"), QStringLiteral("S_4"), QStringLiteral("S449")}) {
            QList<int> lazyRows, loadedRows;
            grid.setCurrentRow(440);
            loaded.setCurrentRow(440);
            for (int i = 0; i < 4; ++i) {
                lazyRows << (grid.findNext(text) ? grid.currentRow() : -1);
                loadedRows << (loaded.findNext(text) ? loaded.currentRow() : -1);
                // the rows around the one found are the list's own
                for (int row = grid.currentRow() - 201; grid.currentRow() >= 0 && row <= grid.currentRow() + 201; ++row)
                    if (row >= 0 && row < loaded.rowCount()) {
                        ASSERT_EQ(grid.cellText(row, 0), loaded.cellText(row, 0)) << row;
                    }
            }
            EXPECT_EQ(lazyRows, loadedRows) << qPrintable(text) << " decimals " << decimals;
        }
    }
    grid.setCurrentRow(440);
    ASSERT_TRUE(grid.findNext(QStringLiteral("s033")));
    EXPECT_EQ(grid.currentRow(), 33) << "wrapped past the last row";
    EXPECT_EQ(grid.cellText(33, 2), QStringLiteral("16.50"));
    EXPECT_FALSE(grid.findNext(QStringLiteral("S4500")));
    EXPECT_EQ(grid.currentRow(), 33);
}

// A search that waits for another program's hold (the program's busy
// time-out) runs beside the window: its timers go on firing, after 150 ms a
// progress window shows the rows looked at out of the rows counted, and its
// 取消 ends the search at once: nothing selected, nothing told. The grid's
// window is the operator's again: the next Ctrl+F finds the row.
TEST_F(DataGridLazyTest, TheSearchRunsBesideTheWindowAndItsCancelStopsIt)
{
    loadCounted(QStringLiteral("select * from Deposit"));
    grid.resize(400, 300);
    grid.show();
    grid.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    grid.setCurrentRow(5);
    QElapsedTimer clock;
    int ticks = 0;           // of a timer of the window's, before the progress window showed
    qint64 shownAt = -1;     // when it showed
    int rows = -1;           // what it counts the rows looked at out of
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *progress = grid.findChild<QProgressDialog *>(QStringLiteral("DBGridEh1Find"));
        if (!progress || !progress->isVisible()) {
            ++ticks;
        } else if (shownAt < 0) {
            shownAt = clock.elapsed();
            rows = progress->maximum();
            QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
        }
    });
    {
        DatabaseLock lock(DatabaseLock::All);
        ASSERT_TRUE(lock.held());
        Db::setBusyTimeout(Db::BusyTimeoutMs);
        program.dialogs.answer(QStringLiteral("S333"));
        watch.start(10);
        clock.start();
        QTest::keyClick(grid.view(), Qt::Key_F, Qt::ControlModifier);
        watch.stop();
    }
    const qint64 took = clock.elapsed();
    EXPECT_GT(ticks, 0) << "the event loop turned while the search ran";
    EXPECT_GE(shownAt, 150);
    EXPECT_LT(took, Db::BusyTimeoutMs - 1000) << "cancelled at once, not after the busy time-out";
    EXPECT_EQ(rows, kRows);
    EXPECT_EQ(grid.currentRow(), 5);
    EXPECT_EQ(program.dialogs.texts(), QStringList{"查找内容:"}) << "nothing told";
    EXPECT_FALSE(grid.findChild<QProgressDialog *>(QStringLiteral("DBGridEh1Find"))) << "the progress window went";

    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    program.dialogs.answer(QStringLiteral("S333"));
    QTest::keyClick(grid.view(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(grid.currentRow(), 333);
}

// The list is loaded again while a search waits for another program: the
// row the search then finds is the old load's, and is dropped. A grid that
// ends while its search waits stops the search.
TEST_F(DataGridLazyTest, ALoadOrTheGridsEndWhileASearchRunsDropsIt)
{
    const QString sql = QStringLiteral("select * from Deposit");
    loadCounted(sql);
    grid.setCurrentRow(5);
    {
        DatabaseLock lock(DatabaseLock::All);
        ASSERT_TRUE(lock.held());
        Db::setBusyTimeout(Db::BusyTimeoutMs);
        QTimer::singleShot(50, [&] {
            lock.release();
            grid.loadLazily(sql);
        });
        EXPECT_FALSE(grid.findNext(QStringLiteral("S333")));
        EXPECT_EQ(grid.currentRow(), -1) << "nothing selected in the new load";
        EXPECT_TRUE(waitUntil([this] { return grid.cellText(0, 0) == QStringLiteral("S000"); }));
    }
    // The grid ends before the search's progress window shows (at 150 ms,
    // between two looks at the grid 50 ms apart), or after.
    for (const int endsAt : {110, 125, 140, 300}) {
        auto *ending = new DataGrid;
        ending->setColumns(grid.columns());
        ending->loadLazily(sql);
        ASSERT_TRUE(waitUntil([ending] { return !ending->totalsPending(); }));
        DatabaseLock lock(DatabaseLock::All);
        ASSERT_TRUE(lock.held());
        Db::setBusyTimeout(Db::BusyTimeoutMs);
        QTimer::singleShot(endsAt, [ending] { delete ending; });
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(ending->findNext(QStringLiteral("S333"))) << endsAt;
        EXPECT_LT(clock.elapsed(), Db::BusyTimeoutMs - 1000) << endsAt << " ms: stopped, not waiting out the time-out";
    }
    EXPECT_EQ(program.dialogs.texts(), QStringList()) << "nothing told";
}

class DataGridExportTest : public DataGridLazyTest
{
protected:
    void TearDown() override { DataGrid::setRowsPerSheet(0); }
    QStringList filesInProgram() const
    {
        return QDir(program.path()).entryList({QStringLiteral("*.xlsx*"), QStringLiteral("*.part")}, QDir::Files);
    }
    // The files this process holds open that are no longer in their folder
    // (the library's temporary files), by the path they had.
    static QStringList filesOpenButRemoved()
    {
        QStringList removed;
        const QString mark = QStringLiteral(" (deleted)");
        for (const QFileInfo &open : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System)) {
            const QString target = open.symLinkTarget();
            if (target.endsWith(mark))
                removed << target.chopped(mark.size());
        }
        return removed;
    }
    // The files this process holds open in the folder, also those removed
    // from it (which keep their room on the disk while they are open).
    static QStringList filesOpenIn(const QString &folder)
    {
        const QString inside = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
        QStringList open;
        for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System))
            if (fd.symLinkTarget().startsWith(inside))
                open << fd.symLinkTarget();
        return open;
    }
    // Every file this process writes is held under `bytes`, as on a disk that
    // is full past them (a write beyond fails, without a signal).
    class FileSizeLimit
    {
    public:
        explicit FileSizeLimit(rlim_t bytes)
        {
            getrlimit(RLIMIT_FSIZE, &m_was);
            m_signal = std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{bytes, m_was.rlim_max};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        ~FileSizeLimit()
        {
            setrlimit(RLIMIT_FSIZE, &m_was);
            std::signal(SIGXFSZ, m_signal);
        }

    private:
        rlimit m_was{};
        void (*m_signal)(int) = SIG_DFL;
    };
};

// Past a sheet's last row the rows go on in a further sheet under the same
// titles, from the database for a lazy load as from the rows held in memory.
TEST_F(DataGridExportTest, RowsGoOnInFurtherSheetsUnderTheSameTitles)
{
    EXPECT_EQ(DataGrid::rowsPerSheet(), 1048575);
    DataGrid::setRowsPerSheet(100);
    const QVariantList titles{"流水编号", "会员编号", "实收金额", "充值金额"};
    const QString file = program.file(QStringLiteral("all.xlsx"));
    for (bool lazy : {true, false}) {
        if (lazy)
            grid.loadLazily(QStringLiteral("select * from Deposit"));
        else
            grid.load(QStringLiteral("select * from Deposit"));
        QList<qint64> told;
        ASSERT_TRUE(grid.exportTo(file, nullptr, [&told](qint64 rows) {
            told << rows;
            return true;
        }));
        ASSERT_GE(told.size(), 3);
        EXPECT_EQ(told.mid(0, 3), QList<qint64>({200, 400, 450}));
        EXPECT_EQ(told.count(450), told.size() - 2) << "then all rows, told again while the file is packed";
        ASSERT_EQ(xlsxSheetNames(file), QStringList({"Sheet1", "Sheet2", "Sheet3", "Sheet4", "Sheet5"}));
        QList<QVariantList> all;
        for (int sheet = 1; sheet <= 5; ++sheet) {
            QList<QVariantList> rows = readXlsxSheet(file, sheet);
            ASSERT_FALSE(rows.isEmpty());
            EXPECT_EQ(rows.takeFirst(), titles) << sheet;
            EXPECT_EQ(rows.size(), sheet < 5 ? 100 : 50) << sheet;
            all << rows;
        }
        ASSERT_EQ(all.size(), kRows);
        EXPECT_EQ(all.at(0), QVariantList({"S000", "even", 0.0, 0.0}));
        EXPECT_EQ(all.at(101), QVariantList({"S101", "odd", 50.5, 101.0})) << "summed columns as numbers";
        EXPECT_EQ(all.at(7).value(3), QVariant("x"));
        EXPECT_EQ(all.at(449).value(0), QVariant("S449"));
    }
    EXPECT_EQ(filesInProgram(), QStringList({"all.xlsx"})) << "nothing else left beside it";
}

// The spreadsheet library writes the rows to temporary files beside the file,
// on its disk. Every export that fails leaves no file of its own, and a file
// of that name that was there stays as it was, byte for byte: a cancel, and a
// disk that fills (here every file this process writes is held under a size,
// as on a full disk), told in Chinese: the rows the library could not keep
// are found missing in the file read back, or the library cannot write the
// file itself.
TEST_F(DataGridExportTest, AFailedExportLeavesTheOlderFileAsItWas)
{
    const QString file = program.file(QStringLiteral("all.xlsx"));
    // Long texts: the rows' temporary files grow far past the file, which packs them small.
    Db::exec(QStringLiteral("update Deposit set MemberNO=?"), {QString(2000, QLatin1Char('m'))});
    loadCounted(QStringLiteral("select * from Deposit"));
    const QStringList openBefore = filesOpenButRemoved();
    QList<qint64> told;
    QStringList temporary; // the temporary files the export holds open
    QString error;
    EXPECT_FALSE(grid.exportTo(file, &error, [&](qint64 rows) {
        told << rows;
        for (const QString &open : filesOpenButRemoved())
            if (!openBefore.contains(open))
                temporary << open;
        return false;
    }));
    EXPECT_EQ(told, QList<qint64>({200})) << "stopped at the first answer";
    EXPECT_EQ(error, QStringLiteral("已取消"));
    EXPECT_TRUE(filesInProgram().isEmpty());
    const QString folder = QFileInfo(program.path()).canonicalFilePath() + QLatin1Char('/');
    EXPECT_FALSE(temporary.isEmpty());
    for (const QString &open : std::as_const(temporary))
        EXPECT_TRUE(open.startsWith(folder)) << qPrintable(open) << " lies beside the file";
    EXPECT_EQ(filesOpenButRemoved(), openBefore) << "every temporary file closed";

    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::WriteOnly));
    before.write("an older file");
    before.close();
    EXPECT_FALSE(grid.exportTo(file, &error, [](qint64) { return false; }));
    const QList<std::pair<rlim_t, QString>> fullDisks = {
        {64 * 1024, QStringLiteral("写出的文件读回时不完整 (第 1 张工作表")},
        {2 * 1024, QStringLiteral("写入文件时出错, 可能是磁盘空间不足")}};
    for (const auto &[limit, reason] : fullDisks) {
        bool written = true;
        {
            FileSizeLimit full(limit);
            written = grid.exportTo(file, &error);
        }
        EXPECT_FALSE(written) << limit;
        EXPECT_TRUE(error.startsWith(reason)) << limit << " " << qPrintable(error);
    }
    EXPECT_EQ(filesInProgram(), QStringList({"all.xlsx"}));
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), QByteArray("an older file"));
}

// However an export fails or is cancelled, it gives back what it opened in
// the folder: no file of it stays open there, not even a removed one, which
// would keep its room on a full disk and refuse the next export. The disk
// fills (every file this process writes is held under a size) before the
// first part of the package, while the first of several sheets is packed, or
// so that only the file read back finds it; or the operator cancels while the
// rows are written or once all are. The next export there is written.
TEST_F(DataGridExportTest, AFailedExportHoldsNoFileInItsFolder)
{
    const QString folder = program.file(QStringLiteral("exports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/all.xlsx");
    Db::exec(QStringLiteral("update Deposit set MemberNO=?"), {QString(2000, QLatin1Char('m'))});
    DataGrid::setRowsPerSheet(100); // five sheets
    loadCounted(QStringLiteral("select * from Deposit"));
    struct Case
    {
        const char *what;
        rlim_t limit;    // 0: the disk has room
        int cancelAt;    // the answer of the progress that cancels, 0: none
    };
    const Case cases[] = {{"full before the first part", 512, 0},
                          {"full at the first sheet", 2 * 1024, 0},
                          {"full, found by the read back", 64 * 1024, 0},
                          {"cancelled among the rows", 0, 1},
                          {"cancelled after the rows", 0, 3}};
    for (const Case &c : cases) {
        int answers = 0;
        const auto progress = [&](qint64) { return ++answers != c.cancelAt; };
        bool written = true;
        QString error;
        {
            std::optional<FileSizeLimit> full;
            if (c.limit)
                full.emplace(c.limit);
            written = grid.exportTo(file, &error, progress);
        }
        EXPECT_FALSE(written) << c.what;
        EXPECT_EQ(qPrintable(filesOpenIn(folder).join(QLatin1Char(' '))), std::string()) << c.what << ", " << qPrintable(error);
        ASSERT_TRUE(grid.exportTo(file, &error)) << c.what << ", then " << qPrintable(error);
        EXPECT_EQ(qPrintable(filesOpenIn(folder).join(QLatin1Char(' '))), std::string()) << c.what << ", then";
        EXPECT_EQ(readXlsxSheet(file, 5).size(), 51) << c.what;
    }
}

// A file that cannot take the place asked for (a folder of that name is
// there) is told in Chinese; the folder stays as it was, nothing beside it.
TEST_F(DataGridExportTest, AFileThatCannotTakeItsPlaceIsTold)
{
    const QString file = program.file(QStringLiteral("all.xlsx"));
    ASSERT_TRUE(QDir().mkpath(file));
    QFile kept(file + QStringLiteral("/kept.txt"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("kept");
    kept.close();
    grid.load(QStringLiteral("select * from Deposit"));
    QString error;
    EXPECT_FALSE(grid.exportTo(file, &error));
    EXPECT_EQ(error, QStringLiteral("无法保存文件 ") + file + QStringLiteral(": 已有同名的文件夹."));
    EXPECT_TRUE(filesInProgram().isEmpty());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));
}

// A text longer than a cell holds (32,767 characters) is cut there, never
// between the two halves of a character, and said; every row is written.
TEST_F(DataGridExportTest, ATextLongerThanACellHoldsIsCutAndSaid)
{
    const QString smile = QString::fromUcs4(U"\U0001F600");
    Db::exec(QStringLiteral("update Deposit set MemberNO=? where SerialNO='S300'"), {QString(40000, QLatin1Char('m'))});
    Db::exec(QStringLiteral("update Deposit set MemberNO=? where SerialNO='S301'"),
             {QString(32766, QLatin1Char('m')) + smile + QStringLiteral("tail")});
    const QString file = program.file(QStringLiteral("all.xlsx"));
    const QString said = QStringLiteral("第 301 行 \"会员编号\" 等 2 个单元格的内容超过 32767 个字符, 各只导出了前 32767 个字符.");
    for (bool lazy : {true, false}) {
        if (lazy)
            grid.loadLazily(QStringLiteral("select * from Deposit"));
        else
            grid.load(QStringLiteral("select * from Deposit"));
        QString error, note;
        ASSERT_TRUE(grid.exportTo(file, &error, {}, &note)) << qPrintable(error);
        EXPECT_EQ(note, said) << lazy;
        const QList<QVariantList> rows = readXlsxSheet(file);
        ASSERT_EQ(rows.size(), kRows + 1) << lazy;
        EXPECT_EQ(rows.at(301).value(1), QVariant(QString(32767, QLatin1Char('m'))));
        EXPECT_EQ(rows.at(302).value(1), QVariant(QString(32766, QLatin1Char('m'))));
        EXPECT_EQ(rows.last().value(0), QVariant("S449"));
    }
    // The export the windows offer says it too.
    program.dialogs.answer(file);
    grid.exportAsked();
    EXPECT_TRUE(program.dialogs.shown(said)) << qPrintable(program.dialogs.texts().join(QLatin1Char('|')));
}
