/*
 * Tests a data grid over the Deposit table through its footers, sorting, find, xlsx export and
 * layout. The base fixture inserts four deposits and sets four columns before each test. Footers
 * are checked after whole loads and after page-by-page loads; a lazy load's totals come later, so
 * those tests wait until totalsPending turns false. The layout fixture adds one wide row and two
 * more columns, shows the grid and loads every row. It then checks footer cells, frozen columns
 * and column widths against the real header geometry.
 */
#include "OtherProgramAt.h"
#include "TestProgram.h"
#include "WindowProbe.h"
#include "XlsxReader.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

// Fixture giving every test the same four deposits and a fresh grid with a text, a count and two
// sum columns.
class DataGridTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        // Cash is stored as numbers and AmountCash as text, with S3's amount empty and S4's member
        // number not numeric. Summed, Cash is 50 + 12.5 - 20 + 7.25 = 49.75 and AmountCash is 10 +
        // 2.5 + 0.1 = 12.6, the empty text adding nothing.
        const QList<QVariantList> rows = {{"S1", "100", 50.0, "10"},
                                          {"S2", "101", 12.5, "2.5"},
                                          {"S3", "100", -20.0, ""},
                                          {"S4", "abc", 7.25, "0.1"}};
        for (const QVariantList &r : rows)
            Db::exec(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash,AmountCash) values(?,?,?,?)"), r);
        // The fourth field of the first column is a fixed footer label. The Count column's footer
        // is the number of rows shown, and each Sum column's footer is the total of its column.
        grid.setColumns({{QStringLiteral("流水编号"), QStringLiteral("SerialNO"), DataGrid::Text, QStringLiteral("总计:")},
                         {QStringLiteral("会员编号"), QStringLiteral("MemberNO"), DataGrid::Count},
                         {QStringLiteral("实收金额"), QStringLiteral("Cash"), DataGrid::Sum},
                         {QStringLiteral("充值金额"), QStringLiteral("AmountCash"), DataGrid::Sum}});
    }
    // Collects SerialNO row by row in the order the grid shows, so sort tests can compare whole
    // orders.
    QStringList serials() const
    {
        QStringList out;
        for (int r = 0; r < grid.rowCount(); ++r)
            out << grid.value(r, QStringLiteral("serialno")).toString();
        return out;
    }
    DataGrid grid;
};

// A sum beyond what is summed exactly (nine trillion yuan) shows no figure,
// whole or read page by page; the other footers keep theirs.
TEST_F(DataGridTest, ASumBeyondTheExactRangeIsToldNotShown)
{
    // Two rows of 5e12 push Cash past the range: 1e13 + 49.75. AmountCash stays small at 12.6 + 1
    // + 1 = 14.6, and the count becomes 4 + 2 = 6.
    for (int i = 0; i < 2; ++i)
        Db::exec(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash,AmountCash) values(?,?,?,?)"),
                 {QStringLiteral("B%1").arg(i), "100", 5e12, "1"});
    grid.load(QStringLiteral("select * from Deposit"));
    EXPECT_EQ(grid.footerText(2), Decimal::BeyondRange);
    EXPECT_EQ(grid.footerText(3), "14.6");
    EXPECT_EQ(grid.footerText(1), "6");
    // RowNo is the key column for reading page by page. Its footers are summed by the database and
    // arrive later, hence the wait.
    grid.loadLazily(QStringLiteral("select *, rowid as RowNo from Deposit order by rowid desc"), {},
                    QStringLiteral("RowNo"));
    ASSERT_TRUE(waitUntil([this] { return !grid.totalsPending(); }));
    EXPECT_EQ(grid.footerText(2), Decimal::BeyondRange);
    EXPECT_EQ(grid.footerText(3), "14.6");
    // Only S2 has member 101, so the Cash footer must come back from the out-of-range text to a
    // figure.
    grid.load(QStringLiteral("select * from Deposit where MemberNO=?"), {QStringLiteral("101")});
    EXPECT_EQ(grid.footerText(2), "12.5") << "a list within the range shows its figure again";
}

