// The footers' figures of the list grid: the row count and the columns' sums,
// from the rows for rows held whole; for a lazy load, made by the database
// from the list's select (countTotals) in another thread that also reads the first
// page (looked for in the list's order and through the keys' index at once)
// and the keys of every row in the list's order (readBeside), each step shown
// as it comes (applyRead). Relies on Db::Reader for a connection
// of the thread's own, and on GridModel.h.
#include "GridCount.h"

#include "GridCells.h"
#include "GridModel.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"

#include <QScrollBar>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QTableView>

#include <algorithm>
#include <chrono>

void DataGrid::makeTotals()
{
    if (m_model->isLazy()) {
        m_totalsPending = true;
        startCounting(m_model->waiting());
    } else {
        sumWholeRows();
    }
    refreshFooter();
}

void DataGrid::sumWholeRows()
{
    // From the rows held, as the database sums them: the footers stand for
    // the rows shown, whatever another terminal recorded since they were read.
    QList<double> sums(m_columns.size(), 0.0);
    for (int c = 0; c < m_columns.size() && rowCount() > 0; ++c) {
        if (m_columns.at(c).footer != Sum)
            continue;
        const int field = m_model->fieldIndex(m_columns.at(c).field);
        if (field < 0) {
            m_sums.reset(); // no such column: the footers say so
            return;
        }
        Decimal::Sum sum;
        for (const QVariantList &row : std::as_const(m_model->rows)) {
            if (sum.overflowed())
                break;
            const QVariant v = row.value(field); // none in a row padded to the count
            if (!v.isNull())
                sum += GridCells::isNumber(v) ? v.toDouble() : Decimal::leadingNumber(v.toString());
        }
        sums[c] = sum.overflowed() ? qQNaN() : sum.value();
    }
    m_sums = sums;
}

namespace {

// How long a load waits for its first page before it shows the window
// without rows: the rows then follow as soon as they are read.
constexpr int kFirstPageWaitMs = 100;

// The first page is read through the keys alone, not also in the list's order.
bool throughKeysOnly = false;

// Tests hold the read of a lazy load after its first page.
std::mutex holdLock;
std::condition_variable holdChanged;
bool holdAfterFirstPage = false;

// Waits while tests hold the read, or until it is cancelled.
void waitWhileHeld(const std::atomic<bool> &cancelled)
{
    std::unique_lock<std::mutex> guard(holdLock);
    while (holdAfterFirstPage && !cancelled)
        holdChanged.wait_for(guard, std::chrono::milliseconds(10));
}

} // namespace

void DataGrid::startCounting(bool firstPage)
{
    stopCounting();
    auto counting = std::make_unique<Counting>();
    Counting *c = counting.get();
    c->file = Db::fileName();
    c->busyTimeoutMs = Db::busyTimeout();
    c->columns = m_columns;
    c->sql = m_model->select();
    c->params = m_model->parameters();
    c->key = m_model->hasKeys() ? QString() : m_model->key();
    c->keysSql = m_keysSelect;
    c->firstPage = firstPage;
    c->load = m_loads;
    c->thread = QThread::create([c, grid = this] { readBeside(*c, grid); });
    const int load = m_loads;
    connect(c->thread, &QThread::finished, this, [this, load] { counted(load); });
    m_counting = std::move(counting);
    m_counting->thread->start();
}

