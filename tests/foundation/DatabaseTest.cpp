#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/grid/DataGrid.h"

#include "DamagedFile.h"
#include "DatabaseLock.h"
#include "LogCapture.h"
#include "OtherUser.h"
#include "PlantedLink.h"
#include "TestProgram.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QTemporaryDir>

#include <functional>
#include <random>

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

TEST_F(ProgramTest, AContainsTestFindsTheTypedTextAnywhereAsItStands)
{
    for (const char *code : {"100012345", "A-7a_1%", "x\\y", "会员0012", "ab12CD"})
        Db::exec("insert into MBlackList (CardNo, MName, TID) values (?, ?, ?)", {QString::fromUtf8(code), "n", ""});
    const struct
    {
        const char *text;
        QStringList found;
    } cases[] = {
        {"123", {"100012345"}},
        {"0012", {"100012345", "会员0012"}},
        {"%", {"A-7a_1%"}},        // not a wildcard
        {"_", {"A-7a_1%"}},        // nor this
        {"\\", {"x\\y"}},      // nor the escape
        {"a_1", {"A-7a_1%"}},
        {"A", {"A-7a_1%", "ab12CD"}}, // letters without case
        {"b12cd", {"ab12CD"}},
        {"会员", {"会员0012"}},
        {"-7", {"A-7a_1%"}},
        {"999", {}},
    };
    for (const auto &c : cases) {
        QVariant value;
        const QString test = Db::containsTest("CardNo", QString::fromUtf8(c.text), value);
        QStringList found;
        QSqlQuery q = Db::readOnce("select CardNo from MBlackList where " + test + " order by CardNo", {value});
        while (q.next())
            found << q.value(0).toString();
        QStringList expected = c.found;
        expected.sort();
        found.sort();
        EXPECT_EQ(found, expected) << c.text;
    }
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

// A serial is free only when none of the columns it is looked for in holds it.
TEST_F(ProgramTest, AFreeSerialSkipsEverySecondTakenInAnyOfItsColumns)
{
    Db::exec("insert into Deposit (SerialNO, MemberNO, Cash) values (?, ?, ?)", {"X20240501083000", "m", "5"});
    Db::exec("insert into MBlackList (CardNo, MName, TID) values (?, ?, ?)", {"X20240501083001", "n", ""});
    const QDateTime moment(QDate(2024, 5, 1), QTime(8, 30, 0));
    const Db::SerialColumn deposit{"Deposit", "SerialNO"}, blackList{"MBlackList", "CardNo"};
    EXPECT_EQ(Db::freeSerial({deposit}, "X", "yyyyMMddHHmmss", moment), "X20240501083001");
    EXPECT_EQ(Db::freeSerial({blackList}, "X", "yyyyMMddHHmmss", moment), "X20240501083000");
    EXPECT_EQ(Db::freeSerial({deposit, blackList}, "X", "yyyyMMddHHmmss", moment), "X20240501083002");
    EXPECT_EQ(Db::freeSerial({blackList, deposit}, "Y", "yyyyMMddHHmmss", moment), "Y20240501083000");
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

// A page of a table damaged on the disk: the file opens (its tables and
// their first rows read), and the first statement that reads the page says
// that the file is damaged and names it. From then on nothing is written
// into that file, opened again or not: no statement, no transaction, no
// backup copy of it; the sound tables are still read.
TEST_F(ProgramTest, DamageMetInAReadStopsEveryWriteIntoTheFile)
{
    const QString file = program.file("DataBase/SoftBase.db");
    {
        Db::Transaction t;
        for (int i = 0; i < 3000; ++i)
            Db::exec("insert into Deposit (SerialNO, MemberNO, Cash, querydate) values (?, ?, ?, ?)",
                     {QString::number(i), "m", "10", "2014/03/01"});
        t.commit();
    }
    Db::close();
    const QString sound = program.file("DataBase/Sound.db");
    ASSERT_TRUE(QFile::copy(file, sound));
    ASSERT_TRUE(DamagedFile::damage(file, "Deposit", DamagedFile::MiddlePage));
    const QByteArray before = DamagedFile::hash(file);
    ASSERT_TRUE(Db::open(file));
    EXPECT_FALSE(Db::damaged()) << "the damage lies deeper than the first rows";
    EXPECT_EQ(Db::rows("select * from Deposit limit 10").size(), 10) << "rows before the damage";
    try {
        Db::rows("select * from Deposit");
        ADD_FAILURE() << "the damaged page was read as the end of the rows";
    } catch (const Db::Error &e) {
        EXPECT_EQ(e.reason(), Db::damageRefusal());
    }
    ASSERT_TRUE(Db::damaged());
    EXPECT_TRUE(Db::damageRefusal().startsWith("数据库文件已损坏: " + QDir::toNativeSeparators(file) + "\n"));
    EXPECT_TRUE(Db::damageRefusal().contains("数据库还原"));

    const QString backup = program.file("copy.bak");
    const std::function<void()> writes[] = {
        [] { Db::exec("insert into Suppliers (SupplierCode, VendorName) values (?, ?)", {"S1", "甲"}); },
        [] { Db::exec("delete from ConsumerTempTable"); },
        [] { Db::Transaction t; },
        [] { Db::exec("VACUUM"); },
        [&] {
            QString reason;
            if (!Db::snapshot(backup, &reason))
                throw Db::Error("no copy", reason);
        },
    };
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening == 0 ? "as met" : "opened again");
        for (const auto &write : writes) {
            try {
                write();
                ADD_FAILURE() << "written into a damaged file";
            } catch (const Db::Error &e) {
                EXPECT_EQ(e.reason(), Db::damageRefusal());
            }
        }
        EXPECT_EQ(Db::scalar("select count(*) from AdminInfo").toInt(), 1) << "a sound table is read";
        ASSERT_TRUE(Db::open(file));
        EXPECT_TRUE(Db::damaged());
    }
    // Another file between (a restore that has to put the damaged one back).
    ASSERT_TRUE(Db::open(sound));
    EXPECT_FALSE(Db::damaged());
    ASSERT_TRUE(Db::open(file));
    EXPECT_TRUE(Db::damaged()) << "the damaged file opened again after another one";
    Db::close();
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_EQ(DamagedFile::hash(file), before);
}

