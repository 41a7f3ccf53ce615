/*
 * Drives the punch terminal end to end. A staff number is looked up by the first Enter and punched
 * by the second, after a confirmation. The punch writes AttendanceDetails, keeps open clock-ins in
 * AttendanceDetailsTemp and books fines in RewardsAndPunishmentList. The fixture seeds a day and a
 * night shift, two on-duty staff and one who has left, fixes the clock and shows the terminal.
 * Tests call the terminal's timer and key handlers directly and queue the dialog answers before
 * each punch.
 */
#include "DatabaseLock.h"
#include "TestProgram.h"

#include "foundation/Clock.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Session.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"
#include "staff/StaffAttendance.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class StaffAttendanceTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        Session::LoginUser = QStringLiteral("admin");
        addShift("早班", "09:00:00", "17:00:00", "20");
        addShift("夜班", "22:00:00", "06:00:00", "30");
        addStaff("A01", "张三", "UID-A", "在职");
        addStaff("B02", "李四", "UID-B", "在职");
        addStaff("C03", "王五", "UID-C", "离职");
        Clock::setNow(QDateTime(QDate(2024, 5, 1), QTime(8, 0, 0)));
        // The terminal member was built before these inserts, yet lists both shifts and shows the
        // fixed time once it is shown.
        terminal.show();
    }

    static void addShift(const char *name, const char *start, const char *end, const char *fine)
    {
        Db::exec(QStringLiteral("insert into AttendanceSet(StaffName,StartTime,EndTime,Penalties) values(?,?,?,?)"),
                 {QString::fromUtf8(name), QString::fromUtf8(start), QString::fromUtf8(end), QString::fromUtf8(fine)});
    }
    static void addStaff(const char *id, const char *name, const char *uid, const char *status)
    {
        Db::exec(QStringLiteral("insert into StaffInfo(StaffID,StaffName,DeptName,Duties,UID,Salary,Status) "
                                "values(?,?,'前台','收银员',?,'3000',?)"),
                 {QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(uid), QString::fromUtf8(status)});
    }

    void selectShift(const char *name)
    {
        // cbb1Click is called directly to apply the chosen shift's times and fine.
        terminal.cbb1->setCurrentIndex(terminal.cbb1->findText(QString::fromUtf8(name)));
        terminal.cbb1Click();
    }

    // Number, Enter (lookup), Enter (punch) at a moment; the questions are
    // answered from `answers`.
    void punch(const char *number, const QDateTime &moment, std::initializer_list<bool> answers = {true})
    {
        Clock::setNow(moment);
        // A tick brings the shown time up to the new moment before the punch.
        terminal.tmr1Timer();
        for (bool a : answers)
            program.dialogs.answer(a);
        terminal.edt1->setText(QString::fromUtf8(number));
        terminal.edt1KeyPress();
        terminal.edt1KeyPress();
        // Every queued answer must have been used, so an expected question that never came fails
        // here.
        EXPECT_EQ(program.dialogs.pendingAnswers(), 0);
    }
    static QDateTime on(int day, const char *time)
    {
        return QDateTime(QDate(2024, 5, day), QTime::fromString(QString::fromLatin1(time), QStringLiteral("HH:mm:ss")));
    }

    QList<QVariantMap> records() const { return Db::rows(QStringLiteral("select * from AttendanceDetails order by rowid")); }
    QList<QVariantMap> fines() const
    {
        return Db::rows(QStringLiteral("select * from RewardsAndPunishmentList order by rowid"));
    }
    // Staff still clocked in.
    int clockedIn() const { return Db::scalar(QStringLiteral("select count(*) from AttendanceDetailsTemp")).toInt(); }
    // Captions of question dialogs only, in the order shown.
    QStringList questions() const
    {
        QStringList out;
        for (const auto &r : program.dialogs.records())
            if (r.kind == Dialogs::Kind::Question)
                out << r.caption;
        return out;
    }

    StaffAttendance terminal;
};

