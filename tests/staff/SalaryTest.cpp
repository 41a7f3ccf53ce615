/*
 * Tests the monthly salary sheet, its saved history, staff reward and punishment entries, and
 * their list, with the clock at 2024-05-20. The sheet adds each on-duty member's base salary to
 * that month's rewards and punishments. It can be saved once per month into MonthlySalary, and the
 * history window finds and deletes a saved month. Entries store their amount signed by kind. The
 * fixture helpers insert staff and entries directly, and example builds a shared set whose entries
 * include some just outside May.
 */
#include "DatabaseLock.h"
#include "TestProgram.h"
#include "WindowProbe.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Session.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"
#include "staff/MonthlySalary.h"
#include "staff/MonthlySalaryCalculation.h"
#include "staff/RewardsAndPunishmentList.h"
#include "staff/StaffRewardsAndPunishment.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

class SalaryTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        Clock::setNow(QDateTime(QDate(2024, 5, 20), QTime(15, 0, 0)));
        Session::LoginUser = QStringLiteral("admin");
    }
    // The status defaults to on duty.
    static void staffMember(const QString &id, const QString &name, const QString &salary,
                            const QString &status = QStringLiteral("在职"))
    {
        Db::exec(QStringLiteral("insert into StaffInfo(StaffID,StaffName,Salary,Status) values(?,?,?,?)"),
                 {id, name, salary, status});
    }
    static void entry(const QString &id, const QString &name, const QString &kind, const QString &money,
                      const QString &date, const QString &remark = QString())
    {
        // The remark goes into Status and the date into AddDate, so the bound list is ordered
        // differently from the parameters.
        Db::exec(QStringLiteral("insert into RewardsAndPunishmentList(SCode,SName,Penalties,Moneys,Status,AddDate) "
                                "values(?,?,?,?,?,?)"),
                 {id, name, kind, money, remark, date});
    }
    // The part's example: A and B on duty, C has left; May's entries.
    static void example()
    {
        staffMember("A01", "A", "3000");
        staffMember("C01", "C", "2800", "离职");
        staffMember("B01", "B", "2500");
        // Punishments are stored negative. The June 1 and April 30 entries lie just outside May
        // and must not count in May's sheet.
        entry("A01", "A", "奖励", "200", "2024/05/01");
        entry("A01", "A", "处罚", "-50", "2024/05/31");
        entry("B01", "B", "处罚", "-20", "2024/05/10", "上班迟到");
        entry("C01", "C", "奖励", "100", "2024/05/10");
        entry("A01", "A", "奖励", "999", "2024/06/01");
        entry("A01", "A", "奖励", "999", "2024/04/30");
    }
    // One footer text per grid column, empty where a column has no footer.
    static QStringList footers(const DataGrid *grid)
    {
        QStringList out;
        for (int c = 0; c < grid->columns().size(); ++c)
            out << grid->footerText(c);
        return out;
    }
    static int saved() { return Db::scalar(QStringLiteral("select count(*) from MonthlySalary")).toInt(); }
};

