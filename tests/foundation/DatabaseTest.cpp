#include "foundation/Database.h"

#include "TestProgram.h"

#include <QFile>

TEST_F(ProgramTest, DateFilterIncludesBothEndsAndTextComparesWithoutCase)
{
    for (const char *d : {"2014/02/28", "2014/03/01", "2014/03/15", "2014/03/31", "2014/04/01"})
        Db::exec("insert into Deposit (SerialNO, MemberNO, Cash, querydate) values (?, ?, ?, ?)",
                 {"s", "m", "10", QString::fromLatin1(d)});
    EXPECT_EQ(Db::scalar("select count(*) from Deposit where querydate between ? and ?",
                         {"2014/03/01", "2014/03/31"}).toInt(), 3);
    EXPECT_TRUE(Db::exists("select * from AdminInfo where UserName = ?", {"ADMIN"}));
    // an apostrophe is a value, not SQL
    Db::exec("insert into MBlackList (CardNo, MName, TID) values (?, ?, ?)", {"1", "O'Brien'; drop table x;--", ""});
    EXPECT_EQ(Db::scalar("select MName from MBlackList where CardNo = ?", {"1"}).toString(),
              "O'Brien'; drop table x;--");
}

TEST_F(ProgramTest, TransactionLeavesNothingOfAFailedOperation)
{
    try {
        Db::Transaction t;
        Db::exec("insert into Deposit (SerialNO, MemberNO, Cash) values (?, ?, ?)", {"1", "m", "5"});
        Db::exec("insert into NoSuchTable values (1)");
        t.commit();
        FAIL() << "the second statement should fail";
    } catch (const Db::Error &) {
    }
    EXPECT_EQ(Db::scalar("select count(*) from Deposit").toInt(), 0);
    {
        Db::Transaction t;
        Db::exec("insert into Deposit (SerialNO, MemberNO, Cash) values (?, ?, ?)", {"2", "m", "5"});
        t.commit();
    }
    EXPECT_EQ(Db::scalar("select count(*) from Deposit").toInt(), 1);
}

TEST_F(ProgramTest, OpenRefusesWhatIsNotADatabaseOfThisSystem)
{
    const QString garbage = program.file("garbage.db");
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a database at all, just some text");
    f.close();
    EXPECT_FALSE(Db::open(program.file("missing.db")));
    EXPECT_FALSE(QFile::exists(program.file("missing.db")));
    EXPECT_FALSE(Db::open(garbage));
    // an SQLite file without the system's tables
    const QString empty = program.file("empty.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "emptycheck");
        db.setDatabaseName(empty);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("create table t (a)");
        db.close();
    }
    QSqlDatabase::removeDatabase("emptycheck");
    EXPECT_FALSE(Db::open(empty));
    EXPECT_FALSE(Db::isSystemDatabase(empty));
    EXPECT_TRUE(Db::open(program.file("DataBase/SoftBase.db")));
}

TEST_F(ProgramTest, DatabaseAndSettingsFilesAreReadableByTheirOwnerOnly)
{
    for (const char *file : {"DataBase/SoftBase.db", "Sysconfig.ini"}) {
        const auto perms = QFile::permissions(program.file(QString::fromLatin1(file)));
        EXPECT_TRUE(perms & QFile::ReadOwner) << file;
        EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)) << file;
    }
}
