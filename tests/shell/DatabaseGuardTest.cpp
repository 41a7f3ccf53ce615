#include "TestProgram.h"

#include "foundation/Database.h"
#include "foundation/DatabaseGuard.h"
#include "foundation/ProgramFolder.h"
#include "shell/ICProject.h"
#include "shell/ICSystem.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>

// Copies of the program on one database: each copy is a child process (this
// test executable) running the program's start on a program folder given in
// the environment, with its own runtime folder, as another user would.

namespace {

constexpr char kFolder[] = "IC_GUARD_FOLDER";
constexpr char kReport[] = "IC_GUARD_REPORT";
const QByteArray kReady = "GUARD-TEST-FIRST-COPY-READY";

struct Copy
{
    int code = -1;
    int logins = -1;
    QStringList boxes;
};

class DatabaseGuardTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        program.setting("BasicConfiguration", "AutoBackup", "0");
        program.setting("UserConfiguration", "ReadDevice", "0");
        Db::close(); // the copies work the database, not the test
    }

    // A child running `test` on `folder` with a runtime folder of its own.
    void start(QProcess &child, const char *test, const QString &folder, const QString &report = QString())
    {
        runtimes.emplace_back(std::make_unique<QTemporaryDir>());
        const QString runtime = runtimes.back()->path();
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kFolder), folder);
        env.insert(QLatin1String(kReport), report);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    }

    // A second start on `folder`, run to its end: what it showed.
    Copy second(const QString &folder)
    {
        QTemporaryDir dir;
        const QString report = dir.filePath(QStringLiteral("report.json"));
        QProcess child;
        start(child, "DatabaseGuardChild.Second", folder, report);
        Copy copy;
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            ADD_FAILURE() << "the second copy did not end well: " << child.readAllStandardOutput().toStdString();
            return copy;
        }
        QFile file(report);
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no report from the second copy";
            return copy;
        }
        const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
        copy.code = o.value(QStringLiteral("code")).toInt();
        copy.logins = o.value(QStringLiteral("logins")).toInt();
        for (const QJsonValue &box : o.value(QStringLiteral("boxes")).toArray())
            copy.boxes << box.toString();
        return copy;
    }

    // The files a start could write: the database with its log, and the settings.
    QMap<QString, QByteArray> written() const
    {
        QMap<QString, QByteArray> files;
        for (const char *name : {"DataBase/SoftBase.db", "DataBase/SoftBase.db-wal", "Sysconfig.ini"}) {
            QFile f(program.file(QLatin1String(name)));
            files[QLatin1String(name)] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
        }
        return files;
    }

    std::vector<std::unique_ptr<QTemporaryDir>> runtimes;
};

// A copy on the program folder its test gave, its boxes recorded; false in
// any other run.
bool runAsCopy(ScriptedDialogs &dialogs)
{
    const QString folder = qEnvironmentVariable(kFolder);
    if (folder.isEmpty())
        return false;
    ProgramFolder::setPath(folder);
    Dialogs::setHook(&dialogs);
    return true;
}

QString user()
{
    const passwd *entry = getpwuid(geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

} // namespace

// One copy works the database: a second start, by another user, through the
// same path, a link to the folder, a folder whose database is a hard link to
// the same file, or after the lock file was deleted, is refused before it
// touches anything, and names the computer and user of the first. Once the
// first copy is killed the guard is free again, though its file is left
// behind.
TEST_F(DatabaseGuardTest, ASecondCopyIsRefusedUntilTheFirstEnds)
{
    QProcess first;
    start(first, "DatabaseGuardChild.First", program.path());
    QByteArray said;
    while (!said.contains(kReady) && first.waitForReadyRead(60000))
        said += first.readAllStandardOutput();
    ASSERT_TRUE(said.contains(kReady)) << said.toStdString();

    const QString refusal = QStringLiteral("数据库正在被另一个本程序副本使用 (电脑: %1, 用户: %2). "
                                           "同一个数据库同时只能由一个本程序副本使用, 本程序即将退出!")
                                .arg(QSysInfo::machineHostName(), user());
    QTemporaryDir elsewhere;
    const QString link = elsewhere.filePath(QStringLiteral("shop"));
    ASSERT_TRUE(QFile::link(program.path(), link));
    // A folder copied with hard links to its files (cp -al): its own lock
    // file, the same database file.
    const QString hardLinked = elsewhere.filePath(QStringLiteral("copy"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-al"), program.path(), hardLinked}), 0);
    ASSERT_TRUE(QFile::remove(hardLinked + QStringLiteral("/DataBase/SoftBase.db.lock")));
    const auto refused = [&](const QString &folder) {
        SCOPED_TRACE(folder.toStdString());
        const auto before = written();
        const Copy copy = second(folder);
        EXPECT_EQ(copy.code, 0);
        EXPECT_EQ(copy.logins, 0) << "ended before the login";
        EXPECT_EQ(copy.boxes.join('|').toStdString(), refusal.toStdString());
        EXPECT_EQ(written(), before) << "neither the database nor the settings were touched";
    };
    for (const QString &folder : {program.path(), link, hardLinked})
        refused(folder);
    // The lock file deleted while the first copy runs (taken for a stale one).
    ASSERT_TRUE(QFile::remove(program.file("DataBase/SoftBase.db.lock")));
    refused(program.path());

    first.kill(); // SIGKILL: the first copy never lets go itself
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_TRUE(QFile::exists(program.file("DataBase/SoftBase.db.lock")));
    const Copy next = second(program.path());
    EXPECT_EQ(next.boxes.join('|').toStdString(), "");
    EXPECT_EQ(next.logins, 1) << "the next start goes on to the login";
}

// A lock file that cannot be opened for writing: the start says why and ends
// rather than run unguarded.
TEST_F(DatabaseGuardTest, AGuardThatCannotBeTakenEndsTheStart)
{
    const QString lockFile =
        QFileInfo(program.file("DataBase/SoftBase.db")).canonicalFilePath() + QStringLiteral(".lock");
    ASSERT_TRUE(QDir().mkpath(lockFile));
    const auto before = written();
    const Copy copy = second(program.path());
    EXPECT_EQ(copy.code, 0);
    EXPECT_EQ(copy.logins, 0);
    EXPECT_EQ(copy.boxes.join('|').toStdString(),
              QStringLiteral("对不起, 无法打开数据库锁文件 %1, 无法确认是否有另一个本程序副本正在使用数据库, "
                             "本程序即将退出! 请检查该文件及其所在文件夹的写入权限.\n原因: 已有同名的文件夹")
                  .arg(lockFile)
                  .toStdString());
    EXPECT_EQ(written(), before);
}

// The copies of the tests above; skipped in any other run.
TEST(DatabaseGuardChild, First)
{
    ScriptedDialogs dialogs;
    if (!runAsCopy(dialogs))
        GTEST_SKIP() << "run by DatabaseGuardTest";
    ICSystem::LoginOverride = [] { return true; };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&poll] {
        if (ICSystem::Form1 && ICSystem::Form1->isVisible()) {
            poll.stop();
            std::printf("\n%s\n", kReady.constData());
            std::fflush(stdout);
        }
    });
    poll.start(10);
    QTimer::singleShot(60000, [] { QCoreApplication::quit(); }); // never outlives its test
    ICProject::run();
}

TEST(DatabaseGuardChild, Second)
{
    ScriptedDialogs dialogs;
    if (!runAsCopy(dialogs))
        GTEST_SKIP() << "run by DatabaseGuardTest";
    int logins = 0;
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
    report.write(QJsonDocument(QJsonObject{{"code", code}, {"logins", logins}, {"boxes", boxes}}).toJson());
}
