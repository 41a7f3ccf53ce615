#include "LogCapture.h"
#include "OtherUser.h"
#include "SecondCopy.h"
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
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

// Copies of the program on one database: each copy is a child process (this
// test executable) running the program's start on a program folder given in
// the environment, with its own runtime folder, as another user would.

namespace {

const QByteArray kReady = "GUARD-TEST-FIRST-COPY-READY";
const QByteArray kHolding = "GUARD-TEST-HOLDING";

class DatabaseGuardTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        program.setting("BasicConfiguration", "AutoBackup", "0");
        program.setting("UserConfiguration", "ReadDevice", "0");
        Db::close(); // the copies work the database, not the test
    }
    void TearDown() override { DatabaseGuard::openFileLocks = true; }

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

    // The database, as the start guards it.
    QString database() const { return QFileInfo(program.file("DataBase/SoftBase.db")).canonicalFilePath(); }

    // Gives the program folder and everything in it to `owner`.
    void giveFolderTo(const passwd &owner) const
    {
        ASSERT_EQ(QProcess::execute(QStringLiteral("chown"),
                                    {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(owner.pw_uid).arg(owner.pw_gid),
                                     program.path()}),
                  0);
    }

    // A folder whose database is a hard link to the same file, under `parent`.
    QString hardLinkedCopy(const QTemporaryDir &parent) const
    {
        const QString copy = parent.filePath(QStringLiteral("copy"));
        EXPECT_TRUE(SecondCopy::hardLinkedCopy(program.path(), copy));
        return copy;
    }
};

// Reads what `child` says until it says `marker`: the line it said it on.
QByteArray waitFor(QProcess &child, const QByteArray &marker)
{
    QByteArray said;
    while (!said.contains(marker) && child.waitForReadyRead(60000))
        said += child.readAllStandardOutput();
    const qsizetype at = said.indexOf(marker);
    return at < 0 ? QByteArray() : said.mid(at, said.indexOf('\n', at) - at);
}

// The user a copy of another user runs as, where the test runs as root (a
// user the database's permissions keep from writing it).
const passwd &otherUser()
{
    static passwd fallback = [] {
        passwd entry = {};
        entry.pw_name = const_cast<char *>("65534");
        entry.pw_uid = 65534;
        entry.pw_gid = 65534;
        return entry;
    }();
    const passwd *nobody = getpwnam("nobody");
    return nobody ? *nobody : fallback;
}

QString ownerName()
{
    return QString::fromLocal8Bit(otherUser().pw_name);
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
    SecondCopy::launch(first, "DatabaseGuardChild.First", program.path());
    ASSERT_FALSE(waitFor(first, kReady).isEmpty());

    QTemporaryDir elsewhere;
    const QString link = elsewhere.filePath(QStringLiteral("shop"));
    ASSERT_TRUE(QFile::link(program.path(), link));
    const QString hardLinked = hardLinkedCopy(elsewhere);
    const auto refused = [&](const QString &folder) {
        SCOPED_TRACE(folder.toStdString());
        const auto before = written();
        const SecondCopy::Start copy = SecondCopy::start(folder);
        EXPECT_EQ(copy.code, 0);
        EXPECT_EQ(copy.logins, 0) << "ended before the login";
        EXPECT_EQ(copy.boxes.join('|').toStdString(), SecondCopy::refusal(SecondCopy::userName()).toStdString());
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
    const SecondCopy::Start next = SecondCopy::start(program.path());
    EXPECT_EQ(next.boxes.join('|').toStdString(), "");
    EXPECT_EQ(next.logins, 1) << "the next start goes on to the login";
}

// The refusal names the copy that holds the database now, never one that
// has ended: a first copy runs and is killed, its name left on the database
// file and in the lock file; then a copy of a user who may only read the
// database file (another user where the test runs as root) holds it. Through
// the same folder, that copy is named from the lock file it holds; through a
// folder whose database is a hard link, it could write its name nowhere the
// next start looks, and the refusal names nobody.
TEST_F(DatabaseGuardTest, TheRefusalNamesTheCopyThatHoldsTheDatabaseNow)
{
    QProcess first;
    SecondCopy::launch(first, "DatabaseGuardChild.First", program.path());
    ASSERT_FALSE(waitFor(first, kReady).isEmpty());
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));

    // The copy of the other user reaches the folders and may make and lock
    // its lock file there.
    QTemporaryDir elsewhere;
    const QString hardLinked = hardLinkedCopy(elsewhere);
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                      | QFile::ReadOther | QFile::ExeOther;
    const auto shared = open | QFile::WriteGroup | QFile::WriteOther;
    for (const QString &folder : {program.path(), elsewhere.path(), hardLinked})
        ASSERT_TRUE(QFile::setPermissions(folder, open));
    for (const QString &folder : {program.file("DataBase"), hardLinked + QStringLiteral("/DataBase")})
        ASSERT_TRUE(QFile::setPermissions(folder, shared));
    ASSERT_TRUE(QFile::setPermissions(database() + QStringLiteral(".lock"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                                          | QFile::ReadOther | QFile::WriteOther));
    const QString holder = geteuid() == 0 ? QString::fromLocal8Bit(otherUser().pw_name) : SecondCopy::userName();

    for (const auto &[folder, named] : {std::pair{program.path(), holder}, std::pair{hardLinked, QString()}}) {
        SCOPED_TRACE(folder.toStdString());
        const auto readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        ASSERT_TRUE(QFile::setPermissions(database(), readable));
        QProcess reader;
        SecondCopy::launch(reader, "DatabaseGuardChild.Holds", folder, QString(), holder);
        const QByteArray holding = waitFor(reader, kHolding);
        ASSERT_TRUE(QFile::setPermissions(database(), readable | QFile::WriteOwner));
        ASSERT_EQ(holding.toStdString(), (kHolding + " held").toStdString());

        SecondCopy::expectRefused(program.path(), named);
        reader.kill(); // its name too is left behind
        ASSERT_TRUE(reader.waitForFinished(10000));
    }
}

