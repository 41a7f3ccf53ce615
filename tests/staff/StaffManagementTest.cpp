/*
 * Drives the staff list window (StaffManagement) and its add/change dialog (StaffInfo) against a
 * seeded database, checking the rows written and the message texts recorded by `program.dialogs`.
 * Each test fills widgets directly, clicks the buttons and reads the result back with plain SQL
 * helpers, so no test depends on another's rows. The dialog's mode comes from the static
 * `StaffInfo::SetInfo` (and `StaffInfo::UID` when changing), so it is set before each dialog is
 * built. Prompts such as leave and rehire dates take answers queued with `program.dialogs.answer`
 * before the click.
 */
#include "DatabaseLock.h"
#include "FailedRead.h"
#include "TestProgram.h"

#include "foundation/Clock.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "staff/StaffInfo.h"
#include "staff/StaffManagement.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Fixture over ProgramTest, which supplies `program` and its recorded dialogs; every test starts
// from the dictionary rows and fixed clock set up here.
class StaffManagementTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        for (const char *dept : {"前台", "后厨"})
            Db::exec(QStringLiteral("insert into UnitOfMeasurement(MTypes,Units) values('部门设置',?)"), {QString::fromUtf8(dept)});
        for (const char *duty : {"收银员", "店长"})
            Db::exec(QStringLiteral("insert into UnitOfMeasurement(MTypes,Units) values('职务设置',?)"), {QString::fromUtf8(duty)});
        Clock::setNow(QDateTime(QDate(2024, 6, 1), QTime(10, 0, 0)));
    }

    // Writes a row straight to the table, bypassing the dialog's checks; only ID, ID card, status,
    // dates and notes vary, while name, department, duty, sex and salary are fixed.
    static void addStaff(const char *id, const char *uid, const char *status, const char *joined = "2020/01/01",
                         const char *left = "", const char *notes = "")
    {
        Db::exec(QStringLiteral("insert into StaffInfo(StaffID,StaffName,DeptName,Duties,Sex,UID,Salary,Status,"
                                "InductionDate,ExitDate,Notes) values(?,'张三','前台','收银员','男',?,'3000',?,?,?,?)"),
                 {QString::fromUtf8(id), QString::fromUtf8(uid), QString::fromUtf8(status), QString::fromUtf8(joined),
                  QString::fromUtf8(left), QString::fromUtf8(notes)});
    }

    // Fills an add dialog with a valid staff member.
    static void fill(StaffInfo &d, const char *id, const char *uid, const char *salary = "2500")
    {
        d.edt2->setText(QString::fromUtf8(id));
        d.edt1->setText(QStringLiteral("李四"));
        d.cbb2->setCurrentIndex(1);
        d.cbb3->setCurrentIndex(0);
        d.edt4->setText(QString::fromUtf8(uid));
        d.edt6->setText(QString::fromUtf8(salary));
    }

    static QVariantMap staff(const char *uid)
    {
        return Db::row(QStringLiteral("select * from StaffInfo where UID=?"), {QString::fromUtf8(uid)}).value_or(QVariantMap());
    }
    static int count() { return Db::scalar(QStringLiteral("select count(*) from StaffInfo")).toInt(); }

    // The list window with the row of an ID-card number selected.
    void select(StaffManagement &w, const char *uid)
    {
        // Every matching row is made current in turn, so the last match wins. With no match the
        // current row is left as it was.
        for (int r = 0; r < w.DBGridEh1->rowCount(); ++r)
            if (w.DBGridEh1->value(r, "UID").toString() == QString::fromUtf8(uid))
                w.DBGridEh1->setCurrentRow(r);
    }
};

