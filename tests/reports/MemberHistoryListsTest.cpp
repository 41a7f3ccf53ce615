/*
 * Runs every member history list through one table of cases and checks that each opens from its
 * menu item with the right caption and column titles. Each list must show only rows of its table
 * inside the default range and for the typed member, and must drop rows that its fixed filter
 * excludes. Each case carries a function that writes a row of that list's table, so the same dates
 * and members can be laid down for every list. The clock is fixed at 2026-05-31, giving the
 * default range 2026-02-28 to 2026-05-31. Further tests cover the count footers, how deposit rows
 * split between the deposit and withdrawal lists, the card replacement list and export.
 */
#include "TestProgram.h"
#include "XlsxReader.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Session.h"
#include "reports/MemberHistoryLists.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <functional>

namespace {

using Description = DateRangeList::Description;
// Inserts one row of the list's table for a member on a date (yyyy/MM/dd);
// `kept` false gives a row that the list's fixed filter leaves out.
using Insert = std::function<void(const QString &member, const QString &date, bool kept)>;

// Lets the case table write SQL and values as UTF-8 literals.
void exec(const char *sql, const QVariantList &values)
{
    Db::exec(QString::fromUtf8(sql), values);
}

// One history list: its menu item, its Description factory, caption, comma-joined column titles,
// the grid field holding the member number, whether a fixed filter exists, and how to insert a
// row.
struct ListCase
{
    const char *menu;
    const Description &(*description)();
    const char *caption;
    const char *titles;
    const char *memberField;
    bool hasFilter;
    Insert insert;
};

const QList<ListCase> &cases()
{
    // Built once and shared. Later tests reach the open-card case as cases()[0] and the deposit
    // case as cases()[2], so reordering the table changes what they test.
    static const QList<ListCase> table = {
        {"N71", &MemberHistoryLists::MembershipOpenCardList, "会员开卡明细表", "会员编号,发卡,操作员,发卡日期", "CardNO",
         true,
         [](const QString &m, const QString &d, bool kept) {
             // The open-card list keeps only issue records; kept false writes a cancellation,
             // which its filter drops. The kill-card case below uses the reverse pair.
             exec("insert into MemberAddAndDelRecords values(?,?,?,?,?)",
                  {m, kept ? "发卡" : "销卡", "admin", d, d + " 10:00:00"});
         }},
        {"N74", &MemberHistoryLists::MembershipKillCardList, "会员销卡明细表", "会员编号,销卡,操作员,销卡日期", "CardNO",
         true,
         [](const QString &m, const QString &d, bool kept) {
             exec("insert into MemberAddAndDelRecords values(?,?,?,?,?)",
                  {m, kept ? "销卡" : "发卡", "admin", d, d + " 10:00:00"});
         }},
        {"N72", &MemberHistoryLists::MemberPrepaidList, "会员存款明细表",
         "流水编号,会员编号,实收金额,充值金额,获得积份,操作员,存款日期", "MemberNO", true,
         [](const QString &m, const QString &d, bool kept) {
             // Positive cash is a deposit that the deposit list keeps, while -5 falls to the
             // withdrawal side. The withdrawals case below reverses the signs.
             exec("insert into Deposit values(?,?,?,?,?,?,?,?)",
                  {"20260101000000", m, kept ? 50.0 : -5.0, "55", "5", "admin", d, d + " 10:00:00"});
         }},
        {"N103", &MemberHistoryLists::MemberPrepaidGCList, "会员计次充值明细表",
         "流水编号,会员编号,充值方式,实收金额,充值次数,获得积分,操作员,充值日期", "MemberNo1", false,
         [](const QString &m, const QString &d, bool) {
             exec("insert into Prepaid values(?,?,?,?,?,?,?,?,?)",
                  {"20260101000000", m, "套餐", "10", "100", "10", "admin", d, d + " 10:00:00"});
         }},
        {"N75", &MemberHistoryLists::MemberWithdrawalsList, "会员提现明细表", "流水编号,会员编号,提现金额,操作员,存款日期",
         "MemberNO", true,
         [](const QString &m, const QString &d, bool kept) {
             exec("insert into Deposit values(?,?,?,?,?,?,?,?)",
                  {"20260101000000", m, kept ? -20.0 : 30.0, "", "0", "admin", d, d + " 10:00:00"});
         }},
        {"N73", &MemberHistoryLists::MemberChangingCardList, "会员卡更换明细表", "原会员编号,新会员编号,操作员,操作日期",
         "NewCard", false,
         [](const QString &m, const QString &d, bool) {
             // The old number is "OLD" plus the member, so only the new number can match the typed
             // member.
             exec("insert into ChangingCardRecord values(?,?,?,?,?)", {"OLD" + m, m, "admin", d, d + " 10:00:00"});
         }},
        {"N76", &MemberHistoryLists::MembershipRenewalList, "会员续期明细表",
         "会员编号,顾客姓名,会员级别,卡片类型,续期月数,有效期至,操作员,操作日期", "MemberNO", false,
         [](const QString &m, const QString &d, bool) {
             // Values are bound by position, so their order must follow the table's column order.
             exec("insert into MembershipRenewalList values(?,?,?,?,?,?,?,?,?)",
                  {m, "张三", "储值/折扣卡", "金卡", "12", "2027/05/01", "admin", d, d + " 10:00:00"});
         }},
        {"N77", &MemberHistoryLists::MembershipInfoSetList, "会员信息变更明细表",
         "会员编号,顾客姓名,会员级别,卡片类型,操作员,操作日期", "MemberNO", false,
         [](const QString &m, const QString &d, bool) {
             exec("insert into MembershipInfoSetList values(?,?,?,?,?,?,?)",
                  {m, "张三", "储值/折扣卡", "金卡", "admin", d, d + " 10:00:00"});
         }},
    };
    return table;
}

class MemberHistoryListsTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        Clock::setNow(QDateTime(QDate(2026, 5, 31), QTime(15, 0, 0)));
        Session::IsICCard = false;
    }

    // Reads the header text of each grid column by index, giving the titles as the user sees them.
    static QStringList titles(const DateRangeList &w)
    {
        QStringList out;
        for (int c = 0; c < w.DBGridEh1->columns().size(); ++c)
            out << w.DBGridEh1->view()->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    static QStringList column(const DateRangeList &w, const QString &field)
    {
        QStringList out;
        for (int r = 0; r < w.DBGridEh1->rowCount(); ++r)
            out << w.DBGridEh1->value(r, field).toString();
        return out;
    }
    // Sets the text directly, bypassing keystroke handling, then presses the query button.
    static void query(DateRangeList &w, const QString &member)
    {
        w.edt1->setText(member);
        w.btn1->click();
    }
};