TEST_F(StaffAttendanceTest, OpensWithTheFirstShiftTheClockAndTheLookup)
{
    EXPECT_EQ(terminal.DBEditEh1->text(), "08:00:00"); // shown at once, not after the first tick
    EXPECT_EQ(terminal.tmr1->interval(), 1000);
    EXPECT_TRUE(terminal.tmr1->isActive());
    EXPECT_EQ(terminal.cbb1->count(), 2);
    EXPECT_EQ(terminal.cbb1->currentText(), "早班");
    EXPECT_EQ(terminal.Label3->text(), "09:00:00  至  17:00:00");
    selectShift("夜班");
    EXPECT_EQ(terminal.Label3->text(), "22:00:00  至  06:00:00");
    // Moneys holds the selected shift's fine as text.
    EXPECT_EQ(terminal.Moneys, "30");

    // Blanks are dropped and letters become capitals.
    terminal.edt1->setFocus();
    QTest::keyClicks(terminal.edt1, QStringLiteral("a 01"));
    EXPECT_EQ(terminal.edt1->text(), "A01");
    // Return does the lookup only: the name, department and duties fill in and no dialog appears.
    QTest::keyClick(terminal.edt1, Qt::Key_Return);
    EXPECT_EQ(terminal.edt2->text(), "张三");
    EXPECT_EQ(terminal.edt3->text(), "前台");
    EXPECT_EQ(terminal.edt4->text(), "收银员");
    EXPECT_TRUE(program.dialogs.records().isEmpty());

    // Advancing the fixed clock by 5 seconds shows only after the next tick.
    Clock::advance(5);
    terminal.tmr1Timer();
    EXPECT_EQ(terminal.DBEditEh1->text(), "08:00:05");
}

TEST_F(StaffAttendanceTest, ClockInOnTimeAndLateWithItsFineWithoutAQuestion)
{
    punch("A01", on(1, "09:00:00"));
    punch("B02", on(1, "09:00:01"));
    // Each punch asks one confirmation, and the late clock-in adds no question of its own.
    EXPECT_EQ(questions(), QStringList({"打卡确认", "打卡确认"}));

    const auto rows = records();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value("SCode").toString(), "A01");
    EXPECT_EQ(rows[0].value("GoWork").toString(), "09:00:00");
    EXPECT_EQ(rows[0].value("Status").toString(), "");
    // The date is stored as yyyy/MM/dd, with the selected shift's name beside it.
    EXPECT_EQ(rows[0].value("KPDate").toString(), "2024/05/01");
    EXPECT_EQ(rows[0].value("Shifts").toString(), "早班");
    EXPECT_EQ(rows[1].value("Status").toString(), "上班迟到;");
    EXPECT_EQ(rows[1].value("GoWork").toString(), "09:00:01");
    EXPECT_TRUE(rows[0].value("AfterWork").toString().isEmpty());

    const auto f = fines();
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f[0].value("SCode").toString(), "B02");
    EXPECT_EQ(f[0].value("SName").toString(), "李四");
    EXPECT_EQ(f[0].value("Penalties").toString(), "处罚");
    // The day shift's fine of 20 is booked negative, under the late status without the record's
    // trailing semicolon.
    EXPECT_EQ(f[0].value("Moneys").toDouble(), -20);
    EXPECT_EQ(f[0].value("Status").toString(), "上班迟到");
    EXPECT_EQ(f[0].value("AddDate").toString(), "2024/05/01");
    EXPECT_EQ(f[0].value("Operator").toString(), "admin");

    // The grid of staff clocked in: the shift end to judge the clock-out by.
    ASSERT_EQ(terminal.DBGridEh1->rowCount(), 2);
    EXPECT_EQ(terminal.DBGridEh1->value(1, "Status").toString(), "上班迟到;");
    EXPECT_EQ(terminal.DBGridEh1->value(1, "AfterWork").toString(), "17:00:00");
    // Footer 1 counts the staff clocked in.
    EXPECT_EQ(terminal.DBGridEh1->footerText(1), "2");
    EXPECT_TRUE(terminal.edt1->text().isEmpty());
    EXPECT_TRUE(terminal.edt2->text().isEmpty());
}

