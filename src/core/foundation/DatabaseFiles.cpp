// Database files beside the program's connection: whether a file is a
// sound database of this system, a new database from the schema script, and
// a snapshot of the open database for a backup.
#include "Database.h"
#include "DatabaseInternal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Db {


bool looksLikeSqlite(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

bool isSystemDatabase(const QString &fileName)
{
    if (!QFileInfo(fileName).isFile() || !looksLikeSqlite(fileName))
        return false;
    const QString name = QStringLiteral("ICSystemCheck");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fileName);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        ok = db.open() && hasMarkerTables(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool passesIntegrityCheck(const QString &fileName)
{
    const QString name = QStringLiteral("ICSystemIntegrity");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fileName);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            // one row "ok" when sound, one row per fault otherwise
            QSqlQuery check(db);
            ok = check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next()
                 && check.value(0).toString() == QLatin1String("ok") && !check.next();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool createFromSchema(const QString &fileName, const QString &schemaFile, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (QFileInfo::exists(fileName))
        return fail(QStringLiteral("file exists"));
    QFile schema(schemaFile);
    if (!schema.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + schemaFile);
    const QByteArray script = schema.readAll();
    QDir().mkpath(QFileInfo(fileName).absolutePath());

    // Made under a temporary name first, so a failed run leaves no half database.
    const QString temp = fileName + QStringLiteral(".new");
    QFile::remove(temp);
    {
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("cannot create ") + temp);
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(temp).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        QFile::remove(temp);
        return fail(QStringLiteral("cannot open ") + temp);
    }
    char *msg = nullptr;
    // Made in the journal mode the program opens it in (see open()), so the
    // first start does not have to switch it.
    const QByteArray full = "BEGIN;\n" + script + "\nCOMMIT;\nPRAGMA journal_mode=WAL;\n";
    const int rc = sqlite3_exec(db, full.constData(), nullptr, nullptr, &msg);
    const QString why = msg ? QString::fromUtf8(msg) : QString();
    sqlite3_free(msg);
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        QFile::remove(temp);
        return fail(why);
    }
    if (!QFile::rename(temp, fileName)) {
        QFile::remove(temp);
        return fail(QStringLiteral("cannot rename to ") + fileName);
    }
    return true;
}

bool snapshot(const QString &target, QString *reason)
{
    auto fail = [&](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (!isOpen())
        return fail(notOpen(QStringLiteral("VACUUM INTO ?")).reason());
    // No copy of a damaged file goes among the backups: the newest backup
    // would be the damaged one.
    if (damaged()) {
        qWarning("backup: the database is damaged: no copy made");
        return fail(damageRefusal());
    }
    const QFileInfo info(target);
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    if (!info.absoluteDir().exists()) {
        qWarning("backup: folder %s missing", qPrintable(folder));
        return fail(QStringLiteral("备份文件夹不存在: ") + folder);
    }
    const QString temp = info.absoluteDir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".tmp"));
    QFile::remove(temp);
    // The copy goes into an empty file, readable by its owner only from the
    // start: one that cannot be made says the folder is closed to the program.
    QFile empty(temp);
    if (!empty.open(QIODevice::WriteOnly)) {
        qWarning("backup: cannot write in %s: %s", qPrintable(folder), qPrintable(empty.errorString()));
        return fail(QStringLiteral("备份文件夹无法写入: ") + folder);
    }
    empty.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    empty.close();
    try {
        exec(QStringLiteral("VACUUM INTO ?"), {temp});
    } catch (const Error &e) {
        QFile::remove(temp);
        return fail(e.reason());
    }
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner);
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        qWarning("backup: cannot rename to %s: %s", qPrintable(target), std::strerror(errno));
        QFile::remove(temp);
        return fail(QStringLiteral("备份文件无法写入: ") + QDir::toNativeSeparators(target));
    }
    return true;
}

} // namespace Db
