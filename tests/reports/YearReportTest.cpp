/*
 * Tests the year reports built from three descriptions: money sales, counted-times sales, and
 * income and expense. Each test writes rows straight into the source tables, pins the clock so the
 * year box opens on a known year, and drives the window through its query, previous, next and
 * close buttons. Results are read from grid cells, footers, the scratch table the report fills,
 * and the dialogs that the test program records. Covered cases include exact decimal sums over
 * many rows, totals too large to sum exactly, and which scratch tables are emptied on close.
 */
#include "TestProgram.h"
#include "WindowProbe.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Session.h"
#include "reports/YearReport.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

class YearReportTest : public ProgramTest
{
protected:
    // Fixes "now", so edt1 and the group title start on the pinned year.
    void SetUp() override { Clock::setNow(QDateTime(QDate(2024, 7, 15), QTime(9, 0, 0))); }

    // Inserts a sale with only the four columns the money report reads: member code, member name,
    // amount paid and date.
    static void sale(const QString &member, const QString &name, const QString &paid, const QString &date)
    {
        Db::exec(QStringLiteral("insert into ConsumerRecord(MemberCode,MemberName,PaidMoney,QueryDate) values(?,?,?,?)"),
                 {member, name, paid, date});
    }
    // The month row (1 to 12) of the report as shown, its cells joined by "|".
    static QString month(const YearReport &w, int m)
    {
        QStringList cells;
        // Grid rows are zero-based, so month m sits in row m - 1. Every column is read, including
        // the month label.
        for (int c = 0; c < w.DBGridEh1->columns().size(); ++c)
            cells << w.DBGridEh1->cellText(m - 1, c);
        return cells.join('|');
    }
    static int count(const QString &table)
    {
        // Counts the rows of a table; the tests use it to check how many rows the scratch table
        // holds.
        return Db::scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }
};

TEST_F(YearReportTest, YearWithoutActivityGivesTwelveRowsOfZeros)
{
    YearReport w(YearReport::SalesMonthList());
    w.show();
    EXPECT_EQ(w.edt1->text(), "2024");
    EXPECT_EQ(w.grpList->title(), " 2024年 ");
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0) << "no query at opening";
    w.btnQuery->click();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 12);
    EXPECT_EQ(month(w, 1), "1月份|0|0|0|0|0");
    EXPECT_EQ(month(w, 12), "12月份|0|0|0|0|0");
    EXPECT_EQ(w.DBGridEh1->footerText(0), "总计(元):");
    EXPECT_EQ(w.DBGridEh1->footerText(3), "0");
}

// Each source row lands in one column and one month. Footer 1 is 100 + 10 = 110, leaving out both
// the -30 and the prior year's 7. Sales split into three columns by member name. The counted-times
// report takes the 10 times recharged in February, then splits March use into member (2) and
// walk-in (1).
TEST_F(YearReportTest, EachKindCountsInItsColumnAndMonth)
{
    const QString deposit = QStringLiteral("insert into Deposit(MemberNO,Cash,querydate) values(?,?,?)");
    Db::exec(deposit, {"100", 100.0, "2024/01/31"});
    Db::exec(deposit, {"100", -30.0, "2024/01/15"});        // a withdrawal counts nowhere
    Db::exec(deposit, {"100开卡费用", 10.0, "2024/02/01"}); // a card fee is a deposit
    Db::exec(deposit, {"100", 7.0, "2023/12/31"});
    Db::exec(QStringLiteral("insert into Prepaid(MemberNo1,Times1,Amounts1,QueryDate) values('100','10','99.5','2024/02/29')"));
    sale("-", "计次消费", "15", "2024/03/01");
    sale("100", "张三", "20.5", "2024/03/02");
    sale("-", "非会员制", "8", "2024/03/31");
    const QString use = QStringLiteral("insert into ConsumerTimeRecord(CardName1,CTimes,QueryDate) values(?,?,?)");
    Db::exec(use, {"100", "2", "2024/03/05"});
    Db::exec(use, {"-", "1", "2024/03/01"});

    YearReport money(YearReport::SalesMonthList());
    money.show();
    money.btnQuery->click();
    EXPECT_EQ(month(money, 1), "1月份|100|0|0|0|0");
    EXPECT_EQ(month(money, 2), "2月份|10|99.5|0|0|0") << "February of a leap year runs to the 29th";
    EXPECT_EQ(month(money, 3), "3月份|0|0|15|20.5|8") << "a member's counted-times use is no money";
    EXPECT_EQ(money.DBGridEh1->footerText(1), "110");

    YearReport times(YearReport::TimeSalesMonthList());
    times.show();
    times.btnQuery->click();
    EXPECT_EQ(month(times, 2), "2月份|10|0|0");
    EXPECT_EQ(month(times, 3), "3月份|0|2|1");
    EXPECT_EQ(times.DBGridEh1->footerText(0), "总计:");
}

