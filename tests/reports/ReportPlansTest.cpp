// The statements of the reports and of the sales query read the indexes made
// for them: the sums of a month or a year, walk-in sums included, read only
// a date index that carries the summed columns, and no report reads a
// whole history table.

#include "TestProgram.h"
#include "foundation/Database.h"
#include "reports/ConsumerQueries.h"
#include "reports/Ranking.h"
#include "reports/YearReport.h"

namespace {

QString plan(const QString &sql, const QVariantList &values)
{
    QStringList steps;
    QSqlQuery q = Db::exec(QStringLiteral("explain query plan ") + sql, values);
    while (q.next())
        steps << q.value(3).toString();
    return steps.join(QStringLiteral(" / "));
}

struct Case
{
    QString what;
    QString sql;
    QVariantList values;
    QString expected; // a step of the plan
};

} // namespace

TEST_F(ProgramTest, ReportStatementsReadTheirIndexes)
{
    const QVariantList month{QStringLiteral("2024/03/01"), QStringLiteral("2024/03/31")};
    QList<Case> cases;
    const auto covering = [](const QString &table, const QString &index, const QString &terms) {
        return QStringLiteral("SEARCH %1 USING COVERING INDEX %2 (%3)").arg(table, index, terms);
    };
    const QString dateRange = QStringLiteral("QueryDate>? AND QueryDate<?");
    const QString sums = covering("ConsumerRecord", "IX_ConsumerRecord_QueryDate_MemberCode", dateRange);
    const QStringList sales{covering("Deposit", "IX_Deposit_querydate_Cash", "querydate>? AND querydate<?"),
                            covering("Prepaid", "IX_Prepaid_QueryDate_Amounts1", dateRange), sums, sums, sums};
    const auto &salesTotals = YearReport::SalesMonthList().totals;
    ASSERT_EQ(salesTotals.size(), sales.size());
    for (int i = 0; i < sales.size(); ++i)
        cases.append({salesTotals.at(i).field, salesTotals.at(i).sum, month, sales.at(i)});
    for (const YearReport::Total &total : YearReport::TimeSalesMonthList().totals)
        cases.append({total.field, total.sum, month,
                      total.sum.contains(QLatin1String("Prepaid"))
                          ? covering("Prepaid", "IX_Prepaid_QueryDate_Amounts1", dateRange)
                          : covering("ConsumerTimeRecord", "IX_ConsumerTimeRecord_QueryDate_CardName1", dateRange)});
    cases.append({QStringLiteral("member ranking"), Ranking::MemberConsumerRanking().source, month, sums});
    cases.append({QStringLiteral("deposit ranking"), Ranking::MemberDepositRanking().source, month,
                  covering("d", "IX_Deposit_querydate_Cash", "querydate>? AND querydate<?")}); // Deposit d

    for (const Case &c : cases) {
        const QString steps = plan(c.sql, c.values);
        EXPECT_TRUE(steps.contains(c.expected)) << c.what.toStdString() << ": " << steps.toStdString();
        EXPECT_FALSE(steps.contains(QRegularExpression(QStringLiteral("\\bSCAN (ConsumerRecord|Deposit|Prepaid|"
                                                                      "ConsumerTimeRecord)\\b"))))
            << c.what.toStdString() << ": " << steps.toStdString();
    }
}

// The sales list is long: it is read in the order it shows (newest first, by
// the sales' numbers), each sale's date looked at as it comes, so that its
// first page needs no sort of every sale of the range; its keys alone (read
// first when few sales match) come through the covering date index, or for a
// member through the member number's index, stepping from number to number
// (not every sale's entry) and then to the sales of the numbers that match.
// Those keys are the list's own rows, in its order, whatever the case of the
// letters in the numbers.
TEST_F(ProgramTest, TheSalesListIsReadInItsOwnOrderWithoutASort)
{
    for (const QString &member : {QString(), QStringLiteral("77")}) {
        QVariantList values;
        const QString sales = DateRangeList::statement(ConsumerQueries::MemberConsumerQuery(), member,
                                                       QDate(2024, 1, 1), QDate(2024, 12, 31), values);
        const QString steps = plan(sales, values);
        EXPECT_TRUE(steps.contains(QStringLiteral("SCAN ConsumerRecord"))) << steps.toStdString();
        EXPECT_FALSE(steps.contains(QStringLiteral("TEMP B-TREE"))) << steps.toStdString();

        QVariantList same;
        const QString keys = DateRangeList::statement(ConsumerQueries::MemberConsumerQuery(), member, QDate(2024, 1, 1),
                                                      QDate(2024, 12, 31), same, {}, true);
        EXPECT_EQ(same, values);
        const QString keySteps = plan(keys, same);
        if (member.isEmpty()) {
            EXPECT_TRUE(keySteps.contains(QStringLiteral("SEARCH ConsumerRecord USING COVERING INDEX "
                                                         "IX_ConsumerRecord_QueryDate_MemberCode")))
                << keySteps.toStdString();
        } else {
            for (const char *step : {"IX_ConsumerRecord_MemberCode (MemberCode>?)", "IX_ConsumerRecord_MemberCode (MemberCode=?)"})
                EXPECT_TRUE(keySteps.contains(QStringLiteral("SEARCH ConsumerRecord USING COVERING INDEX ") + step))
                    << keySteps.toStdString();
            EXPECT_FALSE(keySteps.contains(QStringLiteral("SCAN ConsumerRecord"))) << keySteps.toStdString();
        }
    }

    const QStringList numbers{"77", "177", "770", "ab77", "AB77", "aB78", "-", "7%7", "", "x7_7"};
    {
        Db::Transaction transaction;
        for (int i = 0; i < 60; ++i)
            Db::exec(QStringLiteral("insert into ConsumerRecord(SerialNO,MemberCode,MemberName,QueryDate) values(?,?,?,?)"),
                     {QStringLiteral("S%1").arg(i), i % 11 == 10 ? QVariant() : QVariant(numbers.at(i % 11)),
                      i % 7 ? QStringLiteral("甲") : QStringLiteral("计次消费"), QStringLiteral("2024/0%1/01").arg(1 + i % 9)});
        transaction.commit();
    }
    for (const QString member : {"77", "B7", "b77", "7", "7%7", "_", "X"}) {
        QVariantList values, same;
        const auto &d = ConsumerQueries::MemberConsumerQuery();
        const QString rows = DateRangeList::statement(d, member, QDate(2024, 1, 1), QDate(2024, 6, 30), values);
        const QString keys = DateRangeList::statement(d, member, QDate(2024, 1, 1), QDate(2024, 6, 30), same, {}, true);
        QVariantList expected, found;
        for (QSqlQuery q = Db::exec(QStringLiteral("select ID from (%1)").arg(rows), values); q.next();)
            expected << q.value(0);
        for (QSqlQuery q = Db::exec(keys, same); q.next();)
            found << q.value(0);
        EXPECT_FALSE(member != "X" && expected.isEmpty()) << member.toStdString();
        EXPECT_EQ(found, expected) << member.toStdString();
    }
}
