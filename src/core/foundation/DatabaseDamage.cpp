// Damage met in the program's database file: the file it was met in, the
// signs of it looked for at every open, the operator's sentence for it, and
// the refusal of every write from then on.
#include "Database.h"
#include "DatabaseInternal.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlResult>
#include <QtGlobal>

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <mutex>
#include <utility>

namespace Db {

namespace {

// A file as the system knows it: the number of a deleted file is soon given
// to a new one, so the time the file was made goes with it (where the file
// system keeps it; a rename keeps it too).
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 born = 0;
    quint32 bornNs = 0;
    bool operator==(const FileIdentity &) const = default;
};

// The program's database file and the damage met in it. Statements of the
// readers' threads meet damage too: the file's name is read under the lock.
struct FileDamage
{
    std::mutex lock;
    QString file; // the file the program opens (or last tried to)
    std::atomic<bool> met{false};
    bool known = false;    // which file the damage was met in (a restored
    FileIdentity identity; // file under the same name is another one, the
                           // damaged file opened again is that one)
};
FileDamage g_damage;

bool identify(const QString &file, FileIdentity &identity)
{
    struct statx info;
    if (::statx(AT_FDCWD, QFile::encodeName(file).constData(), 0, STATX_INO | STATX_BTIME, &info) != 0)
        return false;
    identity = {makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino, 0, 0};
    if (info.stx_mask & STATX_BTIME) {
        identity.born = info.stx_btime.tv_sec;
        identity.bornNs = info.stx_btime.tv_nsec;
    }
    return true;
}

QString databaseFile()
{
    const std::lock_guard<std::mutex> guard(g_damage.lock);
    return g_damage.file;
}

bool isDamage(const QString &nativeCode)
{
    bool isNumber = false;
    const int code = nativeCode.toInt(&isNumber) & 0xFF;
    return isNumber && (code == SQLITE_CORRUPT || code == SQLITE_NOTADB);
}

} // namespace

// The program's database becomes `file`: the damage met counts when it is
// the file it was met in, whatever was open in between (a restore that had
// to put the damaged file back), and not in another file under its name.
void setDatabaseFile(const QString &file)
{
    const std::lock_guard<std::mutex> guard(g_damage.lock);
    FileIdentity identity;
    g_damage.met = g_damage.known && identify(file, identity) && identity == g_damage.identity;
    g_damage.file = file;
}

void noteDamage()
{
    const std::lock_guard<std::mutex> guard(g_damage.lock);
    g_damage.known = identify(g_damage.file, g_damage.identity);
    g_damage.met = true;
}

// Whether the refusal says the file is damaged; it is noted if so.
bool metDamage(const QSqlError &error)
{
    if (!isDamage(error.nativeErrorCode()))
        return false;
    noteDamage();
    return true;
}

QString damageRefusal()
{
    return QStringLiteral("数据库文件已损坏: %1\n为免损坏扩大, 程序不再向该文件写入任何数据. 请管理员在 \"系统配置\" → "
                          "\"数据库管理\" 中用 \"数据库还原\" 从最近的备份文件 (.bak) 恢复数据库.")
        .arg(QDir::toNativeSeparators(databaseFile()));
}

bool damaged()
{
    return g_damage.met;
}

// A statement that would write into a damaged file is refused before it
// runs (a transaction that takes the write lock included).
void refuseWriteToDamaged(const QSqlQuery &q, const QString &sql)
{
    if (!damaged())
        return;
    const QVariant handle = q.result() ? q.result()->handle() : QVariant();
    sqlite3_stmt *statement = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0
                                  ? *static_cast<sqlite3_stmt *const *>(handle.constData())
                                  : nullptr;
    if (statement && sqlite3_stmt_readonly(statement))
        return;
    throw Error(QStringLiteral("damaged file: no write [") + sql + QLatin1Char(']'), damageRefusal());
}

// Reads the schema whole and the first row of every table (its first page
// and the pages above it): cheap signs of damage, looked for at every open.
// A check of every page (PRAGMA quick_check) would read the whole file,
// seconds on years of sales; damage elsewhere is met by the statement that
// reads it, and writing stops from then on. The operator's words when the
// tables cannot be read at all; the empty text otherwise (damage in a table
// is noted).
QString readSchema(QSqlDatabase &db)
{
    QStringList tables;
    {
        QSqlQuery schema(db);
        if (schema.exec(QStringLiteral("select name from sqlite_master where type='table' and rootpage > 0")))
            while (schema.next())
                tables << schema.value(0).toString();
        const QSqlError error = withCode(db.driver(), schema.lastError());
        if (error.isValid()) {
            qWarning("database: cannot read the tables of %s: %s", qPrintable(db.databaseName()),
                     qPrintable(error.text()));
            return metDamage(error) ? QStringLiteral("数据库文件已损坏: ") + QDir::toNativeSeparators(db.databaseName())
                                    : refusal(error);
        }
    }
    for (const QString &table : std::as_const(tables)) {
        QSqlQuery first(db);
        QString name = table;
        name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        if (!first.exec(QStringLiteral("select 1 from \"%1\" limit 1").arg(name))
            && metDamage(withCode(db.driver(), first.lastError()))) {
            qWarning("database: table %s of %s is damaged", qPrintable(table), qPrintable(db.databaseName()));
            break;
        }
    }
    return QString();
}

} // namespace Db