TEST_F(SalaryTest, SheetAddsRewardsAndPunishmentsOfTheMonth)
{
    example();
    MonthlySalaryCalculation w;
    w.show();
    // The chooser opens on the current year and month, but the grid stays empty until btn7
    // generates the sheet.
    EXPECT_EQ(w.chooser.edt1->text(), "2024");
    EXPECT_EQ(w.chooser.cbb1->currentText(), "5");
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0);
    w.btn7->click();
    EXPECT_EQ(w.grpList->title(), " 2024年5月 ");
    // A gets 3000 + 200 - 50 = 3150 and B gets 2500 + 0 - 20 = 2480. C's reward is left out
    // because C has left, and the April and June entries fall outside May.
    EXPECT_EQ(gridRows(w.DBGridEh1), QStringList({"A|2024年5月|3000|200|-50|3150", "B|2024年5月|2500|0|-20|2480"}))
        << "a staff member who has left gets no row";
    // The footer totals are 3000 + 2500 = 5500 base, 200 in rewards, -50 - 20 = -70 in
    // punishments, and 3150 + 2480 = 5630 pay.
    EXPECT_EQ(footers(w.DBGridEh1), QStringList({"", "总计(元):", "5500", "200", "-70", "5630"}));
    // Each row carries the tenth of the chosen month as its date, the date the saved month is
    // later found by.
    EXPECT_EQ(w.DBGridEh1->value(0, "Dates").toString(), "2024/05/10");

    // The year buttons change the year only; the sheet waits for "生成报表".
    w.chooser.btn5->click();
    // btn5 steps the year back and btn6 forward, and the grid keeps May's rows until it is
    // generated again.
    EXPECT_EQ(w.chooser.edt1->text(), "2023");
    EXPECT_EQ(w.DBGridEh1->rowCount(), 2);
    w.chooser.btn6->click();
    // Index 5 is June, where A's 999 reward of June 1 counts: 3000 + 999 = 3999.
    w.chooser.cbb1->setCurrentIndex(5);
    w.btn7->click();
    EXPECT_EQ(gridRows(w.DBGridEh1), QStringList({"A|2024年6月|3000|999|0|3999", "B|2024年6月|2500|0|0|2500"}));
    EXPECT_TRUE(program.dialogs.records().isEmpty());
}

TEST_F(SalaryTest, SheetRefusesNoStaffAndStaffSharingAName)
{
    MonthlySalaryCalculation w;
    w.show();
    w.btn7->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 当前无员工信息!"}));

    staffMember("A01", "张三", "3000");
    staffMember("A02", "李四", "3000");
    staffMember("A03", "张三", "2000");
    entry("A01", "张三", "奖励", "200", "2024/05/01");
    w.btn7->click();
    // Two on-duty members share a name and the message says their entries cannot be told apart, so
    // nothing is generated and the temp table stays empty.
    EXPECT_EQ(program.dialogs.texts().last(), "对不起, 在职员工姓名重复: 张三, 无法区分其奖罚, 请先修改员工姓名!");
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0);
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from MonthlySalaryTemp")).toInt(), 0);
}

// A sheet or report the database refuses is told in its own words, without
// the statement, which is for the log.
TEST_F(SalaryTest, RefusedSheetAndReportAreToldWithoutTheStatement)
{
    example();
    MonthlySalaryCalculation sheet;
    sheet.show();
    MonthlySalary reports;
    reports.show();
    // The All lock blocks reads as well as writes, so both the generation and the history query
    // fail; each message gives the reason, not the SQL.
    DatabaseLock lock(DatabaseLock::All);
    ASSERT_TRUE(lock.held());
    sheet.btn7->click();
    reports.btn7->click();
    lock.release();
    EXPECT_EQ(program.dialogs.texts(),
              QStringList({"对不起, 生成报表失败!\n原因: 另一程序正在使用数据库, 请稍后再试.", "对不起, 查询失败! 另一程序正在使用数据库, 请稍后再试."}));
    EXPECT_EQ(sheet.DBGridEh1->rowCount(), 0);
}

