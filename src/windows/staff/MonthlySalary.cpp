/*
 * Builds the saved-salary window and the parts it shares with the salary calculation: the row
 * button, the salary columns and the month chooser. The window loads the MonthlySalary rows whose
 * Dates fall in the chosen month and can delete all of them at once. Each row is loaded with its
 * rowid as RowKey, so the delete removes exactly the rows shown. The chooser is set to today's
 * month on the first show.
 */
#include "MonthlySalary.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/grid/WholeList.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>


QPushButton *MonthlySalary::addButton(QWidget *parent, QHBoxLayout *row, const char *text, const char *name)
{
    // Auto-default is off so that a focused button does not take Enter away from the dialog's
    // default button.
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

QList<DataGrid::Column> MonthlySalary::columns(const QString &payField)
{
    // The YearMonth footer carries the label "总计(元):" and the four money columns show sums.
    // payField names the pay column: ActualPay in the saved reports and SAM in the worked-out
    // sheet.
    return {{QStringLiteral("员工姓名"), QStringLiteral("StaffName")},
            {QStringLiteral("年月"), QStringLiteral("YearMonth"), DataGrid::Text, QStringLiteral("总计(元):")},
            {QStringLiteral("月薪"), QStringLiteral("Salary"), DataGrid::Sum},
            {QStringLiteral("奖励"), QStringLiteral("Reward"), DataGrid::Sum},
            {QStringLiteral("处罚"), QStringLiteral("Punish"), DataGrid::Sum},
            {QStringLiteral("实发薪水"), payField, DataGrid::Sum}};
}

MonthlySalary::MonthChooser MonthlySalary::addMonthChooser(QWidget *parent, QHBoxLayout *row)
{
    MonthChooser c;
    row->addWidget(new QLabel(QStringLiteral("月份："), parent));
    c.edt1 = new QLineEdit(parent);
    c.edt1->setObjectName(QStringLiteral("edt1"));
    c.edt1->setReadOnly(true);
    c.edt1->setMaxLength(4);
    c.edt1->setFixedWidth(60);
    row->addWidget(c.edt1);
    c.btn5 = addButton(parent, row, "上一年", "btn5");
    c.btn6 = addButton(parent, row, "下一年", "btn6");
    c.cbb1 = new QComboBox(parent);
    c.cbb1->setObjectName(QStringLiteral("cbb1"));
    // Item i holds month i + 1, so index and month differ by one in set and month.
    for (int m = 1; m <= 12; ++m)
        c.cbb1->addItem(QString::number(m));
    row->addWidget(c.cbb1);
    row->addWidget(new QLabel(QStringLiteral("月"), parent));
    QLineEdit *year = c.edt1;
    // The lambdas capture the year box pointer and use the parent as context, so they are dropped
    // with it; because the year is read from text, an empty box steps from 0.
    QObject::connect(c.btn5, &QPushButton::clicked, parent,
                     [year] { year->setText(QString::number(year->text().toInt() - 1)); });
    QObject::connect(c.btn6, &QPushButton::clicked, parent,
                     [year] { year->setText(QString::number(year->text().toInt() + 1)); });
    return c;
}

void MonthlySalary::MonthChooser::set(const QDate &date) const
{
    edt1->setText(QString::number(date.year()));
    cbb1->setCurrentIndex(date.month() - 1);
}

int MonthlySalary::MonthChooser::year() const
{
    // Gives 0 while the box is empty, and QDate rejects year 0, so first() gives a valid date only
    // after set.
    return edt1->text().toInt();
}

int MonthlySalary::MonthChooser::month() const
{
    return cbb1->currentIndex() + 1;
}

QDate MonthlySalary::MonthChooser::first() const
{
    return QDate(year(), month(), 1);
}

MonthlySalary::MonthlySalary(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MonthlySalary"));
    setWindowTitle(QStringLiteral("历史报表"));
    resize(760, 520);

    auto *filter = new QGroupBox(this);
    auto *row = new QHBoxLayout(filter);
    chooser = addMonthChooser(filter, row);
    btn7 = addButton(filter, row, "查询报表(&Q)", "btn7");
    btn7->setDefault(true);
    btn1 = addButton(filter, row, "删除报表(&Q)", "btn1");
    btn4 = addButton(filter, row, "退  出(&E)", "btn4");
    row->addStretch();

    auto *list = new QGroupBox(this);
    DBGridEh1 = new DataGrid(list);
    DBGridEh1->setColumns(columns(QStringLiteral("ActualPay")));
    DBGridEh1->setSortingByTitle(false);
    (new QVBoxLayout(list))->addWidget(DBGridEh1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filter);
    layout->addWidget(list, 1);

    connect(btn7, &QPushButton::clicked, this, &MonthlySalary::btn7Click);
    connect(btn1, &QPushButton::clicked, this, &MonthlySalary::btn1Click);
    connect(btn4, &QPushButton::clicked, this, &QDialog::reject);
}

void MonthlySalary::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void MonthlySalary::FormShow()
{
    chooser.set(Clock::today());
    DBGridEh1->view()->setFocus();
}

void MonthlySalary::btn7Click()
{
    const QDate first = chooser.first();
    // The range runs from the first to the last day of the month, taken as the first of the next
    // month minus one day. For month 2 of a leap year it ends on the 29th.
    DBGridEh1->loadOrTell(QStringLiteral("select rowid as RowKey, * from MonthlySalary where Dates between ? and ?"),
                          {Clock::dateText(first), Clock::dateText(first.addMonths(1).addDays(-1))});
    DBGridEh1->view()->setFocus();
}

void MonthlySalary::btn1Click()
{
    // Part of a month deleted would leave the rest in the database, unseen.
    if (!wholeOrTell(DBGridEh1, QStringLiteral("当月报表未删除, 请重新查询报表")))
        return;
    if (!Dialogs::question(this, QStringLiteral("正在删除当月报表，是否继续?"), QStringLiteral("删除确认")))
        return;
    try {
        Db::Transaction transaction;
        // All rows of the month are deleted by RowKey in one transaction, committed after the last
        // one.
        for (int r = 0; r < DBGridEh1->rowCount(); ++r)
            Db::exec(QStringLiteral("delete from MonthlySalary where rowid=?"), {DBGridEh1->value(r, QStringLiteral("RowKey"))});
        transaction.commit();
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.saveFailure(QStringLiteral("对不起, 删除失败!")));
        return;
    }
    // The grid is emptied only after the commit; on failure it keeps the rows.
    DBGridEh1->clear();
}