// A read that meets a damaged page in the middle of its rows is no end of
// the rows: the first row, any row, a list loaded whole into a grid, each
// tells the damage (and it is noted), never a shorter list or "no row". The
// grid keeps the rows read before the page, and its footers show no figure.
TEST_F(ProgramTest, DamageMetPartWayThroughTheRowsIsNeverTheirEnd)
{
    const QString file = program.file("DataBase/SoftBase.db");
    {
        Db::Transaction t;
        for (int i = 0; i < 3000; ++i)
            Db::exec("insert into Deposit (SerialNO, MemberNO, Cash) values (?, ?, ?)", {QString::number(i), "m", "10"});
        t.commit();
    }
    Db::close();
    ASSERT_TRUE(DamagedFile::damage(file, "Deposit", DamagedFile::MiddlePage));
    const QString beyond = "select SerialNO from Deposit where +MemberNO='none'"; // reads every row
    const std::pair<const char *, std::function<void()>> reads[] = {
        {"row", [&] { Db::row(beyond); }},
        {"scalar", [&] { Db::scalar(beyond); }},
        {"exists", [&] { Db::exists(beyond); }},
    };
    ASSERT_TRUE(Db::open(file));
    ASSERT_FALSE(Db::damaged());
    for (const auto &[what, read] : reads) {
        SCOPED_TRACE(what);
        try {
            read();
            ADD_FAILURE() << "the damaged page was read as the end of the rows";
        } catch (const Db::Error &e) {
            EXPECT_EQ(e.reason(), Db::damageRefusal());
        }
        EXPECT_TRUE(Db::damaged());
    }

    DataGrid grid;
    grid.setColumns({{"流水编号", "SerialNO", DataGrid::Count}, {"实收金额", "Cash", DataGrid::Sum}});
    try {
        grid.load("select SerialNO, Cash from Deposit");
        ADD_FAILURE() << "the damaged page was read as the end of the list";
    } catch (const Db::Error &e) {
        EXPECT_EQ(e.reason(), Db::damageRefusal());
    }
    EXPECT_TRUE(Db::damaged());
    EXPECT_GT(grid.rowCount(), 0) << "the rows before the damage stay";
    EXPECT_LT(grid.rowCount(), 3000);
    EXPECT_EQ(grid.footerText(0), "未能计算");
    EXPECT_EQ(grid.footerText(1), "未能计算");
}

TEST_F(ProgramTest, DatabaseAndSettingsFilesAreReadableByTheirOwnerOnly)
{
    for (const char *file : {"DataBase/SoftBase.db", "Sysconfig.ini"}) {
        const auto perms = QFile::permissions(program.file(QString::fromLatin1(file)));
        EXPECT_TRUE(perms & QFile::ReadOwner) << file;
        EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)) << file;
    }
}

