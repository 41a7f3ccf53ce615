// Database files beside the program's connection: whether a file is a
// sound database of this system, a new database from the schema script, a
// snapshot of the open database for a backup, and the files made to guard
// or become the database.
#include "Database.h"
#include "DatabaseInternal.h"
#include "FolderFile.h"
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

bool snapshot(const QString &target, QString *reason, const QString &likeDatabaseFile)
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
    const FolderFile::Folder folder(info.absolutePath());
    const QString shownFolder = QDir::toNativeSeparators(folder.path());
    if (!folder.isOpen()) {
        qWarning("backup: folder %s missing", qPrintable(shownFolder));
        return fail(QStringLiteral("备份文件夹不存在: ") + shownFolder);
    }
    // The copy goes into a new file made in the folder itself, readable by
    // its owner only from the start, never into one that is there (a link
    // put at its name included); what a copy cut off left is removed first.
    // Where root writes into another user's folder, the file is made, and
    // the database engine reaches it by its name, with that user's rights.
    const QString tempName = QStringLiteral(".") + info.fileName() + QStringLiteral(".tmp");
    const QByteArray tempBytes = QFile::encodeName(tempName);
    const QString temp = folder.filePath(tempName);
    const QString shownTemp = QDir::toNativeSeparators(temp);
    int fd = -1;
    int error = 0;
    {
        const FolderFile::AsOwner owner(folder);
        for (int tries = 0; fd < 0 && (tries == 0 || error == EEXIST) && tries < 2 && owner.taken(); ++tries) {
            for (const QByteArray &left : {tempBytes, tempBytes + "-journal"})
                ::unlinkat(folder.fd(), left.constData(), 0);
            fd = FolderFile::make(folder, tempName, O_RDWR, 0600, error);
        }
        if (fd < 0) {
            qWarning("backup: cannot make %s: %s", qPrintable(shownTemp),
                     qPrintable(FunctionLibrary::fileErrorText(error)));
            return fail(QStringLiteral("备份文件夹无法写入: %1 (%2)")
                            .arg(shownFolder, FunctionLibrary::fileErrorText(owner.taken() ? error : EPERM)));
        }
        try {
            exec(QStringLiteral("VACUUM INTO ?"), {temp});
        } catch (const Error &e) {
            ::close(fd);
            ::unlinkat(folder.fd(), tempBytes.constData(), 0);
            return fail(e.reason());
        }
    }
    // The copy is in the file made above only if its name still leads to
    // that file: one put in its place in between took the copy elsewhere.
    // So is the backup, once renamed.
    const auto isMade = [&](const QByteArray &name) {
        struct stat made = {}, named = {};
        return ::fstat(fd, &made) == 0 && ::fstatat(folder.fd(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
               && made.st_dev == named.st_dev && made.st_ino == named.st_ino && made.st_size > 0;
    };
    const auto replaced = [&](const QByteArray &name) {
        qWarning("backup: %s was replaced while the copy was written", qPrintable(shownTemp));
        ::close(fd);
        ::unlinkat(folder.fd(), name.constData(), 0);
        return fail(QStringLiteral("备份临时文件 %1 在写入时被替换, 未作备份").arg(shownTemp));
    };
    if (!isMade(tempBytes))
        return replaced(tempBytes);
    if (!likeDatabaseFile.isEmpty()) {
        if (const int unlike = likeDatabase(fd, likeDatabaseFile)) {
            ::close(fd);
            ::unlinkat(folder.fd(), tempBytes.constData(), 0);
            return fail(QStringLiteral("无法将 %1 交给数据库文件的所有者, 使其权限与数据库文件相同: %2")
                            .arg(shownTemp, FunctionLibrary::fileErrorText(unlike)));
        }
    }
    const QByteArray targetBytes = QFile::encodeName(info.fileName());
    if (::renameat(folder.fd(), tempBytes.constData(), folder.fd(), targetBytes.constData()) != 0) {
        qWarning("backup: cannot rename to %s: %s", qPrintable(target), std::strerror(errno));
        ::close(fd);
        ::unlinkat(folder.fd(), tempBytes.constData(), 0);
        return fail(QStringLiteral("备份文件无法写入: ") + QDir::toNativeSeparators(target));
    }
    if (!isMade(targetBytes))
        return replaced(targetBytes);
    ::close(fd);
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
