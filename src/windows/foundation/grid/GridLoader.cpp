// The read of a lazy load beside the window (see GridLoader.h).
#include "GridLoader.h"

#include "GridModel.h"
#include "GridReads.h"
#include "foundation/Database.h"

#include <QSqlQuery>
#include <QThread>

#include <chrono>

namespace {

// The first page is read through the keys alone, not also in the list's order.
bool throughKeysOnly = false;

// Tests hold the read of a lazy load after its first page.
std::mutex holdLock;
std::condition_variable holdChanged;
bool holdAfterFirstPageNow = false;

// Waits while tests hold the read, or until it is cancelled.
void waitWhileHeld(const std::atomic<bool> &cancelled)
{
    std::unique_lock<std::mutex> guard(holdLock);
    while (holdAfterFirstPageNow && !cancelled)
        holdChanged.wait_for(guard, std::chrono::milliseconds(10));
}

} // namespace

GridLoader::GridLoader(Request request, QObject *parent)
    : QObject(parent), m_request(std::move(request)), m_file(Db::fileName()), m_busyTimeoutMs(Db::busyTimeout())
{
    m_thread.reset(QThread::create([this] { read(); }));
}

void GridLoader::start()
{
    m_thread->start();
}

GridLoader::~GridLoader()
{
    m_cancelled = true; // the statement stops within milliseconds
    m_thread->wait();
}

void GridLoader::reached(Step step)
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_step = step;
    }
    m_stepped.notify_all();
}

bool GridLoader::hasReached(Step step)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_step >= step;
}

bool GridLoader::waitForEnd(int ms)
{
    return m_thread->wait(QDeadlineTimer(ms));
}

bool GridLoader::waitForPage(int ms)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_stepped.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_step >= PageRead; });
}

bool GridLoader::waitForFirstPage(int ms)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // A short first page is the whole list: its figures are awaited too.
    m_stepped.wait_for(guard, std::chrono::milliseconds(ms), [this] {
        return m_step == Finished || (m_step >= PageRead && page.size() >= GridModel::kPageRows);
    });
    return m_step >= PageRead;
}

void GridLoader::setThroughKeysOnly(bool only)
{
    throughKeysOnly = only;
}

void GridLoader::holdAfterFirstPage(bool hold)
{
    {
        const std::lock_guard<std::mutex> guard(holdLock);
        holdAfterFirstPageNow = hold;
    }
    holdChanged.notify_all();
}

void GridLoader::read()
{
    using GridReads::Read;
    const Request &r = m_request;
    // Each step is told as soon as it is read.
    const auto tell = [this](Step step) {
        reached(step);
        emit stepped();
    };
    // After the first page, in the same transaction: the keys in the list's
    // order when they are still to read, then the count and the sums. A
    // short list is all in its first page (`pageKeys`, the keys of its rows,
    // when known): its figures are made from those rows instead of reading
    // the select again.
    const auto readRest = [this, &r, &tell](const Read &read, bool whole, const QVariantList *pageKeys) {
        if (!whole && !r.key.isEmpty() && !keysRead) {
            keys = GridReads::keys(read,
                                   QStringLiteral("select [") + r.key + QStringLiteral("] from (") + r.sql
                                       + QStringLiteral(")"),
                                   r.params);
            keysRead = true;
            tell(KeysRead);
        }
        QString select = r.sql;
        QVariantList values = r.params;
        if (pageKeys) {
            select = GridReads::keysSelect(r.sql, r.key, pageKeys->size());
            values << *pageKeys;
        }
        count = GridReads::countAndSums(read, r.summed, select, values, sums);
        ok = true;
    };
    // When few rows of a long list match, the database looks at most of the
    // list before it has a page in the list's order, while the keys' index
    // has them at once; when many match, the page comes at once in the list's
    // order, while reading every key through the index takes long. So both
    // ways look for the first page at once, each on a reader of its own; the
    // first to have it stops the other and goes on with the keys and the
    // figures in its own transaction, so that they all agree.
    enum Way { InOrder, ThroughKeys };
    const bool race = r.firstPage && !r.keysSql.isEmpty() && !r.key.isEmpty();
    std::atomic<int> first{-1};
    std::atomic<bool> stop[2] = {false, false};
    std::exception_ptr failed[2];
    const auto readThisWay = [&](Way way) {
        try {
            Db::Reader reader(m_file, m_busyTimeoutMs, &m_cancelled, &stop[way]);
            const Read read = GridReads::through(reader);
            // The page, the keys and the figures all see the database as it stands now.
            read(QStringLiteral("begin"), {});
            bool whole = false;
            bool byPageKeys = false;
            QVariantList pageKeys;
            if (r.firstPage) {
                QStringList fieldsRead;
                QList<QVariantList> pageRead;
                std::vector<qint64> keysFound;
                if (way == InOrder) {
                    pageRead = GridReads::firstRows(read, r.sql, r.params, GridModel::kPageRows, fieldsRead);
                } else {
                    keysFound = GridReads::keys(read, r.keysSql, r.params);
                    pageRead = GridReads::rowsByKeys(read, r.sql, r.params, r.key, keysFound, 0,
                                                     std::min<int>(GridModel::kPageRows, int(keysFound.size())),
                                                     &fieldsRead);
                }
                int none = -1;
                if (!first.compare_exchange_strong(none, way))
                    return; // the other way was first
                stop[way == InOrder ? ThroughKeys : InOrder] = true;
                // The page is the grid's once told: what is still needed of it is taken first.
                whole = pageRead.size() < GridModel::kPageRows;
                const qsizetype keyField = fieldsRead.indexOf(r.key, Qt::CaseInsensitive);
                byPageKeys = whole && !r.key.isEmpty() && (way == ThroughKeys || keyField >= 0);
                if (byPageKeys && way == ThroughKeys)
                    pageKeys = QVariantList(keysFound.cbegin(), keysFound.cend());
                else if (byPageKeys)
                    for (const QVariantList &row : std::as_const(pageRead))
                        pageKeys << row.value(keyField);
                fields = std::move(fieldsRead);
                page = std::move(pageRead);
                if (way == ThroughKeys && !whole) {
                    keys = std::move(keysFound);
                    keysRead = true;
                }
                tell(PageRead);
                waitWhileHeld(m_cancelled);
                if (keysRead)
                    tell(KeysRead);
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
    if (r.firstPage && first == -1) {
        // Neither way had the page: why the list's order could not be read.
        pageFailure = failed[InOrder] ? failed[InOrder] : failed[ThroughKeys];
        tell(PageRead);
    } else if (const std::exception_ptr &failure = failed[first == ThroughKeys ? ThroughKeys : InOrder]) {
        // The page was read, the figures were not: why, for the footers.
        try {
            std::rethrow_exception(failure);
        } catch (const Db::Error &error) {
            this->failure = error.readFailure();
        }
    }
    reached(Finished);
    emit finished();
}
