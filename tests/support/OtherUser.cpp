/*
 * Runs shell scripts as the system's "nobody" account for tests that run as root. The account is
 * looked up afresh on each call, and its ids feed both chown and setpriv. run() waits and turns a
 * time-out or a crash into -1. start() hands the running process back to the caller.
 */
#include "OtherUser.h"

#include <QFile>
#include <QProcess>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OtherUser {

namespace {

const passwd *account()
{
    return getpwnam("nobody");
}

QStringList command(const QString &script)
{
    // setpriv sets both the real and effective ids to the account's and drops every supplementary
    // group, so the script keeps none of root's groups.
    return {QStringLiteral("--reuid=%1").arg(uid()),
            QStringLiteral("--regid=%1").arg(gid()),
            QStringLiteral("--clear-groups"),
            QStringLiteral("sh"),
            QStringLiteral("-c"),
            script};
}

} // namespace

bool available()
{
    // Only root may change the ids through setpriv, so the effective id must be 0.
    return geteuid() == 0 && account() != nullptr;
}

uid_t uid()
{
    return account() ? account()->pw_uid : 65534;
}

gid_t gid()
{
    return account() ? account()->pw_gid : 65534;
}

bool give(const QString &path)
{
    return QProcess::execute(QStringLiteral("chown"),
                             {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(uid()).arg(gid()), path})
           == 0;
}

int run(const QString &script)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("setpriv"), command(script));
    // A script still running after 60 s, or one that crashed, gives -1 either way.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

void start(QProcess &process, const QString &script)
{
    // What it says as its test ends it (a file it works on gone) is nobody's.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("setpriv"), command(script));
    process.waitForStarted();
}

QString described(const QString &path)
{
    struct stat file = {};
    if (::lstat(QFile::encodeName(path).constData(), &file) != 0)
        return QString();
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits, padded to four octal
    // digits: a root file with mode 644 reads "0:0 0644".
    return QStringLiteral("%1:%2 %3")
        .arg(file.st_uid)
        .arg(file.st_gid)
        .arg(file.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

} // namespace OtherUser
