/*
 * Starts this test executable again as a child that runs one test, passing the program folder, the
 * report path, the lock mode and the user to it through environment variables. In the child,
 * child() calls runAsCopy() first, which reads those variables back, then runs the program's start
 * with its login cancelled and writes a JSON report. start() waits for that child and reads the
 * report, and expectRefused() compares its boxes with refusal(). hardLinkedCopy() makes a second
 * program folder whose database is the same file as the first's.
 */
#include "SecondCopy.h"

#include "TestProgram.h"

#include "foundation/DatabaseGuard.h"
#include "foundation/ProgramFolder.h"
#include "shell/ICProject.h"
#include "shell/ICSystem.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace SecondCopy {

namespace {

// runAsCopy() reads these variables back in the child; an empty kFolder marks a run that launch()
// did not start.
constexpr char kFolder[] = "IC_COPY_FOLDER";
constexpr char kReport[] = "IC_COPY_REPORT";
// Holds "1" when this process runs without open-file locks, and is empty otherwise, so the child
// sets DatabaseGuard::openFileLocks to match.
constexpr char kRecordLocksOnly[] = "IC_COPY_RECORD_LOCKS_ONLY";
constexpr char kUser[] = "IC_COPY_USER";

} // namespace

void launch(QProcess &child, const char *test, const QString &folder, const QString &report, const QString &user)
{
    // Kept until the test executable ends: the copy may outlive its caller.
    static std::vector<std::unique_ptr<QTemporaryDir>> runtimes;
    // Each child gets a fresh runtime folder; keeping its QTemporaryDir in the static vector stops
    // the folder being removed when launch returns.
    runtimes.emplace_back(std::make_unique<QTemporaryDir>());
    const QString runtime = runtimes.back()->path();
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A user is switched to only when one is named, this process runs as root (effective uid 0)
    // and the name resolves; otherwise `as` is null, kUser stays empty and the child runs as this
    // user.
    const passwd *as = user.isEmpty() || geteuid() != 0 ? nullptr : getpwnam(user.toLocal8Bit().constData());
    if (as) {
        // The runtime folder is handed to that user so the child can still use it after it gives
        // up root.
        EXPECT_EQ(::chown(QFile::encodeName(runtime).constData(), as->pw_uid, as->pw_gid), 0);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kFolder), folder);
    env.insert(QLatin1String(kReport), report);
    env.insert(QLatin1String(kRecordLocksOnly), DatabaseGuard::openFileLocks ? QString() : QStringLiteral("1"));
    env.insert(QLatin1String(kUser), as ? user : QString());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    child.setProcessEnvironment(env);
    // The child's errors show with the test's own; its standard output stays in the pipe, where
    // start() reads it on failure.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(test)});
}

Start start(const QString &folder, const QString &user)
{
    // The report lies in a folder removed when start returns, which is only after the child has
    // ended or been killed.
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("report.json"));
    // Write and search rights for others, so a child running as another user can create
    // report.json here.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteOther
                                          | QFile::ExeOther);
    QProcess child;
    launch(child, "SecondCopyChild.Starts", folder, report, user);
    Start copy;
    // The child gets 60 s; a time-out or a nonzero exit leaves code and logins at their -1
    // defaults.
    if (!child.waitForFinished(60000) || child.exitCode() != 0) {
        ADD_FAILURE() << "the second copy did not end well: " << child.readAllStandardOutput().toStdString();
        child.kill();
        child.waitForFinished();
        return copy;
    }
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no report from the second copy";
        return copy;
    }
    // A missing key reads as 0, and a report that is not a JSON object gives an empty object, so
    // code and logins both become 0.
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    copy.code = o.value(QStringLiteral("code")).toInt();
    copy.logins = o.value(QStringLiteral("logins")).toInt();
    for (const QJsonValue &box : o.value(QStringLiteral("boxes")).toArray())
        copy.boxes << box.toString();
    return copy;
}

QString refusal(const QString &user)
{
    // An empty user gives no name part; otherwise the host name and the user go into the
    // parentheses before the first period.
    const QString who = user.isEmpty() ? QString()
                                       : QStringLiteral(" (电脑: %1, 用户: %2)").arg(QSysInfo::machineHostName(), user);
    return QStringLiteral("数据库正在被另一个本程序副本使用%1. 同一个数据库同时只能由一个本程序副本使用, 本程序即将退出!")
        .arg(who);
}

void expectRefused(const QString &folder, const QString &user)
{
    SCOPED_TRACE(folder.toStdString());
    // The copy runs as this process's user; `user` only names who the box should say holds the
    // database.
    const Start copy = start(folder);
    EXPECT_EQ(copy.logins, 0);
    // Passes only when exactly one box was shown and its text equals the refusal.
    EXPECT_EQ(copy.boxes.join(QLatin1Char('|')), refusal(user));
}

QString userName()
{
    const passwd *entry = getpwuid(geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

bool hardLinkedCopy(const QString &folder, const QString &copy)
{
    const QString lockFile = copy + QStringLiteral("/DataBase/SoftBase.db.lock");
    // True only when cp exits 0 and the copied lock file is absent or removed; removing it unlinks
    // just the copy's name, so the original folder keeps its own lock file.
    return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-al"), folder, copy}) == 0
           && (!QFile::exists(lockFile) || QFile::remove(lockFile));
}

bool runAsCopy(ScriptedDialogs &dialogs)
{
    const QString folder = qEnvironmentVariable(kFolder);
    if (folder.isEmpty())
        return false;
    ProgramFolder::setPath(folder);
    Dialogs::setHook(&dialogs);
    // An empty kRecordLocksOnly means the parent uses open-file locks, so the child uses them too.
    DatabaseGuard::openFileLocks = qEnvironmentVariableIsEmpty(kRecordLocksOnly);
    if (const QByteArray user = qgetenv(kUser); !user.isEmpty()) {
        const passwd *as = getpwnam(user.constData());
        // Supplementary groups are dropped and the group is set before the user, since once root
        // is given up the process can no longer change its groups.
        if (!as || setgroups(0, nullptr) != 0 || setgid(as->pw_gid) != 0 || setuid(as->pw_uid) != 0) {
            ADD_FAILURE() << "cannot run as " << user.constData();
            return false;
        }
    }
    return true;
}

void child()
{
    ScriptedDialogs dialogs;
    if (!runAsCopy(dialogs))
        GTEST_SKIP() << "started by a test as another copy of the program";
    int logins = 0;
    // Counts each time the start reaches the login and refuses it, so the start returns there.
    ICSystem::LoginOverride = [&logins] {
        ++logins;
        return false; // the login cancelled: the start ends there
    };
    const int code = ICProject::run();
    QJsonArray boxes;
    for (const QString &text : dialogs.texts())
        boxes.append(text);
    QFile report(qEnvironmentVariable(kReport));
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    // The keys match the ones start() reads back.
    report.write(QJsonDocument(QJsonObject{{"code", code}, {"logins", logins}, {"boxes", boxes}}).toJson());
}

} // namespace SecondCopy
