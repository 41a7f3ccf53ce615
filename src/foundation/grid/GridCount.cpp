// The footers' figures of the list grid: the row count and the columns' sums,
// made by the database from the list's select (countTotals), at once for rows
// held whole, in another thread for a lazy load; and the rows a lazy load
// gains when its count comes or every row is asked for. Relies on
// Db::Reader for a connection of the count's own, and on GridModel.h.
#include "GridCount.h"

#include "GridModel.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"

#include <QScrollBar>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QTableView>

#include <algorithm>

void DataGrid::makeTotals()
{
    if (m_model->isLazy()) {
        m_totalsPending = true;
        startCounting();
    } else {
        sumWholeRows();
    }
    refreshFooter();
}

void DataGrid::sumWholeRows()
{
    m_sums = QList<double>(m_columns.size(), 0.0);
    const bool summed =
        std::any_of(m_columns.cbegin(), m_columns.cend(), [](const Column &c) { return c.footer == Sum; });
    if (!summed || rowCount() == 0)
        return;
    try {
        QList<double> sums;
        countTotals(Db::readOnce, m_columns, m_model->select(), m_model->parameters(), sums);
        m_sums = sums;
    } catch (const Db::Error &) {
        m_sums.reset(); // the footers say so
    }
}

void DataGrid::startCounting()
{
    stopCounting();
    auto counting = std::make_unique<Counting>();
    Counting *c = counting.get();
    c->file = Db::fileName();
    c->busyTimeoutMs = Db::busyTimeout();
    c->columns = m_columns;
    c->sql = m_model->select();
    c->params = m_model->parameters();
    c->load = m_loads;
    c->thread = QThread::create([c] {
        try {
            Db::Reader reader(c->file, c->busyTimeoutMs, &c->cancelled);
            c->count = countTotals(readBy(reader), c->columns, c->sql, c->params, c->sums);
            c->ok = true;
        } catch (const Db::Error &) {
            // told by ok staying false
        }
    });
    const int load = m_loads;
    connect(c->thread, &QThread::finished, this, [this, load] { counted(load); });
    m_counting = std::move(counting);
    m_counting->thread->start();
}

void DataGrid::stopCounting()
{
    m_counting.reset(); // cancels and waits: the statement stops within milliseconds
}

void DataGrid::counted(int load)
{
    if (!m_counting || m_counting->load != load || load != m_loads)
        return;
    m_counting->thread->wait();
    const std::unique_ptr<Counting> counting = std::move(m_counting);
    m_totalsPending = false;
    if (counting->ok) {
        m_uncounted = false;
        growRows(counting->count, true);
        m_sums = counting->sums;
    } else {
        // The rows read stay shown; the footers say that their figures could
        // not be made, until a click on them or a scan of all rows counts again.
        m_uncounted = true;
        m_sums.reset();
    }
    refreshFooter();
    fitColumns();
    emit totalsCounted();
}

DataGrid::Read DataGrid::readBy(Db::Reader &reader)
{
    return [&reader](const QString &sql, const QVariantList &params) { return reader.readOnce(sql, params); };
}

int DataGrid::countTotals(const Read &read, const QList<Column> &columns, const QString &sql,
                          const QVariantList &params, QList<double> &sums)
{
    // Each summed column named in brackets: a name in double quotes that the
    // select lacks would be taken for a text, and sum to 0.
    QString totals = QStringLiteral("select count(*)");
    for (const Column &c : columns)
        if (c.footer == Sum)
            totals += QStringLiteral(", ") + Decimal::Sum::sql(QLatin1Char('[') + c.field + QLatin1Char(']'));
    QSqlQuery counted = read(totals + QStringLiteral(" from (") + sql + QStringLiteral(")"), params);
    const bool found = counted.next();
    Db::checkRead(counted);
    sums.clear();
    int next = 1;
    for (const Column &c : columns)
        sums << (c.footer == Sum && found ? Decimal::Sum::fromSql(counted.value(next++)).value() : 0.0);
    return found ? counted.value(0).toInt() : 0;
}

void DataGrid::growRows(int count, bool counted)
{
    if (count <= rowCount()) {
        m_model->growTo(count, counted);
        return;
    }
    // The views start again on the rows: the current row and the scroll stay.
    const int row = currentRow();
    const int top = m_view->verticalScrollBar()->value();
    const int left = m_view->horizontalScrollBar()->value();
    m_model->growTo(count, counted);
    if (row >= 0) {
        const QSignalBlocker quiet(this); // the same row: nothing to tell
        setCurrentRow(row);
    }
    m_view->verticalScrollBar()->setValue(top);
    m_view->horizontalScrollBar()->setValue(left);
}

void DataGrid::countRows()
{
    if (m_counting)
        counted(m_counting->load);
}

void DataGrid::applyTotals()
{
    stopCounting();
    QList<double> sums;
    int count = 0;
    {
        Db::Reader reader(Db::fileName(), Db::busyTimeout());
        count = countTotals(readBy(reader), m_columns, m_model->select(), m_model->parameters(), sums);
    }
    m_totalsPending = false;
    m_uncounted = false;
    growRows(count, true);
    m_sums = sums;
    refreshFooter();
    fitColumns();
    emit totalsCounted();
}

void DataGrid::readAll()
{
    if (m_model->isLazy() && m_totalsPending)
        countRows();
    if (m_model->isLazy() && m_uncounted)
        applyTotals();
    m_model->fetchAll();
}

bool DataGrid::fetchAll()
{
    try {
        readAll();
        return true;
    } catch (const Db::Error &error) {
        Dialogs::note(window(), error.readFailure());
        return false;
    }
}
