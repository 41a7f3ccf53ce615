// The restore of the database from a backup file: the backup checked and
// copied in beside the database, the database kept, the copy renamed over it
// in one step, and the database put back when the restored file cannot be
// opened.
#include "Clock.h"
#include "Database.h"
#include "DatabaseGuard.h"
#include "FolderFile.h"
#include "FunctionLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Db {

std::function<void(const char *step)> restoreStep = [](const char *) {};

namespace {

QString shown(const QString &file)
{
    return QDir::toNativeSeparators(file);
}

// A reason put in brackets in a sentence, without its own full stop.
QString bracketed(const QString &why)
{
    return QStringLiteral(" (%1)").arg(why.endsWith(QLatin1Char('.')) ? why.chopped(1) : why);
}

// Removes `file` with the journal files the database engine may have made
// beside it; false, with why, when one of them stays.
bool removeWithJournals(const QString &file, QString *reason = nullptr)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        const QString name = file + suffix;
        if (std::remove(QFile::encodeName(name).constData()) != 0 && errno != ENOENT) {
            if (reason)
                *reason = QStringLiteral("%1: %2").arg(shown(name), FunctionLibrary::fileErrorText(errno));
            return false;
        }
    }
    return true;
}

// What a restore cut off by a crash left beside the database `live` besides
// its own file: the kept copy's snapshot under its temporary name, with its
// journal, and the second name a damaged database got before the restored
// file took its place (a kept copy that is the database itself).
bool removeLeftovers(const QString &live, QString *reason)
{
    static const QRegularExpression left(QStringLiteral("^\\.SoftBase_\\d{14}\\.bak\\.tmp(-journal)?$"));
    static const QRegularExpression keptName(QStringLiteral("^SoftBase_\\d{14}\\.bak$"));
    const FolderFile::Folder folder(QFileInfo(live).path());
    struct stat database = {};
    if (!folder.isOpen() || ::stat(QFile::encodeName(live).constData(), &database) != 0)
        return true;
    for (const QString &name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        struct stat file = {};
        const QByteArray entry = QFile::encodeName(name);
        const bool secondName = keptName.match(name).hasMatch()
                                && ::fstatat(folder.fd(), entry.constData(), &file, AT_SYMLINK_NOFOLLOW) == 0
                                && file.st_dev == database.st_dev && file.st_ino == database.st_ino;
        if ((left.match(name).hasMatch() || secondName) && ::unlinkat(folder.fd(), entry.constData(), 0) != 0
            && errno != ENOENT) {
            if (reason)
                *reason = QStringLiteral("%1: %2").arg(shown(folder.filePath(name)),
                                                       FunctionLibrary::fileErrorText(errno));
            return false;
        }
    }
    return true;
}

} // namespace

