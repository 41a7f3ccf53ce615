/*
 * Exercises the cashier hand-over window Shift. It checks how Shift::totalsOf sums a period from
 * five history tables, and how Shift::currentPeriod picks a start from the newest hand-over, a
 * StartTime setting or a default first start. It also checks what the window shows, refuses,
 * stores in Including and prints. A fixed clock at kNow and a ReceiptSink make serials, period
 * ends and print jobs predictable. Tests that check the operator label build an ICSystem main
 * window first, because a completed hand-over changes Session::LoginUser and that window's panel 2
 * text.
 */
#include "ReceiptSink.h"
#include "TestProgram.h"

#include "cashier/Shift.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Passwords.h"
#include "foundation/ReceiptPrinting.h"
#include "foundation/Session.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// The clock is set to this time in SetUp; the expected serial GZ20260501180000 and the period end
// both come from it.
const QDateTime kNow(QDate(2026, 5, 1), QTime(18, 0, 0));

// History rows as the operations write them, stamped yyyyMMddHHmmss.
void sale(const QString &stamp, const QString &cash, const QString &card, const QString &bank,
          const QString &points = "0", const QString &member = "100", const QString &name = "张三")
{
    // The serial is "CP" plus the stamp. Member "-" with the name "非会员制" or "计次消费" makes the
    // walk-in kinds that the totals cases treat differently.
    Db::exec(QStringLiteral("insert into ConsumerRecord(SerialNO,MemberCode,MemberName,CashPay,MCardPay,"
                            "CreditCardPay,Points,AddDatetime) values(?,?,?,?,?,?,?,?)"),
             {"CP" + stamp, member, name, cash, card, bank, points, stamp});
}
void deposit(const QString &stamp, double cash, const QString &points = "0", const QString &member = "100")
{
    // Cash is a number here. A negative amount is a withdrawal, and a member number ending in
    // "开卡费用" marks a card fee, as the totals cases use them.
    Db::exec(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash,Points) values(?,?,?,?)"),
             {stamp, member, cash, points});
}
void recharge(const QString &stamp, const QString &amount, const QString &times, const QString &points)
{
    // The member is always '100'; amount, times and points are passed as text.
    Db::exec(QStringLiteral("insert into Prepaid(SerialNO1,MemberNo1,Amounts1,Times1,Points1) values(?,'100',?,?,?)"),
             {stamp, amount, times, points});
}
void timesUse(const QString &stamp, const QString &times, const QString &member = "100")
{
    // The serial is "TCP" plus the stamp, and CardName1 holds the member code.
    Db::exec(QStringLiteral("insert into ConsumerTimeRecord(SerialNO,CardName1,CTimes,AddDateTime) values(?,?,?,?)"),
             {"TCP" + stamp, member, times, stamp});
}
void redemption(const QString &stamp, const QString &points)
{
    // HowPoint holds the points redeemed, which the totals case sums into T41.
    Db::exec(QStringLiteral("insert into PointCashback(MemberTID,Behavior,HowPoint,SerialNO) values('100','积分返现',?,?)"),
             {points, stamp});
}

// With startIncluded false, rows stamped exactly at the start second are left out.
Shift::Period period(const char *from, const char *to, bool startIncluded = true)
{
    return {QDateTime::fromString(from, "yyyyMMddHHmmss"), QDateTime::fromString(to, "yyyyMMddHHmmss"),
            startIncluded};
}

class ShiftTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        // Every test starts at kNow with operator "zhang" and printer "receipts", which the
        // operator label and the print job are checked against.
        Clock::setNow(kNow);
        Session::LoginUser = QStringLiteral("zhang");
        Session::PrintName = QStringLiteral("receipts");
    }

    static void cashier(const QString &name, const QString &password, const QString &group = "收银员")
    {
        // The password is stored enciphered. The next-cashier box lists this default group but not
        // "管理员", as the window tests check.
        Db::exec(QStringLiteral("insert into AdminInfo(UserName,PW,DeptName,EmployeeName) values(?,?,?,?)"),
                 {name, Passwords::encipher(password), group, name});
    }
    static int handOvers() { return Db::scalar(QStringLiteral("select count(*) from Including")).toInt(); }

    // Captures print jobs so tests can inspect the template, printer and document.
    ReceiptSink sink;
};