TEST_F(StaffAttendanceTest, EarlyLeaveIsAskedAtTheEndSecondAndDecliningKeepsTheStaffClockedIn)
{
    punch("A01", on(1, "08:55:00"));
    // 17:00:00, the end second, is still early; the second answer declines the early-leave
    // question, so nothing is written and A stays clocked in.
    punch("A01", on(1, "17:00:00"), {true, false});
    EXPECT_EQ(questions().last(), "下班早退");
    EXPECT_EQ(clockedIn(), 1);
    EXPECT_TRUE(records()[0].value("AfterWork").toString().isEmpty());
    EXPECT_TRUE(fines().isEmpty());

    program.dialogs.clear();
    // One second later is not early: only the confirmation is asked, and the record closes with no
    // remark.
    punch("A01", on(1, "17:00:01"));
    EXPECT_EQ(questions(), QStringList({"打卡确认"}));
    EXPECT_EQ(clockedIn(), 0);
    EXPECT_EQ(records()[0].value("AfterWork").toString(), "17:00:01");
    EXPECT_EQ(records()[0].value("Status").toString(), "");
    EXPECT_TRUE(fines().isEmpty());
    EXPECT_EQ(terminal.DBGridEh1->rowCount(), 0);
}

TEST_F(StaffAttendanceTest, LateAndEarlyOnOneDayGiveBothRemarksAndTwoFines)
{
    punch("A01", on(1, "09:10:00"));
    punch("A01", on(1, "16:30:00"), {true, true});
    ASSERT_EQ(records().size(), 1);
    // The record chains both remarks, and each fine is the day shift's 20.
    EXPECT_EQ(records()[0].value("Status").toString(), "上班迟到;下班早退;");
    EXPECT_EQ(records()[0].value("AfterWork").toString(), "16:30:00");
    const auto f = fines();
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(f[0].value("Status").toString(), "上班迟到");
    EXPECT_EQ(f[1].value("Status").toString(), "下班早退");
    EXPECT_EQ(f[1].value("Moneys").toDouble(), -20);
}

TEST_F(StaffAttendanceTest, AFineOfZeroIsStillBooked)
{
    addShift("中班", "12:00:00", "20:00:00", "0");
    // The terminal loaded its list before this shift existed, so the shift is added to the box by
    // hand.
    terminal.cbb1->addItem(QStringLiteral("中班"));
    selectShift("中班");
    punch("A01", on(1, "12:00:01"));
    // 12:00:01 is one second late, and the fine is booked even though it is zero.
    ASSERT_EQ(fines().size(), 1);
    EXPECT_EQ(fines()[0].value("Moneys").toDouble(), 0);
    EXPECT_EQ(fines()[0].value("Status").toString(), "上班迟到");
}

TEST_F(StaffAttendanceTest, AClockOutDaysLaterClosesTheOldRecord)
{
    punch("A01", on(1, "09:00:00"));
    // A clock-out two days later still closes the May 1 record, and no new row is started.
    punch("A01", on(3, "18:00:00"));
    const auto rows = records();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("KPDate").toString(), "2024/05/01");
    EXPECT_EQ(rows[0].value("AfterWork").toString(), "18:00:00");
    EXPECT_EQ(clockedIn(), 0);
}

TEST_F(StaffAttendanceTest, NightShiftIsJudgedAcrossMidnight)
{
    selectShift("夜班");
    punch("A01", on(1, "21:50:00"));   // on time
    punch("B02", on(2, "00:30:00"));   // late
    punch("A01", on(2, "06:30:00"));   // normal
    punch("B02", on(2, "05:59:00"), {true, true}); // early
    const auto rows = records();
    // A's night is on time and normal, and B's is late and early, which gives two fines of 30.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value("Status").toString(), "");
    EXPECT_EQ(rows[1].value("Status").toString(), "上班迟到;下班早退;");
    EXPECT_EQ(fines().size(), 2);
    EXPECT_EQ(fines()[0].value("Moneys").toDouble(), -30);

    // A clock-out late in the evening is early for the night shift.
    punch("A01", on(2, "21:00:00"));
    // A clocks in again at 21:00, on time; the clock-out at 23:00 is after the 22:00 start, hence
    // early.
    punch("A01", on(2, "23:00:00"), {true, true});
    EXPECT_EQ(records().last().value("Status").toString(), "下班早退;");
}