TEST_F(StaffManagementTest, AddsStaffOnDutyWithTheDictionaryListsAndRefusesADuplicateIdCard)
{
    // 0 opens the dialog for adding; it must be set before the constructor runs.
    StaffInfo::SetInfo = 0;
    StaffInfo d;
    d.show();
    EXPECT_EQ(d.cbb2->count(), 2);
    EXPECT_EQ(d.cbb2->itemText(0), "前台");
    EXPECT_EQ(d.cbb3->itemText(1), "店长");
    EXPECT_EQ(d.cbb2->currentIndex(), -1);
    EXPECT_EQ(d.dtp1->date(), QDate(1990, 1, 1));
    EXPECT_EQ(d.dtp2->date(), QDate(2024, 6, 1));
    EXPECT_EQ(d.cbb1->currentText(), "男");

    // Keys cannot pick a department.
    d.cbb2->setFocus();
    // A key with text but no key code, then a typed letter: neither may move the combo's
    // selection.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("后"));
    QApplication::sendEvent(d.cbb2, &key);
    QTest::keyClicks(d.cbb2, QStringLiteral("a"));
    EXPECT_EQ(d.cbb2->currentIndex(), -1);

    fill(d, "S01", "110101199001011234");
    d.btn2->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const QVariantMap row = staff("110101199001011234");
    EXPECT_EQ(row.value("StaffID").toString(), "S01");
    EXPECT_EQ(row.value("DeptName").toString(), "后厨");
    EXPECT_EQ(row.value("Duties").toString(), "收银员");
    EXPECT_EQ(row.value("Status").toString(), "在职");
    EXPECT_EQ(row.value("BDate").toString(), "1990/01/01");
    EXPECT_EQ(row.value("InductionDate").toString(), "2024/06/01");
    EXPECT_EQ(row.value("Salary").toString(), "2500");

    // The same ID-card number again is refused.
    StaffInfo again;
    again.show();
    fill(again, "S02", "110101199001011234");
    again.btn2->click();
    // The duplicate ID card is refused with a message; nothing is written (count stays 1) and the
    // dialog stays open for correction.
    EXPECT_TRUE(program.dialogs.shown("对不起, 员工证件号码已存在!"));
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(again.isVisible());
}

// A staff number may be reused only if every row holding it belongs to someone who left.
TEST_F(StaffManagementTest, StaffNumberOfAColleagueOnDutyIsRefusedButOneOfStaffWhoLeftIsFree)
{
    addStaff("S01", "U1", "在职");
    addStaff("S02", "U2", "离职");
    StaffInfo::SetInfo = 0;
    {
        StaffInfo d;
        d.show();
        fill(d, "S01", "U3");
        d.btn2->click();
        EXPECT_TRUE(program.dialogs.shown(StaffManagement::numberTakenText()));
        EXPECT_EQ(count(), 2);
    }
    {
        StaffInfo d;
        d.show();
        fill(d, "S02", "U3");
        d.btn2->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(count(), 3);
    }
    // Re-hiring the one who left would make two on duty with S02.
    StaffManagement w;
    w.show();
    select(w, "U2");
    // Queued answer for the rehire-date prompt that the click raises.
    program.dialogs.answer(QStringLiteral("2024/06/01"));
    w.btn4->click();
    EXPECT_EQ(program.dialogs.texts().last(), StaffManagement::numberTakenText());
    EXPECT_EQ(staff("U2").value("Status").toString(), "离职");
}

// One row of the salary table: what is typed, whether a row is written, what the box holds
// afterwards if nothing was saved, and the expected message.
struct SalaryCase
{
    const char *typed;
    bool saved;
    const char *box;  // the salary box afterwards
    const char *note; // message shown, "" none
};

TEST_F(StaffManagementTest, SalaryMustBeANumberOfAtLeastOne)
{
    // Values under one and an empty box are refused silently with the box emptied. Non-numeric
    // text keeps the box and shows an input error. Anything above the maximum named in the message
    // keeps the box and shows that message; 21474836.5 is just past it.
    const SalaryCase cases[] = {
        {"0.5", false, "", ""},
        {"0", false, "", ""},
        {"1", true, "1", ""},
        {"2500.5", true, "2500.5", ""},
        {"", false, "", ""},
        {"abc", false, "abc", "输入错误!"},
        {"21474836.5", false, "21474836.5", "对不起, 金额超出范围 (最大为 21474836.47 元)!"},
        {"9999999999", false, "9999999999", "对不起, 金额超出范围 (最大为 21474836.47 元)!"},
    };
    int n = 0;
    for (const SalaryCase &c : cases) {
        SCOPED_TRACE(c.typed);
        program.dialogs.clear();
        // Each case uses its own ID card and staff number so earlier saved rows never trip the
        // duplicate checks.
        const QByteArray uid = "U" + QByteArray::number(++n);
        StaffInfo::SetInfo = 0;
        StaffInfo d;
        d.show();
        fill(d, QByteArray("N" + QByteArray::number(n)).constData(), uid.constData(), c.typed);
        d.btn2->click();
        EXPECT_EQ(Db::exists(QStringLiteral("select 1 from StaffInfo where UID=?"), {QString::fromLatin1(uid)}), c.saved);
        if (c.saved)
            EXPECT_EQ(staff(uid.constData()).value("Salary").toString(), QString::fromUtf8(c.typed));
        else
            EXPECT_EQ(d.edt6->text(), QString::fromUtf8(c.box));
        // An empty note means no message at all may have been shown.
        EXPECT_EQ(program.dialogs.texts(), *c.note ? QStringList{QString::fromUtf8(c.note)} : QStringList());
    }
}

