// Database files beside the program's connection: whether a file is a
// sound database of this system, a new database from the schema script, a
// snapshot of the open database for a backup, and the files made to guard
// or become the database.
#include "Database.h"
#include "DatabaseInternal.h"
#include "FunctionLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtGlobal>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Db {

std::function<int(const QString &target)> copyWriteError = [](const QString &) { return 0; };

bool looksLikeSqlite(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

namespace {

// A read-only connection on `fileName`. `alone`: on the file by itself
// (SQLite's immutable file), so that no log beside it is read and none is
// made: a read-only connection on a database in write-ahead log mode would
// leave its log and index behind, which it may not clear.
void openReadOnly(QSqlDatabase &db, const QString &fileName, bool alone)
{
    if (!alone) {
        db.setDatabaseName(fileName);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.open();
        return;
    }
    QUrl uri = QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath());
    uri.setQuery(QStringLiteral("mode=ro&immutable=1"));
    db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    db.open();
}

} // namespace

bool isSystemDatabase(const QString &fileName)
{
    if (!QFileInfo(fileName).isFile() || !looksLikeSqlite(fileName))
        return false;
    const QString name = QStringLiteral("ICSystemCheck");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        openReadOnly(db, fileName, true);
        ok = db.isOpen() && hasMarkerTables(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool passesIntegrityCheck(const QString &fileName, bool alone)
{
    const QString name = QStringLiteral("ICSystemIntegrity");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        openReadOnly(db, fileName, alone);
        if (db.isOpen()) {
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

int likeDatabase(int fd, const QString &databaseFile)
{
    // The database engine gives its own journal files to the database's
    // owner the same way.
    if (const int error = FunctionLibrary::keepOwner(fd, databaseFile))
        return error;
    struct stat database;
    if (::stat(QFile::encodeName(databaseFile).constData(), &database) != 0)
        return errno;
    return ::fchmod(fd, database.st_mode & 0666) == 0 ? 0 : errno;
}

bool copyAsDatabase(const QString &source, const QString &target, const QString &databaseFile, QString *reason)
{
    const auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QString shownTarget = QDir::toNativeSeparators(target);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取 ") + QDir::toNativeSeparators(source));
    const QByteArray path = QFile::encodeName(target);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(QStringLiteral("无法建立 %1: %2").arg(shownTarget, FunctionLibrary::fileErrorText(errno)));
    const auto drop = [&](const QString &why) {
        ::close(fd);
        ::unlink(path.constData());
        return fail(why);
    };
    if (const int error = likeDatabase(fd, databaseFile))
        return drop(QStringLiteral("无法将 %1 交给数据库文件的所有者, 使其权限与数据库文件相同: %2")
                        .arg(shownTarget, FunctionLibrary::fileErrorText(error)));
    const auto unwritten = [&](int error) {
        return drop(QStringLiteral("无法写入 %1: %2").arg(shownTarget, FunctionLibrary::fileErrorText(error)));
    };
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 size = in.read(buffer.data(), buffer.size());
        if (size < 0)
            return drop(QStringLiteral("无法读取 ") + QDir::toNativeSeparators(source));
        if (size == 0)
            break;
        if (const int error = copyWriteError(target))
            return unwritten(error);
        for (qint64 done = 0; done < size;) {
            const ssize_t written = ::write(fd, buffer.constData() + done, size_t(size - done));
            if (written < 0 && errno != EINTR)
                return unwritten(errno);
            done += qMax<ssize_t>(written, 0);
        }
    }
    if (::fsync(fd) != 0)
        return unwritten(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(path.constData());
        return fail(QStringLiteral("无法写入 %1: %2").arg(shownTarget, FunctionLibrary::fileErrorText(error)));
    }
    return true;
}

} // namespace Db