void DataGrid::readBeside(Counting &c, DataGrid *grid)
{
    // Each step is told to the grid as soon as it is read.
    const auto tell = [&c, grid](Counting::Step step) {
        c.reached(step);
        QMetaObject::invokeMethod(grid, [grid, load = c.load] { grid->applyRead(load, false); }, Qt::QueuedConnection);
    };
    // After the first page, in the same transaction: the keys in the list's
    // order when they are still to read, then the count and the sums. A
    // short list is all in its first page (`pageKeys`, the keys of its rows,
    // when known): its figures are made from those rows instead of reading
    // the select again.
    const auto readRest = [&c, &tell](const Read &read, bool whole, const QVariantList *pageKeys) {
        if (!whole && !c.key.isEmpty() && !c.keysRead) {
            c.keys = readKeys(read, QStringLiteral("select [") + c.key + QStringLiteral("] from (") + c.sql
                                        + QStringLiteral(")"),
                              c.params);
            c.keysRead = true;
            tell(Counting::KeysRead);
        }
        QString select = c.sql;
        QVariantList values = c.params;
        if (pageKeys) {
            select = Model::keysSelect(c.sql, c.key, pageKeys->size());
            values << *pageKeys;
        }
        c.count = countTotals(read, c.columns, select, values, c.sums);
        c.ok = true;
    };
    // When few rows of a long list match, the database looks at most of the
    // list before it has a page in the list's order, while the keys' index
    // has them at once; when many match, the page comes at once in the list's
    // order, while reading every key through the index takes long. So both
    // ways look for the first page at once, each on a reader of its own; the
    // first to have it stops the other and goes on with the keys and the
    // figures in its own transaction, so that they all agree.
    enum Way { InOrder, ThroughKeys };
    const bool race = c.firstPage && !c.keysSql.isEmpty() && !c.key.isEmpty();
    std::atomic<int> first{-1};
    std::atomic<bool> stop[2] = {false, false};
    std::exception_ptr failed[2];
    const auto readThisWay = [&](Way way) {
        try {
            Db::Reader reader(c.file, c.busyTimeoutMs, &c.cancelled, &stop[way]);
            const Read read = readBy(reader);
            // The page, the keys and the figures all see the database as it stands now.
            read(QStringLiteral("begin"), {});
            bool whole = false;
            bool byPageKeys = false;
            QVariantList pageKeys;
            if (c.firstPage) {
                QStringList fields;
                QList<QVariantList> page;
                std::vector<qint64> keys;
                if (way == InOrder) {
                    QSqlQuery query = read(QStringLiteral("select * from (") + c.sql + QStringLiteral(") limit ?"),
                                           c.params + QVariantList{Model::kPageRows});
                    fields = GridCells::fieldNames(query);
                    while (query.next())
                        page << GridCells::readRow(query, int(fields.size()));
                    Db::checkRead(query);
                } else {
                    keys = readKeys(read, c.keysSql, c.params);
                    page = Model::rowsByKeys(read, c.sql, c.params, c.key, keys, 0,
                                             std::min<int>(Model::kPageRows, int(keys.size())), &fields);
                }
                int none = -1;
                if (!first.compare_exchange_strong(none, way))
                    return; // the other way was first
                stop[way == InOrder ? ThroughKeys : InOrder] = true;
                // The page is the grid's once told: what is still needed of it is taken first.
                whole = page.size() < Model::kPageRows;
                const qsizetype keyField = fields.indexOf(c.key, Qt::CaseInsensitive);
                byPageKeys = whole && !c.key.isEmpty() && (way == ThroughKeys || keyField >= 0);
                if (byPageKeys && way == ThroughKeys)
                    pageKeys = QVariantList(keys.cbegin(), keys.cend());
                else if (byPageKeys)
                    for (const QVariantList &row : std::as_const(page))
                        pageKeys << row.value(keyField);
                c.fields = std::move(fields);
                c.page = std::move(page);
                if (way == ThroughKeys && !whole) {
                    c.keys = std::move(keys);
                    c.keysRead = true;
                }
                tell(Counting::PageRead);
                waitWhileHeld(c.cancelled);
                if (c.keysRead)
                    tell(Counting::KeysRead);
            }
            readRest(read, whole, byPageKeys ? &pageKeys : nullptr);
        } catch (const Db::Error &) {
            failed[way] = std::current_exception();
        }
    };
    if (race && throughKeysOnly) {
        readThisWay(ThroughKeys);
    } else if (race) {
        QThread *other = QThread::create([&readThisWay] { readThisWay(ThroughKeys); });
        other->start();
        readThisWay(InOrder);
        other->wait();
        delete other;
    } else {
        readThisWay(InOrder);
    }
    if (c.firstPage && first == -1) {
        // Neither way had the page: why the list's order could not be read.
        c.pageFailure = failed[InOrder] ? failed[InOrder] : failed[ThroughKeys];
        tell(Counting::PageRead);
    } else if (const std::exception_ptr &failure = failed[first == ThroughKeys ? ThroughKeys : InOrder]) {
        // The page was read, the figures were not: why, for the footers.
        try {
            std::rethrow_exception(failure);
        } catch (const Db::Error &error) {
            c.failure = error.readFailure();
        }
    }
    c.reached(Counting::Finished);
}