// ---- Totals of a period -----------------------------------------------------------

struct TotalsCase
{
    const char *name;
    // Inserts this case's history rows after all five tables are emptied.
    std::function<void()> rows;
    // Passed as the second argument of totalsOf. When true, T33 sums points on deposits and
    // recharges. When false it sums points given on sales instead, leaving out walk-in
    // counted-times sales.
    bool pointsOnDeposits;
    // T21, T22, T23, T31, T32, T33, T41, CashIncome, CreditCIncome
    QStringList expected;
};

TEST_F(ShiftTest, TotalsOfAPeriod)
{
    const QList<TotalsCase> cases = {
        {"nothing in the period", [] {}, true, {"0", "0", "0", "0", "0", "0", "0", "0", "0"}},
        {"member and walk-in sales by every means",
         [] {
             // Traced: T21 is every sale's three parts, 12.5 + 50 + 0.3 = 62.8. Cash is 30 + 0.1 =
             // 30.1, and bank 20.
             sale("20260501100000", "0", "12.5", "0", "12");
             sale("20260501110000", "30", "0", "20", "0", "-", "非会员制");
             sale("20260501120000", "0.1", "0.2", "0", "1");
         },
         true, {"62.8", "0", "0", "0", "0", "0", "0", "30.1", "20"}},
        {"a withdrawal lowers deposits and cash, a card fee raises both",
         [] {
             // T22 and cash are 100 - 30 + 10 = 80, and the 10 points go to T33.
             deposit("20260501100000", 100, "10");
             deposit("20260501110000", -30);
             deposit("20260501120000", 10, "0", "100开卡费用");
         },
         true, {"0", "80", "0", "0", "0", "10", "0", "80", "0"}},
        {"walk-in counted-times sale: cash, bank and times",
         [] {
             // A walk-in counted-times sale adds its cash and bank to T21 (35), while T31 sums the
             // times used, 3 + 2 = 5; its 3 points are not counted.
             sale("20260501100000", "20", "0", "15", "3", "-", "计次消费");
             timesUse("20260501100000", "3", "-");
             timesUse("20260501110000", "2");
         },
         true, {"35", "0", "0", "5", "0", "0", "0", "20", "15"}},
        {"recharges and redemptions",
         [] {
             // T23 = 100 + 50.5 = 150.5, which is also the cash. Times give T32 = 15, points give
             // T33 = 15, and redemptions give T41 = 250.
             recharge("20260501100000", "100", "10", "10");
             recharge("20260501110000", "50.5", "5", "5");
             redemption("20260501120000", "200");
             redemption("20260501130000", "50");
         },
         true, {"0", "0", "150.5", "0", "15", "15", "250", "150.5", "0"}},
        {"points given on sales when RecordMode is off",
         [] {
             sale("20260501100000", "10", "0", "0", "7");
             deposit("20260501100000", 100, "10");
             recharge("20260501110000", "50", "5", "5");
         },
         false, {"10", "100", "50", "0", "5", "7", "0", "160", "0"}},
        {"walk-in counted-times sales give no points when RecordMode is off",
         [] {
             sale("20260501100000", "10", "0", "0", "7");
             sale("20260501110000", "20", "0", "0", "3", "-", "计次消费");
         },
         false, {"30", "0", "0", "0", "0", "7", "0", "30", "0"}},
        {"a thousand tenths add up exactly",
         [] {
             // A thousand sales of 0.1 cash and 0.2 bank, plus a thousand deposits of 0.1: cash is
             // 100 + 100 = 200, bank 200 and T21 300, with no rounding drift.
             Db::exec(QStringLiteral("insert into ConsumerRecord(SerialNO,MemberCode,CashPay,MCardPay,CreditCardPay,"
                                     "Points,AddDatetime) with recursive n(i) as (select 1 union all select i+1 from "
                                     "n where i<1000) select 'CP'||i,'-','0.1','0','0.2','0','20260501100000' from n"));
             Db::exec(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash,Points) with recursive n(i) as "
                                     "(select 1 union all select i+1 from n where i<1000) "
                                     "select '20260501100000','100',0.1,'0' from n"));
         },
         true, {"300", "100", "0", "0", "0", "0", "0", "200", "200"}},
        {"rows outside the period do not count",
         [] {
             // Each row lies one second or more outside the period, except the times use stamped
             // at the end second.
             sale("20260430235959", "10", "0", "0");
             deposit("20260501180001", 100);
             redemption("20260502000000", "5");
             timesUse("20260501180000", "4"); // the end second counts
         },
         true, {"0", "0", "0", "4", "0", "0", "0", "0", "0"}},
    };
    for (const TotalsCase &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *t : {"ConsumerRecord", "Deposit", "Prepaid", "ConsumerTimeRecord", "PointCashback"})
            Db::exec(QStringLiteral("delete from ") + QString::fromUtf8(t));
        c.rows();
        // Every case uses the same period from midnight to 18:00:00, with the start included.
        const Shift::Totals t = Shift::totalsOf(period("20260501000000", "20260501180000"), c.pointsOnDeposits);
        EXPECT_EQ(QStringList({t.T21, t.T22, t.T23, t.T31, t.T32, t.T33, t.T41, t.CashIncome, t.CreditCIncome}),
                  c.expected);
        // CreditCIncome equals T21_3, the bank part of sales.
        EXPECT_EQ(t.CreditCIncome, t.T21_3);
    }
}