TEST_F(StaffAttendanceTest, EarlyLeaveUsesTheStoredEndAndTheFineOfTheShiftSelectedNow)
{
    // The clock-in under the day shift stores its 17:00 end.
    punch("A01", on(1, "08:00:00"));
    selectShift("夜班"); // would make 16:59 normal if its end were used
    punch("A01", on(1, "16:59:00"), {true, true});
    ASSERT_EQ(fines().size(), 1);
    // The end comes from the clock-in, but the amount comes from the night shift selected now.
    EXPECT_EQ(fines()[0].value("Moneys").toDouble(), -30);
}

TEST_F(StaffAttendanceTest, RefusalsWriteNothing)
{
    // A number nobody has: refused at the lookup, the box cleared.
    terminal.edt1->setText(QStringLiteral("ZZZ"));
    // An unknown number shows a message and clears the box.
    terminal.edt1KeyPress();
    EXPECT_TRUE(program.dialogs.shown("该员工编号不存在!"));
    EXPECT_TRUE(terminal.edt1->text().isEmpty());

    // Someone who has left.
    program.dialogs.clear();
    terminal.edt1->setText(QStringLiteral("C03"));
    terminal.edt1KeyPress();
    EXPECT_EQ(terminal.edt2->text(), "王五");
    // The lookup still fills the name, but the punch refuses a member who has left, with a 5000 ms
    // countdown.
    terminal.edt1KeyPress();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起,离职员工不允许打卡!"}));
    EXPECT_EQ(program.dialogs.records().first().countdownMs, 5000);
    EXPECT_TRUE(records().isEmpty());

    // Declined at the confirmation.
    terminal.edt2->clear();
    // Enter looks up while the name box is empty and punches once it is filled, so clearing it
    // makes the helper's first Enter a lookup.
    punch("A01", on(1, "09:30:00"), {false});
    EXPECT_TRUE(records().isEmpty());
    EXPECT_TRUE(fines().isEmpty());
    EXPECT_EQ(clockedIn(), 0);

    // The number changed after the lookup: the punch is for the new number.
    EXPECT_EQ(terminal.edt2->text(), "张三"); // a declined punch keeps the boxes
    terminal.edt1->setText(QStringLiteral("B02"));
    program.dialogs.answer(true);
    // btn1Click punches for B02 although the boxes still show the earlier lookup.
    terminal.btn1Click();
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records()[0].value("SName").toString(), "李四");
}

TEST_F(StaffAttendanceTest, TwoPunchesInOneSecondGetTheirOwnSerials)
{
    punch("A01", on(1, "08:30:00"));
    punch("B02", on(1, "08:30:00"));
    const auto rows = records();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value("SNOCODE").toString(), "20240501083000");
    // Serials are the punch time as yyyyMMddHHmmss, and a second punch in the same second gets the
    // next value.
    EXPECT_EQ(rows[1].value("SNOCODE").toString(), "20240501083001");
    punch("A01", on(1, "17:30:00"));
    // A's clock-out closes A's row only.
    EXPECT_EQ(records()[0].value("AfterWork").toString(), "17:30:00");
    EXPECT_TRUE(records()[1].value("AfterWork").toString().isEmpty());
}

TEST_F(StaffAttendanceTest, AFailingRecordLeavesNoFine)
{
    // The trigger refuses the record insert, and neither the fine nor the open clock-in is kept.
    Db::exec(QStringLiteral("create trigger failing before insert on AttendanceDetails begin select raise(abort, 'x'); end"));
    punch("A01", on(1, "09:30:00"));
    EXPECT_TRUE(program.dialogs.shown("上班打卡失败!\n原因: 数据库出错 (错误代码 1811)."));
    EXPECT_TRUE(fines().isEmpty());
    EXPECT_EQ(clockedIn(), 0);
}

TEST_F(StaffAttendanceTest, FailingClockOutLeavesNoFineAndTheStaffClockedIn)
{
    punch("A01", on(1, "09:00:00"));
    // Only the update is refused: the fine is not kept and A stays clocked in.
    Db::exec(QStringLiteral("create trigger failing before update on AttendanceDetails begin select raise(abort, 'x'); end"));
    punch("A01", on(1, "16:00:00"), {true, true});
    EXPECT_TRUE(program.dialogs.shown("下班打卡失败!\n原因: 数据库出错 (错误代码 1811)."));
    EXPECT_TRUE(fines().isEmpty());
    EXPECT_EQ(clockedIn(), 1);
}

