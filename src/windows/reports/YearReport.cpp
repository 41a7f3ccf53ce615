/*
 * Builds a modal dialog that totals the twelve months of one year for the report a Description
 * names. On the first show the year is set to the current year. Each query empties the
 * description's scratch table inside a transaction and writes one row per month. Each cell comes
 * from the statement of one of the description's totals, run over that month's first and last day.
 * The grid is then loaded back from that table. Money totals are also added into a running year
 * total. A month or year that leaves Decimal's range shows Decimal::BeyondRange, and a warning
 * lists it.
 */
#include "YearReport.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"
#include "shared/DateRangeList.h"

#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The month's exact sum of an amount column over the rows of `from`.
YearReport::Total money(const char *field, const char *title, const char *column, const char *from)
{
    // The statement is "select " and Decimal::Sum::sql's expression for `column`, then the `from`
    // clause. That clause must carry exactly the two "?" that query() binds to the month's first
    // and last day. count is false, so query() reads the result through Decimal::Sum.
    return {QString::fromUtf8(field), QString::fromUtf8(title),
            QStringLiteral("select ") + Decimal::Sum::sql(QString::fromUtf8(column)) + QLatin1Char(' ')
                + QString::fromUtf8(from),
            false};
}

// `sum` is used whole as the statement. count is true, so query() reads its result as a whole
// number, with no range check and no year total.
YearReport::Total count(const char *field, const char *title, const char *sum)
{
    return {QString::fromUtf8(field), QString::fromUtf8(title), QString::fromUtf8(sum), true};
}

} // namespace

// The walk-in markers are tested as "+MemberCode='-'" (the same comparison,
// the same collation): so the month's rows are read from the date index
// that carries the summed columns, not every walk-in row of every year
// from the member-number index.
const YearReport::Description &YearReport::SalesMonthList()
{
    // Built once, on the first call, and returned by reference. Each YearReport keeps its own copy
    // in m_description. The fields follow Description's order: unit, caption, scratch table,
    // totals, footer text, the three button names, emptiedOnClose.
    static const Description d{
        QStringLiteral("SalesMonthList"),
        QStringLiteral("营业年消费明细表"),
        QStringLiteral("SalesYearList"),
        {money("MemberDeposit", "会员存款", "Cash", "from Deposit where Cash > 0 and querydate between ? and ?"),
         money("MemberTDeposit", "计次充值金额", "Amounts1", "from Prepaid where QueryDate between ? and ?"),
         money("TimeMoney", "非会员计次消费金额", "PaidMoney",
               "from ConsumerRecord where +MemberCode='-' and MemberName='计次消费' "
               "and QueryDate between ? and ?"),
         money("MConsumerMoney", "会员消费金额", "PaidMoney",
               "from ConsumerRecord where MemberCode<>'-' and MemberName<>'非会员制' "
               "and QueryDate between ? and ?"),
         money("ConsumerMoney", "非会员消费金额", "PaidMoney",
               "from ConsumerRecord where +MemberCode='-' and MemberName='非会员制' "
               "and QueryDate between ? and ?")},
        QStringLiteral("总计(元):"),
        QStringLiteral("btn1"),
        QStringLiteral("btn2"),
        QStringLiteral("btn3"),
        true};
    return d;
}

const YearReport::Description &YearReport::TimeSalesMonthList()
{
    // Times1 and CTimes are cast to integer before summing. A month without rows sums to null,
    // which QVariant::toLongLong turns into 0.
    static const Description d{
        QStringLiteral("TimeSalesMonthList"),
        QStringLiteral("营业年计次消费明细表"),
        QStringLiteral("TimeSalesYearList"),
        {count("MemberPTime", "会员充值次数",
               "select sum(cast(Times1 as integer)) from Prepaid where QueryDate between ? and ?"),
         count("MemberCTime", "会员消费次数",
               "select sum(cast(CTimes as integer)) from ConsumerTimeRecord where CardName1<>'-' "
               "and QueryDate between ? and ?"),
         count("CTime", "非会员消费次数",
               "select sum(cast(CTimes as integer)) from ConsumerTimeRecord where +CardName1='-' "
               "and QueryDate between ? and ?")},
        QStringLiteral("总计:"),
        QStringLiteral("btn1"),
        QStringLiteral("btn2"),
        QStringLiteral("btn3"),
        true};
    return d;
}

