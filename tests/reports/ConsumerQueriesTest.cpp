#include "DatabaseLock.h"
#include "OtherProgramHolding.h"
#include "ScrollBarHandle.h"
#include "TestProgram.h"
#include "WindowProbe.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Session.h"
#include "reports/ConsumerQueries.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

class ConsumerQueriesTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        Clock::setNow(QDateTime(QDate(2026, 5, 31), QTime(15, 0, 0)));
        Session::IsICCard = false;
    }

    static void sale(const QString &serial, const QString &member, const QString &name, const QString &paid,
                     const QString &date)
    {
        Db::exec(QStringLiteral("insert into ConsumerRecord(SerialNO,MemberCode,MemberName,SumMoney,PaidMoney,QueryDate) "
                                "values(?,?,?,?,?,?)"),
                 {serial, member, name, paid, paid, date});
    }
    static void use(const QString &serial, const QString &member, const QString &times, const QString &date)
    {
        Db::exec(QStringLiteral("insert into ConsumerTimeRecord(SerialNO,CardName1,MemberName,CTimes,QueryDate) "
                                "values(?,?,?,?,?)"),
                 {serial, member, member == "-" ? "非会员" : "会员" + member, times, date});
    }
    // `count` sales of one member on 2026/05/30, S000 the oldest.
    static void salesOfOneDay(int count)
    {
        Db::Transaction transaction;
        for (int i = 0; i < count; ++i)
            sale(QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')), "M1", "张三", "1", "2026/05/30");
        transaction.commit();
    }
    static QStringList column(const DataGrid *grid, const QString &field)
    {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->value(r, field).toString();
        return out;
    }
    static void query(DateRangeList &w, const QString &member)
    {
        w.edt1->setText(member);
        w.btn1->click();
    }
    // The sales of a query are read beside the window: waits until the grid
    // lists `expected` in the field's column; what it listed last otherwise.
    static ::testing::AssertionResult lists(const DataGrid *grid, const QString &field, const QStringList &expected)
    {
        QStringList shown;
        if (waitUntil([&] { return (shown = column(grid, field)) == expected; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "listed: " << shown.join(QLatin1Char(',')).toStdString();
    }
    // While it lives, the read of a lazy load stops after its first page.
    struct HoldAfterFirstPage
    {
        HoldAfterFirstPage() { DataGrid::holdReadAfterFirstPage(true); }
        ~HoldAfterFirstPage() { DataGrid::holdReadAfterFirstPage(false); }
    };
    // Waits until the count and the sums of the grid's list are made.
    static bool counted(const DataGrid *grid)
    {
        return waitUntil([grid] { return !grid->totalsPending(); });
    }
};

// Whatever the operator pastes into the member box, the search runs: the box
// takes as much as any member number holds (a card's whole serial read as a
// number, 25 digits: found whole), never a text the database refuses to
// search for (32,767 characters were refused as "数据库出错 (错误代码 1)").
TEST_F(ConsumerQueriesTest, AnyPastedMemberTextIsSearchedAndAWholeMemberNumberFound)
{
    const QString longest = "1208925819614629174706175"; // a 10-byte serial, all ones
    sale("S1", longest, "甲", "10", "2026/05/01");
    sale("S2", "77", "乙", "5", "2026/05/02");
    DateRangeList w(ConsumerQueries::MemberConsumerQuery());
    w.show();
    auto *box = w.findChild<QLineEdit *>("edt1");
    auto *query = w.findChild<QPushButton *>("btn1");
    ASSERT_TRUE(box && query);
    for (const QString &pasted : {"A" + QString(32766, QChar(0x4F1A)), longest}) {
        box->clear();
        QApplication::clipboard()->setText(pasted);
        box->paste();
        ASSERT_FALSE(box->text().isEmpty());
        query->click();
        ASSERT_TRUE(counted(w.DBGridEh1));
        EXPECT_TRUE(program.dialogs.texts().isEmpty()) << program.dialogs.texts().join("|").toStdString();
    }
    EXPECT_TRUE(lists(w.DBGridEh1, "SerialNO", {"S1"}));
}

TEST_F(ConsumerQueriesTest, SalesListMatchesMemberAsPartAndNeverListsWalkInTimes)
{
    sale("S1", "77", "甲", "10", "2026/05/01");
    sale("S2", "770", "乙", "20.5", "2026/05/02");
    sale("S3", "177", "丙", "30", "2026/05/03");
    sale("S4", "78", "丁", "5", "2026/05/04");
    sale("S5", "-", "非会员制", "8", "2026/05/05");
    sale("S6", "-", "计次消费", "15", "2026/05/06");
    sale("S7", "77", "甲", "1", "2025/01/01"); // long before the preset dates
    sale("S8", "7%7", "戊", "2", "2026/05/07");
    sale("S9", "7_7", "己", "3", "2026/05/08");

    DateRangeList w(ConsumerQueries::MemberConsumerQuery());
    w.show();
    EXPECT_EQ(w.windowTitle(), "会员消费查询明细表");
    EXPECT_EQ(w.edt1->toolTip(), "提示: 支持模糊查询");
    EXPECT_TRUE(lists(w.DBGridEh1, "SerialNO", {"S9", "S8", "S7", "S5", "S4", "S3", "S2", "S1"}))
        << "every sale at opening, newest first, without walk-in counted-times sales";

    query(w, "77");
    EXPECT_TRUE(lists(w.DBGridEh1, "SerialNO", {"S3", "S2", "S1"}));
    ASSERT_TRUE(counted(w.DBGridEh1));
    EXPECT_EQ(w.DBGridEh1->footerText(1), "3");
    EXPECT_EQ(w.DBGridEh1->footerText(5), "60.50");
    query(w, "");
    EXPECT_TRUE(lists(w.DBGridEh1, "SerialNO", {"S9", "S8", "S5", "S4", "S3", "S2", "S1"}));
    query(w, "-");
    EXPECT_TRUE(lists(w.DBGridEh1, "MemberName", {"非会员制"}));
    query(w, "%");
    EXPECT_TRUE(lists(w.DBGridEh1, "SerialNO", {"S8"})) << "a typed % stands for itself";
    query(w, "7_");
    EXPECT_TRUE(lists(w.DBGridEh1, "SerialNO", {"S9"}));
    query(w, "1'7");
    ASSERT_TRUE(counted(w.DBGridEh1));
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0);
    EXPECT_TRUE(program.dialogs.records().isEmpty());
}

TEST_F(ConsumerQueriesTest, SelectedSaleShowsItsGoodsLines)
{
    sale("S1", "77", "甲", "25", "2026/05/01");
    sale("S2", "78", "乙", "3", "2026/05/02");
    const QString lines = QStringLiteral("insert into ConsumerRecordList(SerialNO,ProCode,ProName,MeasurementUnit,Qs,"
                                         "UnitPrice,QueryDate) values(?,?,?,?,?,?,?)");
    Db::exec(lines, {"S1", "P1", "可乐", "瓶", 2, 2.5, "2026/05/01"});
    Db::exec(lines, {"S1", "P2", "面包", "个", 4, 5, "2026/05/01"});
    Db::exec(lines, {"S2", "P1", "可乐", "瓶", 1, 3, "2026/05/02"});

    DateRangeList w(ConsumerQueries::MemberConsumerQuery());
    w.show();
    auto *lineGrid = w.findChild<DataGrid *>("DBGridEh2");
    ASSERT_NE(lineGrid, nullptr);
    EXPECT_TRUE(lists(lineGrid, "ProCode", {"P1"})) << "the newest sale is selected";
    w.DBGridEh1->setCurrentRow(1);
    EXPECT_EQ(column(lineGrid, "SAM"), QStringList({"5", "20"}));
    EXPECT_EQ(lineGrid->footerText(1), "2");
    EXPECT_EQ(lineGrid->footerText(3), "6");
    EXPECT_EQ(lineGrid->footerText(5), "25.00");
    EXPECT_EQ(lineGrid->cellText(0, 4), "2.50");

    query(w, "999");
    ASSERT_TRUE(counted(w.DBGridEh1));
    EXPECT_EQ(lineGrid->rowCount(), 0) << "no sale, no lines";
}

TEST_F(ConsumerQueriesTest, OpensOnTheNewestSalesAndCountsAllOfThemAfter)
{
    {
        Db::Transaction transaction;
        for (int i = 0; i < 450; ++i)
            sale(QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')), i % 5 ? "77" : "-", i % 5 ? "甲" : "非会员制",
                 "2", "2024/01/01");
        sale("T", "-", "计次消费", "9", "2024/01/01");
        transaction.commit();
    }
    const QString line = QStringLiteral("insert into ConsumerRecordList(SerialNO,ProCode,Qs,UnitPrice) values(?,?,?,?)");
    Db::exec(line, {"S449", "P1", 1, 2});
    Db::exec(line, {"S000", "P2", 2, 1});

    // The count waits until the first page was looked at, however late
    // that page comes.
    auto hold = std::make_unique<HoldAfterFirstPage>();
    DateRangeList w(ConsumerQueries::MemberConsumerQuery());
    ASSERT_TRUE(waitUntil([&w] { return w.DBGridEh1->rowCount() > 0; }));
    EXPECT_EQ(w.DBGridEh1->rowCount(), 200) << "only the newest page is read while the window opens";
    EXPECT_EQ(w.DBGridEh1->footerText(1), "");
    EXPECT_EQ(w.DBGridEh1->value(0, "SerialNO").toString(), "S449");
    auto *lineGrid = w.findChild<DataGrid *>("DBGridEh2");
    ASSERT_NE(lineGrid, nullptr);
    EXPECT_TRUE(lists(lineGrid, "ProCode", {"P1"}));
    hold.reset();

    w.show();
    ASSERT_TRUE(waitUntil([&w] { return !w.DBGridEh1->totalsPending(); }));
    EXPECT_EQ(w.DBGridEh1->rowCount(), 450);
    EXPECT_EQ(w.DBGridEh1->footerText(1), "450");
    EXPECT_EQ(w.DBGridEh1->footerText(5), "900.00");
    w.DBGridEh1->setCurrentRow(449);
    EXPECT_EQ(w.DBGridEh1->currentValue("SerialNO").toString(), "S000");
    EXPECT_EQ(column(lineGrid, "ProCode"), QStringList({"P2"}));

    // The sales take most of the window, far more than two rows.
    auto *sales = w.findChild<QGroupBox *>("grpList");
    auto *lines = w.findChild<QGroupBox *>("grpLines");
    ASSERT_TRUE(sales && lines);
    EXPECT_GE(sales->height(), 2 * lines->height());
    EXPECT_GE(w.DBGridEh1->view()->viewport()->height() / w.DBGridEh1->view()->rowHeight(0), 10);
}

// A query over many sales shows its newest page at once and counts beside
// the window, as the opening does.
TEST_F(ConsumerQueriesTest, AQueryOfManySalesShowsItsFirstPageAtOnce)
{
    {
        Db::Transaction transaction;
        for (int i = 0; i < 450; ++i)
            sale(QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')), "77", "甲", "2", "2026/05/01");
        sale("OLD", "77", "甲", "2", "2025/01/01");
        transaction.commit();
    }
    DateRangeList w(ConsumerQueries::MemberConsumerQuery());
    w.show();
    ASSERT_TRUE(waitUntil([&w] { return !w.DBGridEh1->totalsPending(); }));
    ASSERT_EQ(w.DBGridEh1->rowCount(), 451);
    {
        HoldAfterFirstPage hold; // however late the first page comes, the count comes after it
        query(w, "77");
        ASSERT_TRUE(waitUntil([&w] { return w.DBGridEh1->rowCount() > 0; }));
        EXPECT_TRUE(w.DBGridEh1->totalsPending());
        EXPECT_EQ(w.DBGridEh1->rowCount(), 200);
        EXPECT_EQ(w.DBGridEh1->currentValue("SerialNO").toString(), "S449") << "the newest sale selected";
    }
    ASSERT_TRUE(waitUntil([&w] { return !w.DBGridEh1->totalsPending(); }));
    EXPECT_EQ(w.DBGridEh1->rowCount(), 450);
    EXPECT_EQ(w.DBGridEh1->footerText(1), "450");
    EXPECT_EQ(w.DBGridEh1->footerText(5), "900.00");
    EXPECT_EQ(w.DBGridEh1->value(449, "SerialNO").toString(), "S000");
}

TEST_F(ConsumerQueriesTest, UsesListMatchesMemberExactly)
{
    use("T1", "77", "1", "2026/05/01");
    use("T2", "770", "2", "2026/05/02");
    use("T3", "177", "1", "2026/05/03");
    use("T4", "-", "3", "2026/05/04");
    use("T5", "77", "4", "2025/01/04");

    DateRangeList w(ConsumerQueries::MemberTimeConsumerQuery());
    w.show();
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0) << "nothing before the first query";
    query(w, "77");
    EXPECT_EQ(column(w.DBGridEh1, "SerialNO"), QStringList({"T1"}));
    query(w, "-");
    EXPECT_EQ(column(w.DBGridEh1, "SerialNO"), QStringList({"T4"}));
    query(w, "");
    EXPECT_EQ(w.DBGridEh1->rowCount(), 4);
    EXPECT_EQ(w.DBGridEh1->footerText(4), "7");
}

TEST_F(ConsumerQueriesTest, MenuItemsOpenTheQueries)
{
    Session::LoginUser = QStringLiteral("admin");
    ICSystem window;
    for (const auto &[menu, caption] : QList<std::pair<QString, QString>>{{"N82", "会员消费查询明细表"},
                                                                          {"N90", "会员计次消费查询明细表"}}) {
        EXPECT_EQ(captionOpenedBy(window, menu), caption);
    }
}

// The find prompt (Ctrl+F) searches the sales in the database; when another
// program holds the database at that moment the refusal is told and the sales
// stay shown.
TEST_F(ConsumerQueriesTest, FindWhileTheDatabaseIsTakenIsToldAndKeepsTheSales)
{
    salesOfOneDay(450);
    DateRangeList w(ConsumerQueries::MemberConsumerQuery());
    w.show();
    ASSERT_TRUE(waitUntil([&w] { return !w.DBGridEh1->totalsPending(); }));
    ASSERT_EQ(w.DBGridEh1->rowCount(), 450);

    std::unique_ptr<DatabaseLock> lock;
    program.dialogs.onShow = [&](const Dialogs::Record &record) {
        if (record.text == "查找内容:")
            lock = std::make_unique<DatabaseLock>(DatabaseLock::All);
    };
    program.dialogs.answer(QStringLiteral("S001"));
    EXPECT_NO_THROW(w.DBGridEh1->find());
    program.dialogs.onShow = nullptr;
    ASSERT_TRUE(lock && lock->held());
    lock.reset();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"查找内容:", "对不起, 查询失败! 另一程序正在使用数据库, 请稍后再试."}));
    EXPECT_EQ(w.DBGridEh1->rowCount(), 450);
    EXPECT_EQ(w.DBGridEh1->currentValue("SerialNO").toString(), "S449");

    // Once the database is free the same search finds the sale.
    program.dialogs.clear();
    program.dialogs.answer(QStringLiteral("S001"));
    w.DBGridEh1->find();
    EXPECT_EQ(w.DBGridEh1->currentValue("SerialNO").toString(), "S001");
}