// Pasting strips control characters (tab, newline, escape, carriage return) and keeps the rest in
// order, so the saved row holds only the visible characters.
TEST_F(StaffManagementTest, PastedNumbersBringNoControlCharacterIntoTheRow)
{
    StaffInfo::SetInfo = 0;
    StaffInfo d;
    d.show();
    // Empty ID and ID card, so the pasted text is the box's whole content.
    fill(d, "", "");
    QGuiApplication::clipboard()->setText(QStringLiteral("S0\t1\n"));
    d.edt2->paste();
    QGuiApplication::clipboard()->setText(QStringLiteral("1101") + QChar(0x1b) + QStringLiteral("0119\r\n"));
    d.edt4->paste();
    EXPECT_EQ(d.edt2->text(), "S01");
    EXPECT_EQ(d.edt4->text(), "11010119");
    d.btn2->click();
    EXPECT_EQ(staff("11010119").value("StaffID").toString(), "S01");
}

// The salary box filters keys: after a lone "0" only a point may follow, so "5" is dropped; after
// a point one digit is taken, so "2500.55x" ends as "2500.5".
TEST_F(StaffManagementTest, SalaryKeysOneDecimalAndAZeroTakesOnlyThePoint)
{
    StaffInfo d;
    d.show();
    d.edt6->setFocus();
    d.edt6->setText(QStringLiteral("0"));
    QTest::keyClicks(d.edt6, QStringLiteral("5"));
    EXPECT_EQ(d.edt6->text(), "0");
    d.edt6->clear();
    QTest::keyClicks(d.edt6, QStringLiteral("2500.55x"));
    EXPECT_EQ(d.edt6->text(), "2500.5");
}

// Five required fields are cleared one at a time. Only a missing ID card shows a message; the
// other four stop silently. Nothing is written in any case.
TEST_F(StaffManagementTest, RequiredFieldsStopWithoutWriting)
{
    StaffInfo::SetInfo = 0;
    for (int field = 0; field < 5; ++field) {
        SCOPED_TRACE(field);
        program.dialogs.clear();
        StaffInfo d;
        d.show();
        fill(d, "S01", "U1");
        switch (field) {
        case 0: d.edt2->clear(); break;
        case 1: d.edt1->clear(); break;
        case 2: d.cbb2->setCurrentIndex(-1); break;
        case 3: d.cbb3->setCurrentIndex(-1); break;
        case 4: d.edt4->clear(); break;
        }
        d.btn2->click();
        EXPECT_EQ(count(), 0);
        EXPECT_EQ(program.dialogs.texts(),
                  field == 4 ? QStringList{QStringLiteral("对不起, 证件号码为必填项!")} : QStringList());
    }
}

TEST_F(StaffManagementTest, ChangingKeepsTheIdCardNumberAndTheState)
{
    addStaff("S01", "U1", "离职");
    Db::exec(QStringLiteral("update StaffInfo set BDate='1985/03/04', Sex='女' where UID='U1'"));
    // -1 with `UID` opens that row for changing: the button reads as change, the ID card box is
    // disabled and every field is loaded from the row.
    StaffInfo::SetInfo = -1;
    StaffInfo::UID = QStringLiteral("U1");
    StaffInfo d;
    d.show();
    EXPECT_EQ(d.btn2->text(), "修  改 (&S)");
    EXPECT_FALSE(d.edt4->isEnabled());
    EXPECT_EQ(d.edt4->text(), "U1");
    EXPECT_EQ(d.edt2->text(), "S01");
    EXPECT_EQ(d.cbb2->currentText(), "前台");
    EXPECT_EQ(d.cbb1->currentText(), "女");
    EXPECT_EQ(d.dtp1->date(), QDate(1985, 3, 4));
    EXPECT_EQ(d.dtp2->date(), QDate(2020, 1, 1));
    d.edt1->setText(QStringLiteral("王五"));
    d.edt6->setText(QStringLiteral("4200"));
    d.btn2->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const QVariantMap row = staff("U1");
    EXPECT_EQ(row.value("StaffName").toString(), "王五");
    EXPECT_EQ(row.value("Salary").toString(), "4200");
    // Saving a change leaves the status as it was (left here) and adds no row.
    EXPECT_EQ(row.value("Status").toString(), "离职");
    EXPECT_EQ(count(), 1);
}

