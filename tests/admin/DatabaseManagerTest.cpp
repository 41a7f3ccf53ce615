// Database maintenance: backup names, restore and its refusals, compaction,
// initialisation, clearing by dates and by member, the card read and the
// automatic backup settings kept on closing.

#include "CardFixture.h"
#include "DamagedFile.h"
#include "SecondCopy.h"
#include "SqliteHandle.h"
#include "WindowProbe.h"

#include "admin/DatabaseManager.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/DatabaseGuard.h"
#include "foundation/ProgramFolder.h"
#include "foundation/Session.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

#include <cerrno>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

namespace {

int count(const QString &table, const QString &where = QString(), const QVariantList &params = {})
{
    return Db::scalar(QStringLiteral("select count(*) from ") + table
                          + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where),
                      params)
        .toInt();
}

class DatabaseManagerTest : public CardTest
{
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        Session::LoginUser = QStringLiteral("admin");
        Session::IsICCard = false;
        Clock::setNow(QDateTime(QDate(2026, 5, 31), QTime(9, 0, 0)));
        ended = 0;
        endProgram = DatabaseManager::EndProgram;
        DatabaseManager::EndProgram = [this] { ++ended; };
    }
    void TearDown() override
    {
        if (window && window->isVisible()) {
            window->chk1->setChecked(false);
            window->close();
        }
        window.reset();
        DatabaseManager::EndProgram = endProgram;
        Session::IsICCard = false;
        CardTest::TearDown();
    }
    // Members over many pages of their table: a damaged page falls in the
    // middle of them.
    static void addManyMembers()
    {
        Db::Transaction rows;
        for (int i = 0; i < 400; ++i)
            Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,CName1) values(?,?)"),
                     {QString::number(i), QString(200, QLatin1Char('x'))});
        rows.commit();
    }
    void open()
    {
        window = std::make_unique<DatabaseManager>();
        window->show();
    }
    // Opens the window and restores `backup`, answering yes.
    void restoreFrom(const QString &backup)
    {
        open();
        window->edt2->setText(backup);
        program.dialogs.answer(true);
        window->btn2->click();
    }
    // A backup that holds the member "before"; the database goes on to hold
    // "after" too.
    QString backupOfOneOfTwo()
    {
        Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1) values('before')"));
        const QString backup = outside.filePath(QStringLiteral("b.bak"));
        EXPECT_TRUE(Db::snapshot(backup));
        Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1) values('after')"));
        return backup;
    }
    // The database file, as the restore finds it.
    QString liveFile() const
    {
        return QFileInfo(program.file(QStringLiteral("DataBase/SoftBase.db"))).canonicalFilePath();
    }
    std::unique_ptr<DatabaseManager> window;
    int ended = 0;
    std::function<void()> endProgram;
    QTemporaryDir outside;
};

} // namespace

TEST_F(DatabaseManagerTest, OpensWithThreeMonthsAndTheAutomaticBackupSettings)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("数据库管理"));
    EXPECT_EQ(window->dtp2->date(), QDate(2026, 5, 31));
    EXPECT_EQ(window->dtp1->date(), QDate(2026, 2, 28));
    EXPECT_EQ(window->edt3->text(), QStringLiteral("Backup")); // the shipped file
    EXPECT_TRUE(window->chk1->isChecked());
    window->close();

    Clock::setNow(QDateTime(QDate(2024, 5, 31), QTime(9, 0, 0)));
    program.setting(QStringLiteral("BasicConfiguration"), QStringLiteral("AutoBackup"), QStringLiteral("x"));
    open();
    EXPECT_EQ(window->dtp1->date(), QDate(2024, 2, 29));
    EXPECT_FALSE(window->chk1->isChecked());
}

// A name gets ".bak" unless it was typed with it, in any case.
TEST_F(DatabaseManagerTest, BackupNamesAndTheFolderRemembered)
{
    Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1) values('1')"));
    const QString folder = outside.path() + QLatin1Char('/');
    for (const auto &[chosen, written] : {std::pair{QStringLiteral("x"), QStringLiteral("x.bak")},
                                          std::pair{QStringLiteral("y.bak"), QStringLiteral("y.bak")},
                                          std::pair{QStringLiteral("z.BAK"), QStringLiteral("z.BAK")}}) {
        open();
        program.dialogs.clear();
        program.dialogs.answer(folder + chosen);
        window->btn13->click();
        EXPECT_EQ(window->edt1->text(), folder + written);
        EXPECT_TRUE(window->edt1->isReadOnly());
        window->btn1->click();
        EXPECT_TRUE(program.dialogs.shown(QStringLiteral("数据库备份成功！")));
        EXPECT_TRUE(Db::isSystemDatabase(folder + written));
        EXPECT_EQ(program.setting(QStringLiteral("BasicConfiguration"), QStringLiteral("AutoBackupPath")), folder);
        window->chk1->setChecked(false);
        window->close();
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"x.bak", "y.bak", "z.BAK"}));
}

// A name that is only ".bak" is no name: refused as an empty one (the picker
// cancelled), the backup file chosen before stays.
TEST_F(DatabaseManagerTest, ABackupNamedOnlyBakIsNoName)
{
    const QString folder = outside.path() + QLatin1Char('/');
    open();
    for (const QVariant &chosen : {QVariant(), QVariant(folder + QStringLiteral(".bak")),
                                   QVariant(folder + QStringLiteral(".BAK")), QVariant(QStringLiteral(".bak"))}) {
        program.dialogs.answer(chosen);
        window->btn13->click();
        EXPECT_EQ(window->edt1->text(), QString()) << qPrintable(chosen.toString());
        EXPECT_FALSE(window->edt1->isReadOnly());
    }
    program.dialogs.answer(folder + QStringLiteral("x"));
    window->btn13->click();
    program.dialogs.answer(folder + QStringLiteral(".bak"));
    window->btn13->click();
    EXPECT_EQ(window->edt1->text(), folder + QStringLiteral("x.bak"));
}