TEST_F(YearReportTest, MonthsAndTotalsAreExactToTheCent)
{
    // A recursive CTE generates 100000 rows in one statement. Each row is 169.71, so January must
    // show exactly 16971000, a sum where binary floating-point addition would drift.
    Db::exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) "
                            "insert into Deposit(MemberNO,Cash,querydate) select '100', 169.71, '2024/01/15' from n"));
    Db::exec(QStringLiteral("insert into Deposit(MemberNO,Cash,querydate) values('100',0.29,'2024/07/01')"));
    for (int i = 0; i < 3; ++i)
        sale("100", "张三", "0.1", "2024/03/02");

    YearReport w(YearReport::SalesMonthList());
    w.show();
    w.btnQuery->click();
    EXPECT_EQ(month(w, 1), "1月份|16971000|0|0|0|0");
    EXPECT_EQ(month(w, 3), "3月份|0|0|0|0.3|0");
    // 16971000 plus July's 0.29. The three 0.1 sales in March must also give exactly 0.3.
    EXPECT_EQ(w.DBGridEh1->footerText(1), "16971000.29");
    EXPECT_EQ(Db::scalar(QStringLiteral("select MemberDeposit from SalesYearList where Months='1月份'")).toString(),
              "16971000")
        << "the scratch table holds the exact sum";
}

// A month's total is the exact sum of its rows, not rounded: neither ties to
// even nor away from zero, so the months add up to the year's total.
TEST_F(YearReportTest, MonthTotalsAreTheSumsOfTheirRowsUnrounded)
{
    // Each month's amounts are summed without rounding. The month 4 case checks a value that is
    // inexact in binary.
    struct Case { int month; QStringList paid; const char *total; };
    const Case cases[] = {
        {1, {"0.125"}, "0.125"},
        {2, {"0.135"}, "0.135"},
        {3, {"-0.125"}, "-0.125"},
        {4, {"2.675"}, "2.675"}, // binary 2.67499999…
        {5, {"0.1", "0.025"}, "0.125"},
        {6, {"0.005", "0.005", "0.005"}, "0.015"},
    };
    for (const Case &c : cases)
        for (const QString &paid : c.paid)
            sale("100", "张三", paid, QStringLiteral("2024/%1/10").arg(c.month, 2, 10, QLatin1Char('0')));

    YearReport w(YearReport::SalesMonthList());
    w.show();
    w.btnQuery->click();
    for (const Case &c : cases) {
        EXPECT_EQ(w.DBGridEh1->cellText(c.month - 1, 4), QString::fromLatin1(c.total)) << "month " << c.month;
        EXPECT_EQ(Db::scalar(QStringLiteral("select MConsumerMoney from SalesYearList where Months=?"),
                             {QStringLiteral("%1月份").arg(c.month)})
                      .toString(),
                  QString::fromLatin1(c.total))
            << "month " << c.month;
    }
    // 0.125 + 0.135 - 0.125 + 2.675 + 0.125 + 0.015 = 2.95, the year's total of the unrounded
    // months.
    EXPECT_EQ(w.DBGridEh1->footerText(4), "2.95");
}