// Footers add amounts exactly up to the edges of the range and say
// 超出范围 past them, whole or read page by page, amounts held as numbers or
// as text alike.
TEST_F(DataGridTest, FootersAddExactlyUpToTheEdgesOfTheRange)
{
    // One footer scenario: the amounts inserted and the footer expected in both sum columns.
    struct Case
    {
        const char *what;
        QList<double> amounts;
        int cents; // added that many times: 0.01 each, or -0.01 when the first amount is below 0
        QString footer;
    };
    // Worked totals: 4e12 plus a hundred cents gives 4000000000001; 0.1 + 0.2 - 0.3 must be
    // exactly 0; and 0.375 - 1.005 gives -0.63. The highest total shown is 9223372036854.77, and
    // one more cent is past it.
    const QList<Case> cases = {
        {"four trillion and a hundred cents", {4e12}, 100, "4000000000001"},
        {"the same below 0", {-4e12}, 100, "-4000000000001"},
        {"cents that cancel", {0.1, 0.2, -0.3}, 0, "0"},
        {"three decimals", {0.125, 0.125, 0.125, -1.005}, 0, "-0.63"},
        {"millionths, a half of one to even", {0.000001, 0.0000005, 0.0000015}, 0, "0.000003"},
        {"the top of the range", {9223372036854, 0.77}, 0, "9223372036854.77"},
        {"past the top", {9223372036854, 0.78}, 0, Decimal::BeyondRange},
        {"the bottom of the range", {-9223372036854, -0.77}, 0, "-9223372036854.77"},
        {"past the bottom", {-9223372036854, -0.78}, 0, Decimal::BeyondRange},
    };
    const QString all = QStringLiteral("select *, rowid as RowNo from Deposit order by rowid desc");
    for (const Case &c : cases) {
        Db::exec(QStringLiteral("delete from Deposit"));
        // The cases are extended on a copy, so each case keeps its own amounts for its messages.
        QList<double> amounts = c.amounts;
        for (int i = 0; i < c.cents; ++i)
            amounts << (c.amounts.first() < 0 ? -0.01 : 0.01);
        // Each amount goes into Cash as a number and into AmountCash as text from Decimal::text,
        // so both footers must reach the same total.
        for (const double amount : amounts)
            Db::exec(QStringLiteral("insert into Deposit(SerialNO,Cash,AmountCash) values('S',?,?)"),
                     {amount, Decimal::text(amount)});
        grid.load(all);
        EXPECT_EQ(grid.footerText(2), c.footer) << c.what << ", loaded whole";
        EXPECT_EQ(grid.footerText(3), c.footer) << c.what << ", loaded whole, text";
        grid.loadLazily(all, {}, QStringLiteral("RowNo"));
        ASSERT_TRUE(waitUntil([this] { return !grid.totalsPending(); }));
        EXPECT_EQ(grid.footerText(2), c.footer) << c.what << ", summed by the database";
        EXPECT_EQ(grid.footerText(3), c.footer) << c.what << ", summed by the database, text";
    }
}

// Another terminal records a deposit just after the rows are read: the
// footers of rows loaded whole are those of the rows shown.
TEST_F(DataGridTest, FootersOfRowsLoadedWholeAreThoseOfTheRowsShown)
{
    {
        // The insert is tied to a select count(*) read. came() staying false shows the whole load
        // made no such read, so S5 never reaches the footers.
        OtherProgramAt other(QStringLiteral("select count(*)"), OtherProgramAt::Recording,
                             QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash,AmountCash) "
                                            "values('S5','100',500,'500')"));
        grid.load(QStringLiteral("select * from Deposit where MemberNO=?"), {QStringLiteral("100")});
        EXPECT_FALSE(other.came()) << "a whole load's footers take no second read";
    }
    // Only S1 and S3 belong to member 100: a count of 2, Cash 50 - 20 = 30, and AmountCash 10, as
    // S3's text is empty.
    EXPECT_EQ(serials(), QStringList({"S1", "S3"}));
    EXPECT_EQ(grid.footerText(1), "2");
    EXPECT_EQ(grid.footerText(2), "30");
    EXPECT_EQ(grid.footerText(3), "10");
}