TEST_F(DatabaseManagerTest, BackupIntoAFolderThatCannotBeWrittenFails)
{
    open();
    program.dialogs.answer(outside.path() + QStringLiteral("/missing/x"));
    window->btn13->click();
    window->btn1->click();
    EXPECT_EQ(program.dialogs.texts().last(),
              QStringLiteral("对不起, 数据库备份失败, 请检查后重试！\n原因: 备份文件夹不存在: ")
                  + QDir::toNativeSeparators(outside.path() + QStringLiteral("/missing")));
    EXPECT_FALSE(QFile::exists(outside.path() + QStringLiteral("/missing/x.bak")));
    EXPECT_EQ(program.setting(QStringLiteral("BasicConfiguration"), QStringLiteral("AutoBackupPath")),
              QStringLiteral("Backup"));
}

TEST_F(DatabaseManagerTest, RestoreRefusesWhatIsNotADatabaseOfThisSystem)
{
    Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1) values('1')"));
    QFile text(outside.filePath(QStringLiteral("notes.bak")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("SQLite format 3 but not really");
    text.close();
    struct Case
    {
        QString file;
        QString refusal;
    };
    for (const Case &c : {Case{text.fileName(), QStringLiteral("对不起, 所选文件不是本系统的数据库, 无法恢复!")},
                          Case{outside.filePath(QStringLiteral("gone.bak")),
                               QStringLiteral("对不起, 恢复失败, 请检查后重试!\n原因: 无法读取所选文件.")}}) {
        open();
        program.dialogs.clear();
        program.dialogs.answer(c.file);
        window->btn18->click();
        EXPECT_TRUE(window->edt2->isReadOnly());
        program.dialogs.answer(true);
        window->btn2->click();
        EXPECT_EQ(program.dialogs.texts().last(), c.refusal);
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(count(QStringLiteral("CustomerInfo")), 1); // still usable
        window->chk1->setChecked(false);
        window->close();
    }
}

TEST_F(DatabaseManagerTest, RestoreReplacesTheDatabaseKeepsTheOldOneAndEndsTheProgram)
{
    Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1) values('before')"));
    const QString backup = outside.filePath(QStringLiteral("b.bak"));
    ASSERT_TRUE(Db::snapshot(backup));
    Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1) values('after')"));

    // Only the super user, and only after the question.
    Session::LoginUser = QStringLiteral("cashier");
    open();
    window->edt2->setText(backup);
    window->btn2->click();
    EXPECT_EQ(program.dialogs.texts().last(), QStringLiteral("对不起, 只有\"Admin\"用户有此数据库还原权限!"));
    Session::LoginUser = QStringLiteral("admin");
    program.dialogs.answer(false);
    window->btn2->click();
    EXPECT_EQ(count(QStringLiteral("CustomerInfo")), 2);
    EXPECT_EQ(ended, 0);

    program.dialogs.answer(true);
    window->btn2->click();
    EXPECT_EQ(program.dialogs.texts().last(), QStringLiteral("成功恢复数据！\n本程序现在退出, 请重新启动本程序."));
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(Db::isOpen());

    ASSERT_TRUE(Db::open(program.file(QStringLiteral("DataBase/SoftBase.db"))));
    EXPECT_EQ(count(QStringLiteral("CustomerInfo")), 1);
    EXPECT_EQ(count(QStringLiteral("CustomerInfo"), QStringLiteral("CardsName1='before'")), 1);
    const QString kept = program.file(QStringLiteral("DataBase/SoftBase_20260531090000.bak"));
    ASSERT_TRUE(Db::isSystemDatabase(kept));
    Db::close();
    ASSERT_TRUE(Db::open(kept));
    EXPECT_EQ(count(QStringLiteral("CustomerInfo")), 2);
    Db::close();
    ASSERT_TRUE(Db::open(program.file(QStringLiteral("DataBase/SoftBase.db"))));
}

TEST_F(DatabaseManagerTest, RestoreRefusesABackupWithDamagedPagesAndChangesNothing)
{
    addManyMembers();
    const QString backup = outside.filePath(QStringLiteral("damaged.bak"));
    ASSERT_TRUE(Db::snapshot(backup));
    // The member table's first page is overwritten; the file header and the
    // list of tables stay whole, so it still looks like a database of ours.
    ASSERT_TRUE(DamagedFile::damage(backup, QStringLiteral("CustomerInfo"), DamagedFile::FirstPage));
    ASSERT_TRUE(Db::isSystemDatabase(backup));

    open();
    program.dialogs.answer(backup);
    window->btn18->click();
    program.dialogs.answer(true);
    window->btn2->click();
    EXPECT_EQ(program.dialogs.texts().last(),
              QStringLiteral("对不起, 所选备份文件已损坏 (数据库完整性检查未通过), 无法恢复! "
                             "当前数据库未作任何改动, 请选择其他备份文件."));
    EXPECT_EQ(ended, 0);
    ASSERT_TRUE(Db::isOpen());
    EXPECT_EQ(count(QStringLiteral("CustomerInfo")), 400);
    EXPECT_EQ(QDir(program.file(QStringLiteral("DataBase"))).entryList({QStringLiteral("*.restore"), QStringLiteral("*.bak")}, QDir::Files),
              QStringList())
        << "no copy left behind";
    EXPECT_FALSE(Db::passesIntegrityCheck(backup));
    EXPECT_TRUE(Db::passesIntegrityCheck(program.file(QStringLiteral("DataBase/SoftBase.db"))));
}

