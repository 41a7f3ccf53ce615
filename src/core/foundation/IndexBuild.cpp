/*
 * Builds missing SQLite indexes on a worker thread with a connection of its own. run() parses each
 * CREATE INDEX statement into its table and columns; the Worker opens the file read-write,
 * estimates each index's bytes from its table's row count and value lengths, checks free space for
 * them, then runs every statement inside one BEGIN IMMEDIATE transaction. The worker writes step
 * and permille into a shared Progress that the caller's Watch reads while the thread runs, and its
 * result comes back in an Outcome captured by reference. A shortfall of space becomes a note for
 * the operator; any other failure is only logged.
 */
#include "IndexBuild.h"

#include "Database.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStorageInfo>
#include <QThread>

#include <sqlite3.h>

#include <memory>

namespace IndexBuild {

// A negative result counts as unknown and never stops the build (see enoughSpace).
std::function<qint64(const QString &)> freeSpace = [](const QString &folder) {
    return QStorageInfo(folder).bytesAvailable();
};

QString noSpaceText(const QString &folder, qint64 neededBytes, qint64 freeBytes)
{
    // Needed rounds up to whole MB, free rounds down and shows 0 when negative: 1 byte needed
    // shows as 1 MB.
    const qint64 mb = 1 << 20;
    return QStringLiteral("磁盘空间不足, 无法为数据库建立索引.\n"
                          "需要约 %1 MB 可用空间 (%2), 现只有 %3 MB.\n"
                          "程序照常运行, 只是查询较慢. 请腾出磁盘空间后重新启动程序, 索引会在启动时建立.")
        .arg(QString::number((neededBytes + mb - 1) / mb), folder, QString::number(qMax<qint64>(freeBytes, 0) / mb));
}

namespace {

// One index to make: "CREATE INDEX IF NOT EXISTS name ON table (a, b)".
struct Index
{
    QString sql;
    QString table;
    QStringList columns;
    qint64 bytes = 0; // estimated size
};

// "CREATE INDEX IF NOT EXISTS x ON t (a, b)" gives table "t" and columns "a" and "b".
Index parse(const QString &sql)
{
    Index index;
    index.sql = sql;
    const qsizetype on = sql.indexOf(QLatin1String(" ON "), 0, Qt::CaseInsensitive);
    const qsizetype open = sql.indexOf(QLatin1Char('('), on);
    const qsizetype close = sql.indexOf(QLatin1Char(')'), open);
    // Without ON and parentheses only sql is kept: no table or columns, so measure leaves its
    // estimate at 0 while its statement still runs.
    if (on < 0 || open < 0 || close < 0)
        return index;
    index.table = sql.mid(on + 4, open - on - 4).trimmed();
    for (const QString &column : sql.mid(open + 1, close - open - 1).split(QLatin1Char(',')))
        index.columns << column.trimmed();
    return index;
}

QString quoted(const QString &name)
{
    // Doubles every double quote and wraps the name, so a"b becomes "a""b" and is used only as an
    // identifier.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The folder where SQLite writes the temporary files of a sort, chosen as
// SQLite chooses it on this system.
QString sortFolder()
{
    QStringList candidates{qEnvironmentVariable("SQLITE_TMPDIR"), qEnvironmentVariable("TMPDIR"),
                           QStringLiteral("/var/tmp"), QStringLiteral("/usr/tmp"), QStringLiteral("/tmp")};
    for (const QString &dir : candidates) {
        const QFileInfo info(dir);
        // The first candidate that is a writable, searchable folder wins; unset variables are
        // skipped, and "." is the last resort.
        if (!dir.isEmpty() && info.isDir() && info.isWritable() && info.isExecutable())
            return dir;
    }
    return QStringLiteral(".");
}

struct Outcome
{
    bool built = false;
    QString error;        // a refusal of the database
    // Non-empty only when the space check stopped the build; run() tests this before anything
    // else.
    QString folder;       // with too little space: where
    qint64 needed = 0;
    qint64 available = 0;
};

class Worker
{
public:
    Worker(const QString &fileName, QList<Index> indexes, Progress &progress)
        : m_fileName(fileName), m_indexes(std::move(indexes)), m_progress(progress)
    {
    }
    // SQLite gives a handle even on most failed opens; it is closed here too, and closing a null
    // handle does nothing.
    ~Worker() { sqlite3_close(m_db); }

    Outcome run()
    {
        Outcome out;
        // Without the create flag a missing file fails instead of becoming an empty database; a
        // file opened read-only fails as well.
        if (sqlite3_open_v2(QFile::encodeName(m_fileName).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr)
                != SQLITE_OK
            || sqlite3_db_readonly(m_db, "main") != 0) {
            out.error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
            // After a read-only open the message is SQLite's success text, so it is replaced.
            if (out.error == QLatin1String("not an error"))
                out.error = QStringLiteral("read-only");
            return out;
        }
        // Another connection's lock is waited out for Db::BusyTimeoutMs before the build fails as
        // busy.
        sqlite3_busy_timeout(m_db, Db::BusyTimeoutMs);
        if (!measure(out) || !enoughSpace(out))
            return out;
        // Step stays -1 through measuring, so the window can show that phase before index 0.
        m_progress.step = 0;
        // One write transaction for all indexes: any failure rolls back every index made so far.
        if (!exec("BEGIN IMMEDIATE", out))
            return out;
        qint64 total = 0, done = 0;
        for (const Index &index : std::as_const(m_indexes))
            total += index.bytes;
        for (qsizetype i = 0; i < m_indexes.size(); ++i) {
            m_progress.step = int(i);
            if (!exec(m_indexes[i].sql.toUtf8(), out)) {
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
                return out;
            }
            done += m_indexes[i].bytes;
            // Progress by estimated bytes: indexes of 300 and 700 give 300 after the first; with
            // every estimate 0 each step shows 1000.
            m_progress.permille = total > 0 ? int(done * 1000 / total) : 1000;
        }
        if (!exec("COMMIT", out)) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            return out;
        }
        out.built = true;
        return out;
    }

private:
    bool exec(const QByteArray &sql, Outcome &out)
    {
        char *message = nullptr;
        if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &message) == SQLITE_OK)
            return true;
        out.error = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_free(message);
        return false;
    }

