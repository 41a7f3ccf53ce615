/*
 * Checks the point-redemption query window against rows put straight into PointCashback. The
 * fixture fixes the clock so the end date defaults to that day. It also loads five rows across
 * three kinds, two members and two dates. The tests then pick a kind, a member and a date range
 * and read the grid back. members() sorts its result, so the checks do not depend on the order the
 * grid shows.
 */
#include "TestProgram.h"

#include "foundation/Clock.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Session.h"
#include "points/PointCashingQuery.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace {

class PointCashingQueryTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        Session::IsICCard = false;
        // Fixed clock: 2024-05-06 is both today and the default end date checked below.
        Clock::setNow(QDateTime(QDate(2024, 5, 6), QTime(9, 0, 0)));
        add("1001", "积分返现", "200", "10", "2024/05/06");
        add("1001", "积分返现", "100", "5", "2024/04/01");
        add("1002", "积分返现", "300", "15", "2024/05/05");
        add("1001", "积分返次", "50", "2", "2024/05/06");
        add("1002", "积分兑换", "100", "杯子", "2024/05/06");
    }
    // Restores the real clock so the fixed time does not carry into other tests.
    void TearDown() override { Clock::reset(); }
    // Every row shares the operator and serial number. QueryDate is the slash date, and DateTimes
    // is that date at 09:00:00.
    static void add(const char *member, const char *kind, const char *points, const char *back, const char *date)
    {
        Db::exec(QStringLiteral("insert into PointCashback(MemberTID,Behavior,HowPoint,CashBack,Operator,SerialNO,"
                                "QueryDate,DateTimes) values(?,?,?,?,?,?,?,?)"),
                 {QString::fromUtf8(member), QString::fromUtf8(kind), QString::fromUtf8(points), QString::fromUtf8(back),
                  QStringLiteral("admin"), QStringLiteral("20240506090000"), QString::fromUtf8(date),
                  QString::fromUtf8(date) + QStringLiteral(" 09:00:00")});
    }
    // Gives each grid row as MemberTID/CashBack, e.g. "1001/10", sorted so the grid's own order
    // does not matter.
    static QStringList members(const PointCashingQuery &w)
    {
        QStringList out;
        for (int r = 0; r < w.DBGridEh1->rowCount(); ++r)
            out << w.DBGridEh1->value(r, QStringLiteral("MemberTID")).toString() + QLatin1Char('/')
                       + w.DBGridEh1->value(r, QStringLiteral("CashBack")).toString();
        out.sort();
        return out;
    }
};

TEST_F(PointCashingQueryTest, ListsByKindMemberAndInclusiveDates)
{
    PointCashingQuery w;
    w.show();
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0) << "empty until a query runs";
    EXPECT_EQ(w.dtp1->date(), QDate(2013, 11, 1));
    EXPECT_EQ(w.dtp2->date(), QDate(2024, 5, 6));
    EXPECT_EQ(w.cbb1->currentText(), QStringLiteral("积分返现"));

    w.btn1->click();
    // Only the three rows of the first kind come back, across both members and both dates, and the
    // footer of column 1 counts them.
    EXPECT_EQ(members(w), (QStringList{QStringLiteral("1001/10"), QStringLiteral("1001/5"), QStringLiteral("1002/15")}));
    EXPECT_EQ(w.DBGridEh1->footerText(1), QStringLiteral("3"));
    EXPECT_EQ(w.DBGridEh1->columns().at(3).title, QStringLiteral("返现金额"));

    w.edt1->setText(QStringLiteral("1001"));
    w.btn1->click();
    EXPECT_EQ(members(w), (QStringList{QStringLiteral("1001/10"), QStringLiteral("1001/5")}));

    w.dtp1->setDate(QDate(2024, 5, 6));
    w.btn1->click();
    // With start and end both on 2024-05-06, the row dated that day still shows, so the range
    // includes both ends.
    EXPECT_EQ(members(w), QStringList{QStringLiteral("1001/10")}) << "both ends included";
    w.dtp2->setDate(QDate(2024, 5, 5));
    w.dtp1->setDate(QDate(2024, 5, 1));
    w.btn1->click();
    // Member 1001 is still filtered. Its rows fall on 05/06 and 04/01, both outside 05/01 to
    // 05/05.
    EXPECT_TRUE(members(w).isEmpty()) << "today's redemption is not found with the end date yesterday";

    w.dtp2->setDate(QDate(2024, 5, 6));
    // Index 1 is the second kind, and the column titles follow the kind chosen.
    w.cbb1->setCurrentIndex(1);
    w.btn1->click();
    EXPECT_EQ(members(w), QStringList{QStringLiteral("1001/2")});
    EXPECT_EQ(w.DBGridEh1->columns().at(1).title, QStringLiteral("积分返次"));
    EXPECT_EQ(w.DBGridEh1->columns().at(3).title, QStringLiteral("消费次数"));

    w.edt1->clear();
    w.cbb1->setCurrentIndex(2);
    // The member filter is cleared. The third kind's CashBack holds a gift name rather than a
    // figure.
    w.btn1->click();
    EXPECT_EQ(members(w), QStringList{QStringLiteral("1002/杯子")});
    EXPECT_EQ(w.DBGridEh1->columns().at(1).title, QStringLiteral("积分兑换礼品"));
    EXPECT_EQ(w.DBGridEh1->columns().at(3).title, QStringLiteral("兑换礼品"));
    EXPECT_EQ(w.DBGridEh1->cellText(0, 3), QStringLiteral("杯子"));
    w.reject();
}

TEST_F(PointCashingQueryTest, TypedMemberNumberIsAValueNotSql)
{
    PointCashingQuery w;
    w.show();
    // The quoted text is matched as a literal member number: it finds no row and raises no error
    // dialog.
    w.edt1->setText(QStringLiteral("1001' or '1'='1"));
    w.btn1->click();
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0);
    EXPECT_TRUE(program.dialogs.texts().isEmpty());
    w.reject();
}

TEST_F(PointCashingQueryTest, PointsAndAmountsSortAsNumbers)
{
    PointCashingQuery w;
    w.show();
    w.btn1->click();
    // Column 2 holds HowPoint. Of the three first-kind rows, 300 lands first and 100 last.
    w.DBGridEh1->titleClick(2); // first click: descending
    EXPECT_EQ(w.DBGridEh1->cellText(0, 2), QStringLiteral("300"));
    EXPECT_EQ(w.DBGridEh1->cellText(2, 2), QStringLiteral("100"));
    w.reject();
}

} // namespace