// The way back from a damaged database: it cannot be copied page by page
// before the backup goes in, so it is kept as it is, moved aside; the backup
// takes its place and the program ends.
TEST_F(DatabaseManagerTest, RestoreOverADamagedDatabaseKeepsItAsItWas)
{
    Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1) values('before')"));
    const QString backup = outside.filePath(QStringLiteral("b.bak"));
    ASSERT_TRUE(Db::snapshot(backup));
    addManyMembers();
    const QString live = program.file(QStringLiteral("DataBase/SoftBase.db"));
    Db::close();
    ASSERT_TRUE(DamagedFile::damage(live, QStringLiteral("CustomerInfo"), DamagedFile::MiddlePage));
    const QByteArray damaged = DamagedFile::hash(live);
    ASSERT_TRUE(Db::open(live));

    restoreFrom(backup);
    EXPECT_EQ(program.dialogs.texts().last(), QStringLiteral("成功恢复数据！\n本程序现在退出, 请重新启动本程序."));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(DamagedFile::hash(program.file(QStringLiteral("DataBase/SoftBase_20260531090000.bak"))), damaged);
    ASSERT_TRUE(Db::open(live));
    EXPECT_FALSE(Db::damaged());
    EXPECT_EQ(Db::rows(QStringLiteral("select CardsName1 from CustomerInfo")).size(), 1);
}

// A database that is a link to the shop's data disk: the restore goes into
// the file the link leads to, the link stays, and the damaged file it
// replaces is kept beside it there. A link that leads nowhere is refused.
TEST_F(DatabaseManagerTest, RestoreThroughALinkedDatabaseRestoresTheFileItLeadsTo)
{
    Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1) values('before')"));
    const QString backup = outside.filePath(QStringLiteral("b.bak"));
    ASSERT_TRUE(Db::snapshot(backup));
    Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1) values('after')"));
    const QString live = program.file(QStringLiteral("DataBase/SoftBase.db"));
    Db::close();
    QTemporaryDir disk;
    const QString real = disk.filePath(QStringLiteral("SoftBase.db"));
    ASSERT_TRUE(QFile::rename(live, real));
    ASSERT_TRUE(QFile::link(real, live));

    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "sound");
        if (damaged) {
            Db::close();
            ASSERT_TRUE(DamagedFile::damage(real, QStringLiteral("CustomerInfo"), DamagedFile::MiddlePage));
        }
        const QByteArray before = DamagedFile::hash(real);
        ASSERT_TRUE(Db::open(live));
        ended = 0;
        restoreFrom(backup);
        EXPECT_EQ(program.dialogs.texts().last(), QStringLiteral("成功恢复数据！\n本程序现在退出, 请重新启动本程序."));
        EXPECT_EQ(ended, 1);
        window->close();
        EXPECT_EQ(QFileInfo(live).symLinkTarget(), real) << "the link stays";
        const QString kept = disk.filePath(damaged ? QStringLiteral("SoftBase_20260531090001.bak")
                                                   : QStringLiteral("SoftBase_20260531090000.bak"));
        if (damaged)
            EXPECT_EQ(DamagedFile::hash(kept), before) << "the damaged file kept as it was";
        else
            EXPECT_TRUE(Db::isSystemDatabase(kept));
        ASSERT_TRUE(Db::open(real));
        EXPECT_FALSE(Db::damaged());
        EXPECT_EQ(Db::rows(QStringLiteral("select CardsName1 from CustomerInfo")).size(), 1);
        if (!damaged)
            addManyMembers();
        Clock::setNow(QDateTime(QDate(2026, 5, 31), QTime(9, 0, 1)));
    }

    Db::close();
    ASSERT_TRUE(QFile::remove(real));
    ASSERT_TRUE(Db::open(backup));
    restoreFrom(backup);
    EXPECT_EQ(program.dialogs.texts().last(),
              QStringLiteral("对不起, 恢复失败, 请检查后重试!\n原因: 找不到数据库文件 ") + live);
    EXPECT_EQ(ended, 1);
}