TEST_F(DataGridTest, FootersFollowTheRowsShown)
{
    // Before any load the label shows and the count and sum footers read zero.
    EXPECT_EQ(grid.footerText(0), "总计:");
    EXPECT_EQ(grid.footerText(1), "0");
    EXPECT_EQ(grid.footerText(2), "0");

    grid.load(QStringLiteral("select * from Deposit"));
    EXPECT_EQ(grid.footerText(1), "4");
    EXPECT_EQ(grid.footerText(2), "49.75");
    EXPECT_EQ(grid.footerText(3), "12.6") << "text amounts are summed as numbers";
    // Row 1 is S2 and column 2 is Cash; the stored 12.5 is shown as is.
    EXPECT_EQ(grid.cellText(1, 2), "12.5");

    grid.load(QStringLiteral("select * from Deposit where MemberNO=?"), {QStringLiteral("100")});
    EXPECT_EQ(grid.footerText(1), "2");
    EXPECT_EQ(grid.footerText(2), "30");
    // A failing query throws Db::Error, and the grid is left with no rows.
    EXPECT_THROW(grid.load(QStringLiteral("select * from NoSuchTable")), Db::Error);
    EXPECT_EQ(grid.rowCount(), 0);
}

// A first click sorts descending: by Cash that is 50, 12.5, 7.25, -20, giving S1, S2, S4, S3. Each
// further click on the same title reverses the order.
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
    // MemberNO descending without case: "abc" sorts above "101" and "100", so S4 comes first.
    grid.titleClick(1);
    EXPECT_EQ(serials().first(), "S4") << "another title starts again descending; text without case";
    // a click on the header itself does the same
    grid.view()->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(serials(), QStringList({"S4", "S3", "S2", "S1"}));
}

// The sort arrow shows the order the rows are in, and none on a grid whose
// titles do not sort.
TEST_F(DataGridTest, TheSortArrowShowsOnlyTheOrderOfTheRows)
{
    grid.resize(600, 300);
    grid.show();
    grid.load(QStringLiteral("select * from Deposit"));
    QHeaderView *header = grid.view()->horizontalHeader();
    // Clicks 5 pixels inside the section's left edge, at half the header's height, through the
    // header viewport. This runs Qt's own sort-indicator handling as well as the grid's.
    auto click = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    click(2);
    EXPECT_EQ(serials(), QStringList({"S1", "S2", "S4", "S3"}));
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // With title sorting off, the click on column 1 must change neither the rows nor the
    // indicator's section, and the arrow is hidden.
    grid.setSortingByTitle(false);
    click(1);
    EXPECT_EQ(serials(), QStringList({"S1", "S2", "S4", "S3"})) << "no sort";
    EXPECT_FALSE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 2) << "the arrow turned by the click is put back";
}

