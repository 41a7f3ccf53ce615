/*
 * Tests the three ranking windows: member sales, member deposits and product sales. A query sums
 * the source rows inside the date range into a scratch table that the grid shows, sorted by the
 * summed amount, largest first. Running again replaces those rows, and closing the window by
 * reject, btn2 or close empties the table. The fixture fixes the clock at 2026-05-31, so the
 * default start is 2026-02-28. Helpers insert minimal source rows and count a table's rows.
 */
#include "TestProgram.h"
#include "WindowProbe.h"
#include "XlsxReader.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Session.h"
#include "reports/Ranking.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QPushButton>
#include <QTimer>

namespace {

class RankingTest : public ProgramTest
{
protected:
    void SetUp() override { Clock::setNow(QDateTime(QDate(2026, 5, 31), QTime(15, 0, 0))); }

    static void sale(const QString &member, const QString &name, const QString &paid, const QString &date)
    {
        Db::exec(QStringLiteral("insert into ConsumerRecord(MemberCode,MemberName,PaidMoney,QueryDate) values(?,?,?,?)"),
                 {member, name, paid, date});
    }
    static void deposit(const QString &member, double cash, const QString &date)
    {
        Db::exec(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash,querydate) values('S',?,?,?)"),
                 {member, cash, date});
    }
    static void member(const QString &number, const QString &name)
    {
        Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,CName1) values(?,?)"), {number, name});
    }
    // Counts a table's rows, used to watch the scratch tables fill and empty.
    static int count(const char *table)
    {
        return Db::scalar(QStringLiteral("select count(*) from ") + QString::fromLatin1(table)).toInt();
    }
    // Sets both range ends, then presses the query button.
    static void run(Ranking &w, const QDate &from, const QDate &to)
    {
        w.dtp1->setDate(from);
        w.dtp2->setDate(to);
        w.btn1->click();
    }
};

TEST_F(RankingTest, MembersBySalesInTheRange)
{
    // Inside the range member 100 sums 10 + 20.5 + 30 = 60.50 and member 200 has 70. The walk-in
    // "-" and member 300, dated after the range, are left out.
    sale("100", "张三", "10", "2026/05/01");
    sale("200", "李四", "70", "2026/05/02");
    sale("100", "张三丰", "20.5", "2026/05/03");
    sale("-", "非会员制", "500", "2026/05/04");
    sale("100", "张三", "30", "2026/05/31");
    sale("300", "王五", "999", "2026/06/01");

    Ranking w(Ranking::MemberConsumerRanking());
    w.show();
    EXPECT_EQ(w.windowTitle(), "会员消费排行榜");
    EXPECT_EQ(w.dtp1->date(), QDate(2026, 2, 28));
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0) << "nothing is computed at opening";
    w.btn1->click();
    // The name shown is taken from the member's first sale, not from the later one with a
    // different spelling.
    EXPECT_EQ(gridRows(w.DBGridEh1), QStringList({"200|李四|70.00", "100|张三|60.50"}))
        << "walk-ins and sales after the range left out; the name of the first sale";
    EXPECT_EQ(w.DBGridEh1->footerText(1), "2");
    EXPECT_EQ(w.DBGridEh1->footerText(2), "130.50");
    EXPECT_EQ(count("MemberConsumerRanking"), 2);

    // Over June only member 300's sale counts, and the scratch table now holds that one row.
    run(w, QDate(2026, 6, 1), QDate(2026, 6, 30));
    EXPECT_EQ(gridRows(w.DBGridEh1), QStringList({"300|王五|999.00"})) << "a rerun replaces the rows";
    EXPECT_EQ(count("MemberConsumerRanking"), 1);

    w.reject();
    EXPECT_EQ(count("MemberConsumerRanking"), 0) << "closing empties the scratch table";
}