// Restored by root, the database stays its owner's, with its mode: the
// file that takes its place is given to the owner before it goes in.
TEST_F(DatabaseManagerTest, ARestoreByRootLeavesTheDatabaseToItsOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root gives a file to another user";
    const passwd *owner = getpwnam("nobody");
    ASSERT_NE(owner, nullptr);
    const QString live = QFileInfo(program.file(QStringLiteral("DataBase/SoftBase.db"))).canonicalFilePath();
    const QString backup = outside.filePath(QStringLiteral("b.bak"));
    ASSERT_TRUE(Db::snapshot(backup));
    ASSERT_EQ(QProcess::execute(QStringLiteral("chown"),
                                {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(owner->pw_uid).arg(owner->pw_gid),
                                 program.path(), QFileInfo(live).path()}),
              0);
    ASSERT_TRUE(QFile::setPermissions(live, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

    restoreFrom(backup);
    ASSERT_EQ(program.dialogs.texts().last(), QStringLiteral("成功恢复数据！\n本程序现在退出, 请重新启动本程序."));
    // So is the kept copy, which the shop may have to copy back.
    const QString kept = QFileInfo(live).dir().filePath(QStringLiteral("SoftBase_20260531090000.bak"));
    for (const QString &file : {live, kept}) {
        struct stat restored = {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &restored), 0) << file.toStdString();
        EXPECT_EQ(restored.st_uid, owner->pw_uid) << file.toStdString();
        EXPECT_EQ(restored.st_gid, owner->pw_gid) << file.toStdString();
        EXPECT_EQ(restored.st_mode & 07777, 0640u) << file.toStdString();
    }

    // The owner starts the program on it next, in a process of its own.
    const SecondCopy::Start asOwner = SecondCopy::start(program.path(), QString::fromLocal8Bit(owner->pw_name));
    EXPECT_EQ(asOwner.boxes, QStringList());
    EXPECT_EQ(asOwner.logins, 1);
}

// A restore puts a new file in the database's place, and this copy's guard
// holds it from before it is there: another copy started on the restored
// database, by its path or through a folder whose database is a hard link to
// it, is refused and names this copy. The file it replaced is let go.
TEST_F(DatabaseManagerTest, AfterARestoreTheGuardHoldsTheRestoredDatabase)
{
    const QString backup = outside.filePath(QStringLiteral("b.bak"));
    ASSERT_TRUE(Db::snapshot(backup));
    DatabaseGuard guard(QFileInfo(program.file(QStringLiteral("DataBase/SoftBase.db"))).canonicalFilePath());
    ASSERT_TRUE(guard.held());
    QTemporaryDir folders;
    const QString replaced = folders.filePath(QStringLiteral("replaced"));
    ASSERT_TRUE(SecondCopy::hardLinkedCopy(program.path(), replaced));

    restoreFrom(backup);
    ASSERT_EQ(program.dialogs.texts().last(), QStringLiteral("成功恢复数据！\n本程序现在退出, 请重新启动本程序."));
    const QString restored = folders.filePath(QStringLiteral("restored"));
    ASSERT_TRUE(SecondCopy::hardLinkedCopy(program.path(), restored));
    for (const QString &folder : {program.path(), restored})
        SecondCopy::expectRefused(folder, SecondCopy::userName());
    const SecondCopy::Start onReplaced = SecondCopy::start(replaced);
    EXPECT_EQ(onReplaced.boxes, QStringList());
    EXPECT_EQ(onReplaced.logins, 1) << "the file the restore replaced is nobody's database now";
}

namespace {

// Another program that takes the restored file for itself while the
// current database is kept (by a copy made with VACUUM INTO, when the
// restored file waits under its temporary name): the restore cannot open it.
struct OtherProgram
{
    explicit OtherProgram(const QString &live) : file(live + QStringLiteral(".restore"))
    {
        sqlite3_trace_v2(sqliteHandle(), SQLITE_TRACE_STMT,
                         [](unsigned, void *context, void *, void *sql) {
                             auto *o = static_cast<OtherProgram *>(context);
                             if (!o->db && qstrnicmp(static_cast<const char *>(sql), "VACUUM INTO", 11) == 0
                                 && sqlite3_open(QFile::encodeName(o->file).constData(), &o->db) == SQLITE_OK)
                                 sqlite3_exec(o->db,
                                              "PRAGMA journal_mode=DELETE; PRAGMA locking_mode=EXCLUSIVE; "
                                              "BEGIN EXCLUSIVE; update AdminInfo set UserName=UserName",
                                              nullptr, nullptr, nullptr);
                             return 0;
                         },
                         this);
    }
    ~OtherProgram() { sqlite3_close(db); }
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    QString file;
    sqlite3 *db = nullptr;
};

} // namespace

// A restored file that cannot be opened gives way to the kept copy, put
// back as a new file: the guard holds that one, by its path and through a
// hard link.
TEST_F(DatabaseManagerTest, TheCopyPutBackAfterARestoreThatCannotBeOpenedIsGuarded)
{
    const QString backup = backupOfOneOfTwo();
    const QString live = liveFile();
    DatabaseGuard guard(live);
    ASSERT_TRUE(guard.held());

    OtherProgram other(live);
    restoreFrom(backup);
    ASSERT_TRUE(other.db) << "the other program took the restored file";
    EXPECT_EQ(program.dialogs.texts().last(),
              QStringLiteral("对不起, 恢复失败, 请检查后重试!\n原因: 恢复后的数据库无法打开 (%1), 已换回原数据库.")
                  .arg(Db::BusyRefusal.chopped(1)));
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(count(QStringLiteral("CustomerInfo")), 2);

    QTemporaryDir folders;
    const QString putBack = folders.filePath(QStringLiteral("put-back"));
    ASSERT_TRUE(SecondCopy::hardLinkedCopy(program.path(), putBack));
    for (const QString &folder : {program.path(), putBack})
        SecondCopy::expectRefused(folder, SecondCopy::userName());
}

// The same when the kept copy cannot be copied back (a full disk): the note
// does not say the database is back; it says where the kept copy lies and
// what the shop must do, and the program ends without a database rather
// than work on one it cannot open.
TEST_F(DatabaseManagerTest, ADatabaseThatCannotBePutBackIsSaidAndTheProgramEnds)
{
    const QString backup = backupOfOneOfTwo();
    const QString live = liveFile();

    OtherProgram other(live);
    // The disk fills once the restored file is in.
    const auto copyWriteError = Db::copyWriteError;
    Db::copyWriteError = [&other](const QString &) { return other.db ? ENOSPC : 0; };
    restoreFrom(backup);
    Db::copyWriteError = copyWriteError;
    ASSERT_TRUE(other.db) << "the other program took the restored file";
    const QString kept = QFileInfo(live).dir().filePath(QStringLiteral("SoftBase_20260531090000.bak"));
    EXPECT_EQ(program.dialogs.texts().last(),
              QStringLiteral(
                  "对不起, 恢复失败, 请检查后重试!\n原因: 恢复后的数据库无法打开 (%3), 原数据库也未能换回 (无法写入 "
                  "%1.restore: 磁盘空间不足). 原数据库保存在 %2, 请将它复制为 %1 后再启动本程序.\n"
                  "本程序现在退出.")
                  .arg(live, kept, Db::BusyRefusal.chopped(1)));
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(Db::isOpen());
    EXPECT_FALSE(QFile::exists(live + QStringLiteral(".restore")));
    sqlite3_close(other.db);
    other.db = nullptr;
    ASSERT_TRUE(Db::open(kept));
    EXPECT_EQ(count(QStringLiteral("CustomerInfo")), 2) << "the kept copy holds the database as it was";
}

// The database put back after a restored file that cannot be opened may not
// open either (another program took it at once): the note says why each
// open failed and where the kept copy lies for the shop to copy back, and
// the program ends.
TEST_F(DatabaseManagerTest, ADatabasePutBackThatCannotBeOpenedIsSaidWithWhereTheKeptCopyLies)
{
    const QString backup = backupOfOneOfTwo();
    const QString live = liveFile();

    OtherProgram other(live);
    // The other program takes the copy put back as it is made.
    sqlite3 *putBack = nullptr;
    const auto copyWriteError = Db::copyWriteError;
    Db::copyWriteError = [&other, &putBack](const QString &target) {
        if (other.db && !putBack && sqlite3_open(QFile::encodeName(target).constData(), &putBack) == SQLITE_OK)
            sqlite3_exec(putBack, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        return 0;
    };
    restoreFrom(backup);
    Db::copyWriteError = copyWriteError;
    sqlite3_close(putBack);
    ASSERT_TRUE(other.db) << "the other program took the restored file";
    const QString kept = QFileInfo(live).dir().filePath(QStringLiteral("SoftBase_20260531090000.bak"));
    EXPECT_EQ(program.dialogs.texts().last(),
              QStringLiteral(
                  "对不起, 恢复失败, 请检查后重试!\n原因: 恢复后的数据库无法打开 (%3), 原数据库已换回, 但无法打开 "
                  "(%3). 原数据库保存在 %2, 请将它复制为 %1 后再启动本程序.\n本程序现在退出.")
                  .arg(live, kept, Db::BusyRefusal.chopped(1)));
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(Db::isOpen());
}

// A restored file that another copy of the program holds cannot take the
// database's place: the note says why, and the database stays as it was,
// open.
TEST_F(DatabaseManagerTest, ARestoredFileThatCannotTakeTheDatabasesPlaceIsSaidWithWhy)
{
    const QString backup = backupOfOneOfTwo();
    const QString live = liveFile();
    DatabaseGuard guard(live);
    ASSERT_TRUE(guard.held());
    // The other copy locks the restored file while the database is kept.
    struct OtherCopy
    {
        QString file;
        int fd = -1;
    } other{live + QStringLiteral(".restore")};
    sqlite3_trace_v2(
        sqliteHandle(), SQLITE_TRACE_STMT,
        [](unsigned, void *context, void *, void *sql) {
            auto *o = static_cast<OtherCopy *>(context);
            if (o->fd < 0 && qstrnicmp(static_cast<const char *>(sql), "VACUUM INTO", 11) == 0) {
                o->fd = ::open(QFile::encodeName(o->file).constData(), O_RDWR | O_CLOEXEC);
                struct flock lock = {};
                lock.l_type = F_WRLCK;
                lock.l_start = off_t(DatabaseGuard::kGuardByte);
                lock.l_len = 1;
                ::fcntl(o->fd, F_OFD_SETLK, &lock);
            }
            return 0;
        },
        &other);
    restoreFrom(backup);
    ::close(other.fd);
    ASSERT_GE(other.fd, 0);
    EXPECT_EQ(program.dialogs.texts().last(),
              QStringLiteral(
                  "对不起, 恢复失败, 请检查后重试!\n原因: 无法替换数据库文件 (另一个本程序副本正在使用该文件)."));
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(count(QStringLiteral("CustomerInfo")), 2);
}

// A backup that is a plain copy of a database in write-ahead log mode (as a
// shop may keep one): the check of it makes no log and index of its own
// beside the database, and what a restore cut off by a crash left under the
// name of the restore's file is cleared first and taken for nothing. A
// restore that succeeds leaves beside the database only the database, its
// lock file and the kept copy, and nothing beside the backup.
TEST_F(DatabaseManagerTest, ARestoreLeavesNothingOfItsOwnBehind)
{
    Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1) values('before')"));
    const QString live = QFileInfo(program.file(QStringLiteral("DataBase/SoftBase.db"))).canonicalFilePath();
    Db::exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const QString plain = outside.filePath(QStringLiteral("SoftBase.db"));
    ASSERT_TRUE(QFile::copy(live, plain));
    QFile header(plain);
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    ASSERT_EQ(header.read(20).mid(18), QByteArray("\2\2")) << "a copy of a database in write-ahead log mode";
    header.close();
    Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1) values('after')"));
    DatabaseGuard guard(live);
    ASSERT_TRUE(guard.held());
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        QFile left(live + QStringLiteral(".restore") + QLatin1String(suffix));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write(QByteArray(4096, 'x'));
    }

    restoreFrom(plain);
    ASSERT_EQ(program.dialogs.texts().last(), QStringLiteral("成功恢复数据！\n本程序现在退出, 请重新启动本程序."));
    EXPECT_EQ(QDir(QFileInfo(live).path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral("SoftBase.db"), QStringLiteral("SoftBase.db.lock"),
                           QStringLiteral("SoftBase_20260531090000.bak")}));
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("SoftBase.db")}));
    ASSERT_TRUE(Db::open(live));
    EXPECT_EQ(Db::rows(QStringLiteral("select CardsName1 from CustomerInfo")).size(), 1);
}

