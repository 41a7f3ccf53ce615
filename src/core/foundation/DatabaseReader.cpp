// Reading beside the program's statements: a read-only connection of its
// own for a long read (Reader), and a select stepped without making values of
// its rows (Scan), on the program's connection or a reader's.
#include "Database.h"
#include "DatabaseInternal.h"

#include <QElapsedTimer>
#include <QSqlError>

#include <sqlite3.h>

namespace Db {

// What a reader's statements ask while they run: whether to go on waiting for
// a lock, whether to go on at all.
struct Reader::Handlers
{
    // Either flag, when set, cancels the reader's statements; both are read, never written, so
    // they must outlive the reader.
    const std::atomic<bool> *cancelled = nullptr;
    const std::atomic<bool> *alsoCancelled = nullptr;
    int busyTimeoutMs = 0;
    QElapsedTimer waited;

    bool isCancelled() const
    {
        return (cancelled && cancelled->load(std::memory_order_relaxed))
               || (alsoCancelled && alsoCancelled->load(std::memory_order_relaxed));
    }

    // The engine calls this while a lock is taken elsewhere, with tries counting from 0 for each
    // wait; 0 gives up with a busy error, 1 tries again after 5 ms. With busyTimeoutMs 100 that is
    // about twenty tries; with 0 the first call already gives up.
    static int busy(void *self, int tries)
    {
        auto *h = static_cast<Handlers *>(self);
        if (tries == 0)
            h->waited.start();
        if (h->isCancelled() || h->waited.elapsed() >= h->busyTimeoutMs)
            return 0;
        sqlite3_sleep(5);
        return 1;
    }
    // A nonzero answer interrupts the running statement, so a set flag stops even a long read that
    // meets no lock.
    static int progress(void *self) { return static_cast<Handlers *>(self)->isCancelled() ? 1 : 0; }
};

Reader::Reader(const QString &fileName, int busyTimeoutMs, const std::atomic<bool> *cancelled,
               const std::atomic<bool> *alsoCancelled)
    : m_handlers(new Handlers)
{
    // The counter is shared by every thread, so each reader gets its own connection name (e.g.
    // "ICSystemReader1", then "ICSystemReader2"); Qt keeps connections by name, and two readers
    // under one name would share one connection.
    static std::atomic<int> readers{0};
    m_name = QStringLiteral("ICSystemReader%1").arg(++readers);
    m_handlers->cancelled = cancelled;
    m_handlers->alsoCancelled = alsoCancelled;
    m_handlers->busyTimeoutMs = busyTimeoutMs;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(fileName);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    // The connection stays registered when it fails to open, so database() can throw the driver's
    // reason for every statement.
    if (!db.open())
        return; // each statement fails with the reason
    addFunctions(db.driver());
    if (sqlite3 *handle = handleOf(db.driver())) {
        // Both handlers get m_handlers, which is deleted only after the connection is closed, so
        // they are never called on freed memory.
        sqlite3_busy_handler(handle, &Handlers::busy, m_handlers);
        // asked every thousand steps of the database's machine
        sqlite3_progress_handler(handle, 1000, &Handlers::progress, m_handlers);
    }
}

Reader::~Reader()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    delete m_handlers;
}

QSqlDatabase Reader::database() const
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isOpen())
        throw Error::refused(withCode(db.driver(), db.lastError()), QStringLiteral("open ") + m_name);
    return db;
}

QSqlQuery Reader::readOnce(const QString &sql, const QVariantList &params)
{
    // Forward-only, so the rows are stepped through once and not kept for going back.
    return run(database(), sql, params, true);
}

namespace {

// The refusal of a statement stepped directly on a connection.
Error scanRefused(sqlite3 *db, const QString &sql)
{
    // The extended error code goes in as the error's native code, as withCode() gives it for the
    // driver's own statements.
    return Error::refused(QSqlError(QStringLiteral("Unable to fetch row"), QString::fromUtf8(sqlite3_errmsg(db)),
                                    QSqlError::StatementError, QString::number(sqlite3_extended_errcode(db))),
                          sql);
}

// Binds a value as the driver binds it for the program's other statements.
int bindValue(sqlite3_stmt *statement, int at, const QVariant &value)
{
    if (value.isNull())
        return sqlite3_bind_null(statement, at);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Every integer type, bool included, is bound as a 64-bit integer.
        return sqlite3_bind_int64(statement, at, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, at, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes the engine copy the bytes, since `bytes` is gone when this
        // returns.
        return sqlite3_bind_blob(statement, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    // Anything else goes as its string form in UTF-8.
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text(statement, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

} // namespace

Scan::Scan(const QString &sql, const QVariantList &params) : m_sql(sql), m_program(true)
{
    sqlite3 *db = isOpen() ? handleOf(connection().driver()) : nullptr;
    if (!db)
        throw notOpen(sql);
    // Only the program's connection is refused this way; a reader's Scan skips the check.
    refuseWhilePainting(sql);
    prepare(db, params);
}

Scan::Scan(Reader &reader, const QString &sql, const QVariantList &params) : m_sql(sql)
{
    sqlite3 *db = handleOf(reader.database().driver());
    if (!db)
        throw notOpen(sql);
    prepare(db, params);
}

void Scan::prepare(sqlite3 *db, const QVariantList &params)
{
    const QByteArray text = m_sql.toUtf8();
    // Only the first statement of the text is prepared; parameters are numbered from 1.
    bool ready = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_statement, nullptr) == SQLITE_OK;
    for (int i = 0; ready && i < params.size(); ++i)
        ready = bindValue(m_statement, i + 1, params.at(i)) == SQLITE_OK;
    if (!ready) {
        // The engine's message is taken before finalizing the statement.
        const Error refused = scanRefused(db, m_sql);
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        throw refused;
    }
}

Scan::~Scan()
{
    sqlite3_finalize(m_statement);
}

bool Scan::next()
{
    const int result = sqlite3_step(m_statement);
    // Each step on the program's connection ends the busy wait it may have started, whatever the
    // step returns.
    if (m_program)
        waitOver();
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    throw scanRefused(sqlite3_db_handle(m_statement), m_sql);
}

void Scan::restart()
{
    // The bindings stay, so next() steps from the first row again with the same parameters.
    sqlite3_reset(m_statement);
}

int Scan::column(const QString &name) const
{
    // The first column whose name matches without regard to case wins; -1 when none does.
    for (int i = 0; i < sqlite3_column_count(m_statement); ++i)
        if (QString::fromUtf8(sqlite3_column_name(m_statement, i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

sqlite3_value *Scan::value(int column) const
{
    // The value belongs to the statement and holds only until the next step, restart or the Scan's
    // end.
    return sqlite3_column_value(m_statement, column);
}

} // namespace Db
