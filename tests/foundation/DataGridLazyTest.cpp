// The grid's lazy load: row count and footers from the database, rows read a
// page at a time wherever they are asked for, and everything that needs all
// rows (sorting, finding, export) still seeing all of them.

#include "DatabaseLock.h"
#include "TestProgram.h"
#include "XlsxReader.h"
#include "foundation/DataGrid.h"
#include "foundation/Database.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>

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
    DataGrid grid;
};

} // namespace

TEST_F(DataGridLazyTest, CountsAndSumsAllRowsAndReadsAnyRow)
{
    grid.loadLazily(QStringLiteral("select * from Deposit where MemberNO<>?"), {QStringLiteral("none")});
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
    grid.loadLazily(QStringLiteral("select * from Deposit where MemberNO=?"), {QStringLiteral("odd")});
    EXPECT_EQ(grid.rowCount(), 225);
    EXPECT_EQ(grid.value(224, QStringLiteral("SerialNO")).toString(), QStringLiteral("S449"));

    // A failing select throws and shows nothing.
    EXPECT_THROW(grid.loadLazily(QStringLiteral("select * from NoSuchTable")), Db::Error);
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(grid.footerText(1), QStringLiteral("0"));
}

TEST_F(DataGridLazyTest, SortingFindingAndExportSeeEveryRow)
{
    grid.loadLazily(QStringLiteral("select * from Deposit"));
    grid.titleClick(2); // descending by amount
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
    // The first page at once; count, footers and the further rows at the next turn of the event loop.
    grid.loadLazily(QStringLiteral("select * from Deposit order by SerialNO desc"), {}, DataGrid::Totals::Later);
    EXPECT_TRUE(grid.totalsPending());
    EXPECT_EQ(grid.rowCount(), 200);
    EXPECT_EQ(grid.value(0, QStringLiteral("SerialNO")).toString(), QStringLiteral("S449"));
    EXPECT_EQ(grid.footerText(0), QStringLiteral("总计:"));
    EXPECT_EQ(grid.footerText(1), QString()) << "no count before it is known";
    EXPECT_EQ(grid.footerText(2), QString());
    QCoreApplication::processEvents();
    EXPECT_FALSE(grid.totalsPending());
    EXPECT_EQ(grid.rowCount(), kRows);
    EXPECT_EQ(grid.view()->model()->rowCount(), kRows);
    EXPECT_EQ(grid.footerText(1), QStringLiteral("450"));
    EXPECT_EQ(grid.footerText(2), QStringLiteral("50512.5"));
    EXPECT_EQ(grid.value(449, QStringLiteral("SerialNO")).toString(), QStringLiteral("S000"));

    // A scan of all rows (here the search) counts first; a later load is not overwritten by the earlier count.
    grid.loadLazily(QStringLiteral("select * from Deposit"), {}, DataGrid::Totals::Later);
    ASSERT_TRUE(grid.findNext(QStringLiteral("S333")));
    EXPECT_EQ(grid.currentRow(), 333);
    EXPECT_EQ(grid.footerText(1), QStringLiteral("450"));
    grid.loadLazily(QStringLiteral("select * from Deposit where MemberNO=?"), {QStringLiteral("odd")},
                    DataGrid::Totals::Later);
    grid.clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(grid.footerText(1), QStringLiteral("0"));

    // Fewer rows than a page: all of them and their footers at once.
    grid.loadLazily(QStringLiteral("select * from Deposit where SerialNO like 'S00%'"), {}, DataGrid::Totals::Later);
    EXPECT_FALSE(grid.totalsPending());
    EXPECT_EQ(grid.rowCount(), 10);
    EXPECT_EQ(grid.footerText(2), QStringLiteral("22.5"));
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
    grid.loadLazily(many, {QStringLiteral("many")});
    expectFooters("lazily loaded");
    grid.loadLazily(many, {QStringLiteral("many")}, DataGrid::Totals::Later);
    grid.countRows();
    expectFooters("lazily loaded, totals later");
}

// Another program holds the database when all rows are needed: the sort, the
// search and the export say so, the rows read stay, and no partial file is
// written as if it were the whole list.
TEST_F(DataGridLazyTest, RowsThatCannotBeReadAreToldNotSortedSearchedOrExported)
{
    const QString locked = QStringLiteral("对不起, 查询失败! 另一程序正在使用数据库, 请稍后再试.");
    grid.loadLazily(QStringLiteral("select * from Deposit"));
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

// The count that follows the first rows fails: the footers show 0 and the
// rows past the first page are unknown, so a scan of all rows counts again
// before it reads them.
TEST_F(DataGridLazyTest, ACountThatFailedIsMadeAgainBeforeAllRowsAreRead)
{
    grid.loadLazily(QStringLiteral("select * from Deposit"), {}, DataGrid::Totals::Later);
    const QString file = program.file(QStringLiteral("all.xlsx"));
    {
        DatabaseLock lock(DatabaseLock::All);
        ASSERT_TRUE(lock.held());
        QCoreApplication::processEvents();
        EXPECT_FALSE(grid.totalsPending());
        EXPECT_EQ(grid.footerText(2), QStringLiteral("0"));
        QString error;
        EXPECT_FALSE(grid.exportTo(file, &error)) << "only the first page is known";
        EXPECT_FALSE(QFileInfo::exists(file));
    }
    ASSERT_TRUE(grid.exportTo(file));
    EXPECT_EQ(readXlsxSheet(file).size(), kRows + 1);
    EXPECT_EQ(grid.rowCount(), kRows);
    EXPECT_EQ(grid.footerText(2), QStringLiteral("50512.5"));
}