TEST_F(DataGridTest, ASortKeepsTheCurrentRowOnItsRecordAndTellsItsNewPlace)
{
    grid.load(QStringLiteral("select * from Deposit"));
    grid.setCurrentRow(0); // S1
    // The spy is made after setCurrentRow, so only the sorts' signals are counted.
    QSignalSpy moved(&grid, &DataGrid::currentRowChanged);
    grid.titleClick(2); // descending: S1 stays first
    grid.titleClick(2); // ascending: S1 goes last
    EXPECT_EQ(serials(), QStringList({"S3", "S4", "S2", "S1"}));
    EXPECT_EQ(grid.currentRow(), 3);
    EXPECT_EQ(grid.currentValue(QStringLiteral("SerialNO")).toString(), "S1");
    const QModelIndexList selected = grid.view()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().row(), 3) << "the highlight went with the record";
    // The first sort leaves S1 at row 0 and still signals 0; the second moves it to 3.
    ASSERT_EQ(moved.size(), 2) << "each sort tells where the current row is";
    EXPECT_EQ(moved.at(0).at(0).toInt(), 0);
    EXPECT_EQ(moved.at(1).at(0).toInt(), 3);

    // Without a current row a sort has nothing to tell.
    grid.setCurrentRow(-1);
    // Clears the spy so that only the signals of the next sort are counted.
    moved.clear();
    grid.titleClick(0);
    EXPECT_EQ(grid.currentRow(), -1);
    EXPECT_EQ(moved.size(), 0);
}

TEST_F(DataGridTest, FindSelectsTheNextMatchingRowAndWraps)
{
    grid.load(QStringLiteral("select * from Deposit"));
    // "100" matches the member number of S1 (row 0) and S3 (row 2). The third search wraps back to
    // row 0.
    EXPECT_TRUE(grid.findNext(QStringLiteral("100")));
    EXPECT_EQ(grid.currentRow(), 0);
    EXPECT_TRUE(grid.findNext(QStringLiteral("100")));
    EXPECT_EQ(grid.currentRow(), 2);
    EXPECT_TRUE(grid.findNext(QStringLiteral("100")));
    EXPECT_EQ(grid.currentRow(), 0);
    // "ABC" finds S4's "abc", so matching ignores case.
    EXPECT_TRUE(grid.findNext(QStringLiteral("ABC")));
    EXPECT_EQ(grid.currentValue(QStringLiteral("SerialNO")).toString(), "S4");
    EXPECT_FALSE(grid.findNext(QStringLiteral("zzz")));

    // The answer is set before find() asks for a search text. No row holds it, so the not-found
    // message is expected.
    program.dialogs.answer(QStringLiteral("nothing"));
    grid.find();
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("没有找到\"nothing\"")));
}

TEST_F(DataGridTest, ExportWritesTitlesAndRowsAsShownWithNumbersAsNumbers)
{
    // Sorting Cash descending and then moving it to the first place checks that export follows
    // both the row order and the column order shown.
    grid.load(QStringLiteral("select * from Deposit"));
    grid.titleClick(2);
    grid.view()->horizontalHeader()->moveSection(2, 0);
    const QString file = program.file(QStringLiteral("out.xlsx"));
    ASSERT_TRUE(grid.exportTo(file));
    const QList<QVariantList> rows = readXlsxSheet(file);
    // One title row plus four data rows.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0], QVariantList({"实收金额", "流水编号", "会员编号", "充值金额"}));
    EXPECT_EQ(rows[1], QVariantList({50.0, "S1", "100", 10.0}))
        << "a summed column is written as numbers, also where the amounts are stored as text";
    // The last row is S3: Cash -20 written as a number, and its empty AmountCash cell left out, so
    // the row has three cells.
    EXPECT_EQ(rows[4].value(0), QVariant(-20.0));
    EXPECT_EQ(rows[4].size(), 3) << "an empty text cell is not written";

    QString error;
    // A folder that does not exist makes the export fail and fills the error text.
    EXPECT_FALSE(grid.exportTo(program.file(QStringLiteral("no/such/folder/out.xlsx")), &error));
    EXPECT_FALSE(error.isEmpty());
}