TEST_F(SalaryTest, MonthIsSavedOnceAndAgainAfterItsDeletion)
{
    example();
    MonthlySalaryCalculation w;
    w.show();
    w.btn1->click();
    EXPECT_EQ(saved(), 0) << "nothing to save before a sheet is generated";
    w.btn7->click();
    w.btn1->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"保存成功!"}));
    const QList<QVariantMap> rowsSaved = Db::rows(QStringLiteral("select * from MonthlySalary order by rowid"));
    ASSERT_EQ(rowsSaved.size(), 2);
    // The saved pay matches the sheet: 3150 for A.
    EXPECT_EQ(rowsSaved[0].value("ActualPay").toString(), "3150");
    EXPECT_EQ(rowsSaved[0].value("Punish").toString(), "-50");
    EXPECT_EQ(rowsSaved[1].value("Dates").toString(), "2024/05/10");
    w.btn1->click();
    // A second save of the same month is refused, and the count stays at two.
    EXPECT_EQ(program.dialogs.texts().last(), "对不起, 当月薪水报表已存在!");
    EXPECT_EQ(saved(), 2);

    // The saved reports, opened from the sheet: found by the month's dates, deleted together.
    QTimer::singleShot(0, [&] {
        auto *reports = qobject_cast<MonthlySalary *>(QApplication::activeModalWidget());
        ASSERT_NE(reports, nullptr);
        EXPECT_EQ(reports->windowTitle(), "历史报表");
        reports->chooser.cbb1->setCurrentIndex(3);
        reports->btn7->click();
        EXPECT_EQ(reports->DBGridEh1->rowCount(), 0) << "April has no report";
        reports->chooser.cbb1->setCurrentIndex(4);
        reports->btn7->click();
        EXPECT_EQ(footers(reports->DBGridEh1), QStringList({"", "总计(元):", "5500", "200", "-70", "5630"}));
        // Each queued answer replies to the next question dialog.
        program.dialogs.answer(false);
        reports->btn1->click();
        EXPECT_EQ(saved(), 2) << "No keeps the report";
        program.dialogs.answer(true);
        reports->btn1->click();
        EXPECT_EQ(program.dialogs.records().last().caption, "删除确认");
        EXPECT_EQ(program.dialogs.texts().last(), "正在删除当月报表，是否继续?");
        EXPECT_EQ(saved(), 0);
        reports->reject();
    });
    w.btn2->click();
    // With May's report deleted, the same sheet can be saved again.
    w.btn1->click();
    EXPECT_EQ(program.dialogs.texts().last(), "保存成功!");
    EXPECT_EQ(saved(), 2);
}

TEST_F(SalaryTest, FailedSaveLeavesNoRowsAndCanBeRepeated)
{
    example();
    // The trigger aborts only B's insert, which comes after A's; the test requires that A's row is
    // not kept either.
    Db::exec(QStringLiteral("create trigger RefuseB before insert on MonthlySalary when new.StaffName='B' "
                            "begin select raise(abort, 'disk full'); end"));
    MonthlySalaryCalculation w;
    w.show();
    w.btn7->click();
    w.btn1->click();
    EXPECT_EQ(program.dialogs.texts().last(), "对不起, 保存失败, 当月薪水报表未保存!\n原因: 数据库出错 (错误代码 1811).");
    EXPECT_EQ(saved(), 0) << "A's row is not left behind";
    Db::exec(QStringLiteral("drop trigger RefuseB"));
    // The sheet is still held after the failure, so saving again without generating it anew
    // succeeds.
    w.btn1->click();
    EXPECT_EQ(program.dialogs.texts().last(), "保存成功!");
    EXPECT_EQ(saved(), 2);
}

