/*
 * Drives the shift setup dialogs against the test database. The add dialog checks the fine,
 * refuses a duplicate name and stores a night shift whose end precedes its start. The list window
 * refuses to delete the only shift it lists, and refuses a delete while another connection holds a
 * write lock. The fixture seeds two shift names in UnitOfMeasurement, which the add dialog offers
 * in its combo box.
 */
#include "DatabaseLock.h"
#include "TestProgram.h"

#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "staff/AttendanceAdd.h"
#include "staff/AttendanceSet.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

namespace {

class AttendanceSetTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        // Shift names live in the unit table under their own type; the AttendanceSet table itself
        // starts empty in each test.
        for (const char *shift : {"早班", "夜班"})
            Db::exec(QStringLiteral("insert into UnitOfMeasurement(MTypes,Units) values('班次设置',?)"),
                     {QString::fromUtf8(shift)});
    }
    // Rows come in insertion order, so index 0 is the first shift saved.
    static QList<QVariantMap> shifts() { return Db::rows(QStringLiteral("select * from AttendanceSet order by rowid")); }
};

TEST_F(AttendanceSetTest, AddsShiftsIncludingANightShiftAndRefusesBadOnes)
{
    AttendanceAdd d;
    d.show();
    EXPECT_EQ(d.cbb1->count(), 2);
    EXPECT_EQ(d.cbb1->currentText(), "早班");
    EXPECT_EQ(d.dtp1->time(), QTime(9, 0, 0));
    EXPECT_EQ(d.dtp2->time(), QTime(17, 0, 0));
    EXPECT_EQ(d.edt1->text(), "0");
    EXPECT_TRUE(d.btn1->isDefault());

    // "0" takes only the point or Backspace: a fine of 20 is typed after deleting it.
    d.edt1->setFocus();
    QTest::keyClicks(d.edt1, QStringLiteral("2"));
    EXPECT_EQ(d.edt1->text(), "0");
    QTest::keyClick(d.edt1, Qt::Key_Backspace);
    QTest::keyClicks(d.edt1, QStringLiteral("20.55"));
    // Only one digit is taken after the point here, so the final 5 of 20.55 is dropped.
    EXPECT_EQ(d.edt1->text(), "20.5");

    d.edt1->clear();
    d.btn1->click();
    // Each refusal shows a message and leaves the dialog open: an empty box, a lone point, and an
    // amount above the limit.
    EXPECT_EQ(program.dialogs.texts().last(), "罚款金额不可为空, 可为零!");
    d.edt1->setText(QStringLiteral("."));
    d.btn1->click();
    EXPECT_EQ(program.dialogs.texts().last(), "输入错误!");
    d.edt1->setText(QStringLiteral("9999999999"));
    d.btn1->click();
    EXPECT_EQ(program.dialogs.texts().last(), "对不起, 金额超出范围 (最大为 21474836.47 元)!");
    // None of the refused clicks wrote a row.
    EXPECT_TRUE(shifts().isEmpty());

    d.cbb1->setCurrentIndex(1);
    d.dtp1->setTime(QTime(22, 0, 0));
    d.dtp2->setTime(QTime(6, 0, 0));
    d.edt1->setText(QStringLiteral("30"));
    d.btn1->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_EQ(shifts().size(), 1);
    EXPECT_EQ(shifts()[0].value("StaffName").toString(), "夜班");
    EXPECT_EQ(shifts()[0].value("StartTime").toString(), "22:00:00");
    EXPECT_EQ(shifts()[0].value("EndTime").toString(), "06:00:00");
    EXPECT_EQ(shifts()[0].value("Penalties").toString(), "30");

    // A fresh dialog choosing a name already stored is refused, whatever its times and fine.
    AttendanceAdd again;
    again.show();
    again.cbb1->setCurrentIndex(1);
    again.btn1->click();
    EXPECT_EQ(program.dialogs.texts().last(), "该班次名称已经存在!");
    EXPECT_EQ(shifts().size(), 1);
}

TEST_F(AttendanceSetTest, TheLastShiftCannotBeDeleted)
{
    AttendanceSet w;
    w.show();
    w.btn3->click(); // none listed: nothing
    EXPECT_TRUE(program.dialogs.records().isEmpty());

    // The add dialog opened by btn1 is modal, so its input is scripted from a zero-delay timer
    // that runs inside the dialog's event loop, before btn1's click returns.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<AttendanceAdd *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->edt1->setText(QStringLiteral("20"));
        d->btn1->click();
    });
    w.btn1->click();
    // This second shift is written behind the window's back; the grid was reloaded before the
    // insert and still lists one row.
    Db::exec(QStringLiteral("insert into AttendanceSet(StaffName,StartTime,EndTime,Penalties) values('夜班','22:00:00','06:00:00','30')"));
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
    EXPECT_EQ(w.DBGridEh1->value(0, "StaffName").toString(), "早班");

    // The delete is judged on the rows the grid lists, not on the table: one listed row is refused
    // although the table holds two.
    w.btn3->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"最后一条记录不允许删除!"}));
    // The refusal message closes itself after a 5000 ms countdown.
    EXPECT_EQ(program.dialogs.records().first().countdownMs, 5000);
    EXPECT_EQ(shifts().size(), 2);

    // With two listed, the selected one goes at once.
    AttendanceSet two;
    two.show();
    two.DBGridEh1->setCurrentRow(1);
    program.dialogs.clear();
    two.btn3->click();
    EXPECT_TRUE(program.dialogs.records().isEmpty());
    ASSERT_EQ(shifts().size(), 1);
    EXPECT_EQ(shifts()[0].value("StaffName").toString(), "早班");
    EXPECT_EQ(two.DBGridEh1->rowCount(), 1);
}

TEST_F(AttendanceSetTest, ADeleteAnotherProgramRefusesSaysWhyAndKeepsTheShift)
{
    for (const char *shift : {"早班", "夜班"})
        Db::exec(QStringLiteral("insert into AttendanceSet(StaffName,StartTime,EndTime,Penalties) "
                                "values(?,'09:00:00','17:00:00','0')"),
                 {QString::fromUtf8(shift)});
    AttendanceSet w;
    w.show();
    // While the other connection holds the write lock, the delete is refused with its reason, and
    // both the grid and the table keep their two rows.
    DatabaseLock lock(DatabaseLock::Writes);
    ASSERT_TRUE(lock.held());
    w.btn3->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 删除失败!\n原因: 另一程序正在使用数据库, 请稍后再试."}));
    EXPECT_EQ(w.DBGridEh1->rowCount(), 2);
    lock.release();
    EXPECT_EQ(shifts().size(), 2);
}

} // namespace
