/*
 * Builds and runs ranking windows over a date range. Each Description holds a grouped select whose
 * two "?" take the first and last day. insert() wraps that select so that only the named fields
 * reach the scratch table and the helper FirstRow column is dropped. btn1Click empties and refills
 * the scratch table inside one transaction, then loads the grid from it ordered by the sum column,
 * descending. done() empties the table again, and showEvent runs FormShow only once to set the
 * default dates.
 */
#include "Ranking.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"
#include "shared/DateRangeList.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Decimals defaults to -1 and is passed as the column's fifth member; the money columns below give
// 2.
DataGrid::Column col(const char *title, const char *field, DataGrid::Footer footer = DataGrid::None,
                     const char *text = "", int decimals = -1)
{
    return {QString::fromUtf8(title), QString::fromUtf8(field), footer, QString::fromUtf8(text), decimals};
}

} // namespace

// The key's carried values come from the first of its rows in the range (the
// only min() of each statement, so its bare columns are taken from that row),
// and the keys stand in the order they are first met.
const Ranking::Description &Ranking::MemberConsumerRanking()
{
    // Rows with MemberCode '-' are left out; PaidMoney is summed through Decimal::Sum::sqlValue
    // and keeps the same name, so the scratch column and shownOrder match it.
    static const Description d{
        QStringLiteral("MemberConsumerRanking"), QStringLiteral("会员消费排行榜"), QStringLiteral("MemberConsumerRanking"),
        QStringLiteral("MemberCode,MemberName,PaidMoney"),
        QStringLiteral("select MemberCode, MemberName, ") + Decimal::Sum::sqlValue(QStringLiteral("PaidMoney"))
            + QStringLiteral(" as PaidMoney, min(rowid) as FirstRow "
                             "from ConsumerRecord where MemberCode <> '-' and QueryDate between ? and ? "
                             "group by MemberCode order by FirstRow"),
        {col("会员编号", "MemberCode", DataGrid::Text, "记录数:"), col("顾客姓名", "MemberName", DataGrid::Count),
         col("消费金额", "PaidMoney", DataGrid::Sum, "", 2)},
        QStringLiteral("PaidMoney")};
    return d;
}

// Card-fee rows and the deposits of cancelled cards have no member on file.
const Ranking::Description &Ranking::MemberDepositRanking()
{
    // The name comes from a subquery with limit 1, so if several CustomerInfo rows share a card
    // number only one name is shown. The exists test keeps only deposits whose member is still on
    // file, and Cash > 0 leaves out withdrawals and zero rows.
    static const Description d{
        QStringLiteral("MemberDepositRanking"), QStringLiteral("会员存款排行榜"), QStringLiteral("DepositRanking"),
        QStringLiteral("MemberNO,MemberName,Cash"),
        QStringLiteral("select d.MemberNO as MemberNO, "
                       "(select CName1 from CustomerInfo where CardsName1 = d.MemberNO limit 1) as MemberName, ")
            + Decimal::Sum::sqlValue(QStringLiteral("d.Cash"))
            + QStringLiteral(" as Cash, min(d.rowid) as FirstRow from Deposit d "
                             "where d.Cash > 0 and d.querydate between ? and ? "
                             "and exists (select 1 from CustomerInfo c where c.CardsName1 = d.MemberNO) "
                             "group by d.MemberNO order by FirstRow"),
        {col("会员编号", "MemberNO", DataGrid::Text, "记录数:"), col("顾客姓名", "MemberName", DataGrid::Count),
         col("存款金额", "Cash", DataGrid::Sum, "", 2)},
        QStringLiteral("Cash")};
    return d;
}

// Quantities count as whole pieces; the amount is quantity times price.
const Ranking::Description &Ranking::ProductSalesRanking()
{
    // The quantity is rounded before it is summed, but the amount uses the unrounded Qs. A row
    // with Qs 2.4 at UnitPrice 10 therefore adds 2 to the quantity and 24 to the amount, while Qs
    // 2.6 would add 3.
    static const Description d{
        QStringLiteral("ProductSalesRanking"), QStringLiteral("商品销售排行榜"), QStringLiteral("ProductSaleRanking"),
        QStringLiteral("ProCode,ProName,MeasurementUnit,Qs,Aggregate"),
        QStringLiteral("select ProCode, ProName, MeasurementUnit, sum(cast(round(Qs) as integer)) as Qs, ")
            + Decimal::Sum::sqlValue(QStringLiteral("Qs * UnitPrice"))
            + QStringLiteral(" as Aggregate, min(rowid) as FirstRow from ConsumerRecordList "
                             "where QueryDate between ? and ? group by ProCode order by FirstRow"),
        {col("商品编号", "ProCode", DataGrid::Text, "记录数:"), col("商品名称", "ProName", DataGrid::Count),
         col("单位", "MeasurementUnit", DataGrid::Text, "总计:"), col("数量", "Qs", DataGrid::Sum),
         col("总计(元)", "Aggregate", DataGrid::Sum, "", 2)},
        QStringLiteral("Aggregate")};
    return d;
}

