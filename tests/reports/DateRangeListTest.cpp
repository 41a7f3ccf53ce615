/*
 * Tests the DateRangeList query window, which is built from a Description naming a table, its
 * member and date columns, the grid columns and optional hooks. The fixture fixes the clock at
 * 2026-05-31 09:00 and switches the card reader flag off, so every window opens on the same
 * default range and without a reader unless a test turns it on. Each test drives the window only
 * through its public widgets: the member box, the two date edits, the query button, the F2 action
 * and the grid. It then checks the grid's rows in display order, the dialogs recorded by
 * program.dialogs and the simulated reader's beep count.
 */
#include "CardFixture.h"
#include "DatabaseLock.h"

#include "cards/ReadCard.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "goods/StockSummaries.h"
#include "points/PointCashingQuery.h"
#include "reports/ConsumerQueries.h"
#include "reports/MemberHistoryLists.h"
#include "reports/Ranking.h"
#include "reports/YearReport.h"
#include "reports/ShiftQuery.h"
#include "shared/DateRangeList.h"
#include "staff/AttendanceList.h"
#include "staff/IncomeAndExpenseItemsList.h"
#include "staff/RewardsAndPunishmentList.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Inserts one MembershipRenewalList row with only member number, name and date set; the other
// columns keep their table defaults.
void renewal(const QString &member, const QString &date, const QString &name = QStringLiteral("张三"))
{
    Db::exec(QStringLiteral("insert into MembershipRenewalList(MemberNO,MemberName,QueryDate) values(?,?,?)"),
             {member, name, date});
}

// Collects one field of every grid row as text, in display order, so a comparison checks both
// which rows are listed and how they are sorted.
QStringList column(const DateRangeList &w, const QString &field)
{
    QStringList out;
    for (int r = 0; r < w.DBGridEh1->rowCount(); ++r)
        out << w.DBGridEh1->value(r, field).toString();
    return out;
}

class DateRangeListTest : public CardTest
{
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        // With this fixed day the default range is 2026-02-28 to 2026-05-31, which later tests
        // rely on when they pick row dates.
        Clock::setNow(QDateTime(QDate(2026, 5, 31), QTime(9, 0, 0)));
        // TearDown resets the flag again, so a test that turns the reader on cannot carry it into
        // the next test.
        Session::IsICCard = false;
    }
    void TearDown() override
    {
        Session::IsICCard = false;
        CardTest::TearDown();
    }
};

TEST_F(DateRangeListTest, RangeStartsThreeCalendarMonthsBack)
{
    // Month-end days clamp to the shorter month: 31 May 2026 gives 28 Feb and 31 May 2024 gives 29
    // Feb (leap year). A mid-month day keeps its number and crosses the year (15 Mar 2026 gives 15
    // Dec 2025), and 31 Jul gives 30 Apr.
    const std::pair<QDate, QDate> cases[] = {
        {QDate(2026, 5, 31), QDate(2026, 2, 28)}, {QDate(2024, 5, 31), QDate(2024, 2, 29)},
        {QDate(2026, 3, 15), QDate(2025, 12, 15)}, {QDate(2026, 7, 31), QDate(2026, 4, 30)},
    };
    for (const auto &[today, start] : cases)
        EXPECT_EQ(DateRangeList::rangeStart(today), start) << today.toString(Qt::ISODate).toStdString();

    // An opened window applies the same rule to the fixed clock: start 2026-02-28, end today, and
    // the cursor waits in the member box.
    DateRangeList w(MemberHistoryLists::MembershipRenewalList());
    w.show();
    EXPECT_EQ(w.dtp1->date(), QDate(2026, 2, 28));
    EXPECT_EQ(w.dtp2->date(), QDate(2026, 5, 31));
    EXPECT_EQ(w.focusWidget(), w.edt1);
}

TEST_F(DateRangeListTest, MemberBoxDropsBlanksUpperCasesAndQueriesOnEnter)
{
    renewal("AB12", "2026/05/01");
    DateRangeList w(MemberHistoryLists::MembershipRenewalList());
    w.show();
    // Typing "ab 12" leaves "AB12": the space is dropped and letters are upper-cased as they
    // arrive. Typing alone runs no query; only Return does.
    QTest::keyClicks(w.edt1, QStringLiteral("ab 12"));
    EXPECT_EQ(w.edt1->text(), "AB12");
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0);
    QTest::keyClick(w.edt1, Qt::Key_Return);
    EXPECT_EQ(column(w, "MemberNO"), QStringList({"AB12"}));

    // A pasted number is taken as typing takes it.
    w.edt1->clear();
    // A leading space and a trailing newline in the clipboard are stripped just as typed blanks
    // are.
    QApplication::clipboard()->setText(QStringLiteral(" ab 12\n"));
    w.edt1->paste();
    EXPECT_EQ(w.edt1->text(), "AB12");
}

