// The program's connection and its statements: the opening of its database
// (with the upgrade of an older one), the statements and their rows, serials
// and transactions. Beside it: the schema (DatabaseSchema.cpp), damage met in
// the file (DatabaseDamage.cpp), errors (DatabaseErrors.cpp), the busy wait
// (DatabaseWait.cpp), readers and scans (DatabaseReader.cpp) and database
// files other than the open one (DatabaseFiles.cpp).
#include "Database.h"
#include "DatabaseInternal.h"

#include "Decimal.h"

#include <QFileInfo>
#include <QDateTime>
#include <QDir>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QtGlobal>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace Db {

namespace {
const char *const kConnection = "ICSystem";

QString g_upgradeRefusal;

// The aggregate decimal_sum(x) of Decimal::Sum::sql: the exact sum of the
// numbers the database reads in x, in whole millionths; null for no row,
// infinite when it lies beyond the range.
void decimalSumStep(sqlite3_context *context, int, sqlite3_value **values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL)
        return;
    auto **sum = static_cast<Decimal::Sum **>(sqlite3_aggregate_context(context, sizeof(Decimal::Sum *)));
    if (!sum) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (!*sum)
        *sum = new Decimal::Sum;
    if (!(*sum)->overflowed())
        **sum += sqlite3_value_double(values[0]);
}

void decimalSumFinal(sqlite3_context *context)
{
    auto **sum = static_cast<Decimal::Sum **>(sqlite3_aggregate_context(context, 0));
    if (!sum || !*sum) {
        sqlite3_result_null(context);
        return;
    }
    if ((*sum)->overflowed())
        sqlite3_result_double(context, std::numeric_limits<double>::infinity());
    else
        sqlite3_result_int64(context, (*sum)->millionths());
    delete *sum;
    *sum = nullptr;
}

} // namespace

// What every connection of the program adds to the database's own functions.
void addFunctions(const QSqlDriver *driver)
{
    if (sqlite3 *handle = handleOf(driver))
        sqlite3_create_function_v2(handle, "decimal_sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   nullptr, nullptr, &decimalSumStep, &decimalSumFinal, nullptr);
}

bool open(const QString &fileName, QString *reason)
{
    close();
    const WaitEnds over; // also when the file opens read only or not at all
    const auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    setDatabaseFile(fileName);
    const QString shown = QDir::toNativeSeparators(fileName);
    if (!QFileInfo(fileName).isFile())
        return fail(QStringLiteral("找不到数据库文件: ") + shown);
    if (!looksLikeSqlite(fileName)) {
        noteDamage();
        return fail(QStringLiteral("数据库文件已损坏: ") + shown);
    }
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnection));
        db.setDatabaseName(fileName);
        if (!db.open())
            why = refusal(withCode(db.driver(), db.lastError()));
        else if (sqlite3 *handle = handleOf(db.driver())) {
            sqlite3_busy_handler(handle, &mainBusy, nullptr);
            addFunctions(db.driver());
        }
        setBusyTimeout(BusyTimeoutMs);
        if (why.isEmpty())
            why = readSchema(db);
        if (why.isEmpty() && !hasMarkerTables(db))
            why = QStringLiteral("该文件不是本系统的数据库: ") + shown;
        if (why.isEmpty() && damaged()) {
            // Read only: no journal switch, no tables or indexes made.
            g_upgradeRefusal.clear();
            return true;
        }
        if (why.isEmpty()) {
            // Write-ahead logging with full syncs: a commit costs one sync of
            // the log, a program that reads the whole file (a backup tool)
            // holds up no checkout, and a committed sale outlives a power cut.
            // Where the file system cannot share the log's index (a network
            // folder) the database stays in its rollback journal.
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
            g_upgradeRefusal = createMissingTables(db);
            waitOver();
            createMissingIndexes(db);
            return true;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(kConnection));
    return fail(why);
}

QString upgradeRefusal()
{
    return g_upgradeRefusal;
}

bool upgrade()
{
    if (!isOpen())
        return false;
    if (damaged()) {
        g_upgradeRefusal = damageRefusal();
        return false;
    }
    QSqlDatabase db = connection();
    g_upgradeRefusal = createMissingTables(db);
    waitOver();
    return g_upgradeRefusal.isEmpty();
}

