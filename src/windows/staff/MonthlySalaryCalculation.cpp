/*
 * Works out one month's salary sheet for the staff on duty and saves it as that month's report.
 * btn7Click rebuilds MonthlySalaryTemp from StaffInfo and RewardsAndPunishmentList, then loads it
 * with the pay computed as SAM. btn1Click copies the loaded rows into MonthlySalary and refuses a
 * month already saved. The temporary table is emptied on the first show and before each
 * generation, so the grid shows only the latest run.
 */
#include "MonthlySalaryCalculation.h"

#include "StaffManagement.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"
#include "foundation/grid/WholeList.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The names that more than one of the staff shares (names compare without case,
// as the database compares them).
QStringList sharedNames(const QList<QVariantMap> &staff)
{
    // seen holds the lower-cased names met so far. A name enters the result at its second meeting
    // and never again, so "Li", "li", "Li" gives the single entry "li", spelt as it was first
    // repeated.
    QSet<QString> seen;
    QStringList shared;
    for (const QVariantMap &row : staff) {
        const QString name = row.value(QStringLiteral("StaffName")).toString();
        if (seen.contains(name.toLower()) && !shared.contains(name, Qt::CaseInsensitive))
            shared << name;
        seen.insert(name.toLower());
    }
    return shared;
}

} // namespace

MonthlySalaryCalculation::MonthlySalaryCalculation(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MonthlySalaryCalculation"));
    setWindowTitle(QStringLiteral("月薪核算"));
    resize(800, 560);

    auto *filter = new QGroupBox(this);
    auto *row = new QHBoxLayout(filter);
    chooser = MonthlySalary::addMonthChooser(filter, row);
    btn7 = MonthlySalary::addButton(filter, row, "生成报表(&Q)", "btn7");
    btn7->setDefault(true);
    btn1 = MonthlySalary::addButton(filter, row, "保存报表(&S)", "btn1");
    btn2 = MonthlySalary::addButton(filter, row, "历史报表(&S)", "btn2");
    btn4 = MonthlySalary::addButton(filter, row, "退  出(&E)", "btn4");
    btnClear = MonthlySalary::addButton(filter, row, "", "btnClear");
    btnClear->hide();
    row->addStretch();

    grpList = new QGroupBox(this);
    grpList->setObjectName(QStringLiteral("grpList"));
    DBGridEh1 = new DataGrid(grpList);
    DBGridEh1->setColumns(MonthlySalary::columns(QStringLiteral("SAM")));
    DBGridEh1->setSortingByTitle(false);
    (new QVBoxLayout(grpList))->addWidget(DBGridEh1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filter);
    layout->addWidget(grpList, 1);

    connect(btn7, &QPushButton::clicked, this, &MonthlySalaryCalculation::btn7Click);
    connect(btn1, &QPushButton::clicked, this, &MonthlySalaryCalculation::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &MonthlySalaryCalculation::btn2Click);
    connect(btn4, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClear, &QPushButton::clicked, this, &MonthlySalaryCalculation::btnClearClick);
}

void MonthlySalaryCalculation::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void MonthlySalaryCalculation::FormShow()
{
    chooser.set(Clock::today());
    btnClearClick();
    DBGridEh1->view()->setFocus();
}

void MonthlySalaryCalculation::btnClearClick()
{
    try {
        // Empties the whole temporary table; a failure is dropped, and a generation that follows
        // still runs.
        Db::exec(QStringLiteral("delete from MonthlySalaryTemp"));
    } catch (const Db::Error &) {
    }
}