// Another program holds the database: a lookup it refuses is told as such
// (not as an unknown number) and the boxes stay; a refused punch says why.
TEST_F(StaffAttendanceTest, APunchAnotherProgramRefusesSaysWhyAndKeepsTheStaffMember)
{
    const QString sentence = QStringLiteral("另一程序正在使用数据库, 请稍后再试.");
    {
        DatabaseLock lock(DatabaseLock::All);
        ASSERT_TRUE(lock.held());
        terminal.edt1->setText(QStringLiteral("A01"));
        terminal.edt1KeyPress(); // the lookup
    }
    // A refused lookup keeps the number in the box, unlike an unknown number.
    EXPECT_EQ(terminal.edt1->text(), "A01");
    terminal.edt1KeyPress();
    ASSERT_EQ(terminal.edt2->text(), "张三");
    {
        DatabaseLock lock(DatabaseLock::All);
        terminal.edt1KeyPress(); // the punch looks the number up again
    }
    EXPECT_EQ(terminal.edt2->text(), "张三");
    {
        // The write lock lets the lookup and the confirmation through, so only the insert fails.
        DatabaseLock lock(DatabaseLock::Writes);
        program.dialogs.answer(true);
        terminal.edt1KeyPress();
    }
    // The dialogs in order: two refused queries, the confirmation, and the failed clock-in.
    EXPECT_EQ(program.dialogs.texts(),
              QStringList({"对不起, 查询失败! " + sentence, "对不起, 查询失败! " + sentence, "正在准备打卡, 是否继续?",
                           "上班打卡失败!\n原因: " + sentence}));
    EXPECT_TRUE(records().isEmpty());
    EXPECT_EQ(clockedIn(), 0);
}

TEST_F(StaffAttendanceTest, WithoutShiftsPunchesAreRefused)
{
    Db::exec(QStringLiteral("delete from AttendanceSet"));
    StaffAttendance empty;
    empty.show();
    // With no shifts the box is empty, and the punch after the lookup is refused with a single
    // message.
    EXPECT_EQ(empty.cbb1->count(), 0);
    empty.edt1->setText(QStringLiteral("A01"));
    empty.edt1KeyPress();
    empty.edt1KeyPress();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 请先设置考勤班次!"}));
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(StaffAttendanceTest, EveryMenuChoiceOpensANewModelessTerminalThatClosingHides)
{
    Session::DeptName = QStringLiteral("超级用户");
    ICSystem window;
    window.show();
    QAction *item = window.mainMenu->item(QStringLiteral("N45"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::Key_F11));
    // Each trigger creates a new terminal as a child of the window; btn2 only hides it, so both
    // stay children.
    item->trigger();
    item->trigger();
    const auto terminals = window.findChildren<StaffAttendance *>();
    ASSERT_EQ(terminals.size(), 2);
    EXPECT_TRUE(terminals[0]->isVisible());
    EXPECT_FALSE(terminals[0]->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    terminals[0]->btn2->click();
    EXPECT_FALSE(terminals[0]->isVisible());
    EXPECT_EQ(window.findChildren<StaffAttendance *>().size(), 2);
    EXPECT_TRUE(terminals[1]->isVisible());

    // The other items of the staff menu open their windows modally.
    for (const char *name : {"N42", "N52", "N46"}) {
        QString opened;
        // The menu item blocks while its modal window runs, so the timer records that window's
        // object name and closes it.
        QTimer::singleShot(0, [&opened] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                opened = w->objectName();
                w->close();
            }
        });
        window.mainMenu->item(QString::fromLatin1(name))->trigger();
        EXPECT_EQ(opened, QString::fromLatin1(name) == "N42"   ? "StaffManagement"
                          : QString::fromLatin1(name) == "N52" ? "AttendanceSet"
                                                               : "AttendanceList");
    }
}

} // namespace