// %2 appears twice. For the deposit ranking the statement reads "insert into
// DepositRanking(MemberNO,MemberName,Cash) select MemberNO,MemberName,Cash from (…)", so FirstRow
// is never copied.
QString Ranking::Description::insert() const
{
    return QStringLiteral("insert into %1(%2) select %2 from (%3)").arg(scratchTable, fields, source);
}

// m_description is a value member, so the window keeps its own copy of the description it was
// given.
Ranking::Ranking(const Description &description, QWidget *parent) : QDialog(parent), m_description(description)
{
    setObjectName(description.unit);
    setWindowTitle(description.caption);
    resize(760, 560);

    QGroupBox *header = DateRangeList::captionHeader(this, description.caption, lblTitle);

    auto *filter = new QGroupBox(this);
    auto *row = new QHBoxLayout(filter);
    row->addWidget(new QLabel(QStringLiteral("查询日期："), filter));
    dtp1 = new QDateEdit(filter);
    dtp1->setObjectName(QStringLiteral("dtp1"));
    row->addWidget(dtp1);
    row->addWidget(new QLabel(QStringLiteral("至"), filter));
    dtp2 = new QDateEdit(filter);
    dtp2->setObjectName(QStringLiteral("dtp2"));
    row->addWidget(dtp2);
    // Both pickers use the same short date format and a calendar pop-up.
    for (QDateEdit *picker : {dtp1, dtp2}) {
        picker->setDisplayFormat(Clock::ShortDateFormat);
        picker->setCalendarPopup(true);
    }
    btn1 = new QPushButton(QStringLiteral("查  询(&Q)"), filter);
    btn1->setObjectName(QStringLiteral("btn1"));
    // Enter runs the query; btn2 is kept from taking Enter as an auto-default button.
    btn1->setDefault(true);
    row->addWidget(btn1);
    btn2 = new QPushButton(QStringLiteral("返  回(&E)"), filter);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setAutoDefault(false);
    row->addWidget(btn2);
    row->addStretch();

    auto *list = new QGroupBox(this);
    DBGridEh1 = new DataGrid(list);
    DBGridEh1->setColumns(description.columns);
    // Sorting by clicking a title is turned off, so the grid keeps the descending order of the
    // load in btn1Click.
    DBGridEh1->setSortingByTitle(false);
    (new QVBoxLayout(list))->addWidget(DBGridEh1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(filter);
    layout->addWidget(list, 1);

    connect(btn1, &QPushButton::clicked, this, &Ranking::btn1Click);
    // QDialog::reject goes through done(), so leaving by this button also empties the scratch
    // table.
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
}

void Ranking::showModal(const Description &description, QWidget *parent)
{
    // exec() blocks until the window closes; the window lives on the stack and is destroyed on
    // return.
    Ranking window(description, parent);
    window.exec();
}

void Ranking::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The flag limits FormShow to the first show, so showing the window again does not reset dates
    // the user has changed.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Ranking::FormShow()
{
    const QDate today = Clock::today();
    dtp2->setDate(today);
    // The range ends today and starts at DateRangeList::rangeStart(today).
    dtp1->setDate(DateRangeList::rangeStart(today));
    DBGridEh1->view()->setFocus();
}

void Ranking::btn1Click()
{
    // The grid is cleared first, so a failed run leaves it empty instead of showing the previous
    // result.
    DBGridEh1->clear();
    try {
        // The commit is reached only when both the delete and the insert succeed; otherwise the
        // exception leaves the transaction uncommitted.
        Db::Transaction transaction;
        Db::exec(QStringLiteral("delete from ") + m_description.scratchTable);
        // The dates are bound in the order of the two "?", first day then last day. A first day
        // later than the last day matches no rows and gives an empty list.
        Db::exec(m_description.insert(), {Clock::dateText(dtp1->date()), Clock::dateText(dtp2->date())});
        transaction.commit();
        DBGridEh1->load(QStringLiteral("select * from %1 order by %2 desc")
                            .arg(m_description.scratchTable, m_description.shownOrder));
    } catch (const Db::Error &error) {
        // After the message, focus still returns to the grid below.
        Dialogs::note(this, error.readFailure());
    }
    DBGridEh1->view()->setFocus();
}

void Ranking::emptyScratchTable()
{
    // A failed delete is ignored so that closing is never blocked; each run deletes the table's
    // rows before filling it.
    try {
        Db::exec(QStringLiteral("delete from ") + m_description.scratchTable);
    } catch (const Db::Error &) {
    }
}

void Ranking::done(int result)
{
    // The table is emptied before QDialog::done, so it is emptied on accept, reject and Escape
    // alike.
    emptyScratchTable();
    QDialog::done(result);
}
