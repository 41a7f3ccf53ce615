// The database keeps a write-ahead log with full syncs; its copies (backups,
// the exit backup) are single files; a restore never leaves a log of the old
// file to be replayed over the restored one.

#include "TestProgram.h"

#include "admin/DatabaseManager.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Session.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

// A plain TEST, so it builds its own TestProgram instead of using a fixture.
TEST(WriteAheadLog, TheDatabaseLogsAheadWithFullSyncsAndItsCopiesAreSingleFiles)
{
    TestProgram program;
    EXPECT_EQ(Db::scalar("PRAGMA journal_mode").toString(), "wal");
    EXPECT_EQ(Db::scalar("PRAGMA synchronous").toInt(), 2); // FULL
    // This row is written through the log and looked for later in the copy, showing that the
    // snapshot carries what the live database holds.
    Db::exec("insert into CustomerInfo(CardsName1) values('1001')");
    // the log holds the latest sales: readable by the owner only, as the file
    for (const char *file : {"DataBase/SoftBase.db-wal", "DataBase/SoftBase.db-shm"}) {
        const auto perms = QFile::permissions(program.file(QString::fromLatin1(file)));
        EXPECT_TRUE(perms & QFile::ReadOwner) << file;
        EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)) << file;
    }

    QTemporaryDir outside;
    const QString copy = outside.filePath("copy.bak");
    // The copy is written outside the program folder; group and other permissions must stay off on
    // it.
    ASSERT_TRUE(Db::snapshot(copy));
    EXPECT_FALSE(QFile::permissions(copy) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther))
        << "a copy of the books is the owner's only";
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // In an SQLite header, bytes 18 and 19 are the write and read format versions: 1 means
    // rollback journal, 2 would mean WAL. With 1, the copy opens without a companion log file.
    const QByteArray head = f.read(20);
    EXPECT_EQ(head.at(18), 1); // the rollback journal: nothing of it lives in another file
    EXPECT_EQ(head.at(19), 1);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "copycheck");
        db.setDatabaseName(copy);
        // Opened read-only, so checking the copy creates no journal or log beside it.
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("select count(*) from CustomerInfo where CardsName1='1001'") && q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        db.close();
    }
    // The QSqlDatabase object went out of scope with the brace above, as Qt requires before a
    // connection is removed.
    QSqlDatabase::removeDatabase("copycheck");
    EXPECT_FALSE(QFile::exists(copy + "-wal"));
}

TEST(WriteAheadLog, ARestoreIsRefusedWhileAnotherProgramStillHasTheLogOpen)
{
    TestProgram program;
    // Sets the session user and pins the clock, so the restore runs as a known user at a known
    // time.
    Session::LoginUser = QStringLiteral("admin");
    Session::IsICCard = false;
    Clock::setNow(QDateTime(QDate(2026, 5, 31), QTime(9, 0, 0)));
    const auto endProgram = DatabaseManager::EndProgram;
    int ended = 0;
    // A successful restore ends the program, so EndProgram is swapped for a counter and put back
    // at the end of the test.
    DatabaseManager::EndProgram = [&ended] { ++ended; };

    QTemporaryDir outside;
    const QString backup = outside.filePath("b.bak");
    Db::exec("insert into CustomerInfo(CardsName1) values('before')");
    // The backup holds only 'before'; 'after' goes into the live file, so a restore shows up as
    // the count falling from 2 to 1.
    ASSERT_TRUE(Db::snapshot(backup));
    Db::exec("insert into CustomerInfo(CardsName1) values('after')");
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "otherprogram");
        other.setDatabaseName(program.file("DataBase/SoftBase.db"));
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("select count(*) from CustomerInfo") && q.next());
        // finish() releases the statement but keeps the connection open, and that open connection
        // is what makes the restore refuse.
        q.finish();

        DatabaseManager window;
        window.show();
        window.edt2->setText(backup);
        // Answers yes to the restore question.
        program.dialogs.answer(true);
        window.btn2->click();
        EXPECT_EQ(program.dialogs.texts().last(), "对不起, 恢复失败, 请检查后重试!\n原因: 另一程序正在使用数据库, 请稍后再试.");
        EXPECT_EQ(ended, 0);
        ASSERT_TRUE(Db::isOpen());
        // After the refusal the live database is still open and still has both rows.
        EXPECT_EQ(Db::scalar("select count(*) from CustomerInfo").toInt(), 2);
        window.edt2->clear();
        other.close();
    }
    QSqlDatabase::removeDatabase("otherprogram");

    // the other program gone, the same restore goes through
    DatabaseManager window;
    window.show();
    window.edt2->setText(backup);
    program.dialogs.answer(true);
    window.btn2->click();
    EXPECT_EQ(program.dialogs.texts().last(), "成功恢复数据！\n本程序现在退出, 请重新启动本程序.");
    EXPECT_EQ(ended, 1);
    // The program would have ended, so the test reopens the file itself; one row shows the backup
    // replaced it and no log of the old file was replayed.
    ASSERT_TRUE(Db::open(program.file("DataBase/SoftBase.db")));
    EXPECT_EQ(Db::scalar("select count(*) from CustomerInfo").toInt(), 1);
    window.edt2->clear();
    DatabaseManager::EndProgram = endProgram;
}