TEST_F(StaffManagementTest, LeaveThenDeleteAndTheRefusals)
{
    addStaff("S01", "U1", "在职");
    StaffManagement w;
    w.show();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
    // The grid footer shows a record-count caption with the number of rows next to it.
    EXPECT_EQ(w.DBGridEh1->footerText(0), "记录数:");
    EXPECT_EQ(w.DBGridEh1->footerText(1), "1");

    // Delete and rehire are both refused for someone on duty, each with its own message.
    w.btn3->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 在职员工信息不允许删除!"}));
    w.btn4->click();
    EXPECT_EQ(program.dialogs.texts().last(), "操作失败! 该员工当前为在职状态!");
    EXPECT_EQ(count(), 1);

    // A date that is not one is refused; a short month and day are fine.
    for (const char *bad : {"2024/13/45", "abcdefghij", "2024-03-31", "24/3/31"}) {
        program.dialogs.clear();
        program.dialogs.answer(QString::fromUtf8(bad));
        w.btn5->click();
        EXPECT_EQ(program.dialogs.texts().last(), "对不起, 您输入的离职日期格式有错, 请重新输入!") << bad;
        EXPECT_EQ(staff("U1").value("Status").toString(), "在职");
    }
    program.dialogs.clear();
    program.dialogs.answer(QStringLiteral("2024/3/31"));
    w.btn5->click();
    // Records hold the prompt first (with caption and text), then the result message.
    ASSERT_GE(program.dialogs.records().size(), 2);
    EXPECT_EQ(program.dialogs.records()[0].caption, "离职日期");
    EXPECT_EQ(program.dialogs.records()[0].text, "请输入该员工离职日期(日期格式:2013/08/06)");
    EXPECT_EQ(program.dialogs.texts().last(), "设置离职成功!");
    EXPECT_EQ(staff("U1").value("ExitDate").toString(), "2024/03/31");
    EXPECT_EQ(w.DBGridEh1->currentValue("Status").toString(), "离职");

    w.btn5->click();
    EXPECT_EQ(program.dialogs.texts().last(), "操作失败! 该员工当前已经离职!");

    // Cancel at the prompt changes nothing.
    addStaff("S02", "U2", "在职");
    program.dialogs.clear();
    // An invalid answer stands for cancelling the prompt: only the prompt is recorded and the row
    // is untouched.
    program.dialogs.answer(QVariant());
    StaffManagement w2;
    w2.show();
    select(w2, "U2");
    w2.btn5->click();
    EXPECT_EQ(program.dialogs.records().size(), 1);
    EXPECT_EQ(staff("U2").value("Status").toString(), "在职");

    // Deleted at once, without a question.
    program.dialogs.clear();
    select(w, "U1");
    w.btn3->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"删除成功!"}));
    EXPECT_TRUE(staff("U1").isEmpty());
    EXPECT_EQ(count(), 1);
}

// Another program holds the database's writes: every write of the staff
// windows is refused, says why, and changes nothing; the dialog stays.
TEST_F(StaffManagementTest, WritesAnotherProgramRefusesSayWhyAndChangeNothing)
{
    addStaff("S01", "U1", "在职");
    addStaff("S02", "U2", "离职");
    StaffManagement w;
    w.show();
    // A snapshot of all rows before the lock, compared after release to prove nothing was written.
    const QString before = DatabaseLock::dump();
    DatabaseLock lock(DatabaseLock::Writes);
    ASSERT_TRUE(lock.held());
    // Each refused write appends this reason line to its own failure text.
    const QString why = QStringLiteral("\n原因: 另一程序正在使用数据库, 请稍后再试.");

    select(w, "U2");
    w.btn3->click(); // delete
    select(w, "U1");
    program.dialogs.answer(QStringLiteral("2024/3/31"));
    w.btn5->click(); // leave
    select(w, "U2");
    program.dialogs.answer(QStringLiteral("2024/6/1"));
    w.btn4->click(); // rehire
    StaffInfo::SetInfo = 0;
    StaffInfo add;
    add.show();
    fill(add, "S03", "U3");
    add.btn2->click();
    // Failed saves leave the dialog open so the typed values are not lost.
    EXPECT_TRUE(add.isVisible());
    StaffInfo::SetInfo = -1;
    StaffInfo::UID = QStringLiteral("U1");
    StaffInfo change;
    change.show();
    change.edt6->setText(QStringLiteral("3500"));
    change.btn2->click();
    EXPECT_TRUE(change.isVisible());
    EXPECT_EQ(change.edt6->text(), "3500");

    // Delete has no prompt, while leave and rehire show their date prompt before the failure. The
    // add and change failures follow in the order they were clicked.
    EXPECT_EQ(program.dialogs.texts(),
              QStringList({"对不起, 删除失败!" + why, "请输入该员工离职日期(日期格式:2013/08/06)",
                           "对不起, 该员工设置离职失败!" + why, "请输入该员工重新入职日期: \n(日期格式:2013/08/06)",
                           "对不起, 该员工重新入职失败!" + why, "对不起, 员工信息添加失败!" + why,
                           "对不起, 员工信息修改失败!" + why}));
    lock.release();
    EXPECT_EQ(DatabaseLock::dump(), before);
}