// Many sales add up exactly: 20,000 of 169.71 are 3394200, not the
// 3394199.9999994 of binary additions.
TEST_F(ShiftTest, TotalsAreExactToTheCent)
{
    Db::exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
                            "insert into ConsumerRecord(SerialNO,MemberCode,MemberName,CashPay,MCardPay,CreditCardPay,"
                            "Points,AddDatetime) select 'CP' || i, '100', '张三', '169.71', '0', '0.1', '0', "
                            "'20260501100000' from n"));
    const Shift::Totals t = Shift::totalsOf(period("20260501000000", "20260501180000"), true);
    // T21_1 is the cash part and T21_3 the bank part: 20,000 × 0.1 = 2000, and 3394200 + 2000 =
    // 3396200.
    EXPECT_EQ(t.T21_1, "3394200");
    EXPECT_EQ(t.T21_3, "2000");
    EXPECT_EQ(t.T21, "3396200");
    EXPECT_EQ(t.CashIncome, "3394200");
}

TEST_F(ShiftTest, BoundarySecondIsCountedInOneShiftOnly)
{
    // The deposits lie on either side of the 12:00:00 hand-over, and the one at exactly 12:00:00
    // belongs to the earlier shift.
    deposit("20260501120000", 40);
    deposit("20260501120001", 5);
    // EndTime is stored as yyyy/MM/dd HH:mm:ss, and the serial orders the hand-overs.
    Db::exec(QStringLiteral("insert into Including(SerialNo,EndTime) values('GZ20260501080000','2026/05/01 08:00:00')"));
    Db::exec(QStringLiteral("insert into Including(SerialNo,EndTime) values('GZ20260501120000','2026/05/01 12:00:00')"));

    // The period starts at the newest hand-over's end, excluding that second, and ends at the
    // given time, so only the 5 at 12:00:01 counts.
    const Shift::Period next = Shift::currentPeriod(kNow);
    EXPECT_EQ(next.start, QDateTime(QDate(2026, 5, 1), QTime(12, 0, 0))) << "the newest hand-over by serial";
    EXPECT_FALSE(next.startIncluded);
    EXPECT_EQ(next.end, kNow);
    EXPECT_EQ(Shift::totalsOf(next, true).T22, "5");
    EXPECT_EQ(Shift::totalsOf(period("20260501080000", "20260501120000", false), true).T22, "40")
        << "the earlier shift ended in that second and holds its row";
}