// Fixture with a shown, narrow grid whose columns together are wider than the grid.
class DataGridLayoutTest : public DataGridTest
{
protected:
    void SetUp() override
    {
        DataGridTest::SetUp();
        // A fifth row of long values widens the columns, so the 520-pixel grid must scroll.
        Db::exec(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash,AmountCash,Operator,adddatetime) "
                                "values('20260101120000','1234567890开卡费用',123456.75,'9','管理员张三','2026/01/01 12:00:00')"));
        grid.setColumns({{QStringLiteral("流水编号"), QStringLiteral("SerialNO"), DataGrid::Text, QStringLiteral("总计:")},
                         {QStringLiteral("会员编号"), QStringLiteral("MemberNO"), DataGrid::Count},
                         {QStringLiteral("实收金额"), QStringLiteral("Cash"), DataGrid::Sum},
                         {QStringLiteral("非会员计次消费金额"), QStringLiteral("AmountCash"), DataGrid::Sum},
                         {QStringLiteral("操作员"), QStringLiteral("Operator")},
                         {QStringLiteral("存款日期"), QStringLiteral("adddatetime")}});
        grid.resize(520, 300);
        grid.show();
        grid.load(QStringLiteral("select * from Deposit"));
    }
    // Each footer cell covers its title's width, cut only where the column
    // passes under the frozen columns or beyond the grid's right edge.
    void expectFootersUnderTitles(const char *when)
    {
        // Starts from the viewport's left edge in grid coordinates, then moves it right past the
        // frozen titles, so scrolled footers are clipped where the frozen columns end.
        const QWidget *viewport = grid.view()->viewport();
        int scrollLeft = viewport->mapTo(&grid, QPoint(0, 0)).x();
        // QRect::right is inclusive, so the visible right limit used below is scrollRight - 1.
        const int scrollRight = scrollLeft + viewport->width();
        for (int c = 0; c < grid.frozenColumns(); ++c)
            scrollLeft += gridTitleRect(grid, c).width();
        for (int c = 0; c < grid.columns().size(); ++c) {
            // A column counts as frozen only when a frozen view exists and shows that column.
            const bool frozen = grid.frozenView() && !grid.frozenView()->isColumnHidden(c);
            const QRect title = gridTitleRect(grid, c);
            const int left = frozen ? title.left() : qMax(title.left(), scrollLeft);
            const int right = frozen ? title.right() : qMin(title.right(), scrollRight - 1);
            const QRect footer = grid.footerRect(c);
            // A column scrolled fully out of sight must have an empty footer rect.
            if (left > right) {
                EXPECT_TRUE(footer.isEmpty()) << when << ", column " << c << " is out of sight";
                continue;
            }
            EXPECT_EQ(footer.left(), left) << when << ", column " << c;
            EXPECT_EQ(footer.right(), right) << when << ", column " << c;
        }
    }
};

TEST_F(DataGridLayoutTest, FooterCellsStayUnderTheirColumns)
{
    // The four fixture rows plus the wide one.
    ASSERT_EQ(grid.rowCount(), 5);
    const QHeaderView *header = grid.view()->horizontalHeader();
    EXPECT_EQ(gridTitleRect(grid, 0).left(), grid.footerRect(0).left());
    expectFootersUnderTitles("rows shown");

    // Widening, moving and then scrolling each relayout the footers, and each case is checked in
    // turn.
    grid.view()->horizontalHeader()->resizeSection(1, header->sectionSize(1) + 37);
    expectFootersUnderTitles("after a resize");
    grid.view()->horizontalHeader()->moveSection(2, 0);
    expectFootersUnderTitles("after a move");
    grid.view()->horizontalScrollBar()->setValue(60);
    // A scroll value of 60 only holds if the content is wider than the viewport.
    ASSERT_GT(grid.view()->horizontalScrollBar()->value(), 0) << "the columns are wider than the grid";
    expectFootersUnderTitles("after a scroll");
}