// The sales of a query come while a save waits for another program: the
// lines of the sale selected with them show once the save is done.
TEST_F(ConsumerQueriesTest, TheLinesOfTheSaleSelectedShowAfterASaveWaited)
{
    salesOfOneDay(450);
    Db::exec(QStringLiteral("insert into ConsumerRecordList(SerialNO,ProCode,Qs,UnitPrice) values(?,?,?,?)"),
             {"S449", "P1", 1, 2});
    DateRangeList w(ConsumerQueries::MemberConsumerQuery());
    w.show();
    ASSERT_TRUE(waitUntil([&w] { return !w.DBGridEh1->totalsPending(); }));
    auto *lineGrid = w.findChild<DataGrid *>("DBGridEh2");
    ASSERT_NE(lineGrid, nullptr);
    {
        OtherProgramHolding other;
        ASSERT_TRUE(other.held());
        query(w, "M1"); // the sales are held up by the other program
        EXPECT_EQ(w.DBGridEh1->rowCount(), 0);
        ASSERT_TRUE(other.letReadersIn(800));
        Db::exec(QStringLiteral("insert into DepositMethod(Moneys,Account) values(1,'1')")); // the save waits
    }
    ASSERT_TRUE(waitUntil([&] { return lineGrid->rowCount() > 0; }));
    EXPECT_EQ(w.DBGridEh1->currentValue("SerialNO").toString(), "S449");
    EXPECT_EQ(column(lineGrid, "ProCode"), QStringList({"P1"}));
    EXPECT_EQ(lineGrid->footerText(5), "2.00");
}

