// The shift list: empty when it opens, hand-overs by date range or by their
// whole serial, the footer's count and sums.

#include "TestProgram.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "reports/ShiftQuery.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Inserts one Including row for a hand-over. `money` fills both TCMoney and CashIncome, and
// `times` fills TimeConsumer. The shift runs from 08:00 to 16:00 on `date`, and QueryDate holds
// the plain date string that the range filter compares.
void handOver(const QString &serial, const QString &date, const QString &money, const QString &times)
{
    Db::exec(QStringLiteral("insert into Including(SerialNo,ShiftName,StartTime,EndTime,TCMoney,TMoney,TTMoney,"
                            "TimeConsumer,TimePrepaid,GetPoint,CPoint,CashIncome,CreditCIncome,operator,Notes,"
                            "QueryDate) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
             {serial, "早班", date + " 08:00:00", date + " 16:00:00", money, "100", "0", times, "0", "10", "0",
              money, "0", "小王", "", date});
}

// Reads SerialNo from every grid row in the order shown, so a comparison against a list checks the
// order as well as the rows.
QStringList serials(const DateRangeList &w)
{
    QStringList out;
    for (int r = 0; r < w.DBGridEh1->rowCount(); ++r)
        out << w.DBGridEh1->value(r, "SerialNo").toString();
    return out;
}

class ShiftQueryTest : public ProgramTest
{
protected:
    // The clock is pinned so that the default range is derived from a fixed day. The first
    // hand-over lies before that range and the other two lie inside it.
    void SetUp() override
    {
        Clock::setNow(QDateTime(QDate(2026, 5, 31), QTime(9, 0, 0)));
        handOver("GZ20260101160000", "2026/01/01", "50", "1");  // outside the default range
        handOver("GZ20260301160000", "2026/03/01", "12.5", "2");
        handOver("GZ20260531160000", "2026/05/31", "30.25", "3");
    }
};

// Nothing is queried until btn1 is clicked. The start date is three months before the clock's
// 31st, clamped to the shorter month's last day. After the query, footer 4 sums 12.5 + 30.25 =
// 42.75 and footer 7 sums 2 + 3 = 5; the out-of-range hand-over's 50 and 1 are left out.
TEST_F(ShiftQueryTest, OpensEmptyThenListsTheLastThreeMonthsWithFooters)
{
    DateRangeList w(ShiftQuery::description());
    w.show();
    EXPECT_EQ(w.windowTitle(), "班次查询");
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0);
    EXPECT_EQ(w.DBGridEh1->footerText(0), "记录数:");
    EXPECT_EQ(w.DBGridEh1->footerText(3), "总计:");
    EXPECT_EQ(w.dtp1->date(), QDate(2026, 2, 28));
    ASSERT_NE(w.findChild<QPushButton *>("btn5"), nullptr);

    w.btn1->click();
    EXPECT_EQ(serials(w), QStringList({"GZ20260301160000", "GZ20260531160000"}));
    EXPECT_EQ(w.DBGridEh1->footerText(1), "2");
    EXPECT_EQ(w.DBGridEh1->footerText(4), "42.75");
    EXPECT_EQ(w.DBGridEh1->footerText(7), "5");

    w.DBGridEh1->titleClick(0); // first click: descending
    EXPECT_EQ(serials(w), QStringList({"GZ20260531160000", "GZ20260301160000"}));
}

// A typed serial must match a whole serial, in any letter case, and the date range still applies.
// A start after the end finds nothing, and equal ends include that day.
TEST_F(ShiftQueryTest, SerialMatchesWholeAndWithinTheRange)
{
    DateRangeList w(ShiftQuery::description());
    w.show();
    struct Case
    {
        const char *typed;
        QDate from, to;
        QStringList found;
    };
    const Case cases[] = {
        {"gz20260301160000", QDate(2026, 2, 28), QDate(2026, 5, 31), {"GZ20260301160000"}}, // typed lower case
        {"GZ2026030116", QDate(2026, 2, 28), QDate(2026, 5, 31), {}},                      // a part finds nothing
        {"GZ20260101160000", QDate(2026, 2, 28), QDate(2026, 5, 31), {}},                  // outside the range
        {"", QDate(2026, 5, 31), QDate(2026, 3, 1), {}},                                   // start after end
        {"", QDate(2026, 3, 1), QDate(2026, 3, 1), {"GZ20260301160000"}},                  // both ends included
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // keyClicks appends to the existing text, so without the clear the previous case's serial
        // would prefix this one.
        w.edt1->clear();
        QTest::keyClicks(w.edt1, QString::fromUtf8(c.typed));
        w.dtp1->setDate(c.from);
        w.dtp2->setDate(c.to);
        w.btn1->click();
        EXPECT_EQ(serials(w), c.found);
    }
}

TEST_F(ShiftQueryTest, MenuOpensIt)
{
    ICSystem window;
    QString opened;
    // The zero-delay timer fires inside the modal loop that the menu action starts. It records the
    // open window's object name and rejects the window, so trigger() returns and the test can go
    // on.
    QTimer::singleShot(0, [&] {
        if (auto *w = qobject_cast<DateRangeList *>(QApplication::activeModalWidget())) {
            opened = w->objectName();
            w->reject();
        }
    });
    window.mainMenu->item("N80")->trigger();
    EXPECT_EQ(opened, "ShiftQuery");
}

} // namespace
