/*
 * Exercises the income and expense entry dialog and its list window over the test database. The
 * clock is fixed at 2026-05-31 15:00 and the login user is set. The helpers seed two item names
 * and two staff members, one of whom has left. The dialog offers items, a direction, the staff on
 * duty and a date, and stores whole amounts only. The list window opens already showing the last
 * three months.
 */
#include "TestProgram.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Session.h"
#include "staff/IncomeAndExpenseItemsList.h"
#include "staff/OperatingIncomeReconciliationList.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class CashBookTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        // A fixed now makes the dialog's default date and the list's three-month range
        // predictable.
        Clock::setNow(QDateTime(QDate(2026, 5, 31), QTime(15, 0, 0)));
        Session::LoginUser = QStringLiteral("admin");
    }
    static void items()
    {
        Db::exec(QStringLiteral("insert into UnitOfMeasurement(MTypes,Units) values('收支项目','房租'),('收支项目','杂项')"));
    }
    static void staff()
    {
        Db::exec(QStringLiteral("insert into StaffInfo(StaffID,StaffName,Status) values('A01','张三','离职'),"
                                "('A02','李四','在职')"));
    }
    static QList<QVariantMap> entries()
    {
        return Db::rows(QStringLiteral("select * from IncomeAndExpenseItems order by rowid"));
    }
};

TEST_F(CashBookTest, RecordsAWholeAmountAndRefusesOthers)
{
    items();
    staff();
    OperatingIncomeReconciliationList d;
    d.show();
    // Defaults are the first item and the expense direction, and the staff box lists only the
    // member still on duty.
    EXPECT_EQ(d.cbb1->currentText(), "房租");
    EXPECT_EQ(d.cbb2->currentText(), "支出");
    EXPECT_EQ(d.cbb3->count(), 1) << "only the staff on duty";
    EXPECT_EQ(d.dtp1->date(), QDate(2026, 5, 31));

    d.btn1->click();
    EXPECT_TRUE(program.dialogs.records().isEmpty()) << "an empty amount only takes the focus";

    d.edt1->setText(QStringLiteral("12.5"));
    d.btn1->click();
    // 12.5 is refused as not a whole amount, and the message closes itself after a 5000 ms
    // countdown.
    EXPECT_EQ(program.dialogs.texts(), QStringList({"金额输入错误!"}));
    EXPECT_EQ(program.dialogs.records().last().countdownMs, 5000);

    d.edt1->setText(QStringLiteral("0"));
    d.btn1->click();
    // Zero clears the box without a dialog, so the record count stays at one.
    EXPECT_EQ(d.edt1->text(), "") << "0 is cleared without a word";
    EXPECT_EQ(program.dialogs.records().size(), 1);
    d.edt1->setText(QStringLiteral("21474837"));
    d.btn1->click();
    // 21474837 is just above the limit the message names.
    EXPECT_EQ(program.dialogs.texts().last(), "对不起, 金额超出范围 (最大为 21474836.47 元)!");
    EXPECT_TRUE(entries().isEmpty());

    // While the box holds "0", only the point or Backspace.
    d.edt1->setText(QStringLiteral("0"));
    d.edt1->setFocus();
    // The cursor is put after the zero, so a typed digit would follow it; the digit is refused
    // instead.
    d.edt1->end(false);
    QTest::keyClicks(d.edt1, QStringLiteral("5"));
    EXPECT_EQ(d.edt1->text(), "0");
    QTest::keyClick(d.edt1, Qt::Key_Backspace);
    QTest::keyClicks(d.edt1, QStringLiteral("12"));
    EXPECT_EQ(d.edt1->text(), "12");

    d.cbb1->setCurrentIndex(1);
    d.cbb2->setCurrentIndex(0);
    // The chosen date is stored rather than today's, in yyyy/MM/dd form.
    d.dtp1->setDate(QDate(2026, 1, 15));
    d.btn1->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const QList<QVariantMap> rows = entries();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("ItemName").toString(), "杂项");
    EXPECT_EQ(rows[0].value("IEType").toString(), "收入");
    EXPECT_EQ(rows[0].value("DoingThing").toString(), "李四");
    // The amount is stored as text without decimals.
    EXPECT_EQ(rows[0].value("Moneys").toString(), "12");
    EXPECT_EQ(rows[0].value("AddDate").toString(), "2026/01/15");
    EXPECT_EQ(rows[0].value("Operator").toString(), "admin");
}

TEST_F(CashBookTest, NoItemOrNoStaffOnDutyMeansNoEntry)
{
    staff();
    {
        OperatingIncomeReconciliationList d;
        d.show();
        d.edt1->setText(QStringLiteral("12"));
        d.btn1->click();
        // With no items the save stops by focusing the item box. Later, with items but nobody on
        // duty, it focuses the staff box. Neither case shows a dialog or writes a row.
        EXPECT_EQ(d.focusWidget(), d.cbb1);
    }
    Db::exec(QStringLiteral("update StaffInfo set Status='离职'"));
    items();
    {
        OperatingIncomeReconciliationList d;
        d.show();
        d.edt1->setText(QStringLiteral("12"));
        d.btn1->click();
        EXPECT_EQ(d.focusWidget(), d.cbb3);
        EXPECT_NE(d.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_TRUE(program.dialogs.records().isEmpty());
}

TEST_F(CashBookTest, ListShowsTheLastThreeMonthsAtOnce)
{
    Db::exec(QStringLiteral("insert into IncomeAndExpenseItems(ItemName,IEType,Moneys,AddDate) values"
                            "('房租','支出','3000','2026/02/28'),('杂项','收入','12','2026/02/27'),"
                            "('杂项','收入','8','2026/05/31')"));
    // Three months back from 2026-05-31 reaches 2026-02-28 but not 02-27, so two of the three rows
    // show, the February one in row 0.
    DateRangeList w(IncomeAndExpenseItemsList::description());
    w.show();
    EXPECT_EQ(w.windowTitle(), "收支项目明细表");
    ASSERT_EQ(w.DBGridEh1->rowCount(), 2);
    EXPECT_EQ(w.DBGridEh1->value(0, "Moneys").toString(), "3000");
    EXPECT_EQ(w.DBGridEh1->value(1, "Moneys").toString(), "8");
}

} // namespace