// A backup into a folder of the shop's user, who puts a link at the name of
// the backup's temporary file as the copy is about to go into it: to a new
// file in a folder only root may write, to an empty file of root's, to a
// file in its own folder. Root's backup writes through none of them into
// root's folder (what it writes there, it writes with that user's rights),
// and does not say it is done: the backup is not in its place.
TEST_F(ProgramTest, ABackupByRootWritesThroughNoLinkTheFoldersOwnerPuts)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "only root writes into another user's folder";
    Db::exec("insert into CustomerInfo(CardsName1) values('1')");
    QTemporaryDir backups;
    ASSERT_TRUE(OtherUser::give(backups.path()));
    const RootOnlyFiles rootOnly;
    const QString elsewhere = backups.filePath(QStringLiteral("elsewhere"));
    const QString target = backups.filePath(QStringLiteral("QuillmarkIC_20260531090000.bak"));
    for (const QString &to : {rootOnly.made, rootOnly.empty, elsewhere}) {
        SCOPED_TRACE(to.toStdString());
        const PlantedLink link(backups.filePath(QStringLiteral(".QuillmarkIC_20260531090000.bak.tmp")), to);
        QString reason;
        EXPECT_FALSE(Db::snapshot(target, &reason));
        EXPECT_TRUE(link.planted());
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_FALSE(reason.isEmpty());
    }
    EXPECT_TRUE(rootOnly.untouched());
    EXPECT_TRUE(OtherUser::described(elsewhere).startsWith(
        QStringLiteral("%1:%2 ").arg(OtherUser::uid()).arg(OtherUser::gid())))
        << "made with the folder's owner's rights";
}

// The operator reads this program's own sentence for each common refusal of
// the database; the database's words and the statement go to the log only.
TEST(DatabaseRefusal, EachCommonResultCodeHasItsOwnSentence)
{
    const QString busy = QStringLiteral("另一程序正在使用数据库, 请稍后再试.");
    const QString damaged = Db::damageRefusal();
    EXPECT_TRUE(damaged.startsWith(QStringLiteral("数据库文件已损坏: "))) << damaged.toStdString();
    const QString io = QStringLiteral("读写数据库文件时出错 (磁盘或网络故障).");
    const QString readOnly = QStringLiteral("数据库文件为只读, 数据无法保存.");
    const struct
    {
        const char *code;
        QString sentence;
    } cases[] = {
        {"5", busy},                                          // busy
        {"517", busy},                                        // busy, extended (snapshot)
        {"6", busy},                                          // locked
        {"13", QStringLiteral("磁盘已满, 数据无法保存.")},   // full
        {"8", readOnly},                                      // read-only
        {"1032", readOnly},                                   // read-only, extended (file moved)
        {"10", io},                                           // I/O error
        {"266", io},                                          // I/O error, extended (read)
        {"11", damaged},                                      // corrupt
        {"26", damaged},                                      // not a database
        {"14", QStringLiteral("无法打开数据库文件.")},       // cannot open
        {"1811", QStringLiteral("数据库出错 (错误代码 1811).")}, // any other: named by its number
        {"", QStringLiteral("数据库出错.")},
    };
    LogCapture log;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const QSqlError error(QStringLiteral("Unable to fetch row"), QStringLiteral("the database's words"),
                              QSqlError::StatementError, QString::fromLatin1(c.code));
        EXPECT_EQ(Db::refusal(error), c.sentence);
        log.clear();
        const Db::Error refused = Db::Error::refused(error, QStringLiteral("update AdminInfo set PW=?"));
        EXPECT_EQ(refused.reason(), c.sentence);
        EXPECT_EQ(refused.readFailure(), QStringLiteral("对不起, 查询失败! ") + c.sentence);
        ASSERT_EQ(log.lines().size(), 1);
        for (const char *logged : {"the database's words", "Unable to fetch row", "update AdminInfo set PW=?"})
            EXPECT_TRUE(log.lines().first().contains(QLatin1String(logged))) << log.lines().first().toStdString();
    }
}

TEST_F(ProgramTest, AnotherProgramHoldingTheDatabaseIsToldInChineseAndLoggedInFull)
{
    const QString busy = QStringLiteral("另一程序正在使用数据库, 请稍后再试.");
    LogCapture log;
    {
        DatabaseLock other(DatabaseLock::Writes);
        ASSERT_TRUE(other.held());
        try {
            Db::Transaction t;
            Db::exec("insert into Deposit (SerialNO, MemberNO, Cash) values (?, ?, ?)", {"1", "m", "5"});
            t.commit();
            FAIL() << "the write should be refused";
        } catch (const Db::Error &e) {
            EXPECT_EQ(e.reason(), busy);
        }
        EXPECT_EQ(log.with(QStringLiteral("database is locked")).size(), 1) << log.lines().join('\n').toStdString();
        EXPECT_EQ(log.with(QStringLiteral("BEGIN IMMEDIATE")).size(), 1) << "refused as it takes the write lock";
    }
    {
        DatabaseLock other(DatabaseLock::All);
        ASSERT_TRUE(other.held());
        try {
            Db::rows("select * from Deposit");
            FAIL() << "the read should be refused";
        } catch (const Db::Error &e) {
            EXPECT_EQ(e.readFailure(), QStringLiteral("对不起, 查询失败! ") + busy);
        }
    }
    EXPECT_EQ(Db::scalar("select count(*) from Deposit").toInt(), 0);
}

