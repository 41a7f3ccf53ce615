#include "TestProgram.h"
#include "XlsxReader.h"
#include "foundation/DataGrid.h"
#include "foundation/Database.h"

#include <QHeaderView>
#include <QTableView>

namespace {

class DataGridTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        const QList<QVariantList> rows = {{"S1", "100", 50.0, "10"},
                                          {"S2", "101", 12.5, "2.5"},
                                          {"S3", "100", -20.0, ""},
                                          {"S4", "abc", 7.25, "0.1"}};
        for (const QVariantList &r : rows)
            Db::exec(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash,AmountCash) values(?,?,?,?)"), r);
        grid.setColumns({{QStringLiteral("流水编号"), QStringLiteral("SerialNO"), DataGrid::Text, QStringLiteral("总计:")},
                         {QStringLiteral("会员编号"), QStringLiteral("MemberNO"), DataGrid::Count},
                         {QStringLiteral("实收金额"), QStringLiteral("Cash"), DataGrid::Sum},
                         {QStringLiteral("充值金额"), QStringLiteral("AmountCash"), DataGrid::Sum}});
    }
    QStringList serials() const
    {
        QStringList out;
        for (int r = 0; r < grid.rowCount(); ++r)
            out << grid.value(r, QStringLiteral("serialno")).toString();
        return out;
    }
    DataGrid grid;
};

TEST_F(DataGridTest, FootersFollowTheRowsShown)
{
    EXPECT_EQ(grid.footerText(0), "总计:");
    EXPECT_EQ(grid.footerText(1), "0");
    EXPECT_EQ(grid.footerText(2), "0");

    grid.load(QStringLiteral("select * from Deposit"));
    EXPECT_EQ(grid.footerText(1), "4");
    EXPECT_EQ(grid.footerText(2), "49.75");
    EXPECT_EQ(grid.footerText(3), "12.6") << "text amounts are summed as numbers";
    EXPECT_EQ(grid.cellText(1, 2), "12.5");

    grid.load(QStringLiteral("select * from Deposit where MemberNO=?"), {QStringLiteral("100")});
    EXPECT_EQ(grid.footerText(1), "2");
    EXPECT_EQ(grid.footerText(2), "30");
    EXPECT_THROW(grid.load(QStringLiteral("select * from NoSuchTable")), Db::Error);
    EXPECT_EQ(grid.rowCount(), 0);
}

TEST_F(DataGridTest, TitleClicksSortDescendingFirstThenAlternate)
{
    grid.load(QStringLiteral("select * from Deposit"));
    EXPECT_EQ(serials(), QStringList({"S1", "S2", "S3", "S4"})) << "as the database returns them";
    grid.titleClick(2);
    EXPECT_EQ(serials(), QStringList({"S1", "S2", "S4", "S3"})) << "numbers by value, descending";
    grid.titleClick(2);
    EXPECT_EQ(serials(), QStringList({"S3", "S4", "S2", "S1"}));
    grid.titleClick(2);
    EXPECT_EQ(serials(), QStringList({"S1", "S2", "S4", "S3"}));
    grid.titleClick(1);
    EXPECT_EQ(serials().first(), "S4") << "another title starts again descending; text without case";
    // a click on the header itself does the same
    grid.view()->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(serials(), QStringList({"S4", "S3", "S2", "S1"}));
}

TEST_F(DataGridTest, FindSelectsTheNextMatchingRowAndWraps)
{
    grid.load(QStringLiteral("select * from Deposit"));
    EXPECT_TRUE(grid.findNext(QStringLiteral("100")));
    EXPECT_EQ(grid.currentRow(), 0);
    EXPECT_TRUE(grid.findNext(QStringLiteral("100")));
    EXPECT_EQ(grid.currentRow(), 2);
    EXPECT_TRUE(grid.findNext(QStringLiteral("100")));
    EXPECT_EQ(grid.currentRow(), 0);
    EXPECT_TRUE(grid.findNext(QStringLiteral("ABC")));
    EXPECT_EQ(grid.currentValue(QStringLiteral("SerialNO")).toString(), "S4");
    EXPECT_FALSE(grid.findNext(QStringLiteral("zzz")));

    program.dialogs.answer(QStringLiteral("nothing"));
    grid.find();
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("没有找到\"nothing\"")));
}

TEST_F(DataGridTest, ExportWritesTitlesAndRowsAsShownWithNumbersAsNumbers)
{
    grid.load(QStringLiteral("select * from Deposit"));
    grid.titleClick(2);
    grid.view()->horizontalHeader()->moveSection(2, 0);
    const QString file = program.file(QStringLiteral("out.xlsx"));
    ASSERT_TRUE(grid.exportTo(file));
    const QList<QVariantList> rows = readXlsxSheet(file);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0], QVariantList({"实收金额", "流水编号", "会员编号", "充值金额"}));
    EXPECT_EQ(rows[1], QVariantList({50.0, "S1", "100", "10"}));
    EXPECT_EQ(rows[4].value(0), QVariant(-20.0));
    EXPECT_EQ(rows[4].size(), 3) << "an empty text cell is not written";

    QString error;
    EXPECT_FALSE(grid.exportTo(program.file(QStringLiteral("no/such/folder/out.xlsx")), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