    // Each index's size from its table: the rows times the bytes of an entry
    // (the indexed values, the row id, the record's header and the cell's
    // pointer), with room for pages not filled to the brim.
    bool measure(Outcome &out)
    {
        // Used when the page size cannot be read.
        qint64 pageSize = 4096;
        {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(m_db, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW)
                pageSize = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
        // Each table's distinct columns across all its indexes, so one scan per table serves them
        // all.
        QMap<QString, QStringList> columnsOf;
        for (const Index &index : std::as_const(m_indexes))
            for (const QString &column : index.columns)
                if (!columnsOf[index.table].contains(column))
                    columnsOf[index.table] << column;
        for (auto it = columnsOf.cbegin(); it != columnsOf.cend(); ++it) {
            QStringList sums;
            for (const QString &column : it.value())
                sums << QStringLiteral("total(length(%1))").arg(quoted(column));
            // For columns a and b of t: select count(*), total(length("a")), total(length("b"))
            // from "t"; total() gives 0.0 on an empty table rather than NULL.
            const QString sql =
                QStringLiteral("select count(*), %1 from %2").arg(sums.join(QStringLiteral(", ")), quoted(it.key()));
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK
                || sqlite3_step(st) != SQLITE_ROW) {
                // A missing table or column stops the build here, before any index is made.
                out.error = QString::fromUtf8(sqlite3_errmsg(m_db));
                sqlite3_finalize(st);
                return false;
            }
            const qint64 rows = sqlite3_column_int64(st, 0);
            for (Index &index : m_indexes) {
                if (index.table != it.key())
                    continue;
                double values = 0;
                for (const QString &column : index.columns)
                    values += sqlite3_column_double(st, 1 + int(it.value().indexOf(column)));
                const double entry = 9.0 + index.columns.size() + 2 + 4;
                // 1000 rows of two columns holding 8000 bytes, page 4096: entry 17, (8000 + 17000)
                // * 1.2 + 4096 = 34096 bytes.
                index.bytes = qint64((values + rows * entry) * 1.2) + pageSize;
            }
            sqlite3_finalize(st);
        }
        return true;
    }

    // The new pages go to the write-ahead log and then into the database, so
    // the database's disk needs them twice; the sort of the rows needs them
    // once more where SQLite keeps its temporary files.
    bool enoughSpace(Outcome &out)
    {
        qint64 bytes = 0;
        for (const Index &index : std::as_const(m_indexes))
            bytes += index.bytes;
        const QString databaseFolder = QFileInfo(m_fileName).absolutePath();
        const QString tempFolder = sortFolder();
        QList<QPair<QString, qint64>> needs;
        // Same device: an estimate of 100 MB needs 300 MB there; otherwise 200 MB by the database
        // and 100 MB in the sort folder.
        if (QStorageInfo(databaseFolder).device() == QStorageInfo(tempFolder).device())
            needs << qMakePair(databaseFolder, 3 * bytes);
        else
            needs << qMakePair(databaseFolder, 2 * bytes) << qMakePair(tempFolder, bytes);
        for (const auto &[folder, needed] : needs) {
            const qint64 available = freeSpace(folder);
            // The first folder short of room is reported and the build is not started.
            if (available >= 0 && available < needed) {
                out.folder = folder;
                out.needed = needed;
                out.available = available;
                return false;
            }
        }
        return true;
    }

    QString m_fileName;
    QList<Index> m_indexes;
    Progress &m_progress;
    sqlite3 *m_db = nullptr;
};

} // namespace

Built run(const QString &fileName, const QStringList &statements, const Watch &watch)
{
    QList<Index> indexes;
    for (const QString &sql : statements)
        indexes << parse(sql);
    Progress progress;
    Outcome outcome;
    // The thread reaches outcome, progress and indexes by reference, so they must outlive it;
    // without a watch, start and wait keep it inside this call.
    std::unique_ptr<QThread> thread(QThread::create([&] { outcome = Worker(fileName, indexes, progress).run(); }));
    if (watch) {
        watch(*thread, progress, int(indexes.size()));
    } else {
        thread->start();
        thread->wait();
    }
    // Checked first: a space shortfall leaves error empty and gives the operator a note.
    if (!outcome.folder.isEmpty())
        return {false, noSpaceText(outcome.folder, outcome.needed, outcome.available)};
    // Built false without a folder is a refusal by the database: logged, and the note stays empty.
    if (!outcome.built)
        qWarning("cannot create the indexes: %s", qPrintable(outcome.error));
    return {outcome.built, QString()};
}

} // namespace IndexBuild