TEST_F(SalaryTest, EntryStoresTheSignOfItsKind)
{
    staffMember("A01", "A", "3000");
    staffMember("C01", "C", "2800", "离职");
    staffMember("B01", "B", "2500");
    {
        StaffRewardsAndPunishment d;
        d.show();
        EXPECT_EQ(d.dtp1->date(), QDate(2024, 5, 20)) << "the date picker opens on today";
        // Only the two on-duty staff are offered by name; the code box is disabled and follows the
        // chosen name.
        EXPECT_EQ(d.cbb2->count(), 2);
        EXPECT_FALSE(d.cbb1->isEnabled());
        d.cbb2->setCurrentIndex(1);
        EXPECT_EQ(d.cbb1->currentText(), "B01");
        d.cbb3->setCurrentIndex(1);
        // Choosing the second kind sets the class-wide sign to minus.
        EXPECT_EQ(StaffRewardsAndPunishment::RPType, "-");
        d.edt1->setText(QStringLiteral("12.5"));
        d.btn1->click();
        EXPECT_EQ(program.dialogs.texts(), QStringList({"金额输入错误!"}));
        d.edt1->setText(QStringLiteral("0"));
        d.btn1->click();
        EXPECT_EQ(d.edt1->text(), "");
        d.edt1->setText(QStringLiteral("99999999999999"));
        d.btn1->click();
        EXPECT_EQ(program.dialogs.texts().last(), "对不起, 金额超出范围 (最大为 21474836.47 元)!");
        // A result of 0 means the dialog has not been accepted.
        EXPECT_EQ(d.result(), 0) << "still open";
        d.edt1->setText(QStringLiteral("50"));
        d.edt2->setText(QStringLiteral("迟到"));
        d.btn1->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    {
        // A new dialog opens on the reward kind, and its amount is stored positive even though the
        // class-wide sign was left at minus.
        StaffRewardsAndPunishment d;
        d.show();
        EXPECT_EQ(d.cbb3->currentText(), "奖励");
        d.edt1->setText(QStringLiteral("200"));
        d.btn1->click();
    }
    const QList<QVariantMap> rows = Db::rows(QStringLiteral("select * from RewardsAndPunishmentList order by rowid"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value("SCode").toString(), "B01");
    EXPECT_EQ(rows[0].value("SName").toString(), "B");
    EXPECT_EQ(rows[0].value("Penalties").toString(), "处罚");
    // The 50 typed under the punishment kind is stored as -50.
    EXPECT_EQ(rows[0].value("Moneys").toDouble(), -50);
    EXPECT_EQ(rows[0].value("Status").toString(), "迟到");
    EXPECT_EQ(rows[0].value("AddDate").toString(), "2024/05/20");
    EXPECT_EQ(rows[0].value("Operator").toString(), "admin");
    EXPECT_EQ(rows[1].value("SName").toString(), "A");
    EXPECT_EQ(rows[1].value("Moneys").toDouble(), 200) << "after a punishment, a reward is positive";
}

TEST_F(SalaryTest, ListByNameAndDeleteOneRow)
{
    example();
    DateRangeList w(RewardsAndPunishmentList::description());
    w.show();
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0);
    // The name box and delete button are reached by object name.
    auto *name = w.findChild<QComboBox *>("cbb1");
    auto *btn3 = w.findChild<QPushButton *>("btn3");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(btn3, nullptr);
    // A's four entries run from April 30 to June 1, all within the range once it ends on June 30.
    // Footer 3 sums them: 200 - 50 + 999 + 999 = 2148.
    w.dtp2->setDate(QDate(2024, 6, 30));
    name->setEditText(QStringLiteral("A"));
    w.btn1->click();
    EXPECT_EQ(w.DBGridEh1->rowCount(), 4);
    EXPECT_EQ(w.DBGridEh1->footerText(3), "2148");

    btn3->click();
    EXPECT_TRUE(program.dialogs.records().isEmpty()) << "no row selected, no question";
    w.DBGridEh1->setCurrentRow(1);
    program.dialogs.answer(false);
    // A declined confirmation deletes nothing.
    btn3->click();
    EXPECT_EQ(w.DBGridEh1->rowCount(), 4);
    // The test does not rely on row order and finds the -50 row by its value.
    int punishment = 0;
    while (w.DBGridEh1->value(punishment, "Moneys").toDouble() != -50)
        ++punishment;
    w.DBGridEh1->setCurrentRow(punishment);
    program.dialogs.answer(true);
    btn3->click();
    EXPECT_EQ(program.dialogs.texts().last(), "正在删除一条奖罚信息，是否继续?");
    // This confirmation has no countdown.
    EXPECT_EQ(program.dialogs.records().last().countdownMs, 0);
    EXPECT_EQ(w.DBGridEh1->rowCount(), 3);
    EXPECT_FALSE(Db::exists(QStringLiteral("select * from RewardsAndPunishmentList where Moneys=-50")));
    // Six entries less the deleted one leaves five, so the entries of other staff are untouched.
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from RewardsAndPunishmentList")).toInt(), 5);
}

TEST_F(SalaryTest, MenuItemsOpenTheStaffMoneyWindows)
{
    ICSystem window;
    // Each menu object name must open a window with the paired caption.
    for (const auto &[menu, caption] : QList<std::pair<QString, QString>>{
             {"N48", "员工奖罚"}, {"N49", "奖罚明细"}, {"N51", "月薪核算"}, {"N29", "收支登记"}, {"N31", "收支项目明细表"}}) {
        EXPECT_EQ(captionOpenedBy(window, menu), caption);
    }
}

} // namespace