// Where the system refuses locks of open files, the guard takes the
// process's lock, which goes as soon as the process closes any handle on the
// file, as the database's connections do: a whole-file lock of the guard's
// own file keeps it, and meets none of the database's own locks.
TEST_F(DatabaseGuardTest, WithoutLocksOfOpenFilesNoOtherCloseLetsGoOfTheGuard)
{
    DatabaseGuard::openFileLocks = false;
    DatabaseGuard guard(database());
    ASSERT_TRUE(guard.held());
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Db::open(database()));
        Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1) values(?)"), {QString::number(i)});
        Db::close();
    }
    QFile file(database());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    file.close();

    QTemporaryDir elsewhere;
    for (const QString &folder : {hardLinkedCopy(elsewhere), program.path()})
        SecondCopy::expectRefused(folder, SecondCopy::userName());
}

// Copies of which one could take only the process's lock with the
// whole-file lock beside it, and the other the lock of its open file, meet
// whichever starts first, through a folder whose database is a hard link to
// the same file (another lock file): the first has closed handles on the
// database, as its connections do.
TEST_F(DatabaseGuardTest, CopiesThatLockInTheTwoWaysMeet)
{
    QTemporaryDir elsewhere;
    const QString hardLinked = hardLinkedCopy(elsewhere);
    for (const bool firstOpenFileLocks : {false, true}) {
        SCOPED_TRACE(firstOpenFileLocks ? "first with locks of open files" : "first without");
        DatabaseGuard::openFileLocks = firstOpenFileLocks;
        DatabaseGuard guard(database());
        ASSERT_TRUE(guard.held());
        ASSERT_TRUE(Db::open(database()));
        Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1) values(?)"), {QString::number(firstOpenFileLocks)});
        Db::close();
        DatabaseGuard::openFileLocks = !firstOpenFileLocks; // the second copy's way
        SecondCopy::expectRefused(hardLinked, SecondCopy::userName());
    }
}

