/*
 * Resolves the program folder, either a path set by setPath or the executable's folder, and builds
 * paths inside it. issuerId reads the installation id from Sysconfig.ini, or makes and stores one.
 * layOut fills a new or partial folder with the database, the shipped files, the writable
 * subfolders and the id, and changes the folder only for its issuerId call.
 */
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &override()
{
    // Empty means no folder was set, so path() falls back to the executable's folder; setPath with
    // an empty text brings that fallback back.
    static QString folder;
    return folder;
}
} // namespace

namespace ProgramFolder {

QString path()
{
    if (!override().isEmpty())
        return override();
    return QCoreApplication::applicationDirPath();
}

void setPath(const QString &folder)
{
    override() = folder;
}

QString file(const QString &relative)
{
    return QDir(path()).filePath(relative);
}

} // namespace ProgramFolder

#include "Database.h"
#include "FunctionLibrary.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

namespace ProgramFolder {

QString issuerId()
{
    auto ini = FunctionLibrary::SysconfigRun();
    const QString current = ini->ReadString(QStringLiteral("BasicConfiguration"), QStringLiteral("SDID"), QString());
    if (!current.isEmpty())
        return current; // an existing id is never replaced, even one edited by hand
    QString id;
    // Sixteen random bytes, each written as two upper-case hexadecimal digits padded with 0, give
    // 32 characters; a byte of 10 becomes "0A".
    for (int i = 0; i < 16; ++i)
        id += QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(256), 2, 16, QLatin1Char('0')).toUpper();
    ini->WriteString(QStringLiteral("BasicConfiguration"), QStringLiteral("SDID"), id);
    return id;
}

bool layOut(const QString &folder, const QString &shippedDir, const QString &schemaFile, QString *error)
{
    QDir dir(folder);
    for (const char *sub : {"DataBase", "Report", "Log", "Backup", "Cards"})
        dir.mkpath(QLatin1String(sub));
    const QString db = dir.filePath(QStringLiteral("DataBase/SoftBase.db"));
    // The schema is applied only when the database file is absent, so an existing database, even
    // an empty one, is kept as it is.
    if (!QFileInfo::exists(db) && !Db::createFromSchema(db, schemaFile, error))
        return false;
    QDirIterator it(shippedDir, QDir::Files, QDirIterator::Subdirectories);
    const QDir shipped(shippedDir);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = dir.filePath(shipped.relativeFilePath(source));
        // Files already in the folder are skipped, so settings or reports changed there survive a
        // second layout.
        if (QFileInfo::exists(target))
            continue;
        dir.mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(source, target)) {
            if (error)
                *error = QStringLiteral("cannot copy ") + source;
            return false;
        }
        // Owner read and write, read for group and others, so a copy of a read-only shipped file
        // can still be changed by the program.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // The path points at the new folder while the id is read or made, and goes back to the saved
    // value afterwards.
    const QString saved = path();
    setPath(folder);
    issuerId();
    setPath(saved);
    return true;
}

} // namespace ProgramFolder