TEST_F(DateRangeListTest, DateRangeIncludesBothEnds)
{
    // Rows on the 9th, 10th and 11th around a range of the 10th alone show that both ends are
    // inclusive.
    renewal("1", "2026/05/09");
    renewal("2", "2026/05/10");
    renewal("3", "2026/05/11");
    DateRangeList w(MemberHistoryLists::MembershipRenewalList());
    w.show();
    w.dtp1->setDate(QDate(2026, 5, 10));
    w.dtp2->setDate(QDate(2026, 5, 10));
    w.btn1->click();
    EXPECT_EQ(column(w, "MemberNO"), QStringList({"2"})) << "one day";
    w.dtp2->setDate(QDate(2026, 5, 11));
    w.btn1->click();
    EXPECT_EQ(column(w, "MemberNO"), QStringList({"2", "3"}));
    // A start after the end lists nothing and, as checked below, raises no dialog.
    w.dtp1->setDate(QDate(2026, 5, 12));
    w.btn1->click();
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0) << "end before start";
    EXPECT_TRUE(program.dialogs.records().isEmpty());
}

TEST_F(DateRangeListTest, F2WithoutReaderFocusesTheMemberBox)
{
    DateRangeList w(MemberHistoryLists::MembershipRenewalList());
    w.show();
    // Focus is moved away first, so the check below shows that F2 itself brings it back to the
    // member box.
    w.dtp1->setFocus();
    w.act1->trigger();
    EXPECT_EQ(w.focusWidget(), w.edt1);
    EXPECT_EQ(w.act1->shortcut(), QKeySequence(Qt::Key_F2));
    // With IsICCard false the read-card button opens no ReadCard dialog and makes the reader beep
    // no times.
    w.btnReadCard->click(); // the button does nothing without a reader
    EXPECT_EQ(SimulatedReader::beeps(), 0);
    EXPECT_EQ(w.findChild<ReadCard *>(), nullptr);
}

TEST_F(DateRangeListTest, F2WithReaderReadsTheCardAndQueries)
{
    Session::IsICCard = true;
    renewal("258", "2026/05/01");
    renewal("259", "2026/05/01");
    DateRangeList w(MemberHistoryLists::MembershipRenewalList());
    w.show();

    // no card: the operator cancels the card dialog, nothing changes
    w.edt1->setText("259");
    // trigger() blocks in the modal card dialog, so the timer fires inside it, finds the dialog as
    // a child of the window and rejects it. The typed number must survive, and no query may run.
    QTimer::singleShot(100, &w, [&] {
        auto *dialog = w.findChild<ReadCard *>();
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
    });
    w.act1->trigger();
    EXPECT_EQ(w.edt1->text(), "259");
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0);
    EXPECT_EQ(SimulatedReader::beeps(), 0);

    // layIssued puts an issued member card on the simulated reader, and beeps are reset so the
    // count below covers only this read. One F2 then reads the card, beeps once, replaces the
    // typed number with the card's and queries.
    layIssued(QStringLiteral("member"), QByteArray::fromHex("00000102"));
    SimulatedReader::resetBeeps();
    w.act1->trigger();
    EXPECT_EQ(w.edt1->text(), "258");
    EXPECT_EQ(SimulatedReader::beeps(), 1);
    EXPECT_EQ(column(w, "MemberNO"), QStringList({"258"}));
}