void MonthlySalaryCalculation::btn7Click()
{
    const int year = chooser.year(), month = chooser.month();
    DBGridEh1->clear();
    btnClearClick();
    // The group title shows the chosen year and month, even when the generation below stops early.
    grpList->setTitle(QStringLiteral(" %1年%2月 ").arg(year).arg(month));
    try {
        const QList<QVariantMap> staff =
            Db::rows(QStringLiteral("select * from StaffInfo where Status=?"), {StaffManagement::onDuty()});
        if (staff.isEmpty()) {
            Dialogs::note(this, QStringLiteral("对不起, 当前无员工信息!"));
            // This return and the one for shared names skip the focus call at the end and leave
            // the grid empty.
            return;
        }
        // Rewards and punishments carry the staff member's name only: two on
        // duty under one name cannot be told apart.
        const QStringList shared = sharedNames(staff);
        if (!shared.isEmpty()) {
            Dialogs::note(this, QStringLiteral("对不起, 在职员工姓名重复: %1, 无法区分其奖罚, 请先修改员工姓名!")
                                    .arg(shared.join(QStringLiteral("、"))));
            return;
        }
        const QDate first(year, month, 1);
        // The bounds are the first and last day of the month; the last day is the first of the
        // next month minus one day.
        const QVariantList range{Clock::dateText(first), Clock::dateText(first.addMonths(1).addDays(-1))};
        const QString yearMonth = QStringLiteral("%1年%2月").arg(year).arg(month);
        // Each row is dated the 10th of the month, which falls inside the month range the saved
        // reports query.
        const QString tenth = Clock::dateText(QDate(year, month, 10));
        Db::Transaction transaction;
        for (const QVariantMap &member : staff) {
            const QString name = member.value(QStringLiteral("StaffName")).toString();
            const QVariantList which = range + QVariantList{name};
            // The same query serves both sums: %1 becomes > for rewards and < for punishments.
            // Punishments therefore sum to a negative amount, and entries of 0 count in neither.
            const QString sum = QStringLiteral("select ") + Decimal::Sum::sql(QStringLiteral("Moneys"))
                                + QStringLiteral(" from RewardsAndPunishmentList where Moneys %1 0 "
                                                 "and AddDate between ? and ? and SName=?");
            const double reward = Decimal::Sum::fromSql(Db::scalar(sum.arg(QLatin1Char('>')), which)).value();
            const double punishment = Decimal::Sum::fromSql(Db::scalar(sum.arg(QLatin1Char('<')), which)).value();
            // The salary is copied from StaffInfo as it is; reward and punishment go in as Decimal
            // text.
            Db::exec(QStringLiteral("insert into MonthlySalaryTemp(StaffName,YearMonth,Salary,Reward,Punish,Dates) "
                                    "values(?,?,?,?,?,?)"),
                     {name, yearMonth, member.value(QStringLiteral("Salary")), Decimal::text(reward),
                      Decimal::text(punishment), tenth});
        }
        transaction.commit();
        // SAM adds the three amounts, the punishment being negative: a salary of 3000 with rewards
        // of 200 and punishments of -150 gives 3050.
        DBGridEh1->load(QStringLiteral("select *, Salary + Reward + Punish as SAM from MonthlySalaryTemp"));
    } catch (const Db::Error &error) {
        Dialogs::note(this, error.saveFailure(QStringLiteral("对不起, 生成报表失败!")));
    }
    DBGridEh1->view()->setFocus();
}

void MonthlySalaryCalculation::btn1Click()
{
    if (DBGridEh1->rowCount() == 0)
        return;
    // Part of a month saved would keep the rest out: the month is saved once.
    if (!wholeOrTell(DBGridEh1, QStringLiteral("当月薪水报表未保存, 请重新生成报表")))
        return;
    // Every row of one generation has the same YearMonth, so the first row names the month to
    // check and save.
    const QString yearMonth = DBGridEh1->value(0, QStringLiteral("YearMonth")).toString();
    try {
        if (Db::exists(QStringLiteral("select * from MonthlySalary where YearMonth=?"), {yearMonth})) {
            Dialogs::note(this, QStringLiteral("对不起, 当月薪水报表已存在!"));
            return;
        }
        // All the month's rows or none: a failed save can simply be repeated.
        Db::Transaction transaction;
        for (int r = 0; r < DBGridEh1->rowCount(); ++r) {
            auto text = [&](const char *field) {
                // Money values are read back as doubles and written as Decimal text, with SAM
                // becoming ActualPay.
                return Decimal::text(DBGridEh1->value(r, QString::fromLatin1(field)).toDouble());
            };
            Db::exec(QStringLiteral("insert into MonthlySalary(StaffName,YearMonth,Salary,Reward,Punish,ActualPay,Dates) "
                                    "values(?,?,?,?,?,?,?)"),
                     {DBGridEh1->value(r, QStringLiteral("StaffName")), DBGridEh1->value(r, QStringLiteral("YearMonth")),
                      text("Salary"), text("Reward"), text("Punish"), text("SAM"),
                      DBGridEh1->value(r, QStringLiteral("Dates"))});
        }
        transaction.commit();
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 保存失败, 当月薪水报表未保存!")));
        return;
    }
    // The sheet stays in the grid and in the temporary table after the save.
    Dialogs::note(this, QStringLiteral("保存成功!"));
}

void MonthlySalaryCalculation::btn2Click()
{
    MonthlySalary window(this);
    window.exec();
}