// A start as root (sudo after an update) leaves the database's owner what it
// made: the lock file belongs to the owner, with the database's mode, the
// settings file it rewrote stays the owner's, and the owner's next start
// goes on to the login.
TEST_F(DatabaseGuardTest, AStartAsRootLeavesItsFilesToTheDatabasesOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root starts as the database's owner";
    const passwd &owner = otherUser();
    giveFolderTo(owner);
    ASSERT_TRUE(QFile::setPermissions(database(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                      | QFile::WriteGroup));
    const QString lockFile = database() + QStringLiteral(".lock");
    ASSERT_FALSE(QFile::exists(lockFile));

    const SecondCopy::Start asRoot = SecondCopy::start(program.path());
    EXPECT_EQ(asRoot.boxes, QStringList());
    EXPECT_EQ(asRoot.logins, 1);
    struct stat made = {};
    ASSERT_EQ(::stat(QFile::encodeName(lockFile).constData(), &made), 0);
    EXPECT_EQ(made.st_uid, owner.pw_uid);
    EXPECT_EQ(made.st_gid, owner.pw_gid);
    EXPECT_EQ(made.st_mode & 07777, 0660u);

    // So is the settings file that the start rewrote.
    ASSERT_EQ(::stat(QFile::encodeName(program.file(QStringLiteral("Sysconfig.ini"))).constData(), &made), 0);
    EXPECT_EQ(made.st_uid, owner.pw_uid);
    EXPECT_EQ(made.st_gid, owner.pw_gid);
    EXPECT_EQ(made.st_mode & 07777, 0600u);

    const SecondCopy::Start asOwner = SecondCopy::start(program.path(), ownerName());
    EXPECT_EQ(asOwner.boxes, QStringList());
    EXPECT_EQ(asOwner.logins, 1);
}

// A lock file that a start as root left before it was given to the
// database's owner (root's, 0600) keeps the owner out no more: the owner's
// start takes the guard on the database file and puts a lock file of its own
// in the old one's place. A second copy is still refused, by that path as
// the owner or as root, and through a hard link, until the first ends.
TEST_F(DatabaseGuardTest, ALockFileLeftByRootKeepsOutOnlyASecondCopy)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root starts as the database's owner";
    const passwd &owner = otherUser();
    giveFolderTo(owner);
    const QString lockFile = database() + QStringLiteral(".lock");
    QFile left(lockFile);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write("user=root\ncomputer=" + QSysInfo::machineHostName().toUtf8() + "\npid=999999999\n");
    left.close();
    ASSERT_TRUE(QFile::setPermissions(lockFile, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_EQ(QFileInfo(lockFile).ownerId(), 0u);

    QProcess first;
    SecondCopy::launch(first, "DatabaseGuardChild.First", program.path(), QString(), ownerName());
    ASSERT_FALSE(waitFor(first, kReady).isEmpty()) << "the owner's start went on to the main window";
    EXPECT_EQ(QFileInfo(lockFile).ownerId(), owner.pw_uid) << "a lock file of its own";

    QTemporaryDir elsewhere;
    const QString hardLinked = hardLinkedCopy(elsewhere);
    const auto before = written();
    for (const auto &[folder, user] : {std::pair{program.path(), ownerName()}, std::pair{program.path(), QString()},
                                       std::pair{hardLinked, QString()}}) {
        SCOPED_TRACE((folder + QLatin1Char(' ') + user).toStdString());
        const SecondCopy::Start copy = SecondCopy::start(folder, user);
        EXPECT_EQ(copy.logins, 0);
        EXPECT_EQ(copy.boxes.join('|').toStdString(), SecondCopy::refusal(ownerName()).toStdString());
    }
    EXPECT_EQ(written(), before) << "neither the database nor the settings were touched";

    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    const SecondCopy::Start next = SecondCopy::start(program.path(), ownerName());
    EXPECT_EQ(next.boxes, QStringList());
    EXPECT_EQ(next.logins, 1);
}

// The database's owner puts a link at the lock file's name, leading to a
// file only root may write, before root starts the program: root's start
// neither empties that file, nor writes its note in it, nor gives it away.
// It says why it did not use the link and puts a lock file of its own in
// its place; a second copy is still refused.
TEST_F(DatabaseGuardTest, ALinkAtTheLockFileIsNotFollowedByRoot)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "only root starts on another user's database";
    giveFolderTo(otherUser());
    QTemporaryDir rootOnly;
    const QString victim = rootOnly.filePath(QStringLiteral("shadow"));
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("root:secret\n");
    file.close();
    const QString before = OtherUser::described(victim);
    const QString lockFile = database() + QStringLiteral(".lock");
    ASSERT_EQ(OtherUser::run(QStringLiteral("ln -s '%1' '%2'").arg(victim, lockFile)), 0);

    {
        LogCapture log;
        DatabaseGuard guard(database());
        ASSERT_TRUE(guard.held());
        EXPECT_EQ(log.with(QStringLiteral("此处是一个链接")).size(), 1) << log.lines().join('\n').toStdString();
        EXPECT_FALSE(QFileInfo(lockFile).isSymLink());
        EXPECT_EQ(OtherUser::described(lockFile), OtherUser::described(database())) << "the database's";
        SecondCopy::expectRefused(program.path(), SecondCopy::userName());
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("root:secret\n"));
    EXPECT_EQ(OtherUser::described(victim), before);
}

// A lock file that cannot be opened for writing: the start says why and ends
// rather than run unguarded.
TEST_F(DatabaseGuardTest, AGuardThatCannotBeTakenEndsTheStart)
{
    const QString lockFile = database() + QStringLiteral(".lock");
    ASSERT_TRUE(QDir().mkpath(lockFile));
    const auto before = written();
    const SecondCopy::Start copy = SecondCopy::start(program.path());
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
    if (!SecondCopy::runAsCopy(dialogs))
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

// A copy that takes the guard as the start does (as another user where its
// test asks), and holds it until its test ends it.
TEST(DatabaseGuardChild, Holds)
{
    ScriptedDialogs dialogs;
    if (!SecondCopy::runAsCopy(dialogs))
        GTEST_SKIP() << "run by DatabaseGuardTest";
    DatabaseGuard guard(QFileInfo(ProgramFolder::file(QStringLiteral("DataBase/SoftBase.db"))).canonicalFilePath());
    std::printf("\n%s %s\n", kHolding.constData(), guard.held() ? "held" : "refused");
    std::fflush(stdout);
    std::getchar(); // until the test ends, or kills it
}

TEST(SecondCopyChild, Starts)
{
    SecondCopy::child();
}