// A query the database refuses is told in its own words, never with the
// statement, which is for the log: the history lists, the rankings and the
// year reports.
TEST_F(DateRangeListTest, ARefusedQueryIsToldWithoutTheStatement)
{
    // Each case names itself for the trace, builds its window and presses that window's own query
    // button; the three window types share only QDialog.
    struct Case
    {
        const char *name;
        std::function<std::unique_ptr<QDialog>()> open;
        std::function<void(QDialog &)> query;
    };
    const QList<Case> cases = {
        {"history list", [] { return std::make_unique<DateRangeList>(MemberHistoryLists::MemberPrepaidList()); },
         [](QDialog &w) { static_cast<DateRangeList &>(w).btn1->click(); }},
        {"ranking", [] { return std::make_unique<Ranking>(Ranking::MemberDepositRanking()); },
         [](QDialog &w) { static_cast<Ranking &>(w).btn1->click(); }},
        {"year report", [] { return std::make_unique<YearReport>(YearReport::TimeSalesMonthList()); },
         [](QDialog &w) { static_cast<YearReport &>(w).btnQuery->click(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so texts() holds only the dialog raised by this case's query.
        program.dialogs.clear();
        const std::unique_ptr<QDialog> w = c.open();
        w->show();
        // Lets the window finish showing before the database is locked, so only the query itself
        // meets the lock.
        QApplication::processEvents();
        // Holding every lock makes the query fail. The lock is released before the checks so the
        // next case and the fixture can use the database again.
        DatabaseLock lock(DatabaseLock::All);
        ASSERT_TRUE(lock.held());
        c.query(*w);
        lock.release();
        EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 查询失败! 另一程序正在使用数据库, 请稍后再试."}));
        // The grid is found by object name because the three window types expose it through
        // different classes; it must stay empty after the refusal.
        EXPECT_EQ(w->findChild<DataGrid *>("DBGridEh1")->rowCount(), 0);
    }
}

TEST_F(DateRangeListTest, TitleClicksSortDescendingFirstThenAlternate)
{
    renewal("2", "2026/05/01");
    renewal("3", "2026/05/02");
    renewal("1", "2026/05/03");
    DateRangeList w(MemberHistoryLists::MembershipRenewalList());
    w.show();
    w.btn1->click();
    // The header's signal is emitted directly to stand for a click on a column title.
    QHeaderView *header = w.DBGridEh1->view()->horizontalHeader();
    // The first click on a title sorts descending, and each further click on the same title
    // reverses the order.
    header->sectionClicked(0);
    EXPECT_EQ(column(w, "MemberNO"), QStringList({"3", "2", "1"}));
    header->sectionClicked(0);
    EXPECT_EQ(column(w, "MemberNO"), QStringList({"1", "2", "3"}));
    header->sectionClicked(0);
    EXPECT_EQ(column(w, "MemberNO"), QStringList({"3", "2", "1"}));
    // Clicking column 7, which is empty in every row, keeps the order because the sort is stable.
    // Returning to column 0 starts again at descending instead of continuing the alternation.
    header->sectionClicked(7); // 操作日期 (all empty): stable, then back to the first title
    header->sectionClicked(0);
    EXPECT_EQ(column(w, "MemberNO"), QStringList({"3", "2", "1"})) << "another title starts again descending";
}

// A later list is a description too: computed fields, a fixed filter with a
// bound value, the member number as a substring, an order, a listing at
// once, and a window's own control feeding the query.
TEST_F(DateRangeListTest, DescriptionsCoverOtherListShapes)
{
    // Of five sales, S3 is dropped by the fixed filter's bound value and S5 (2025) by the default
    // date range, leaving S1, S2 and S4.
    const QList<QVariantList> sales = {{"S1", "77", "张三", "2026/05/01"},
                                       {"S2", "770", "李四", "2026/05/02"},
                                       {"S3", "-", "计次消费", "2026/05/03"},
                                       {"S4", "88", "王五", "2026/05/04"},
                                       {"S5", "177", "赵六", "2025/01/04"}};
    for (const QVariantList &s : sales)
        Db::exec(QStringLiteral("insert into ConsumerRecord(SerialNO,MemberCode,MemberName,QueryDate,SumMoney) "
                                "values(?,?,?,?,'10')"),
                 s);

    DateRangeList::Description d;
    d.unit = QStringLiteral("SalesList");
    d.caption = QStringLiteral("销售");
    d.table = QStringLiteral("ConsumerRecord");
    // Each SumMoney is '10', so Twice is 20 per row and the three kept rows total 60 in the sum
    // footer.
    d.fields = QStringLiteral("*, SumMoney * 2 as Twice");
    d.filter = QStringLiteral("MemberName <> ?");
    d.filterValues = {QStringLiteral("计次消费")};
    d.memberColumn = QStringLiteral("MemberCode");
    // Contains matches the typed number anywhere in MemberCode: "77" finds S1 ("77") and S2
    // ("770") but not S4 ("88"); S5 ("177") would match but lies outside the range.
    d.memberMatch = DateRangeList::Contains;
    d.dateColumn = QStringLiteral("QueryDate");
    d.orderBy = QStringLiteral("ID desc");
    // queryOnShow lists as the window appears. With readCard false, neither the read-card button
    // nor the F2 action is created, as checked below.
    d.queryOnShow = true;
    d.readCard = false;
    d.columns = {{QStringLiteral("流水编号"), QStringLiteral("SerialNO"), DataGrid::Text, QStringLiteral("记录数:")},
                 {QStringLiteral("两倍"), QStringLiteral("Twice"), DataGrid::Sum}};
    QCheckBox *onlyZhang = nullptr;
    // setUp runs during construction and adds a checkbox to the filter row. The pointer is
    // captured by reference so that extraFilter, called on each query, can read its state.
    d.setUp = [&](DateRangeList &w) {
        onlyZhang = new QCheckBox(QStringLiteral("张三"), &w);
        w.filterRow()->addWidget(onlyZhang);
    };
    // Each query calls extraFilter, which can append a condition and its bound value in matching
    // order. Here it does so only while the box is checked.
    d.extraFilter = [&](const DateRangeList &, QStringList &conditions, QVariantList &values) {
        if (onlyZhang->isChecked()) {
            conditions << QStringLiteral("MemberName=?");
            values << QStringLiteral("张三");
        }
    };

    DateRangeList w(d);
    int queries = 0;
    // Counts queried signals: one at show and one per click gives 3 by the end.
    QObject::connect(&w, &DateRangeList::queried, [&] { ++queries; });
    EXPECT_EQ(w.btnReadCard, nullptr);
    EXPECT_EQ(w.act1, nullptr);
    w.show();
    EXPECT_EQ(queries, 1);
    // orderBy "ID desc" puts the last inserted row first: S4, S2, S1.
    EXPECT_EQ(column(w, "SerialNO"), QStringList({"S4", "S2", "S1"})) << "listed at once, newest first";
    EXPECT_EQ(w.DBGridEh1->footerText(1), "60");
    w.edt1->setText("77");
    w.btn1->click();
    EXPECT_EQ(column(w, "SerialNO"), QStringList({"S2", "S1"}));
    onlyZhang->setChecked(true);
    w.btn1->click();
    EXPECT_EQ(column(w, "SerialNO"), QStringList({"S1"}));
    EXPECT_EQ(queries, 3);
}

} // namespace

// The caption header and the " 明细表 " group belong to the history lists and
// the queries that follow them; the summaries, the cash book, attendance and
// rewards lists go without. The shift list keeps its first four columns in place.
TEST_F(DateRangeListTest, CaptionHeaderAndListGroupOnlyWhereTheListsHaveThem)
{
    // Per Description: whether the caption header exists, the expected group title (empty when
    // there is no group box) and how many leading grid columns stay frozen.
    struct Case
    {
        DateRangeList::Description description;
        bool header;
        const char *group;
        int frozen;
    };
    const Case cases[] = {
        {MemberHistoryLists::MembershipOpenCardList(), true, " 明细表 ", 0},
        {MemberHistoryLists::MemberPrepaidList(), true, " 明细表 ", 0},
        {ConsumerQueries::MemberTimeConsumerQuery(), true, " 明细表 ", 0},
        {ShiftQuery::description(), true, "", 4},
        {PointCashingQuery::description(), true, " 查询结果 ", 0},
        {StockSummaries::CommodityWarehousing_CommodityMode(), false, "", 0},
        {StockSummaries::CommodityOutOfLibrary_OutOfLibraryMode(), false, "", 0},
        {IncomeAndExpenseItemsList::description(), false, "", 0},
        {AttendanceList::description(), false, "", 0},
        {RewardsAndPunishmentList::description(), false, "", 0},
    };
    for (const Case &c : cases) {
        DateRangeList w(c.description);
        const std::string name = c.description.unit.toStdString();
        // The header is checked twice, by the title label and by any label using a 40-pixel font,
        // so a header built another way still counts.
        EXPECT_EQ(w.lblTitle != nullptr, c.header) << name;
        if (w.lblTitle) {
            EXPECT_EQ(w.lblTitle->text(), c.description.caption) << name;
        }
        bool bigLabel = false;
        for (const QLabel *label : w.findChildren<QLabel *>())
            bigLabel = bigLabel || label->font().pixelSize() == 40;
        EXPECT_EQ(bigLabel, c.header) << name;
        // grpList may be a widget other than a QGroupBox, in which case the expected title is the
        // empty string.
        const auto *group = qobject_cast<QGroupBox *>(w.grpList);
        EXPECT_EQ(group ? group->title() : QString(), QString::fromUtf8(c.group)) << name;
        EXPECT_EQ(w.DBGridEh1->frozenColumns(), c.frozen) << name;
    }
}
