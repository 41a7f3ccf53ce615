/*
 * Tests the four member reminder windows (birthday, low balance, low remaining times and expiry),
 * each opened shown so that it lists at once. add writes a full CustomerInfo row from a Member,
 * today fixes the clock, and remind writes a key of the RemindContent setting. Settings switch
 * each reminder on or off and give its threshold; with no settings all four are on with a
 * threshold of 1. Birthdays are compared with today's lunar month and day. Each birthday listing
 * goes through the scratch table MemberBirthdayReminder, which is refilled per listing, emptied
 * when the window closes and rolled back when the listing fails.
 */
#include "DatabaseWatch.h"
#include "TestProgram.h"
#include "XlsxReader.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "reports/MemberReminder.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include <memory>

namespace {

// Balance and times default to 0 and validity to empty, so a test fills in only what its reminder
// reads.
struct Member
{
    QString number;
    QString birthday;
    QString validity = {};
    double balance = 0;
    double times = 0;
};

class ReminderTest : public ProgramTest
{
protected:
    // The fifteen values are bound by position and must follow the column list; only number,
    // birthday, validity, balance and times vary.
    void add(const Member &m)
    {
        Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,CName1,Levels,CardsType1,sex1,Birthday1,TEL1,Email1,"
                                "Add1,IDNumber1,Description1,ActivationDate1,Validity1,Balance,Budget1) "
                                "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                 {m.number, QStringLiteral("顾客") + m.number, "普通会员", "储值/折扣/计次卡", "男", m.birthday,
                  "13800000000", "a@b.cn", "地址", "110101", "备注", "2020/01/01", m.validity, m.balance, m.times});
    }
    void today(int y, int m, int d) { Clock::setNow(QDateTime(QDate(y, m, d), QTime(9, 30))); }
    void remind(const char *key, const char *value) { program.setting("RemindContent", key, value); }

    // Opens a window as its menu item does (shown, listing at once).
    template <class Window>
    std::unique_ptr<Window> open()
    {
        auto w = std::make_unique<Window>();
        w->show();
        return w;
    }
    static QStringList numbers(const MemberReminder &w)
    {
        QStringList out;
        for (int r = 0; r < w.DBGridEh1->rowCount(); ++r)
            out << w.DBGridEh1->value(r, QStringLiteral("CardsName1")).toString();
        return out;
    }
    template <class Window>
    QStringList listed()
    {
        auto w = open<Window>();
        return numbers(*w);
    }
    static int scratchRows() { return Db::scalar(QStringLiteral("select count(*) from MemberBirthdayReminder")).toInt(); }
};

TEST_F(ReminderTest, WithoutSettingsEveryReminderIsOnWithOne)
{
    // With the default of 1 on lunar 1/1, members 1 and 2 (1/01 and the unpadded 1/2) are due.
    // Member 3 (1/03), the empty birthday and 12/30 are not.
    today(2024, 2, 10); // lunar 2024/1/1
    add({"1", "1990/01/01", "2024/02/10", 0.5, 1});
    add({"2", "1985/1/2", "2024/02/11", 1, 2});
    add({"3", "1985/01/03", "2024/02/12", 1.01, 0});
    add({"4", "", "2024/02/09", 0, -1});
    add({"5", "1985/12/30", "", -5, 1});

    auto birthday = open<MemberBirthdayReminder>();
    EXPECT_TRUE(birthday->IsStart);
    // IsStart and RVar reflect the switch being on and the default condition "1".
    EXPECT_EQ(birthday->RVar, "1");
    EXPECT_EQ(birthday->Label1->text(), "今天是：农历 2024年1月初1 日");
    EXPECT_EQ(numbers(*birthday), QStringList({"1", "2"}));
    EXPECT_EQ(birthday->DBGridEh1->footerText(0), "记录数:");
    EXPECT_EQ(birthday->DBGridEh1->footerText(1), "2");

    auto balance = open<MemberBalanceReminder>();
    // Balances 0.5 and 1 are listed; 1.01, 0 and -5 are not, and the footer sums 0.5 + 1 = 1.5.
    EXPECT_EQ(numbers(*balance), QStringList({"1", "2"})) << "above 0 and up to 1 yuan";
    EXPECT_EQ(balance->DBGridEh1->footerText(4), "总计:");
    EXPECT_EQ(balance->DBGridEh1->footerText(5), "1.5");
    EXPECT_EQ(balance->windowTitle(), "会员余额不足提醒");
    EXPECT_EQ(balance->lblTitle->text(), "会员余额不足提醒");

    // The times reminder lists members 1 and 5 (one time left each) and leaves out 2, 0 and -1.
    EXPECT_EQ(listed<MemberTimesReminder>(), QStringList({"1", "5"}));
    // The expiry reminder lists validity today (02/10) and tomorrow (02/11); 02/12, yesterday and
    // an empty validity are not listed.
    EXPECT_EQ(listed<MemberValidReminder>(), QStringList({"1", "2"})) << "today and tomorrow";

    // The first six columns stay in place while the others scroll, seven in the expiry list.
    EXPECT_EQ(birthday->DBGridEh1->frozenColumns(), 6);
    EXPECT_EQ(balance->DBGridEh1->frozenColumns(), 6);
    EXPECT_EQ(open<MemberValidReminder>()->DBGridEh1->frozenColumns(), 7);
}