TEST_F(ShiftTest, FirstHandOverStartsAtTheProgramsFirstStart)
{
    // With no hand-over and no StartTime key, the start is 2013/12/01 00:00:01 inclusive. The
    // deposit one second earlier is left out, so T22 is 7.
    deposit("20131201000001", 7);
    deposit("20131201000000", 100);
    Shift::Period first = Shift::currentPeriod(kNow);
    EXPECT_EQ(first.start, QDateTime(QDate(2013, 12, 1), QTime(0, 0, 1))) << "no StartTime key";
    EXPECT_TRUE(first.startIncluded);
    EXPECT_EQ(Shift::totalsOf(first, true).T22, "7");

    // A StartTime setting in this format replaces the default start.
    program.setting("UserConfiguration", "StartTime", "2026/04/01 09:00:00");
    first = Shift::currentPeriod(kNow);
    EXPECT_EQ(first.start, QDateTime(QDate(2026, 4, 1), QTime(9, 0, 0)));

    Shift w;
    w.show();
    // lbl4 shows the period as start - end, both in yyyy/MM/dd HH:mm:ss.
    EXPECT_EQ(w.lbl4->text(), "2026/04/01 09:00:00 - 2026/05/01 18:00:00");
}

// ---- The window ---------------------------------------------------------------------

// Without shift names or cashiers the window says where they are added.
TEST_F(ShiftTest, EmptyListsSayWhereTheyAreFilled)
{
    {
        Shift w;
        w.show();
        EXPECT_TRUE(w.lblNoShifts->isVisible());
        EXPECT_TRUE(w.lblNoShifts->text().contains("数据字典管理"));
        EXPECT_TRUE(w.lblNoCashiers->isVisible());
        EXPECT_TRUE(w.lblNoCashiers->text().contains("系统用户管理"));
    }
    // Shift names come from UnitOfMeasurement rows of type 班次设置, and cashiers from AdminInfo; each
    // label hides once its list has entries.
    Db::exec(QStringLiteral("insert into UnitOfMeasurement(MTypes,Units) values('班次设置','早班')"));
    cashier("li", "123");
    Shift w;
    w.show();
    EXPECT_FALSE(w.lblNoShifts->isVisible());
    EXPECT_FALSE(w.lblNoCashiers->isVisible());
}

TEST_F(ShiftTest, EmptyPeriodShowsZeroWithUnits)
{
    // The 计量单位 row is of another type and is not listed, so cbb1 holds two shift names with the
    // first one selected.
    Db::exec(QStringLiteral("insert into UnitOfMeasurement(MTypes,Units) values('班次设置','早班'),('班次设置','晚班'),"
                            "('计量单位','个')"));
    cashier("li", "123");
    cashier("boss", "1", "管理员");
    // PrintShift "1" makes chk1 start checked.
    program.setting("Printer", "PrintShift", "1");
    Shift w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "收银交班");
    // The serial is "GZ" plus the current time in yyyyMMddHHmmss.
    EXPECT_EQ(w.lbl6->text(), "GZ20260501180000");
    EXPECT_EQ(w.lbl18->text(), "zhang");
    EXPECT_EQ(w.cbb1->count(), 2);
    EXPECT_EQ(w.cbb1->currentText(), "早班");
    EXPECT_FALSE(w.cbb1->isEditable());
    EXPECT_EQ(w.cbb2->count(), 1) << "cashiers only";
    // No next cashier is preselected, and focus starts in the password box.
    EXPECT_EQ(w.cbb2->currentIndex(), -1);
    EXPECT_TRUE(w.chk1->isChecked());
    EXPECT_EQ(w.focusWidget(), w.edt2);
    // Money labels end in 元, times in 次 and points in 分, and zero totals show as "0".
    for (QLabel *money : {w.lbl15, w.Label8, w.Label10, w.lbl13, w.lbl14, w.Label6})
        EXPECT_EQ(money->text(), "0 元") << money->objectName().toStdString();
    for (QLabel *times : {w.Label4, w.Label2})
        EXPECT_EQ(times->text(), "0 次");
    for (QLabel *points : {w.lbl16, w.lbl17})
        EXPECT_EQ(points->text(), "0 分");
}