// A reader's statement stopped by the program (a count no longer wanted, the
// slower of two reads of a first page) is no refusal: nothing is logged.
TEST_F(ProgramTest, AStatementTheProgramStopsIsNotLoggedAsARefusal)
{
    LogCapture log;
    std::atomic<bool> stop{true};
    {
        Db::Reader reader(Db::fileName(), Db::busyTimeout(), nullptr, &stop);
        const QString sql = QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000000) select count(*) from n");
        try {
            QSqlQuery query = reader.readOnce(sql);
            query.next();
            Db::checkRead(query);
            FAIL() << "the statement should stop";
        } catch (const Db::Error &) {
        }
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
        stop = false;
        EXPECT_THROW(reader.readOnce(QStringLiteral("select * from NoSuchTable")), Db::Error);
    }
    EXPECT_EQ(log.with(QStringLiteral("NoSuchTable")).size(), 1) << "a refusal is logged as before";
}

// A read the database refuses after its first rows, read row by row or
// scanned in place, is told in the same words as a refused statement.
TEST_F(ProgramTest, ARefusalInTheMiddleOfAReadIsToldInTheOperatorsWords)
{
    const QString sql = QStringLiteral("select abs(x) as x from (select 1 as x union all select -9223372036854775808)");
    const QString sentence = QStringLiteral("数据库出错 (错误代码 1).");
    LogCapture log;
    QSqlQuery query = Db::readOnce(sql);
    ASSERT_TRUE(query.next()) << "the first row is read";
    while (query.next()) {
    }
    try {
        Db::checkRead(query);
        FAIL() << "the read should be refused";
    } catch (const Db::Error &e) {
        EXPECT_EQ(e.reason(), sentence);
    }
    EXPECT_EQ(log.with(QStringLiteral("integer overflow")).size(), 1) << log.lines().join('\n').toStdString();

    Db::Scan scan(sql);
    ASSERT_TRUE(scan.next());
    try {
        scan.next();
        FAIL() << "the scan should be refused";
    } catch (const Db::Error &e) {
        EXPECT_EQ(e.reason(), sentence);
    }
    Db::checkRead(Db::readOnce(QStringLiteral("select 1"))); // nothing refused: nothing thrown
}

// Every amount of up to 15 digits (below the range's edge) counts at its decimal value rounded to the
// millionth (ties to even), in the program's sums as in the database's, as a
// number or as text: 4000000000000.01 is 4000000000000.01, not the binary
// value's 4000000000000.01001.
TEST_F(ProgramTest, EachAmountCountsAtItsDecimalValueInTheProgramAndTheDatabase)
{
    std::mt19937_64 random(48);
    QList<double> terms{4000000000000.01, 0.0000005, 0.0000015, -0.0000025, 123456789.1234565, 1e-7};
    while (terms.size() < 3000) {
        const int decimals = int(random() % 8);
        const int digits = 1 + int(random() % std::min(12, 15 - decimals)) + decimals; // below a trillion
        qint64 number = 0;
        for (int i = 0; i < digits; ++i)
            number = number * 10 + qint64(random() % 10);
        terms << (random() % 2 ? -1.0 : 1.0) * double(number) / std::pow(10.0, decimals);
    }
    Db::Transaction transaction;
    for (const double term : std::as_const(terms))
        Db::exec(QStringLiteral("insert into Deposit(Cash,AmountCash) values(?,?)"), {term, Decimal::text(term)});
    transaction.commit();
    QSqlQuery sums = Db::exec(QStringLiteral("select Cash, %1, %2 from Deposit group by rowid order by rowid")
                                  .arg(Decimal::Sum::sql(QStringLiteral("Cash")),
                                       Decimal::Sum::sql(QStringLiteral("AmountCash"))));
    for (const double term : std::as_const(terms)) {
        ASSERT_TRUE(sums.next());
        const std::string shown = Decimal::text(term).toStdString();
        Decimal::Sum sum;
        sum += term;
        ASSERT_EQ(Decimal::text(sum.value()), Decimal::text(Decimal::round(term, 6))) << shown;
        ASSERT_EQ(Decimal::Sum::fromSql(sums.value(1)).millionths(), sum.millionths()) << shown << " as a number";
        ASSERT_EQ(Decimal::Sum::fromSql(sums.value(2)).millionths(), sum.millionths()) << shown << " as text";
    }
}