void DataGrid::setFirstPageThroughKeysOnly(bool only)
{
    throughKeysOnly = only;
}

void DataGrid::holdReadAfterFirstPage(bool hold)
{
    {
        const std::lock_guard<std::mutex> guard(holdLock);
        holdAfterFirstPage = hold;
    }
    holdChanged.notify_all();
}

bool DataGrid::waitForFirstPage()
{
    Counting &c = *m_counting;
    std::unique_lock<std::mutex> guard(c.lock);
    // A short first page is the whole list: its figures are awaited too.
    c.stepped.wait_for(guard, std::chrono::milliseconds(kFirstPageWaitMs), [&c] {
        return c.step == Counting::Finished
               || (c.step >= Counting::PageRead && c.page.size() >= Model::kPageRows);
    });
    return c.step >= Counting::PageRead;
}

void DataGrid::applyRead(int load, bool finished)
{
    if (!m_counting || m_counting->load != load || load != m_loads)
        return;
    // Rows shown in a wait for another program could not be read.
    if (Db::waiting()) {
        Db::afterWait(this, [this, load, finished] { applyRead(load, finished); });
        return;
    }
    Counting &c = *m_counting;
    if (m_model->waiting() && c.hasReached(Counting::PageRead)) {
        if (c.pageFailure) {
            try {
                std::rethrow_exception(c.pageFailure);
            } catch (const Db::Error &error) {
                Dialogs::note(window(), error.readFailure());
            }
        } else {
            showFirstPage(c.fields, std::move(c.page));
            if (!m_loading)
                emit rowsLoaded();
        }
    }
    // Within the load only the first page shows; the rest follows from the window's turn.
    if (!m_loading && c.hasReached(Counting::KeysRead) && c.keysRead && !m_model->hasKeys() && m_model->isLazy()) {
        const int count = int(c.keys.size());
        m_model->setKeys(std::move(c.keys));
        growRows(count, true);
    }
    if (!m_loading)
        goToAskedEnd();
    if (!finished)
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
        // not be made, until a click on them or a scan of all rows counts again,
        // and the operator reads why.
        m_uncounted = true;
        m_sums.reset();
        m_figuresFailure = counting->failure;
        if (!m_figuresFailure.isEmpty())
            Dialogs::note(window(), m_figuresFailure);
    }
    refreshFooter();
    fitColumns();
    goToAskedEnd();
    emit totalsCounted();
}

void DataGrid::stopCounting()
{
    m_counting.reset(); // cancels and waits: the statement stops within milliseconds
}

void DataGrid::counted(int load)
{
    applyRead(load, true);
}

std::vector<qint64> DataGrid::readKeys(const Read &read, const QString &sql, const QVariantList &params)
{
    std::vector<qint64> keys;
    QSqlQuery query = read(sql, params);
    while (query.next())
        keys.push_back(query.value(0).toLongLong());
    Db::checkRead(query);
    return keys;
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
    for (const Column &c : columns) {
        const Decimal::Sum sum = c.footer == Sum && found ? Decimal::Sum::fromSql(counted.value(next++)) : Decimal::Sum();
        // A sum beyond the exact range is no figure to show (NaN: the footer says so).
        sums << (sum.overflowed() ? qQNaN() : sum.value());
    }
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
    if (!m_model->isLazy())
        return;
    m_model->fetchAll();
    // Read again: the footers stand for the rows now held.
    sumWholeRows();
    refreshFooter();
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