TEST_F(ShiftTest, RefusalsStoreNothingAndKeepTheOperator)
{
    Db::exec(QStringLiteral("insert into UnitOfMeasurement(MTypes,Units) values('班次设置','早班')"));
    cashier("li", "123");
    Shift w;
    w.show();
    w.edt2->setText("123");
    // With no cashier chosen, the refusal names an empty user, hence the double space in the first
    // message.
    w.btn1->click(); // no next cashier chosen
    w.cbb2->setCurrentIndex(0);
    w.edt2->setText("124");
    w.btn1->click(); // wrong password
    // A wrong password is left selected so it can be retyped.
    EXPECT_EQ(w.edt2->selectedText(), "124");
    w.edt2->setText("123");
    // Answering No to the confirmation also stops the attempt. None of the three refusals stores a
    // hand-over, changes the operator, closes the window or prints.
    program.dialogs.answer(false);
    w.btn1->click(); // the question answered No
    ASSERT_EQ(program.dialogs.records().size(), 3);
    EXPECT_EQ(program.dialogs.records()[0].text, "对不起! 用户  验证失败!");
    EXPECT_EQ(program.dialogs.records()[0].kind, Dialogs::Kind::Plain);
    EXPECT_EQ(program.dialogs.records()[1].text, "对不起! 用户 li 验证失败!");
    EXPECT_EQ(program.dialogs.records()[2].caption, "交班确认");
    EXPECT_EQ(handOvers(), 0);
    EXPECT_EQ(Session::LoginUser, "zhang");
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(sink.jobs.isEmpty());

    // The cashier and password are valid here, but with no shift names the hand-over is refused
    // for the missing shift.
    Db::exec(QStringLiteral("delete from UnitOfMeasurement"));
    Shift noShifts;
    noShifts.show();
    noShifts.cbb2->setCurrentIndex(0);
    noShifts.edt2->setText("123");
    program.dialogs.clear();
    noShifts.btn1->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 请先选择该班班次!"}));
    EXPECT_EQ(handOvers(), 0);
}

TEST_F(ShiftTest, HandOverStoresTheShiftPrintsAndMakesTheNextCashierTheOperator)
{
    ICSystem mainWindow;
    Db::exec(QStringLiteral("insert into UnitOfMeasurement(MTypes,Units) values('班次设置','早班'),('班次设置','晚班')"));
    cashier("li", "123");
    program.setting("Printer", "PrintShift", "0");
    // Traced: the sale total is 20 + 5 + 15 = 40, cash is 20 + 100 - 30 = 90, bank is 15, deposits
    // are 70, times are 3 and points are 10.
    sale("20260501100000", "20", "5", "15", "3", "-", "计次消费");
    timesUse("20260501100000", "3", "-");
    deposit("20260501110000", 100, "10");
    deposit("20260501120000", -30);

    Shift w;
    w.show();
    EXPECT_EQ(w.lbl15->text(), "40 元");
    EXPECT_EQ(w.lbl13->text(), "90 元");
    EXPECT_EQ(w.Label6->text(), "90 元");
    EXPECT_EQ(w.lbl14->text(), "15 元");
    EXPECT_EQ(w.Label8->text(), "70 元");
    EXPECT_EQ(w.Label4->text(), "3 次");
    EXPECT_EQ(w.lbl16->text(), "10 分");

    // The clock moves a minute after the window was shown, yet the stored EndTime stays 18:00:00.
    // The next window's period then runs from 18:00:00 to 18:01:00.
    Clock::advance(60); // the period ended when the window was shown
    w.cbb1->setCurrentIndex(1);
    w.cbb2->setCurrentIndex(0);
    w.edt1->setText("零钱已清点");
    w.edt2->setText("123");
    w.chk1->setChecked(true);
    program.dialogs.answer(true);
    w.btn1->click();

    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(Session::LoginUser, "li");
    EXPECT_EQ(mainWindow.panelText(2), "li");
    // The stored row has shift 晚班 from index 1, the default first start, the label totals, the
    // outgoing operator zhang, the notes, and the date part as QueryDate.
    const auto row = Db::row(QStringLiteral("select * from Including"));
    ASSERT_TRUE(row.has_value());
    const QStringList expected = {"GZ20260501180000", "晚班", "2013/12/01 00:00:01", "2026/05/01 18:00:00", "40", "70",
                                  "0", "3", "0", "10", "0", "90", "15", "zhang", "零钱已清点", "2026/05/01"};
    const QStringList columns = {"SerialNo", "ShiftName", "StartTime", "EndTime",  "TCMoney",  "TMoney",
                                 "TTMoney",  "TimeConsumer", "TimePrepaid", "GetPoint", "CPoint", "CashIncome",
                                 "CreditCIncome", "operator", "Notes", "QueryDate"};
    for (int i = 0; i < columns.size(); ++i)
        EXPECT_EQ(row->value(columns[i]).toString(), expected[i]) << columns[i].toStdString();

    // One print job uses the CashierShift.html template on Session::PrintName and contains the
    // notes.
    ASSERT_EQ(sink.jobs.size(), 1);
    EXPECT_EQ(sink.jobs[0].templateName, "CashierShift.html");
    EXPECT_EQ(sink.jobs[0].printerName, "receipts");
    EXPECT_TRUE(sink.jobs[0].document.contains("零钱已清点"));
    const QStringList values = w.receiptValues();
    // Index 4 of the receipt values holds the sale total as shown on lbl15.
    EXPECT_EQ(values.value(4), "40 元");
    EXPECT_EQ(values.value(8), "3 次") << "Val9 the times used";
    EXPECT_EQ(values.value(14), "zhang") << "Val15 the cashier who handed over";
    // The checked chk1 is saved to PrintShift when the hand-over completes.
    EXPECT_EQ(program.setting("Printer", "PrintShift"), "1");

    // the next shift starts where this one ended
    Shift next;
    next.show();
    EXPECT_EQ(next.lbl18->text(), "li");
    EXPECT_EQ(next.lbl4->text(), "2026/05/01 18:00:00 - 2026/05/01 18:01:00");
    EXPECT_EQ(next.lbl15->text(), "0 元");
}