void close()
{
    if (!QSqlDatabase::contains(QLatin1String(kConnection)))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(kConnection), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(kConnection));
}

bool isOpen()
{
    return QSqlDatabase::contains(QLatin1String(kConnection))
           && QSqlDatabase::database(QLatin1String(kConnection), false).isOpen();
}

QSqlDatabase connection()
{
    return QSqlDatabase::database(QLatin1String(kConnection), false);
}

QString fileName()
{
    return isOpen() ? connection().databaseName() : QString();
}

sqlite3 *handleOf(const QSqlDriver *driver)
{
    const QVariant handle = driver ? driver->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// `program`: the statement runs on the program's connection, the one that writes.
QSqlQuery run(const QSqlDatabase &db, const QString &sql, const QVariantList &params, bool forwardOnly, bool program)
{
    QSqlQuery q(db);
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(sql))
        throw Error::refused(withCode(db.driver(), q.lastError()), sql);
    if (program)
        refuseWriteToDamaged(q, sql);
    for (const QVariant &p : params)
        q.addBindValue(p);
    if (!q.exec())
        throw Error::refused(withCode(db.driver(), q.lastError()), sql);
    return q;
}

namespace {

QSqlQuery run(const QString &sql, const QVariantList &params, bool forwardOnly)
{
    if (!isOpen())
        throw notOpen(sql);
    refuseWhilePainting(sql);
    const WaitEnds over;
    return Db::run(connection(), sql, params, forwardOnly, true);
}

} // namespace

QSqlQuery exec(const QString &sql, const QVariantList &params)
{
    return run(sql, params, false);
}

QSqlQuery readOnce(const QString &sql, const QVariantList &params)
{
    return run(sql, params, true);
}

QList<QVariantMap> rows(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = exec(sql, params);
    QList<QVariantMap> out;
    while (q.next()) {
        const QSqlRecord rec = q.record();
        QVariantMap m;
        for (int i = 0; i < rec.count(); ++i)
            m.insert(rec.fieldName(i), rec.value(i));
        out.append(m);
    }
    checkRead(q); // a row that could not be read is no end of the rows
    return out;
}

std::optional<QVariantMap> row(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = exec(sql, params);
    if (!q.next()) {
        checkRead(q); // a row that could not be read is not a missing row
        return std::nullopt;
    }
    const QSqlRecord rec = q.record();
    QVariantMap m;
    for (int i = 0; i < rec.count(); ++i)
        m.insert(rec.fieldName(i), rec.value(i));
    return m;
}

QVariant scalar(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = exec(sql, params);
    if (!q.next()) {
        checkRead(q);
        return QVariant();
    }
    return q.value(0);
}

void checkRead(const QSqlQuery &query)
{
    if (query.lastError().isValid())
        throw Error::refused(withCode(query.driver(), query.lastError()), query.lastQuery());
}

bool exists(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = exec(sql, params);
    if (q.next())
        return true;
    checkRead(q);
    return false;
}

QString freeSerial(const QList<SerialColumn> &columns, const QString &prefix, const QString &format,
                   QDateTime moment)
{
    QStringList selects;
    for (const SerialColumn &c : columns)
        selects << QStringLiteral("select 1 from %1 where %2=?").arg(c.table, c.column);
    const QString taken = selects.join(QStringLiteral(" union all "));
    for (;;) {
        const QString serial = prefix + moment.toString(format);
        if (!exists(taken, QVariantList(columns.size(), serial)))
            return serial;
        moment = moment.addSecs(1);
    }
}

// Begun and committed as statements of their own, so that a refusal carries
// the database's result code like any other statement. The write lock is
// taken at the start: a transaction that reads before it writes still waits
// for another program's write (a connection that has begun to read is never
// made to wait for the lock, it is refused at once).
Transaction::Transaction()
{
    exec(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction()
{
    if (!m_done)
        connection().rollback();
}

void Transaction::commit()
{
    exec(QStringLiteral("COMMIT"));
    m_done = true;
}

QString likeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString containsTest(const QString &column, const QString &text, QVariant &value)
{
    const bool letters = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
    if (letters) {
        value = QLatin1Char('%') + likeText(text) + QLatin1Char('%');
        return column + QStringLiteral(" like ? escape '\\'");
    }
    value = text;
    return QStringLiteral("instr(%1, ?) > 0").arg(column);
}

} // namespace Db
