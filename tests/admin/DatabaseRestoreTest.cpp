// 数据库还原 in a program folder the shop's user may write while root runs the
// program, and a restore cut off part way: what stays beside the database.

#include "DamagedFile.h"
#include "OtherUser.h"
#include "PlantedLink.h"
#include "SecondCopy.h"
#include "SqliteHandle.h"
#include "TestProgram.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <functional>
#include <string>

#include <sqlite3.h>

namespace {

class DatabaseRestoreTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        Clock::setNow(QDateTime(QDate(2026, 5, 31), QTime(9, 0, 0)));
        live = QFileInfo(program.file(QStringLiteral("DataBase/SoftBase.db"))).canonicalFilePath();
        folder = QFileInfo(live).dir();
    }
    // The database holds `names` as its only members.
    static void members(const QStringList &names)
    {
        Db::exec(QStringLiteral("delete from CustomerInfo"));
        for (const QString &name : names)
            Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1) values(?)"), {name});
    }
    static int count() { return Db::scalar(QStringLiteral("select count(*) from CustomerInfo")).toInt(); }

    QString live;
    QDir folder;
    const QString backup = program.file(QStringLiteral("restore.bak"));
};

} // namespace

// Restored by root in a program folder of the shop's user, who puts a link
// at the name of the kept copy's temporary file as the database is about to
// be kept in it: to a new file in a folder only root may write, to an empty
// file of root's, to a file in its own folder. The restore writes through
// none of them into root's folder, and is refused, saying why: the
// database stays as it was, open.
TEST_F(DatabaseRestoreTest, ByRootItWritesThroughNoLinkAtItsKeptCopysTemporaryFile)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "only root writes into another user's folder";
    members({QStringLiteral("before")});
    ASSERT_TRUE(Db::snapshot(backup));
    members({QStringLiteral("before"), QStringLiteral("after")});
    ASSERT_TRUE(OtherUser::give(program.path()));
    const RootOnlyFiles rootOnly;
    for (const QString &to : {rootOnly.made, rootOnly.empty, folder.filePath(QStringLiteral("elsewhere"))}) {
        SCOPED_TRACE(to.toStdString());
        const PlantedLink link(folder.filePath(QStringLiteral(".SoftBase_20260531090000.bak.tmp")), to);
        const Db::Restore done = Db::restore(backup, live);
        EXPECT_TRUE(link.planted());
        EXPECT_EQ(done.outcome, Db::Restore::Refused);
        EXPECT_TRUE(done.reason.startsWith(QStringLiteral("无法先保留当前数据库的副本: ")))
            << done.reason.toStdString();
        EXPECT_EQ(count(), 2);
        EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("SoftBase_20260531090000.bak"))));
    }
    EXPECT_TRUE(rootOnly.untouched());
}

// A restore cut off anywhere, its process killed (while the database is
// kept by a copy, once that copy's journal is there; between the damaged
// database's second name and the restored file taking the first) leaves
// SoftBase.db in place, as it was, and nothing of its own that stays: the
// next restore clears it.
TEST_F(DatabaseRestoreTest, CutOffAnywhereItLeavesTheDatabaseAndNothingThatStays)
{
    Clock::setNow(QDateTime(QDate(2026, 5, 31), QTime(9, 0, 1))); // the copies cut off theirs at 9:00:00
    for (const auto &[child, damaged] : {std::pair{"RestoreChild.CutOffWhileTheDatabaseIsKept", false},
                                         std::pair{"RestoreChild.CutOffBetweenTheTwoNames", true}}) {
        SCOPED_TRACE(child);
        ASSERT_TRUE(Db::open(live));
        members({QStringLiteral("before")});
        QFile::remove(backup);
        ASSERT_TRUE(Db::snapshot(backup));
        // Members over many pages of their table, so that a damaged page
        // falls in the middle of them.
        Db::exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 400) "
                                "insert into CustomerInfo(CardsName1, CName1) select i, printf('%.200c', 'x') from n"));
        Db::close();
        if (damaged) {
            ASSERT_TRUE(DamagedFile::damage(live, QStringLiteral("CustomerInfo"), DamagedFile::MiddlePage));
        }
        const std::string before = DamagedFile::hash(live).toStdString();

        QProcess cut;
        SecondCopy::launch(cut, child, program.path());
        ASSERT_TRUE(cut.waitForFinished(60000));
        EXPECT_EQ(cut.exitStatus(), QProcess::CrashExit) << "killed part way";
        EXPECT_EQ(DamagedFile::hash(live).toStdString(), before) << "the database in place, as it was";

        ASSERT_TRUE(Db::open(live));
        const Db::Restore next = Db::restore(backup, live);
        ASSERT_EQ(next.outcome, Db::Restore::Restored) << next.reason.toStdString();
        const QString kept = folder.filePath(QStringLiteral("SoftBase_20260531090001.bak"));
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
                  QStringList({QStringLiteral("SoftBase.db"), QFileInfo(kept).fileName()}));
        if (damaged) {
            EXPECT_EQ(DamagedFile::hash(kept).toStdString(), before);
        }
        ASSERT_TRUE(QFile::remove(kept));
    }
    ASSERT_TRUE(Db::open(live));
    EXPECT_EQ(count(), 1);
}

// The restores cut off by the test above: each runs a restore of
// "restore.bak" in its program folder and is killed part way.
namespace {

void cutOffRestore(const std::function<void(const QString &live)> &cut)
{
    ScriptedDialogs dialogs;
    if (!SecondCopy::runAsCopy(dialogs))
        GTEST_SKIP() << "run by DatabaseRestoreTest";
    Clock::setNow(QDateTime(QDate(2026, 5, 31), QTime(9, 0, 0)));
    const QString live = QFileInfo(ProgramFolder::file(QStringLiteral("DataBase/SoftBase.db"))).canonicalFilePath();
    ASSERT_TRUE(Db::open(live));
    cut(live);
    Db::restore(ProgramFolder::file(QStringLiteral("restore.bak")), live);
    ADD_FAILURE() << "the restore was not cut off";
}

} // namespace

TEST(RestoreChild, CutOffWhileTheDatabaseIsKept)
{
    cutOffRestore([](const QString &live) {
        static QString journal;
        journal = QFileInfo(live).dir().filePath(QStringLiteral(".SoftBase_20260531090000.bak.tmp-journal"));
        sqlite3_progress_handler(
            sqliteHandle(), 10,
            [](void *) {
                if (QFile::exists(journal))
                    std::raise(SIGKILL);
                return 0;
            },
            nullptr);
    });
}

TEST(RestoreChild, CutOffBetweenTheTwoNames)
{
    cutOffRestore([](const QString &) {
        Db::restoreStep = [](const char *step) {
            if (qstrcmp(step, "second name") == 0)
                std::raise(SIGKILL);
        };
    });
}