TEST_F(MemberHistoryListsTest, EachListShowsItsTableRowsOfTheRangeAndMember)
{
    for (const ListCase &c : cases()) {
        SCOPED_TRACE(c.caption);
        // All six tables are emptied before each case because lists share tables (two read Deposit
        // and two read MemberAddAndDelRecords).
        for (const char *t : {"MemberAddAndDelRecords", "Deposit", "Prepaid", "ChangingCardRecord",
                              "MembershipRenewalList", "MembershipInfoSetList"})
            Db::exec(QStringLiteral("delete from ") + QString::fromUtf8(t));
        // Of these rows only the first day of the range and today fall inside it, so an empty
        // member box lists "100" then "200". The optional filtered row on 2026/04/01 must not
        // show.
        c.insert("100", "2026/02/28", true); // first day of the range
        c.insert("100", "2026/02/27", true); // a day before
        c.insert("200", "2026/05/31", true); // today, another member
        c.insert("100", "2026/06/01", true); // after the range
        if (c.hasFilter)
            c.insert("100", "2026/04/01", false);

        DateRangeList w(c.description());
        w.show();
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(w.lblTitle->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(titles(w).join(','), QString::fromUtf8(c.titles));
        EXPECT_EQ(w.DBGridEh1->rowCount(), 0) << "nothing is listed before the first query";

        query(w, "");
        EXPECT_EQ(column(w, QString::fromUtf8(c.memberField)), QStringList({"100", "200"}));
        query(w, "100");
        EXPECT_EQ(column(w, QString::fromUtf8(c.memberField)), QStringList({"100"}));
        query(w, "999");
        EXPECT_EQ(w.DBGridEh1->rowCount(), 0) << "a member without rows lists nothing";
        // A quote in the number must find nothing and raise no dialog, which shows the number is
        // compared as a text value.
        query(w, "1'00");
        EXPECT_EQ(w.DBGridEh1->rowCount(), 0) << "a quote is compared as text";
        EXPECT_TRUE(program.dialogs.records().isEmpty());
    }
}

TEST_F(MemberHistoryListsTest, MenuItemsOpenTheirLists)
{
    Session::LoginUser = QStringLiteral("admin");
    ICSystem window;
    for (const ListCase &c : cases()) {
        QString opened;
        // trigger() blocks while the list is modal, so the timer reads the active modal window,
        // checks it belongs to the main window and rejects it to let trigger() return.
        QTimer::singleShot(0, [&] {
            auto *w = qobject_cast<DateRangeList *>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            opened = w->windowTitle();
            EXPECT_EQ(w->parentWidget(), &window);
            w->reject();
        });
        window.mainMenu->item(QString::fromUtf8(c.menu))->trigger();
        EXPECT_EQ(opened, QString::fromUtf8(c.caption)) << c.menu;
    }
}

TEST_F(MemberHistoryListsTest, CountFootersAndEmptyResults)
{
    // Two open-card rows in range: the count footer reads 0 before any query, 2 after listing all,
    // and 0 again for a member with no rows; footer 0 holds the label.
    cases()[0].insert("100", "2026/05/01", true);
    cases()[0].insert("101", "2026/05/02", true);
    DateRangeList w(MemberHistoryLists::MembershipOpenCardList());
    w.show();
    EXPECT_EQ(w.DBGridEh1->footerText(0), "记录数:");
    EXPECT_EQ(w.DBGridEh1->footerText(1), "0");
    query(w, "");
    EXPECT_EQ(w.DBGridEh1->footerText(1), "2");
    query(w, "555");
    EXPECT_EQ(w.DBGridEh1->footerText(1), "0");
}

TEST_F(MemberHistoryListsTest, DepositAndWithdrawalListsSplitTheDepositRows)
{
    // Rows with cash 50, -20, -5.5, 0, 10 and 30. The 10 belongs to a card-fee number that only
    // starts with "100", and the zero row goes to both lists.
    const QList<QVariantList> rows = {
        {"S1", "100", 50.0, "60"},        {"S2", "100", -20.0, "-20"},     {"S3", "100", -5.5, "-5.5"},
        {"S4", "100", 0.0, "0"},          {"S5", "100开卡费用", 10.0, "0"}, {"S6", "200", 30.0, "30"},
    };
    for (const QVariantList &r : rows)
        Db::exec(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash,AmountCash,querydate) values(?,?,?,?,?)"),
                 r + QVariantList{"2026/05/01"});

    DateRangeList deposits(MemberHistoryLists::MemberPrepaidList());
    deposits.show();
    query(deposits, "");
    // The deposit list keeps the non-negative rows S1, S4, S5 and S6, whose column-2 footer totals
    // 90.
    EXPECT_EQ(column(deposits, "SerialNO"), QStringList({"S1", "S4", "S5", "S6"})) << "card fees among the deposits";
    EXPECT_EQ(deposits.DBGridEh1->footerText(2), "90");
    query(deposits, "100");
    // The member match is exact, so "100" does not pick up the card-fee number "100开卡费用".
    EXPECT_EQ(column(deposits, "SerialNO"), QStringList({"S1", "S4"})) << "the card fee is not the member's number";

    DateRangeList withdrawals(MemberHistoryLists::MemberWithdrawalsList());
    withdrawals.show();
    query(withdrawals, "");
    // The withdrawal list keeps the rows at or below zero, totalling -25.5 in its column-2 footer.
    EXPECT_EQ(column(withdrawals, "SerialNO"), QStringList({"S2", "S3", "S4"}));
    EXPECT_EQ(withdrawals.DBGridEh1->footerText(2), "-25.5");
    EXPECT_EQ(withdrawals.DBGridEh1->footerText(0), "总计:");
}