TEST_F(DatabaseManagerTest, CompactionKeepsEveryRow)
{
    Db::Transaction rows;
    for (int i = 0; i < 300; ++i) {
        Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,CName1) values(?,?)"),
                 {QString::number(i), QString(200, QLatin1Char('x'))});
        Db::exec(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash) values(?,?,?)"), {i, i, i * 0.5});
    }
    Db::exec(QStringLiteral("delete from CustomerInfo where CardsName1 >= '2'"));
    rows.commit();
    const int members = count(QStringLiteral("CustomerInfo"));
    const int deposits = count(QStringLiteral("Deposit"));
    const int rights = count(QStringLiteral("UserRights"));
    open();
    program.dialogs.answer(false);
    window->btn21->click();
    EXPECT_EQ(program.dialogs.records().size(), 1);
    program.dialogs.answer(true);
    window->btn21->click();
    EXPECT_EQ(program.dialogs.texts().last(), QStringLiteral("数据库压缩/修复成功!"));
    EXPECT_EQ(count(QStringLiteral("CustomerInfo")), members);
    EXPECT_EQ(count(QStringLiteral("Deposit")), deposits);
    EXPECT_EQ(count(QStringLiteral("UserRights")), rights);
    EXPECT_DOUBLE_EQ(Db::scalar(QStringLiteral("select Cash from Deposit where SerialNO='299'")).toDouble(), 149.5);
}