TEST_F(ShiftTest, FailedStoreSaysSoPrintsNothingAndKeepsTheOperator)
{
    ICSystem mainWindow;
    // A distinct panel text makes it visible that the operator label was left alone.
    mainWindow.setPanelText(2, "张");
    Db::exec(QStringLiteral("insert into UnitOfMeasurement(MTypes,Units) values('班次设置','早班')"));
    cashier("li", "123");
    Shift w;
    w.show();
    // Renaming the table after the window opened makes storing the hand-over fail.
    Db::exec(QStringLiteral("alter table Including rename to IncludingAway"));
    w.cbb2->setCurrentIndex(0);
    w.edt2->setText("123");
    w.chk1->setChecked(true);
    program.dialogs.answer(true);
    w.btn1->click();
    // The failure message replaces the print, the operator change and the closing, but chk1's
    // state is still written back as "1".
    EXPECT_TRUE(program.dialogs.shown("对不起, 操作失败!"));
    EXPECT_TRUE(sink.jobs.isEmpty());
    EXPECT_EQ(Session::LoginUser, "zhang");
    EXPECT_EQ(mainWindow.panelText(2), "张");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(program.setting("Printer", "PrintShift"), "1");

    w.chk1->setChecked(false);
    // Rejecting the window also writes chk1's state, here "0".
    w.reject();
    EXPECT_EQ(program.setting("Printer", "PrintShift"), "0") << "closing keeps the print box";
}

TEST_F(ShiftTest, CtrlFOpensTheHandOver)
{
    ICSystem mainWindow;
    // Menu item N79 carries the Ctrl+F shortcut.
    QAction *item = mainWindow.mainMenu->item("N79");
    EXPECT_EQ(item->shortcut(), QKeySequence("Ctrl+F"));
    QString opened;
    // Triggering the item opens the window modally, so the check runs from a queued timer inside
    // its loop and rejects the window so trigger returns.
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<Shift *>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        opened = w->windowTitle();
        w->reject();
    });
    item->trigger();
    EXPECT_EQ(opened, "收银交班");
}

} // namespace