TEST_F(MemberHistoryListsTest, ReplacementIsFoundByTheNewNumberOnly)
{
    // Original number 100 replaced by 300: only the new number finds the row, which still shows
    // the original.
    Db::exec(QStringLiteral("insert into ChangingCardRecord values('100','300','admin','2026/05/01','2026/05/01 10:00:00')"));
    DateRangeList w(MemberHistoryLists::MemberChangingCardList());
    w.show();
    query(w, "100");
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0);
    query(w, "300");
    EXPECT_EQ(column(w, "OriginalCard"), QStringList({"100"}));
}

TEST_F(MemberHistoryListsTest, ExportWritesTheRowsShown)
{
    // One deposit row is inserted, so the sheet below has a title row plus one data row, and the
    // amount arrives as a number.
    cases()[2].insert("100", "2026/05/01", true);
    DateRangeList w(MemberHistoryLists::MemberPrepaidList());
    w.show();
    query(w, "");
    ASSERT_NE(w.E1, nullptr);
    EXPECT_EQ(w.E1->text(), "导出到EXCEL");
    const QString file = program.file("deposits");
    // Pre-answers the file picker with a path; the export adds the ".xlsx" suffix itself.
    program.dialogs.answer(file);
    w.E1->trigger();
    const QList<QVariantList> sheet = readXlsxSheet(file + ".xlsx");
    ASSERT_EQ(sheet.size(), 2);
    EXPECT_EQ(sheet[0].value(0).toString(), "流水编号");
    EXPECT_EQ(sheet[1].value(1).toString(), "100");
    EXPECT_EQ(sheet[1].value(2).toDouble(), 50.0);

    // After two triggers exactly two dialog records exist, so the cancelled picker adds no message
    // of its own.
    program.dialogs.answer(QVariant()); // cancelled picker: nothing written
    w.E1->trigger();
    EXPECT_EQ(program.dialogs.records().size(), 2);
}

} // namespace