// A total beyond what is summed exactly (nine trillion yuan) is never shown
// as a figure: its month and its column's footer say so, and a warning names
// them; the other figures stay.
TEST_F(YearReportTest, TotalBeyondTheExactRangeIsToldNotShown)
{
    const QString deposit = QStringLiteral("insert into Deposit(MemberNO,Cash,querydate) values('100',?,?)");
    // Ten deposits of 1e12 in March make 1e13, past the nine-trillion limit, so both March and the
    // deposit footer show the overflow text. Each recharge of 5e12 fits in its own month, but
    // together they make 1e13 for the year, so only footer 2 overflows.
    for (int i = 0; i < 10; ++i)
        Db::exec(deposit, {1e12, "2024/03/10"});
    Db::exec(deposit, {5.0, "2024/01/10"});
    const QString recharge = QStringLiteral("insert into Prepaid(MemberNo1,Times1,Amounts1,QueryDate) values('100','1',?,?)");
    Db::exec(recharge, {"5000000000000", "2024/05/10"}); // each month fits, the year does not
    Db::exec(recharge, {"5000000000000", "2024/06/10"});
    sale("100", "张三", "20.5", "2024/03/02");

    YearReport w(YearReport::SalesMonthList());
    w.show();
    w.btnQuery->click();
    EXPECT_EQ(month(w, 1), "1月份|5|0|0|0|0");
    EXPECT_EQ(month(w, 3), "3月份|超出范围|0|0|20.5|0");
    EXPECT_EQ(month(w, 5), "5月份|0|5000000000000|0|0|0");
    EXPECT_EQ(w.DBGridEh1->footerText(1), "超出范围");
    EXPECT_EQ(w.DBGridEh1->footerText(2), "超出范围");
    EXPECT_EQ(w.DBGridEh1->footerText(4), "20.5");
    // A single warning lists all three overflowing sums, each with the month or year and the
    // column it belongs to.
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_EQ(program.dialogs.records().first().kind, Dialogs::Kind::Warning);
    EXPECT_EQ(program.dialogs.records().first().text,
              "对不起, 以下合计超出了程序能够准确计算的范围 (九万亿元), 未能算出:\n"
              "3月份 会员存款\n全年 会员存款\n全年 计次充值金额");

    // A year within the range shows its figures and sums again.
    program.dialogs.clear();
    // The previous year has no rows, so both footers return to 0 and no warning is raised.
    w.btnPrevious->click();
    EXPECT_EQ(w.DBGridEh1->footerText(1), "0");
    EXPECT_EQ(w.DBGridEh1->footerText(2), "0");
    EXPECT_TRUE(program.dialogs.records().isEmpty());
}

TEST_F(YearReportTest, PreviousAndNextYearRunTheReport)
{
    // Income and expense both fall in May 2022, two years before the pinned year. The two income
    // items sum to 12 + 8 = 20 against an expense of 3000.
    Db::exec(QStringLiteral("insert into IncomeAndExpenseItems(ItemName,IEType,Moneys,AddDate) values"
                            "('房租','支出','3000','2022/05/10'),('杂项','收入','12','2022/05/31'),"
                            "('杂项','收入','8','2022/05/01')"));
    YearReport w(YearReport::IncomeAndExpenseItemsSet());
    w.show();
    EXPECT_EQ(w.btnPrevious->objectName(), "btn5");
    // Each previous or next click moves the year by one and runs the report again; the year before
    // the pinned one has no rows, so it shows zeros.
    w.btnPrevious->click();
    EXPECT_EQ(w.edt1->text(), "2023");
    EXPECT_EQ(month(w, 5), "5月份|0|0");
    w.btnPrevious->click();
    EXPECT_EQ(w.edt1->text(), "2022");
    EXPECT_EQ(w.grpList->title(), " 2022年 ");
    EXPECT_EQ(month(w, 5), "5月份|20|3000");
    w.btnNext->click();
    EXPECT_EQ(w.edt1->text(), "2023");
    EXPECT_EQ(month(w, 5), "5月份|0|0");
}

TEST_F(YearReportTest, ClosingEmptiesTheScratchTableButTheCashBooks)
{
    for (const YearReport::Description *d : {&YearReport::SalesMonthList(), &YearReport::TimeSalesMonthList(),
                                              &YearReport::IncomeAndExpenseItemsSet()}) {
        YearReport w(*d);
        w.show();
        w.btnQuery->click();
        EXPECT_EQ(count(d->scratchTable), 12);
        w.btnQuery->click();
        EXPECT_EQ(count(d->scratchTable), 12) << "every run empties it first";
        w.btn4->click();
        EXPECT_EQ(count(d->scratchTable), d->emptiedOnClose ? 0 : 12) << d->unit.toStdString();
    }
}

TEST_F(YearReportTest, MenuItemsOpenTheReports)
{
    // Logs in as admin before the main window is built. Each menu item must then open a report
    // carrying the matching caption.
    Session::LoginUser = QStringLiteral("admin");
    ICSystem window;
    for (const auto &[menu, caption] : QList<std::pair<QString, QString>>{
             {"N85", "营业年消费明细表"}, {"N91", "营业年计次消费明细表"}, {"N89", "收支项目年报表"}}) {
        EXPECT_EQ(captionOpenedBy(window, menu), caption);
    }
}

} // namespace