TEST_F(StaffManagementTest, RehireKeepsTheEarlierDatesInTheNotes)
{
    addStaff("S01", "U1", "离职", "2020/01/01", "2023/05/01", "good");
    StaffManagement w;
    w.show();
    program.dialogs.answer(QStringLiteral("2024/06/01"));
    w.btn4->click();
    EXPECT_EQ(program.dialogs.records()[0].caption, "入职日期");
    EXPECT_EQ(program.dialogs.texts().last(), "员工重新入职成功!");
    const QVariantMap row = staff("U1");
    EXPECT_EQ(row.value("InductionDate").toString(), "2024/06/01");
    EXPECT_EQ(row.value("ExitDate").toString(), "");
    EXPECT_EQ(row.value("Status").toString(), "在职");
    // Rehiring puts the earlier join and leave dates in front of the old notes, separated by two
    // spaces, and clears the leave date.
    EXPECT_EQ(row.value("Notes").toString(), "入职日期:2020/01/01, 离职日期2023/05/01.  good");

    // A date with a trailing letter is refused. The status is reset in the database first, and a
    // new window is built so the rehire is allowed again.
    program.dialogs.answer(QStringLiteral("2024/6/1x"));
    Db::exec(QStringLiteral("update StaffInfo set Status='离职' where UID='U1'"));
    StaffManagement again;
    again.show();
    again.btn4->click();
    EXPECT_EQ(program.dialogs.texts().last(), "对不起, 您输入的入职日期格式有错, 请重新输入!");
}

// The add button runs the dialog modally, so the filling is queued with a zero timer and runs
// inside the dialog's event loop.
TEST_F(StaffManagementTest, AddButtonOpensTheDialogAndReopensTheList)
{
    StaffManagement w;
    w.show();
    QTimer::singleShot(0, [this] {
        auto *d = qobject_cast<StaffInfo *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        fill(*d, "S09", "U9");
        d->btn2->click();
    });
    w.btn1->click();
    // Once the dialog closes, the list is read again and shows the new row.
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
    EXPECT_EQ(w.DBGridEh1->value(0, "StaffID").toString(), "S09");
}

// 修改 opens the form only over the row it read: a row the database refuses
// (after the lists' read was refused with the same words) is told, and no
// empty form opens whose typed values could go over the row. Read, the row
// fills the form.
TEST_F(StaffManagementTest, ChangeFormOfARowThatCannotBeReadDoesNotOpen)
{
    addStaff("S01", "U1", "在职");
    StaffManagement w;
    w.show();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
    QStringList opened; // the staff number each form opened with
    const auto closeForm = [&opened] {
        if (auto *d = qobject_cast<StaffInfo *>(QApplication::activeModalWidget())) {
            opened << d->edt2->text();
            d->reject();
        }
    };
    {
        // While `failed` lives, reads beginning with this text fail, both the list's reload and
        // the row's read for the form.
        FailedRead failed(QStringLiteral("select * from "), 0); // the lists and the row
        QTimer::singleShot(0, closeForm);
        w.btn2->click();
    }
    // No form opened and exactly one error message was shown.
    EXPECT_EQ(opened, QStringList());
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 查询失败! 数据库出错 (错误代码 9)."}));

    // With the failure gone, the form opens filled from the row, showing its staff number.
    QTimer::singleShot(0, closeForm);
    w.btn2->click();
    EXPECT_EQ(opened, QStringList({"S01"}));
}

} // namespace