// Ctrl+End, or the scroll bar's handle dragged to its end, right after 查询
// while the end of a long list is still to come (held back here) goes to the
// last sale as soon as the end is known. The new list starts at its top even
// when the last one was at its end, and no further rows are looked for before
// the end is known. An operator who moves on before then stays where he went.
TEST_F(ConsumerQueriesTest, AJumpToTheEndAskedBeforeTheEndIsKnownGoesThereWhenItIs)
{
    salesOfOneDay(450);
    DateRangeList w(ConsumerQueries::MemberConsumerQuery());
    w.show();
    ASSERT_TRUE(waitUntil([&w] { return !w.DBGridEh1->totalsPending(); }));
    ASSERT_EQ(w.DBGridEh1->rowCount(), 450);
    auto *view = w.findChild<QTableView *>("DBGridEh1View");
    auto *btn1 = w.findChild<QPushButton *>("btn1");
    ASSERT_TRUE(view && btn1);
    QScrollBar *bar = view->verticalScrollBar();
    const auto dragToEnd = [bar] {
        const QRect handle = scrollBarHandle(bar);
        QTest::mousePress(bar, Qt::LeftButton, {}, handle.center());
        for (int i = 1; i <= 5; ++i)
            QTest::mouseMove(bar, handle.center() + QPoint(0, bar->height() * i / 5));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, handle.center() + QPoint(0, bar->height()));
    };
    const auto ctrlEnd = [view] { QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier); };
    const struct
    {
        const char *what;
        std::function<void()> act;
        int row; // where the operator ends once the end is known
    } cases[] = {
        {"Ctrl+End", ctrlEnd, 449},
        {"the handle dragged to the end", dragToEnd, 449},
        {"Ctrl+End, then a row up", [&] { ctrlEnd(); QTest::keyClick(view, Qt::Key_Up); }, 198},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The list before is at its end.
        ctrlEnd();
        ASSERT_EQ(w.DBGridEh1->currentRow(), 449);
        ASSERT_GT(bar->value(), 0);
        {
            HoldAfterFirstPage hold; // the read goes on at the end of the case, whatever happened
            QTest::mouseClick(btn1, Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&w] { return w.DBGridEh1->rowCount() > 0; }));
            ASSERT_EQ(w.DBGridEh1->rowCount(), 200);
            EXPECT_EQ(bar->value(), 0) << "the new list starts at its top";
            EXPECT_EQ(w.DBGridEh1->currentRow(), 0);
            c.act();
            QTest::qWait(50);
            EXPECT_EQ(w.DBGridEh1->rowCount(), 200) << "no further rows are looked for before the end is known";
            EXPECT_TRUE(w.DBGridEh1->totalsPending());
        }
        ASSERT_TRUE(waitUntil([&w] { return !w.DBGridEh1->totalsPending(); }));
        QApplication::processEvents();
        EXPECT_EQ(w.DBGridEh1->rowCount(), 450);
        EXPECT_EQ(w.DBGridEh1->currentRow(), c.row);
        // Shown from top to bottom; Ctrl+End also goes to the last column,
        // which may scroll the view sideways where the columns are wide.
        const int top = view->rowViewportPosition(c.row);
        EXPECT_TRUE(top >= 0 && top + view->rowHeight(c.row) <= view->viewport()->height())
            << "the row is on the screen";
    }
    EXPECT_EQ(w.DBGridEh1->value(449, "SerialNO").toString(), "S000");
}

} // namespace