TEST_F(ReminderTest, SwitchesAndConditionsFromTheSettingsFile)
{
    today(2024, 2, 10);
    add({"1", "1990/01/01", "2024/02/10", 0.5, 1});
    add({"2", "1990/01/05", "2024/02/14", 40, 5});
    add({"3", "1990/01/09", "2024/02/25", 60, 6});

    remind("MemberBalance", "0");
    remind("MemberTime", "0");
    remind("MemberValid", "0");
    remind("MemberBirthday", "0");
    EXPECT_TRUE(listed<MemberBalanceReminder>().isEmpty());
    EXPECT_TRUE(listed<MemberTimesReminder>().isEmpty());
    EXPECT_TRUE(listed<MemberValidReminder>().isEmpty());
    {
        auto w = open<MemberBirthdayReminder>();
        EXPECT_FALSE(w->IsStart);
        EXPECT_EQ(w->DBGridEh1->rowCount(), 0);
        EXPECT_EQ(w->DBGridEh1->footerText(1), "0");
    }

    remind("MemberBalance", "1");
    remind("MemberTime", "1");
    remind("MemberValid", "1");
    remind("MemberBirthday", "1");
    struct Case
    {
        const char *condition;
        QStringList balance, times, valid, birthday;
    };
    // With "50": balances 0.5 and 40 pass but 60 does not, while every time count, validity and
    // birthday fits. " 5 " is trimmed to 5: balance 0.5, times 1 and 5, validity within four days,
    // and birthdays 1/1 and 1/5. Text that is not a number, empty or an expression falls back to
    // 1, and a negative threshold lists nothing.
    const Case cases[] = {
        {"50", {"1", "2"}, {"1", "2", "3"}, {"1", "2", "3"}, {"1", "2", "3"}},
        {" 5 ", {"1"}, {"1", "2"}, {"1", "2"}, {"1", "2"}},
        {"abc", {"1"}, {"1"}, {"1"}, {"1"}},  // not a number: the default 1
        {"", {"1"}, {"1"}, {"1"}, {"1"}},
        {"1 or 1=1", {"1"}, {"1"}, {"1"}, {"1"}},
        {"-3", {}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition);
        remind("BalanceCondition", c.condition);
        remind("TimeCondition", c.condition);
        remind("ValidCondition", c.condition);
        remind("BirthdayCondition", c.condition);
        EXPECT_EQ(listed<MemberBalanceReminder>(), c.balance);
        EXPECT_EQ(listed<MemberTimesReminder>(), c.times);
        EXPECT_EQ(listed<MemberValidReminder>(), c.valid);
        EXPECT_EQ(listed<MemberBirthdayReminder>(), c.birthday);
    }
}

// A threshold of 30 from 2024-03-15 reaches 2024-04-14 inclusive, so yesterday and the 31st day
// are left out.
TEST_F(ReminderTest, ExpiryListsTodayToTodayPlusN)
{
    today(2024, 3, 15);
    add({"yesterday", "", "2024/03/14"});
    add({"today", "", "2024/03/15"});
    add({"plus30", "", "2024/04/14"});
    add({"plus31", "", "2024/04/15"});
    add({"between", "", "2024/03/29"});
    remind("ValidCondition", "30");
    EXPECT_EQ(listed<MemberValidReminder>(), QStringList({"today", "plus30", "between"}));
}

