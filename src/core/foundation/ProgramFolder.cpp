#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &override()
{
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
#include <QRegularExpression>

namespace ProgramFolder {

bool isIssuerId(const QString &text)
{
    static const QRegularExpression hex32(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    return hex32.match(text).hasMatch();
}

IssuerIdState storedIssuerId(QString &id)
{
    const auto ini = FunctionLibrary::SysconfigRun();
    if (ini->loadFailed())
        return IssuerIdState::Unreadable;
    id = ini->readString(QStringLiteral("BasicConfiguration"), QStringLiteral("SDID"), QString()).toUpper();
    if (id.isEmpty())
        return IssuerIdState::Missing;
    // an existing id is never replaced, even one edited by hand; but one
    // that is not an id is refused rather than written onto cards
    return isIssuerId(id) ? IssuerIdState::Found : IssuerIdState::NotAnId;
}

bool keepIssuerId(const QString &id)
{
    return isIssuerId(id)
           && FunctionLibrary::SysconfigRun()->writeString(QStringLiteral("BasicConfiguration"), QStringLiteral("SDID"),
                                                           id.toUpper());
}

QString issuerIdError(IssuerIdState state)
{
    switch (state) {
    case IssuerIdState::NotAnId:
        return QStringLiteral("设置文件 Sysconfig.ini 中 [BasicConfiguration] SDID 的值不是32位十六进制数字, "
                              "无法识别本店的会员卡, 程序即将退出!");
    case IssuerIdState::Unreadable:
        return QStringLiteral("设置文件 Sysconfig.ini 已损坏或无法读取, 不能取得本店的发卡标识 "
                              "[BasicConfiguration] SDID. 程序不会改写该文件; 请用原来的 Sysconfig.ini "
                              "(旧电脑上或备份中的) 替换它后重新启动程序. 程序即将退出!");
    case IssuerIdState::Missing:
    case IssuerIdState::Found:
        break;
    }
    return QStringLiteral("设置文件 Sysconfig.ini 无法写入, 不能保存本店的发卡标识 [BasicConfiguration] SDID, "
                          "程序即将退出!");
}

QString issuerId(QString *error)
{
    QString id;
    const IssuerIdState state = storedIssuerId(id);
    if (state == IssuerIdState::Found)
        return id;
    if (state == IssuerIdState::Missing) {
        for (int i = 0; i < 16; ++i)
            id += QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(256), 2, 16, QLatin1Char('0')).toUpper();
        // an id that is not kept would differ at every start, and the cards
        // issued in one run would be refused in the next
        if (keepIssuerId(id))
            return id;
    }
    if (error)
        *error = issuerIdError(state);
    return QString();
}

bool layOut(const QString &folder, const QString &shippedDir, const QString &schemaFile, QString *error)
{
    QDir dir(folder);
    for (const char *sub : {"DataBase", "Report", "Log", "Backup", "Cards"})
        dir.mkpath(QLatin1String(sub));
    const QString db = dir.filePath(QStringLiteral("DataBase/SoftBase.db"));
    const bool newDatabase = !QFileInfo::exists(db);
    if (newDatabase && !Db::createFromSchema(db, schemaFile, error))
        return false;
    QDirIterator it(shippedDir, QDir::Files, QDirIterator::Subdirectories);
    const QDir shipped(shippedDir);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = dir.filePath(shipped.relativeFilePath(source));
        if (QFileInfo::exists(target))
            continue;
        dir.mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(source, target)) {
            if (error)
                *error = QStringLiteral("cannot copy ") + source;
            return false;
        }
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // the settings file holds secrets: its owner's only, as the database is
    QFile::setPermissions(dir.filePath(QStringLiteral("Sysconfig.ini")), QFile::ReadOwner | QFile::WriteOwner);
    // A new installation gets its issuer id at once. Beside a database that
    // was there already the start-up sees to a missing id: cards may have
    // been issued under the old one.
    if (newDatabase) {
        const QString saved = path();
        setPath(folder);
        issuerId();
        setPath(saved);
    }
    return true;
}

} // namespace ProgramFolder