TEST_F(DatabaseManagerTest, InitialisationIsForAdminOnlyAndEmptiesItsTables)
{
    const QStringList kept = {QStringLiteral("AdminInfo"),        QStringLiteral("UserRights"),
                              QStringLiteral("ProductType"),      QStringLiteral("MeasurementType"),
                              QStringLiteral("UnitOfMeasurement"), QStringLiteral("MembershipLevel"),
                              QStringLiteral("MBlackList"),       QStringLiteral("DepositMethod"),
                              QStringLiteral("RechargeWay"),      QStringLiteral("AttendanceSet"),
                              QStringLiteral("ConsumerTempTable")};
    ASSERT_EQ(DatabaseManager::initialisedTables().size(), 34);
    for (const QString &table : DatabaseManager::initialisedTables() + kept)
        Db::exec(QStringLiteral("insert into ") + table + QStringLiteral(" default values"));

    // A user of a group with the menu right is still refused.
    Session::LoginUser = QStringLiteral("boss");
    open();
    window->btn5->click();
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_EQ(program.dialogs.records()[0].text, QStringLiteral("对不起, 只有\"Admin\"用户有此数据库初始化权限!"));
    EXPECT_EQ(program.dialogs.records()[0].countdownMs, 5000);
    EXPECT_EQ(count(QStringLiteral("CustomerInfo")), 1);

    Session::LoginUser = QStringLiteral("admin");
    program.dialogs.answer(false);
    window->btn5->click();
    EXPECT_EQ(count(QStringLiteral("CustomerInfo")), 1);
    program.dialogs.answer(true);
    window->btn5->click();
    EXPECT_EQ(program.dialogs.texts().last(), QStringLiteral("数据库初始化成功!"));
    for (const QString &table : DatabaseManager::initialisedTables())
        EXPECT_EQ(count(table), 0) << table.toStdString();
    for (const QString &table : kept)
        EXPECT_GE(count(table), 1) << table.toStdString();
}

TEST_F(DatabaseManagerTest, ClearingByDatesTakesBothWholeDaysAndTheReturnLines)
{
    const QList<QPair<QString, QString>> tables = {
        {QStringLiteral("ChangingCardRecord"), QStringLiteral("QueryDate")},
        {QStringLiteral("ConsumerRecord"), QStringLiteral("QueryDate")},
        {QStringLiteral("ConsumerRecordList"), QStringLiteral("QueryDate")},
        {QStringLiteral("ConsumerTimeRecord"), QStringLiteral("QueryDate")},
        {QStringLiteral("CustomerReturn"), QStringLiteral("THdate")},
        {QStringLiteral("Deposit"), QStringLiteral("querydate")},
        {QStringLiteral("DetailsOfRewardAndPunishment"), QStringLiteral("QueryDate")},
        {QStringLiteral("Including"), QStringLiteral("QueryDate")},
        {QStringLiteral("IncomeAndExpenseItems"), QStringLiteral("AddDate")},
        {QStringLiteral("MemberAddAndDelRecords"), QStringLiteral("ADDDate")},
        {QStringLiteral("MembershipInfoSetList"), QStringLiteral("QueryDate")},
        {QStringLiteral("MembershipRenewalList"), QStringLiteral("QueryDate")},
        {QStringLiteral("PointCashback"), QStringLiteral("QueryDate")},
        {QStringLiteral("PointSetRecord"), QStringLiteral("OperatorTime")},
        {QStringLiteral("Prepaid"), QStringLiteral("QueryDate")},
        {QStringLiteral("RewardsAndPunishmentList"), QStringLiteral("AddDate")},
    };
    const QStringList inside = {QStringLiteral("2026/03/01"), QStringLiteral("2026/03/15"),
                                QStringLiteral("2026/03/31 23:59:59")};
    const QStringList outsideRange = {QStringLiteral("2026/02/28 23:59:59"), QStringLiteral("2026/04/01")};
    Db::Transaction rows;
    for (const auto &[table, column] : tables)
        for (const QString &date : inside + outsideRange)
            Db::exec(QStringLiteral("insert into %1(%2) values(?)").arg(table, column), {date});
    Db::exec(QStringLiteral("update CustomerReturn set THCode='TH'||rowid"));
    for (const QVariantMap &r : Db::rows(QStringLiteral("select THCode from CustomerReturn")))
        Db::exec(QStringLiteral("insert into CustomerReturnList(THCode) values(?)"), {r.value(QStringLiteral("THCode"))});
    rows.commit();

    open();
    window->dtp1->setDate(QDate(2026, 3, 1));
    window->dtp2->setDate(QDate(2026, 3, 31));
    program.dialogs.answer(false);
    window->btn4->click();
    EXPECT_EQ(count(QStringLiteral("Deposit")), 5);
    program.dialogs.answer(true);
    window->btn4->click();
    EXPECT_EQ(program.dialogs.texts().last(), QStringLiteral("数据清空成功!"));
    for (const auto &[table, column] : tables) {
        EXPECT_EQ(count(table), 2) << table.toStdString();
        EXPECT_EQ(count(table, QStringLiteral("substr(%1,1,7)='2026/03'").arg(column)), 0) << table.toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("CustomerReturnList")), 2);
    EXPECT_EQ(count(QStringLiteral("CustomerReturnList"),
                    QStringLiteral("THCode not in (select THCode from CustomerReturn)")),
              0);

    // A from-date after the to-date deletes nothing.
    window->dtp1->setDate(QDate(2026, 4, 2));
    window->dtp2->setDate(QDate(2026, 2, 1));
    program.dialogs.answer(true);
    window->btn4->click();
    EXPECT_EQ(count(QStringLiteral("Deposit")), 2);
}