TEST_F(ReminderTest, BirthdaysByTheLunarMonthAndDay)
{
    // Birthdays are read as month and day. Empty, malformed and month-13 values must be skipped
    // without a dialog, as checked after each case.
    add({"m1d3", "1980/01/03"});
    add({"m1d5", "1980/01/05"});
    add({"m1d7", "1980/01/07"});
    add({"m1d21", "1980/01/21"});
    add({"m1d22", "1980/01/22"});
    add({"m12d21", "1980/12/21"});
    add({"m12d25", "1980/12/25"});
    add({"m2d28", "1980/02/28"});
    add({"m2d29", "1980/02/29"});
    add({"m3d1", "1980/03/01"});
    add({"empty", ""});
    add({"malformed", "12/30"});
    add({"month13", "1980/13/01"});

    struct Case
    {
        QDate today;
        const char *days;
        const char *heading;
        QStringList listed;
    };
    // Each case sets today, the days ahead, the expected lunar heading and the members due. The
    // window can run across the year end from the 12th month into the 1st, and today's own day
    // counts even with 0 days ahead.
    const Case cases[] = {
        // lunar 2024/1/1
        {QDate(2024, 2, 10), "5", "农历 2024年1月初1", {"m1d3", "m1d5"}},
        // lunar 2023/12/22: the window runs on into the first month
        {QDate(2024, 2, 1), "30", "农历 2023年12月22", {"m1d3", "m1d5", "m1d7", "m1d21", "m12d25"}},
        // lunar 2023/12/25
        {QDate(2024, 2, 4), "30", "农历 2023年12月25", {"m1d3", "m1d5", "m1d7", "m1d21", "m1d22", "m12d25"}},
        // lunar 2023/12/29: an empty birthday is not read as 12/30
        {QDate(2024, 2, 8), "1", "农历 2023年12月29", {}},
        // lunar 2021/2/29 and 2/30, in a common year: days February does not have
        {QDate(2021, 4, 10), "0", "农历 2021年2月29", {"m2d29", "m3d1"}},
        {QDate(2021, 4, 11), "1", "农历 2021年2月30", {"m2d29", "m3d1"}},
        // lunar 2024/2/28, in a leap year
        {QDate(2024, 4, 6), "1", "农历 2024年2月28", {"m2d28", "m2d29"}},
        // Spring Festival 2027: its new moon fell four minutes before midnight
        {QDate(2027, 2, 6), "2", "农历 2027年1月初1", {"m1d3"}},
        // past the calendar's range nothing can be listed
        {QDate(2051, 2, 11), "30", "输入越界", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        // The clock is set at 23:59, so the heading must still name that day's lunar date close to
        // midnight.
        Clock::setNow(QDateTime(c.today, QTime(23, 59)));
        remind("BirthdayCondition", c.days);
        auto w = open<MemberBirthdayReminder>();
        EXPECT_EQ(w->Label1->text(), QStringLiteral("今天是：") + QString::fromUtf8(c.heading) + QStringLiteral(" 日"));
        EXPECT_EQ(numbers(*w), c.listed);
        EXPECT_TRUE(program.dialogs.records().isEmpty());
    }
}

TEST_F(ReminderTest, NoListReadsThePhotos)
{
    today(2024, 2, 10); // lunar 2024/1/1
    add({"1", "1990/01/01", "2024/02/10", 0.5, 1});
    add({"2", "1990/06/01", "2030/01/01", 9, 9});
    // Every member gets a 40000-byte photo, and member 2 qualifies for no reminder. The watch then
    // shows that listing reads Birthday1 but never MPhoto.
    Db::exec(QStringLiteral("update CustomerInfo set MPhoto=?"), {QByteArray(40000, 'p')});

    DatabaseWatch watch;
    EXPECT_EQ(listed<MemberBirthdayReminder>(), QStringList({"1"}));
    EXPECT_EQ(listed<MemberBalanceReminder>(), QStringList({"1"}));
    EXPECT_EQ(listed<MemberTimesReminder>(), QStringList({"1"}));
    EXPECT_EQ(listed<MemberValidReminder>(), QStringList({"1"}));
    EXPECT_TRUE(watch.read("CustomerInfo", "Birthday1"));
    EXPECT_FALSE(watch.read("CustomerInfo", "MPhoto"));
}

TEST_F(ReminderTest, TheScratchTableHoldsOneListingAndIsEmptiedOnClosing)
{
    today(2024, 2, 10);
    add({"1", "1990/01/01"});
    add({"2", "1990/01/02"});
    // rows left behind by a listing that never finished
    Db::exec(QStringLiteral("insert into MemberBirthdayReminder(CardsName1,Birthday1) values('stale','1990/01/01')"));

    auto first = open<MemberBirthdayReminder>();
    EXPECT_EQ(numbers(*first), QStringList({"1", "2"}));
    EXPECT_EQ(scratchRows(), 2);
    // close() and reject() both leave the scratch table empty; the second listing still carries
    // extra columns such as TEL1.
    first->close();
    EXPECT_EQ(scratchRows(), 0);

    auto second = open<MemberBirthdayReminder>();
    EXPECT_EQ(numbers(*second), QStringList({"1", "2"}));
    EXPECT_EQ(second->DBGridEh1->value(0, QStringLiteral("TEL1")).toString(), "13800000000");
    second->reject(); // Escape
    EXPECT_EQ(scratchRows(), 0);
}

TEST_F(ReminderTest, AListingThatFailsLeavesNoScratchRowsAndSaysSo)
{
    today(2024, 2, 10);
    add({"1", "1990/01/01"});
    add({"2", "1990/01/02"});
    // The trigger aborts the insert of member 2. The listing must roll back member 1's row too,
    // show an empty grid and raise exactly one warning in the program's own wording.
    Db::exec(QStringLiteral("create trigger fail before insert on MemberBirthdayReminder when new.CardsName1='2' "
                            "begin select raise(abort, 'disk full'); end"));
    auto w = open<MemberBirthdayReminder>();
    EXPECT_EQ(scratchRows(), 0) << "the first member's row is not kept either";
    EXPECT_EQ(w->DBGridEh1->rowCount(), 0);
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_EQ(program.dialogs.records()[0].kind, Dialogs::Kind::Warning);
    EXPECT_TRUE(program.dialogs.records()[0].text.contains(QStringLiteral("数据库出错 (错误代码 1811).")))
        << "the reason, in the program's words";
}

TEST_F(ReminderTest, ExportWritesEveryRow)
{
    // Sixty members with balance 0.25 all pass threshold 1.
    for (int i = 1; i <= 60; ++i)
        add({QString::number(i), "", "", 0.25, 1});
    remind("BalanceCondition", "1");
    auto w = open<MemberBalanceReminder>();
    ASSERT_EQ(w->DBGridEh1->rowCount(), 60);
    // Sorting as text puts "9" first and "1" last, since "10" to "19" sort before "2". The sheet
    // must follow this displayed order.
    w->DBGridEh1->titleClick(0); // member numbers descending, as text

    const QString file = program.file("余额");
    program.dialogs.answer(file);
    w->E1->trigger();
    const QList<QVariantList> sheet = readXlsxSheet(file + ".xlsx");
    // A title row plus all 60 rows, including any the grid has not yet shown on screen.
    ASSERT_EQ(sheet.size(), 61);
    EXPECT_EQ(sheet[0].value(0), "会员编号");
    EXPECT_EQ(sheet[0].value(5), "会员余额");
    EXPECT_EQ(sheet[0].value(9), "电子邮件");
    EXPECT_EQ(sheet[1].value(0), "9");
    EXPECT_EQ(sheet[1].value(5).toDouble(), 0.25);
    EXPECT_EQ(sheet[60].value(0), "1");

    program.dialogs.answer(QVariant()); // cancelled
    w->E1->trigger();
    // Two dialog records after two triggers show that the cancelled picker wrote nothing and
    // raised no message.
    EXPECT_EQ(program.dialogs.records().size(), 2);
}

TEST_F(ReminderTest, MenuItemsOpenTheirWindows)
{
    ICSystem window;
    // Menu items and expected object names are paired by index, and the timer closes each modal
    // window so trigger() returns.
    const QStringList names = {"N53", "N54", "N55", "N56"};
    const QStringList objects = {"MemberBirthdayReminder", "MemberBalanceReminder", "MemberTimesReminder",
                                 "MemberValidReminder"};
    for (int i = 0; i < names.size(); ++i) {
        QString opened;
        QTimer::singleShot(0, [&] {
            QWidget *w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            opened = w->objectName() + "/" + w->windowTitle();
            w->close();
        });
        window.mainMenu->item(names[i])->trigger();
        EXPECT_TRUE(opened.startsWith(objects[i] + "/")) << opened.toStdString();
    }
    // Closing the windows that the menu opened leaves the scratch table empty.
    EXPECT_EQ(scratchRows(), 0);
}

} // namespace