TEST_F(DataGridLayoutTest, FrozenColumnsStayWhileTheOthersScroll)
{
    // A narrower grid leaves room to scroll past the frozen columns.
    grid.resize(360, 300);
    // Freezing 2 columns shows columns 0 and 1 in the frozen view and hides the rest there.
    grid.setFrozenColumns(2);
    ASSERT_NE(grid.frozenView(), nullptr);
    EXPECT_FALSE(grid.frozenView()->isColumnHidden(1));
    EXPECT_TRUE(grid.frozenView()->isColumnHidden(2));
    const QRect first = gridTitleRect(grid, 0), second = gridTitleRect(grid, 1);
    const int third = gridTitleRect(grid, 2).left();

    grid.view()->horizontalScrollBar()->setValue(80);
    ASSERT_GT(grid.view()->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(gridTitleRect(grid, 0), first) << "frozen columns do not scroll";
    EXPECT_EQ(gridTitleRect(grid, 1), second);
    EXPECT_LT(gridTitleRect(grid, 2).left(), third) << "the others scroll";
    EXPECT_EQ(grid.footerRect(0).left(), first.left());
    // Right edges are compared as left + width, which avoids QRect's inclusive right.
    EXPECT_EQ(grid.footerRect(1).left() + grid.footerRect(1).width(), second.left() + second.width());
    for (int c = 2; c < grid.columns().size(); ++c)
        if (!grid.footerRect(c).isEmpty()) {
            // Any footer still in sight starts at or right of the frozen columns' end.
            EXPECT_GE(grid.footerRect(c).left(), second.left() + second.width())
                << "a scrolled footer passes under the frozen ones, column " << c;
        }
    expectFootersUnderTitles("frozen and scrolled");

    // Frozen columns are not moved, and nothing moves in among them.
    QHeaderView *header = grid.view()->horizontalHeader();
    // Moving column 4 into the frozen area is undone; moving 5 to place 2 is among the scrolling
    // columns and is kept.
    header->moveSection(4, 0);
    EXPECT_EQ(header->logicalIndex(0), 0);
    EXPECT_EQ(header->logicalIndex(1), 1);
    header->moveSection(5, 2);
    EXPECT_EQ(header->logicalIndex(2), 5) << "the scrolling columns still move among themselves";

    // The frozen columns select the same rows as the grid.
    grid.setCurrentRow(3);
    EXPECT_EQ(grid.frozenView()->currentIndex().row(), 3);
    grid.frozenView()->setCurrentIndex(grid.frozenView()->model()->index(1, 0));
    EXPECT_EQ(grid.currentRow(), 1);
}

TEST_F(DataGridLayoutTest, ColumnsFitTitlesAndRowsAndTheLastTextColumnTakesTheSpareWidth)
{
    const QHeaderView *header = grid.view()->horizontalHeader();
    // Each column must fit its title's size hint and be more than 6 pixels wider than any of its
    // cell texts.
    const QFontMetrics metrics(grid.view()->font());
    for (int c = 0; c < grid.columns().size(); ++c) {
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << "title of column " << c;
        for (int r = 0; r < grid.rowCount(); ++r)
            EXPECT_GT(header->sectionSize(c), metrics.horizontalAdvance(grid.cellText(r, c)) + 6)
                << "row " << r << ", column " << c << ": " << grid.cellText(r, c).toStdString();
    }

    // Wide enough for all: the spare width goes to the last column, as it holds text.
    grid.resize(2000, 300);
    // At 2000 pixels the sections fill the viewport exactly. The next 100 pixels all go to column
    // 5, the last column, which holds text.
    int total = 0;
    for (int c = 0; c < grid.columns().size(); ++c)
        total += header->sectionSize(c);
    EXPECT_EQ(total, grid.view()->viewport()->width());
    const int lastBefore = header->sectionSize(5);
    grid.resize(2100, 300);
    EXPECT_EQ(header->sectionSize(5), lastBefore + 100);

    // A width set by hand is kept.
    grid.view()->horizontalHeader()->resizeSection(0, 40);
    grid.load(QStringLiteral("select * from Deposit"));
    grid.resize(2000, 300);
    EXPECT_EQ(header->sectionSize(0), 40);
}

} // namespace