TEST_F(RankingTest, DepositsOfMembersOnFileOnly)
{
    // Member 100 ranks by its deposit of 50 alone: the withdrawal and the card-fee number are
    // excluded. Member 200 sums 30.5 + 40 = 70.5, and 900 has no CustomerInfo row, so it is
    // dropped.
    member("100", "张三");
    member("200", "李四");
    deposit("100", 50, "2026/05/01");
    deposit("100", -20, "2026/05/02");      // a withdrawal
    deposit("100开卡费用", 10, "2026/05/01"); // a card fee
    deposit("200", 30.5, "2026/05/03");
    deposit("200", 40, "2026/05/04");
    deposit("900", 1000, "2026/05/05");     // cancelled card: no member row

    Ranking w(Ranking::MemberDepositRanking());
    w.show();
    w.btn1->click();
    EXPECT_EQ(gridRows(w.DBGridEh1), QStringList({"200|李四|70.50", "100|张三|50.00"}));
    w.btn2->click();
    EXPECT_EQ(count("DepositRanking"), 0);
}

TEST_F(RankingTest, GoodsBySalesKeepTheFirstName)
{
    // P1 sells 2 × 2.5 + 3 × 3 = 14.00 over five units and keeps the name and unit of its first
    // row. P2 sells 8.00, and P3 is dated before the range. Footers: 6 units and 22.00.
    const QString line = QStringLiteral("insert into ConsumerRecordList(SerialNO,ProCode,ProName,MeasurementUnit,Qs,"
                                        "UnitPrice,QueryDate) values('S',?,?,?,?,?,?)");
    Db::exec(line, {"P1", "可乐", "瓶", 2, 2.5, "2026/05/01"});
    Db::exec(line, {"P2", "面包", "个", 1, 8, "2026/05/01"});
    Db::exec(line, {"P1", "可口可乐", "听", 3, 3, "2026/05/02"});
    Db::exec(line, {"P3", "牛奶", "盒", 9, 9, "2026/01/01"});

    Ranking w(Ranking::ProductSalesRanking());
    w.show();
    w.btn1->click();
    EXPECT_EQ(gridRows(w.DBGridEh1), QStringList({"P1|可乐|瓶|5|14.00", "P2|面包|个|1|8.00"}));
    EXPECT_EQ(w.DBGridEh1->footerText(3), "6");
    EXPECT_EQ(w.DBGridEh1->footerText(4), "22.00");
    w.close();
    EXPECT_EQ(count("ProductSaleRanking"), 0);
}

// Ten sales of 0.1 rank and export as 1, not as the binary 0.9999999999999999.
TEST_F(RankingTest, SumsAreStoredAndExportedExact)
{
    // Ten 0.1 sales must sum to exactly 1 both in the scratch table and in the exported cell.
    for (int i = 0; i < 10; ++i)
        sale("100", "张三", "0.1", "2026/05/01");
    Ranking w(Ranking::MemberConsumerRanking());
    w.show();
    w.btn1->click();
    EXPECT_EQ(Db::scalar(QStringLiteral("select PaidMoney from MemberConsumerRanking")).toDouble(), 1.0);
    const QString file = program.file(QStringLiteral("ranking.xlsx"));
    ASSERT_TRUE(w.DBGridEh1->exportTo(file));
    const QList<QVariantList> sheet = readXlsxSheet(file);
    ASSERT_EQ(sheet.size(), 2);
    EXPECT_EQ(sheet.at(1).value(2).toDouble(), 1.0);
}

TEST_F(RankingTest, MenuItemsOpenTheRankings)
{
    Session::LoginUser = QStringLiteral("admin");
    ICSystem window;
    // captionOpenedBy triggers the menu item and returns the caption of the window it opened.
    for (const auto &[menu, caption] : QList<std::pair<QString, QString>>{
             {"N87", "会员消费排行榜"}, {"N88", "会员存款排行榜"}, {"N84", "商品销售排行榜"}}) {
        EXPECT_EQ(captionOpenedBy(window, menu), caption);
    }
}

} // namespace