namespace {

class ClearingByMemberTest : public DatabaseManagerTest
{
protected:
    void SetUp() override
    {
        DatabaseManagerTest::SetUp();
        for (const QString &member : {QStringLiteral("305419896"), QStringLiteral("111")}) {
            for (const auto &[table, column] : memberTables)
                Db::exec(QStringLiteral("insert into %1(%2) values(?)").arg(table, column), {member});
            Db::exec(QStringLiteral("update ConsumerRecord set SerialNO='CP'||MemberCode where MemberCode=?"), {member});
            Db::exec(QStringLiteral("insert into ConsumerRecordList(SerialNO) values(?)"), {QStringLiteral("CP") + member});
            Db::exec(QStringLiteral("update CustomerReturn set THCode='TH'||MCode where MCode=?"), {member});
            Db::exec(QStringLiteral("insert into CustomerReturnList(THCode) values(?)"), {QStringLiteral("TH") + member});
        }
        Db::exec(QStringLiteral("insert into Deposit(MemberNO) values('305419896开卡费用')"));
        Db::exec(QStringLiteral("insert into MBlackList default values"));
    }
    // Rows of every member table, the lines and the card fee.
    int everything() const
    {
        int n = count(QStringLiteral("ConsumerRecordList")) + count(QStringLiteral("CustomerReturnList"));
        for (const auto &[table, column] : memberTables)
            n += count(table);
        return n;
    }
    void expectOnly111Left()
    {
        for (const auto &[table, column] : memberTables) {
            EXPECT_EQ(count(table, column + QStringLiteral("='305419896'")), 0) << table.toStdString();
            EXPECT_EQ(count(table, column + QStringLiteral("='111'")), 1) << table.toStdString();
        }
        EXPECT_EQ(count(QStringLiteral("ConsumerRecordList")), 1);
        EXPECT_EQ(count(QStringLiteral("CustomerReturnList")), 1);
        EXPECT_EQ(count(QStringLiteral("Deposit"), QStringLiteral("MemberNO='305419896开卡费用'")), 1);
    }
    const QList<QPair<QString, QString>> memberTables = {
        {QStringLiteral("CustomerInfo"), QStringLiteral("CardsName1")},
        {QStringLiteral("ChangingCardRecord"), QStringLiteral("NewCard")},
        {QStringLiteral("ConsumerRecord"), QStringLiteral("MemberCode")},
        {QStringLiteral("ConsumerTimeRecord"), QStringLiteral("CardName1")},
        {QStringLiteral("CustomerReturn"), QStringLiteral("MCode")},
        {QStringLiteral("Deposit"), QStringLiteral("MemberNO")},
        {QStringLiteral("DepositRanking"), QStringLiteral("MemberNO")},
        {QStringLiteral("MemberAddAndDelRecords"), QStringLiteral("CardNO")},
        {QStringLiteral("MemberBirthdayReminder"), QStringLiteral("CardsName1")},
        {QStringLiteral("MemberConsumerRanking"), QStringLiteral("MemberCode")},
        {QStringLiteral("MembershipInfoSetList"), QStringLiteral("MemberNO")},
        {QStringLiteral("MembershipRenewalList"), QStringLiteral("MemberNO")},
        {QStringLiteral("PointCashback"), QStringLiteral("MemberTID")},
        {QStringLiteral("PointsAdd"), QStringLiteral("TID")},
        {QStringLiteral("PointSetRecord"), QStringLiteral("TID")},
        {QStringLiteral("Prepaid"), QStringLiteral("MemberNo1")},
    };
};

} // namespace

TEST_F(ClearingByMemberTest, TypedNumberClearsThatMemberOnly)
{
    open();
    window->btn6->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("会员编号不允许为空!")});

    // F2 without a card reader: the member number box.
    window->activateWindow();
    QApplication::processEvents();
    window->btn4->setFocus();
    window->act1->trigger();
    EXPECT_TRUE(window->edtMCODE->hasFocus());

    QTest::keyClicks(window->edtMCODE, QStringLiteral("3054 19896"));
    EXPECT_EQ(window->edtMCODE->text(), QStringLiteral("305419896"));
    program.dialogs.answer(false);
    QTest::keyClick(window->edtMCODE, Qt::Key_Return);
    EXPECT_EQ(count(QStringLiteral("CustomerInfo")), 2);

    program.dialogs.answer(true);
    QTest::keyClick(window->edtMCODE, Qt::Key_Return);
    EXPECT_EQ(program.dialogs.texts().last(), QStringLiteral("数据清空成功!"));
    EXPECT_EQ(window->edtMCODE->text(), QStringLiteral("305419896"));
    expectOnly111Left();
    EXPECT_EQ(count(QStringLiteral("MBlackList")), 1);
}

TEST_F(ClearingByMemberTest, InjectionTextDeletesNothing)
{
    open();
    const int before = everything();
    for (const QString &text : {QStringLiteral("'or'1'='1"), QStringLiteral("1' OR '1'='1"), QStringLiteral("%")}) {
        window->edtMCODE->setText(text);
        program.dialogs.answer(true);
        window->btn6->click();
        EXPECT_EQ(everything(), before) << text.toStdString();
    }
    QTest::keyClicks(window->edtMCODE, QStringLiteral("abc"));
    EXPECT_TRUE(window->edtMCODE->text().endsWith(QStringLiteral("ABC")));
}