// Its last run's rows stay in the scratch table after closing.
const YearReport::Description &YearReport::IncomeAndExpenseItemsSet()
{
    // The dates here come from AddDate, not QueryDate. emptiedOnClose is false, so done() leaves
    // the table as it is.
    static const Description d{
        QStringLiteral("IncomeAndExpenseItemsSet"),
        QStringLiteral("收支项目年报表"),
        QStringLiteral("IncomeAndExpenseItemsYearReport"),
        {money("Income", "收入", "Moneys",
               "from IncomeAndExpenseItems where IEType='收入' and AddDate between ? and ?"),
         money("Expense", "支出", "Moneys",
               "from IncomeAndExpenseItems where IEType='支出' and AddDate between ? and ?")},
        QStringLiteral("总计(元):"),
        QStringLiteral("btn5"),
        QStringLiteral("btn6"),
        QStringLiteral("btn7"),
        false};
    return d;
}

YearReport::YearReport(const Description &description, QWidget *parent)
    : QDialog(parent), m_description(description)
{
    setObjectName(description.unit);
    setWindowTitle(description.caption);
    resize(860, 600);

    // captionHeader sets lblTitle through its reference parameter.
    QGroupBox *header = DateRangeList::captionHeader(this, description.caption, lblTitle);

    auto *filter = new QGroupBox(this);
    auto *row = new QHBoxLayout(filter);
    edt1 = new QLineEdit(filter);
    edt1->setObjectName(QStringLiteral("edt1"));
    // Read-only, so the year changes only through FormShow and the previous and next buttons. Each
    // of those writes a whole number.
    edt1->setReadOnly(true);
    edt1->setMaxLength(4);
    edt1->setFixedWidth(60);
    // Every button is created with autoDefault off. That keeps Enter on btnQuery, the one default
    // button, whichever button has focus.
    auto button = [filter, row](const QString &text, const QString &name) {
        auto *b = new QPushButton(text, filter);
        b->setObjectName(name);
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    row->addWidget(new QLabel(QStringLiteral("年份："), filter));
    row->addWidget(edt1);
    btnPrevious = button(QStringLiteral("上一年"), description.previousName);
    btnNext = button(QStringLiteral("下一年"), description.nextName);
    btnQuery = button(QStringLiteral("查  询(&Q)"), description.queryName);
    btnQuery->setDefault(true);
    btn4 = button(QStringLiteral("退  出(&E)"), QStringLiteral("btn4"));
    // Hidden and disabled, so the operator never reaches it. Its slot still empties the table from
    // done().
    btnClear = button(QString(), QStringLiteral("btnClear"));
    btnClear->setEnabled(false);
    btnClear->hide();
    row->addStretch();

    grpList = new QGroupBox(this);
    grpList->setObjectName(QStringLiteral("grpList"));
    DBGridEh1 = new DataGrid(grpList);
    // The first columns are built with an empty list, so every total column gets a Sum footer
    // until a query says otherwise.
    showColumns({});
    DBGridEh1->setSortingByTitle(false);
    (new QVBoxLayout(grpList))->addWidget(DBGridEh1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(filter);
    // Stretch factor 1 gives the grid all the extra height.
    layout->addWidget(grpList, 1);

    connect(btnPrevious, &QPushButton::clicked, this, &YearReport::previousYear);
    connect(btnNext, &QPushButton::clicked, this, &YearReport::nextYear);
    connect(btnQuery, &QPushButton::clicked, this, &YearReport::query);
    // Exit goes through reject(), and from there through done().
    connect(btn4, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClear, &QPushButton::clicked, this, &YearReport::btnClearClick);
}

void YearReport::showModal(const Description &description, QWidget *parent)
{
    // The dialog lives on the stack. exec() blocks until it ends, and the window is destroyed on
    // return.
    YearReport window(description, parent);
    window.exec();
}

void YearReport::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent comes again after each hide and show. The flag keeps FormShow to the first one, so
    // a year the operator picked is not reset.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Only sets the year and the group's title. The grid stays empty until the operator queries or
// steps a year.
void YearReport::FormShow()
{
    edt1->setText(QString::number(Clock::today().year()));
    grpList->setTitle(QStringLiteral(" %1年 ").arg(edt1->text()));
    DBGridEh1->view()->setFocus();
}

void YearReport::previousYear()
{
    // Example: a year n becomes n-1, and the report for it runs straight away.
    edt1->setText(QString::number(edt1->text().toInt() - 1));
    query();
}

void YearReport::nextYear()
{
    edt1->setText(QString::number(edt1->text().toInt() + 1));
    query();
}

// The first column holds the month names, with totalText as its footer. Example: untotalled {1} in
// SalesMonthList makes the MemberTDeposit column a Text column whose footer is
// Decimal::BeyondRange. Every other total keeps its Sum footer.
void YearReport::showColumns(const QList<int> &untotalled)
{
    QList<DataGrid::Column> columns = {
        {QStringLiteral("月份"), QStringLiteral("Months"), DataGrid::Text, m_description.totalText}};
    for (int t = 0; t < m_description.totals.size(); ++t) {
        const Total &total = m_description.totals.at(t);
        if (untotalled.contains(t))
            columns.append({total.title, total.field, DataGrid::Text, Decimal::BeyondRange});
        else
            columns.append({total.title, total.field, DataGrid::Sum});
    }
    DBGridEh1->setColumns(columns);
}

void YearReport::query()
{
    const int year = edt1->text().toInt();
    grpList->setTitle(QStringLiteral(" %1年 ").arg(edt1->text()));
    // Cleared first, so a failed query leaves an empty grid rather than the previous year's rows.
    DBGridEh1->clear();
    try {
        // The delete and the twelve inserts are committed together at commit().
        Db::Transaction transaction;
        // Only this run's months remain for the grid to load.
        Db::exec(QStringLiteral("delete from ") + m_description.scratchTable);
        QStringList fields{QStringLiteral("Months")};
        for (const Total &total : m_description.totals)
            fields << total.field;
        // One "?" for Months and one more for each total. Example: SalesMonthList has 6 fields, so
        // the statement ends "values(?,?,?,?,?,?)".
        const QString insert = QStringLiteral("insert into %1(%2) values(?%3)")
                                   .arg(m_description.scratchTable, fields.join(QLatin1Char(',')),
                                        QStringLiteral(",?").repeated(fields.size() - 1));
        // Money totals too large to be summed exactly: the month's cell and
        // the column's footer say so instead of showing a figure.
        QStringList beyond;
        // One running sum per total, in the same order as `totals`. Count totals never add into
        // theirs.
        QList<Decimal::Sum> years(m_description.totals.size());
        for (int month = 1; month <= 12; ++month) {
            const QDate first(year, month, 1);
            // The last day is the first of the next month minus one day. In a leap year February's
            // range ends on the 29th, and December's on the 31st. Both days are given as
            // Clock::dateText texts, bound in order to the two "?".
            const QVariantList range{Clock::dateText(first), Clock::dateText(first.addMonths(1).addDays(-1))};
            const QString name = QStringLiteral("%1月份").arg(month);
            QVariantList row{name};
            for (int t = 0; t < m_description.totals.size(); ++t) {
                const Total &total = m_description.totals.at(t);
                const QVariant sum = Db::scalar(total.sum, range);
                // A count goes into the row as digits and skips the money handling below.
                if (total.count) {
                    row << QString::number(sum.toLongLong());
                    continue;
                }
                const Decimal::Sum monthSum = Decimal::Sum::fromSql(sum);
                // The year adds every month, including one that left the range.
                years[t] += monthSum;
                if (monthSum.overflowed())
                    beyond << name + QLatin1Char(' ') + total.title;
                // Month cells are written as text: the exact amount, or BeyondRange in its place.
                row << (monthSum.overflowed() ? Decimal::BeyondRange : Decimal::text(monthSum.value()));
            }
            try {
                // A failed insert drops only that month's row. The other months are still written
                // and committed.
                Db::exec(insert, row);
            } catch (const Db::Error &) {
                // a month that cannot be written is left out; the next follows
            }
        }
        // Committed before the grid reads the table back.
        transaction.commit();
        QList<int> untotalled;
        // A year total that left the range loses its column footer (see showColumns) and adds a
        // "全年" line to the warning, after the month lines.
        for (int t = 0; t < years.size(); ++t) {
            if (!years.at(t).overflowed())
                continue;
            untotalled << t;
            beyond << QStringLiteral("全年 ") + m_description.totals.at(t).title;
        }
        // Columns are rebuilt on every query, so a footer dropped in an earlier year comes back
        // when that year's sum fits.
        showColumns(untotalled);
        DBGridEh1->load(QStringLiteral("select * from ") + m_description.scratchTable);
        if (!beyond.isEmpty())
            Dialogs::warning(this, QStringLiteral("对不起, 以下合计超出了程序能够准确计算的范围 (九万亿元), 未能算出:\n")
                                       + beyond.join(QLatin1Char('\n')));
    } catch (const Db::Error &error) {
        // Reached when a delete, a total's select or the commit fails. The grid stays cleared.
        Dialogs::note(this, error.readFailure());
    }
    DBGridEh1->view()->setFocus();
}

void YearReport::btnClearClick()
{
    try {
        // Errors are swallowed. done() calls this as the window closes, when no one can act on
        // them.
        Db::exec(QStringLiteral("delete from ") + m_description.scratchTable);
    } catch (const Db::Error &) {
    }
}

void YearReport::done(int result)
{
    // Every way the dialog ends (exit button, Esc, title-bar close, accept) passes through done(),
    // so the scratch table is emptied whichever way it closes.
    if (m_description.emptiedOnClose)
        btnClearClick();
    QDialog::done(result);
}
