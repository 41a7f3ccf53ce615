/*
 * Checks the attendance list window built from its description on a frozen day: its default date
 * range, its staff box, and which clock-in records a query returns by date and by typed name.
 * SetUp fixes the clock at 2024/06/30 and lays five records around the edges of the range, so
 * every expected list of serials follows from the records' dates and names.
 */
#include "TestProgram.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "staff/AttendanceList.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

class AttendanceListTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        Clock::setNow(QDateTime(QDate(2024, 6, 30), QTime(9, 0, 0)));
        // C03 has left, so the staff box offers only the two staff on duty.
        Db::exec(QStringLiteral("insert into StaffInfo(StaffID,StaffName,UID,Status) values('A01','张三','U1','在职'),"
                                "('B02','李四','U2','在职'),('C03','王五','U3','离职')"));
        // Records 1 and 5 lie one day outside the default range of 2024/03/30 to 2024/06/30, while
        // 2 and 4 sit exactly on its ends.
        record("1", "A01", "张三", "2024/03/29", "17:30:00");
        record("2", "A01", "张三", "2024/03/30", "17:30:00");
        record("3", "B02", "李四", "2024/05/01", "");
        record("4", "A01", "张三", "2024/06/30", "");
        record("5", "A01", "张三", "2024/07/01", "");
        window = std::make_unique<DateRangeList>(AttendanceList::description());
    }
    // Inserts one morning-shift row clocked in at 09:00; `out` is the clock-out time and may be
    // empty.
    static void record(const char *serial, const char *code, const char *name, const char *date, const char *out)
    {
        Db::exec(QStringLiteral("insert into AttendanceDetails(SNOCODE,SCode,SName,Shifts,GoWork,AfterWork,Status,KPDate) "
                                "values(?,?,?,'早班','09:00:00',?,'',?)"),
                 {QString::fromUtf8(serial), QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(out),
                  QString::fromUtf8(date)});
    }
    // The serials of the grid's rows in the order shown, which the expectations compare.
    QStringList serials() const
    {
        QStringList out;
        for (int r = 0; r < window->DBGridEh1->rowCount(); ++r)
            out << window->DBGridEh1->value(r, "SNOCODE").toString();
        return out;
    }
    std::unique_ptr<DateRangeList> window;
};

TEST_F(AttendanceListTest, ListsRecordsByClockInDateAndByName)
{
    window->show();
    EXPECT_EQ(window->windowTitle(), "考勤明细");
    // The default start is three months before the frozen day.
    EXPECT_EQ(window->dtp1->date(), QDate(2024, 3, 30));
    EXPECT_EQ(window->dtp2->date(), QDate(2024, 6, 30));
    EXPECT_EQ(window->DBGridEh1->rowCount(), 0); // nothing until asked
    EXPECT_EQ(window->edt1, nullptr);

    auto *cbb1 = window->findChild<QComboBox *>("cbb1");
    ASSERT_TRUE(cbb1);
    EXPECT_TRUE(cbb1->isEditable());
    EXPECT_EQ(cbb1->count(), 2); // staff on duty only
    EXPECT_EQ(cbb1->currentText(), "");

    window->btn1->click();
    EXPECT_EQ(serials(), QStringList({"2", "3", "4"})); // both ends included
    EXPECT_EQ(window->DBGridEh1->footerText(0), "记录数:");
    EXPECT_EQ(window->DBGridEh1->footerText(1), "3");
    // Row 1 is record 3, which has no clock-out time; row 0 is record 2.
    EXPECT_EQ(window->DBGridEh1->cellText(1, 4), ""); // not clocked out yet
    EXPECT_EQ(window->DBGridEh1->cellText(0, 4), "17:30:00");

    cbb1->setEditText(QStringLiteral("张三"));
    window->btn1->click();
    EXPECT_EQ(serials(), QStringList({"2", "4"}));

    // Over the whole year, records 1 and 5 come back; record 3 stays out because it belongs to 李四.
    window->dtp1->setDate(QDate(2024, 1, 1));
    window->dtp2->setDate(QDate(2024, 12, 31));
    window->btn1->click();
    EXPECT_EQ(serials(), QStringList({"1", "2", "4", "5"}));
    cbb1->setEditText(QStringLiteral("赵六"));
    window->btn1->click();
    EXPECT_TRUE(serials().isEmpty());
    // A name with no records gives an empty list and shows no message box.
    EXPECT_TRUE(program.dialogs.records().isEmpty());
}

} // namespace
