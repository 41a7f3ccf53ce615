#include "FailedRead.h"
#include "TestProgram.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Session.h"
#include "foundation/grid/DataGrid.h"
#include "members/MBlackList.h"
#include "reports/MemberReminder.h"
#include "staff/MonthlySalary.h"
#include "staff/MonthlySalaryCalculation.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>

#include <functional>
#include <memory>

namespace {

using WholeListTest = ProgramTest;

// A window that works on all the rows of its list.
struct AllRowsWindow
{
    const char *window;                  // the window's title and what it does, for the trace
    const char *select;                  // a part of the list's select, which stops after two rows
    std::function<void()> fill;          // five rows of the list
    std::function<QDialog *()> open;
    std::function<void(QDialog *)> list; // reads the list after it was shown (none: it reads when shown)
    std::function<void(QDialog *)> act;  // works on all the rows
    QVariantList answers;                // the boxes' answers to the act
    const char *notDone;                 // what the refusal says is not done
    std::function<int()> done;           // what the act changes
};

int count(const char *sql)
{
    return Db::scalar(QString::fromUtf8(sql)).toInt();
}

} // namespace

// A list that stopped part way (its read refused by the database, which still
// takes writes) is not saved, deleted or exported as if it were the whole
// list: the operator reads why, nothing is asked and nothing changes. Read
// whole, the same list is worked on.
TEST_F(WholeListTest, EveryWindowThatWorksOnAllRowsRefusesAListNotReadWhole)
{
    Clock::setNow(QDateTime(QDate(2024, 5, 20), QTime(15, 0, 0)));
    Session::LoginUser = QStringLiteral("admin"); // who may export the blacklist
    const QString blackList = program.file("黑名单.xlsx");
    const QString reminder = program.file("余额提醒.xlsx");
    const QList<AllRowsWindow> windows = {
        {"月薪核算 保存", "as SAM from MonthlySalaryTemp",
         [] {
             for (int i = 1; i <= 5; ++i)
                 Db::exec("insert into StaffInfo(StaffID,StaffName,Salary,Status) values(?,?,'3000','在职')",
                          {QString("S%1").arg(i), QString("员工%1").arg(i)});
         },
         [] { return new MonthlySalaryCalculation; },
         [](QDialog *w) { static_cast<MonthlySalaryCalculation *>(w)->btn7->click(); },
         [](QDialog *w) { static_cast<MonthlySalaryCalculation *>(w)->btn1->click(); }, {},
         "当月薪水报表未保存, 请重新生成报表", [] { return count("select count(*) from MonthlySalary"); }},
        {"历史报表 删除", "from MonthlySalary where Dates",
         [] {
             for (int i = 1; i <= 5; ++i)
                 Db::exec("insert into MonthlySalary(StaffName,YearMonth,Salary,Reward,Punish,ActualPay,Dates) "
                          "values(?,'2024年3月','3000','0','0','3000','2024/03/10')",
                          {QString("员工%1").arg(i)});
         },
         [] { return new MonthlySalary; },
         [](QDialog *w) {
             auto *reports = static_cast<MonthlySalary *>(w);
             reports->cbb1->setCurrentIndex(2);
             reports->btn7->click();
         },
         [](QDialog *w) { static_cast<MonthlySalary *>(w)->btn1->click(); }, {true}, "当月报表未删除, 请重新查询报表",
         [] { return count("select count(*) from MonthlySalary where YearMonth='2024年3月'"); }},
        {"黑名单管理 导出", "from MBlackList",
         [] {
             for (int i = 1; i <= 5; ++i)
                 Db::exec("insert into MBlackList(CardNo,MName,TID) values(?,'甲','T')", {QString("%1").arg(i, 8, 10, QChar('0'))});
         },
         [] { return new MBlackList; }, nullptr,
         [](QDialog *w) { static_cast<MBlackList *>(w)->Export1->trigger(); }, {blackList}, "不能导出",
         [&blackList] { return int(QFile::exists(blackList)); }},
        {"余额提醒 导出", "from CustomerInfo where Balance",
         [] {
             for (int i = 1; i <= 5; ++i)
                 Db::exec("insert into CustomerInfo(CardsName1,CName1,Balance,Budget1,Points1) values(?,'会员',1,0,'0')",
                          {QString("M%1").arg(i)});
         },
         [] { return new MemberReminder(MemberReminder::Balance); }, nullptr,
         [](QDialog *w) { static_cast<MemberReminder *>(w)->E1->trigger(); }, {reminder}, "不能导出",
         [&reminder] { return int(QFile::exists(reminder)); }},
    };
    for (const AllRowsWindow &shown : windows) {
        SCOPED_TRACE(shown.window);
        shown.fill();
        const auto openAndList = [&shown] {
            std::unique_ptr<QDialog> window(shown.open());
            window->show();
            QApplication::processEvents();
            if (shown.list)
                shown.list(window.get());
            return window;
        };
        std::unique_ptr<QDialog> window;
        {
            FailedRead failed(QString::fromUtf8(shown.select), 2);
            window = openAndList();
            ASSERT_EQ(failed.stopped(), 1);
        }
        auto *grid = window->findChild<DataGrid *>("DBGridEh1");
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->rowCount(), 2);
        ASSERT_FALSE(grid->isWhole());

        program.dialogs.clear();
        const int before = shown.done();
        for (const QVariant &answer : shown.answers)
            program.dialogs.answer(answer);
        shown.act(window.get());
        EXPECT_EQ(program.dialogs.texts(),
                  QStringList({"对不起, 列表未能完整读取, " + QString::fromUtf8(shown.notDone)
                               + "!\n原因: 数据库出错 (错误代码 9)."}));
        EXPECT_EQ(program.dialogs.pendingAnswers(), shown.answers.size()) << "nothing is asked";
        EXPECT_EQ(shown.done(), before) << "nothing changes";

        // Read whole, the rows are worked on (with the answers still waiting).
        window = openAndList();
        ASSERT_TRUE(window->findChild<DataGrid *>("DBGridEh1")->isWhole());
        shown.act(window.get());
        EXPECT_EQ(program.dialogs.pendingAnswers(), 0);
        EXPECT_NE(shown.done(), before);
    }
}