TEST_F(ClearingByMemberTest, AFailingStatementDeletesNothing)
{
    Db::exec(QStringLiteral("drop table PointsAdd"));
    open();
    window->edtMCODE->setText(QStringLiteral("305419896"));
    program.dialogs.answer(true);
    window->btn6->click();
    EXPECT_EQ(program.dialogs.texts().last(), QStringLiteral("对不起, 数据清空失败!\n原因: 数据库出错 (错误代码 1)."));
    EXPECT_EQ(count(QStringLiteral("CustomerInfo")), 2);
    EXPECT_EQ(count(QStringLiteral("ConsumerRecordList")), 2);
}

TEST_F(ClearingByMemberTest, MemberReadFromTheCard)
{
    Session::IsICCard = true;
    layIssued();
    open();
    program.dialogs.answer(true);
    const int beeps = SimulatedReader::beeps();
    window->btnReadCard->click();
    EXPECT_EQ(window->edtMCODE->text(), QStringLiteral("305419896"));
    EXPECT_GT(SimulatedReader::beeps(), beeps);
    EXPECT_EQ(program.dialogs.texts().last(), QStringLiteral("数据清空成功!"));
    expectOnly111Left();
}

TEST_F(DatabaseManagerTest, ClosingKeepsTheAutomaticBackupSettings)
{
    // Ticked without a folder: asked for one; cancelled, the window stays.
    program.setting(QStringLiteral("BasicConfiguration"), QStringLiteral("AutoBackupPath"), QString());
    open();
    EXPECT_EQ(window->edt3->text(), QString());
    program.dialogs.answer(QVariant()); // folder picker cancelled
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->chk1->isChecked());
    EXPECT_EQ(program.setting(QStringLiteral("BasicConfiguration"), QStringLiteral("AutoBackup")), QStringLiteral("0"));
    window->close();
    EXPECT_FALSE(window->isVisible());

    // Ticking the box without a folder is refused.
    open();
    window->chk1->click();
    EXPECT_FALSE(window->chk1->isChecked());
    EXPECT_EQ(program.dialogs.texts().last(), QStringLiteral("当前数据库自动备份路径不存在, 请先选择路径！"));

    // A folder that cannot be written is refused; a good one is kept.
    program.dialogs.answer(outside.path() + QStringLiteral("/missing"));
    window->btn3->click();
    EXPECT_EQ(program.dialogs.texts().last(), QStringLiteral("对不起, 该目录无法写入, 请重新选择!"));
    EXPECT_EQ(window->edt3->text(), QString());
    program.dialogs.answer(outside.path());
    window->btn3->click();
    window->chk1->click();
    EXPECT_TRUE(window->chk1->isChecked());
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(program.setting(QStringLiteral("BasicConfiguration"), QStringLiteral("AutoBackup")), QStringLiteral("1"));
    EXPECT_EQ(program.setting(QStringLiteral("BasicConfiguration"), QStringLiteral("AutoBackupPath")), outside.path());
}

// At its opening size, with the default font and a 1.5 times larger one: the
// path boxes show a folder's path whole, the member number box its ten
// digits, and every wrapped note all its lines.
TEST_F(DatabaseManagerTest, BoxesShowAPathAndNotesEveryLineAtEitherFont)
{
    atDefaultAndLargerFont([this](double scale) {
        open();
        QApplication::processEvents();
        for (QLineEdit *path : {window->edt1, window->edt2, window->edt3})
            EXPECT_GE(path->width(), boxWidthFor(*path, QStringLiteral("/home/shop/QuillmarkIC/Backup")))
                << path->objectName().toStdString();
        EXPECT_GE(window->edtMCODE->width(), boxWidthFor(*window->edtMCODE, QStringLiteral("3000000000")));
        for (const QLabel *note : window->findChildren<QLabel *>())
            if (note->wordWrap()) {
                EXPECT_GE(note->height(), note->heightForWidth(note->width())) << note->text().toStdString();
            }
        keepPicture(*window, scale == 1.0 ? QStringLiteral("DatabaseManager") : QStringLiteral("DatabaseManager-larger"));
        window->close();
        window.reset();
    });
}


// Compaction and initialisation at the opening size, with the default font
// and a 1.5 times larger one: each note stands to the right of its own
// button, on that button's line and not on the other's, so the warning of the
// clearing is read with the clearing; each caption shows whole.
TEST_F(DatabaseManagerTest, EachNoteStandsBesideItsOwnButton)
{
    atDefaultAndLargerFont([this](double) {
        open();
        QApplication::processEvents();
        const auto noteOf = [this](const QString &text) -> const QLabel * {
            for (const QLabel *label : window->findChildren<QLabel *>())
                if (label->text().contains(text))
                    return label;
            return nullptr;
        };
        const QLabel *compaction = noteOf(QStringLiteral("* 数据压缩/修复: "));
        const QLabel *initialisation = noteOf(QStringLiteral("* 数据库初始化: "));
        ASSERT_TRUE(compaction && initialisation);
        const auto at = [this](const QWidget *w) { return QRect(w->mapTo(window.get(), QPoint()), w->size()); };
        const auto onLineOf = [](const QRect &note, const QRect &button) {
            return note.top() <= button.center().y() && button.center().y() <= note.bottom();
        };
        const std::tuple<const QPushButton *, const QLabel *, const QLabel *> pairs[] = {
            {window->btn21, compaction, initialisation}, {window->btn5, initialisation, compaction}};
        for (const auto &[button, own, other] : pairs) {
            SCOPED_TRACE(button->text().toStdString());
            const QRect b = at(button);
            EXPECT_GT(at(own).left(), b.right());
            EXPECT_LT(at(own).left() - b.right(), b.width() / 2) << "close beside it";
            EXPECT_TRUE(onLineOf(at(own), b));
            EXPECT_FALSE(onLineOf(at(other), b));
            EXPECT_GE(button->width(), button->sizeHint().width());
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QRect inside = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            EXPECT_LE(QFontMetricsF(button->font()).horizontalAdvance(button->text()), inside.width());
        }
        window->close();
        window.reset();
    });
}

TEST(SecondCopyChild, Starts)
{
    SecondCopy::child();
}