Restore restore(const QString &backup, const QString &databaseFile)
{
    Restore result;
    const auto refuse = [&result](const QString &why) {
        result.reason = why;
        return result;
    };
    // Where the program folder's database is a link (to the shop's data
    // disk), all of it happens to the file the link leads to: the link
    // stays, and every folder linked to that file works the restored one.
    const QString live = QFileInfo(databaseFile).canonicalFilePath();
    if (live.isEmpty())
        return refuse(QStringLiteral("找不到数据库文件 ") + shown(databaseFile));
    const QString keep = QFileInfo(live).dir().filePath(QStringLiteral("SoftBase_") + Clock::serial()
                                                        + QStringLiteral(".bak"));
    const QString temp = live + QStringLiteral(".restore");

    // A restore cut off by a crash may have left its files, with journal
    // files of their own: none of them is taken for this one's, and none
    // stays.
    QString reason;
    if (!removeWithJournals(temp, &reason) || !removeLeftovers(live, &reason))
        return refuse(QStringLiteral("无法删除上次未完成的还原留下的文件 ") + reason);
    // What goes in the database's place belongs to the database's owner,
    // whoever restores.
    if (!copyAsDatabase(backup, temp, live, &reason))
        return refuse(QStringLiteral("无法将所选文件复制到数据库文件夹: ") + reason);
    // A backup with damaged pages opens and shows its tables, and fails only
    // later on the rows it lost: every page of the copy that would go in is
    // checked before anything is replaced, the file alone, as it goes in.
    if (!passesIntegrityCheck(temp, true)) {
        removeWithJournals(temp);
        result.outcome = Restore::Damaged;
        return result;
    }
    // A damaged database cannot be copied page by page: it is kept as it
    // is, under a second name once it is closed. The kept copy is the
    // database's owner's, with its mode, as the restored file is.
    if (!damaged() && !snapshot(keep, &reason, live) && !damaged()) {
        removeWithJournals(temp);
        return refuse(QStringLiteral("无法先保留当前数据库的副本: ") + reason);
    }
    const bool secondName = damaged();
    close();
    // Closed by the last program that had it open, the database leaves no
    // write-ahead log behind; a log left by another program still using the
    // file would be replayed over the restored copy, so that refuses it.
    const bool inUse = QFile::exists(live + QStringLiteral("-wal"));
    // Whatever file is the database, this copy's guard holds it: a file is
    // locked before it is renamed into the database's place, and the guard
    // lets go of the files it replaced once the database stays as it is.
    // The database's name never stands empty: the damaged file gets its
    // second name before the restored one takes the first.
    QString why;
    bool aside = false;
    if (!inUse && secondName) {
        aside = ::link(QFile::encodeName(live).constData(), QFile::encodeName(keep).constData()) == 0;
        if (!aside)
            why = FunctionLibrary::fileErrorText(errno);
        restoreStep("second name");
    }
    const bool replaced = !inUse && (aside || !secondName) && DatabaseGuard::renameOver(temp, live, &why);
    if (replaced && open(databaseFile, &why)) {
        DatabaseGuard::settle(live);
        close();
        result.outcome = Restore::Restored;
        return result;
    }
    const QString what = (replaced ? QStringLiteral("恢复后的数据库无法打开") : QStringLiteral("无法替换数据库文件"))
                         + (inUse ? QString() : bracketed(why));

    // The database goes back in place, checked step by step: the kept copy
    // stays where it is for the shop.
    removeWithJournals(temp);
    bool back = true;
    if (replaced && aside)
        back = DatabaseGuard::renameOver(keep, live, &why);
    else if (replaced)
        back = copyAsDatabase(keep, temp, live, &why) && DatabaseGuard::renameOver(temp, live, &why);
    else if (aside)
        ::unlink(QFile::encodeName(keep).constData()); // the database never left its name
    removeWithJournals(temp);
    DatabaseGuard::settle(live);
    if (back && open(databaseFile, &why)) {
        result.outcome = replaced ? Restore::PutBack : Restore::Refused;
        result.reason = inUse ? BusyRefusal : what + (replaced ? QStringLiteral(", 已换回原数据库.") : QStringLiteral("."));
        return result;
    }
    close();
    result.outcome = Restore::Lost;
    result.reason = inUse ? BusyRefusal + QStringLiteral(" ") : what + QStringLiteral(", ");
    if (!back)
        result.reason += QStringLiteral("原数据库也未能换回") + bracketed(why) + QLatin1Char('.');
    else if (replaced)
        result.reason += QStringLiteral("原数据库已换回, 但无法打开") + bracketed(why) + QLatin1Char('.');
    else
        result.reason += QStringLiteral("原数据库无法再打开") + bracketed(why) + QLatin1Char('.');
    // Without a database that works, the shop is told where its data is.
    if (QFileInfo::exists(keep))
        result.reason += QStringLiteral(" 原数据库保存在 %1, 请将它复制为 %2 后再启动本程序.").arg(shown(keep), shown(live));
    return result;
}

} // namespace Db
