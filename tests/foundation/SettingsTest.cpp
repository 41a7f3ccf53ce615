#include "foundation/Clock.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/ProgramFolder.h"
#include "foundation/SettingsSave.h"
#include "foundation/TextMessage.h"

#include "LogCapture.h"
#include "OtherUser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using FunctionLibrary::SysconfigFile;

namespace {

struct IniFixture : ::testing::Test
{
    QTemporaryDir dir;
    QString fileName() const { return dir.filePath(QStringLiteral("Sysconfig.ini")); }
    void writeRaw(const QByteArray &text)
    {
        QFile f(fileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

} // namespace

TEST_F(IniFixture, MissingFileGivesEachSiteItsDefaultAndFirstWriteCreatesIt)
{
    SysconfigFile ini(fileName());
    EXPECT_EQ(ini.readInteger("UserConfiguration", "ReadDevice", 0), 0);
    EXPECT_EQ(ini.readInteger("UserConfiguration", "ReadDevice", 1), 1);
    EXPECT_TRUE(ini.readBool("BasicConfiguration", "AutoBackup", true));
    EXPECT_FALSE(ini.readBool("BasicConfiguration", "AutoBackup", false));
    EXPECT_EQ(ini.readString("BasicConfiguration", "AutoBackupPath", "D:"), "D:");
    EXPECT_FALSE(QFile::exists(fileName()));

    ASSERT_TRUE(ini.writeBool("BasicConfiguration", "AutoBackup", false));
    EXPECT_TRUE(QFile::exists(fileName()));
    // seen by the next opening, in its stored form
    SysconfigFile again(fileName());
    EXPECT_FALSE(again.readBool("BasicConfiguration", "AutoBackup", true));
    EXPECT_EQ(again.readString("BasicConfiguration", "AutoBackup", ""), "0");
}

TEST_F(IniFixture, ValuesOfTheWrongKindGiveTheReadingSitesDefault)
{
    writeRaw("[Points]\nRecordYuan=abc\nRecordPoint=\nStart=7\nStart1=-1\nStart2=0\nCashedYuan=  12  \n"
             "[UserConfiguration]\nCardUID= 2 \n");
    SysconfigFile ini(fileName());
    struct Case { const char *key; int def; int expected; };
    const Case cases[] = {
        {"RecordYuan", 1000, 1000}, // letters: deposit's default
        {"RecordYuan", 1, 1},       // and the counter's
        {"RecordPoint", 1, 1},      // empty value
        {"Start", 0, 7},
        {"Start1", 0, -1},
        {"Missing", 42, 42},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini.readInteger("Points", c.key, c.def), c.expected) << c.key;
    EXPECT_TRUE(ini.readBool("Points", "Start", false));  // any non-zero is true
    EXPECT_TRUE(ini.readBool("Points", "Start1", false));
    EXPECT_FALSE(ini.readBool("Points", "Start2", true));
    EXPECT_TRUE(ini.readBool("Points", "RecordYuan", true)); // not an integer: default
    EXPECT_EQ(ini.readString("Points", "RecordYuan", "100"), "abc"); // the text site sees the letters
    EXPECT_EQ(ini.readString("Points", "CashedYuan", ""), "12");     // no surrounding blanks
    EXPECT_EQ(ini.readInteger("UserConfiguration", "CardUID", 4), 2);
}

TEST_F(IniFixture, NamesCompareWithoutCaseAndTextRoundTrips)
{
    SysconfigFile ini(fileName());
    const QString tmpl = QStringLiteral("尊敬的会员-，您的卡@充值&元，余额#元，谢谢惠顾! a,b;c=d");
    ASSERT_TRUE(ini.writeString("SMS", "PrepaidInfo", tmpl));
    ASSERT_TRUE(ini.writeString("sms", "prepaidinfo", QStringLiteral("  ") + tmpl + QStringLiteral("  ")));
    EXPECT_EQ(ini.readString("SMS", "PREPAIDINFO", ""), tmpl);
    ASSERT_TRUE(ini.writeInteger("Printer", "IsPrint", 1));
    EXPECT_EQ(ini.readInteger("PRINTER", "isprint", 0), 1);
    // one key, not two
    QFile f(fileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).count(QStringLiteral("PrepaidInfo"), Qt::CaseInsensitive), 1);
}

TEST_F(IniFixture, RefusedWriteIsAnErrorOfTheOperation)
{
    // A folder that cannot be written to (this holds even for root): the
    // settings file's folder is in fact a plain file.
    QFile blocker(dir.filePath("notafolder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SysconfigFile ini(dir.filePath("notafolder/Sysconfig.ini"));
    EXPECT_FALSE(ini.writeString("A", "B", "2"));
    EXPECT_EQ(ini.readString("A", "B", "default"), "default");
}

TEST_F(IniFixture, FileIsReadableByItsOwnerOnly)
{
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    SysconfigFile ini(fileName());
    ASSERT_TRUE(ini.writeString("SMS", "SMSP", "secret"));
    EXPECT_EQ(QFile::permissions(fileName()) & others, QFile::Permissions()) << "created owner-only";

    // A file laid down readable by all is made owner-only at its next write.
    QFile::setPermissions(fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    ASSERT_TRUE(ini.writeString("SMS", "SMSA", "shop"));
    EXPECT_EQ(QFile::permissions(fileName()) & others, QFile::Permissions()) << "rewritten owner-only";
    EXPECT_EQ(ini.readString("SMS", "SMSP", ""), "secret");
}

TEST_F(IniFixture, TextWithALineBreakIsRefusedAndInjectsNothing)
{
    SysconfigFile ini(fileName());
    ASSERT_TRUE(ini.writeBool("BasicConfiguration", "AutoBackup", true));
    for (const char *value : {"尊敬的会员\n[BasicConfiguration]\nAutoBackup=0", "a\rAutoBackup=0", "a\r\nb"}) {
        EXPECT_FALSE(ini.writeString("SMS", "Template", QString::fromUtf8(value))) << value;
        EXPECT_EQ(ini.readString("SMS", "Template", "none"), "none") << value;
    }
    EXPECT_FALSE(ini.writeString("SMS\n[BasicConfiguration]", "AutoBackup", "0"));
    EXPECT_TRUE(ini.readBool("BasicConfiguration", "AutoBackup", false));
}

TEST_F(IniFixture, FileThereButUnreadableIsNeverWrittenOver)
{
    // What a crash can leave: the text, then a run of zero bytes.
    const QByteArray damaged =
        QByteArray("[BasicConfiguration]\r\nSDID=0123456789ABCDEF0123456789ABCDEF\r\nUnitName=好运\r\n") + QByteArray(64, '\0');
    writeRaw(damaged);
    SysconfigFile ini(fileName());
    EXPECT_TRUE(ini.loadFailed());
    EXPECT_EQ(ini.readString("BasicConfiguration", "UnitName", "none"), "none");
    EXPECT_FALSE(ini.writeString("GetDateTimeFormat", "GPrevShortDate", "yyyy/MM/dd"));
    EXPECT_FALSE(ini.writeBool("BasicConfiguration", "AutoBackup", true));
    QFile f(fileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), damaged) << "left as it was, for the operator to replace";
    f.close();

    // Neither a missing nor an empty file is a failure: the first write makes it.
    for (bool empty : {false, true}) {
        QFile::remove(fileName());
        if (empty)
            writeRaw(QByteArray());
        EXPECT_FALSE(ini.loadFailed()) << empty;
        EXPECT_TRUE(ini.writeString("BasicConfiguration", "UnitName", "好运")) << empty;
        EXPECT_EQ(ini.readString("BasicConfiguration", "UnitName", "none"), "好运") << empty;
    }
}

// Root (a start through sudo after an update) rewrites the settings file,
// puts it back after a refused save and writes the day's log: each stays
// the program folder's owner's, who starts the program next.
TEST_F(IniFixture, WrittenByRootTheFilesStayTheFoldersOwners)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root writes files for another owner";
    const uid_t owner = 65534; // nobody
    const gid_t group = 65534;
    ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), owner, group), 0);
    const auto ownedByTheOwner = [&](const QString &path) {
        struct stat made = {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &made), 0) << path.toStdString();
        EXPECT_EQ(made.st_uid, owner) << path.toStdString();
        EXPECT_EQ(made.st_gid, group) << path.toStdString();
    };

    SysconfigFile ini(fileName());
    ASSERT_TRUE(ini.writeBool("BasicConfiguration", "AutoBackup", false)); // a new file
    ownedByTheOwner(fileName());
    ASSERT_TRUE(ini.writeBool("BasicConfiguration", "AutoBackup", true)); // rewritten
    ownedByTheOwner(fileName());

    const QString before = ProgramFolder::path();
    ProgramFolder::setPath(dir.path());
    // A save refused part way puts the file back as it was.
    EXPECT_FALSE(SettingsSave::writeAll({{QStringLiteral("BasicConfiguration"), QStringLiteral("AutoBackup"),
                                          QStringLiteral("0")},
                                         {QStringLiteral("SMS"), QStringLiteral("SMSHost"), QStringLiteral("a\nb")}}));
    EXPECT_TRUE(SysconfigFile(fileName()).readBool("BasicConfiguration", "AutoBackup", false));
    ownedByTheOwner(fileName());
    TextMessage::log(QStringLiteral("x"));
    ProgramFolder::setPath(before);
    const QDir log(dir.filePath(QStringLiteral("Log")));
    ownedByTheOwner(log.path());
    const QStringList written = log.entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    ownedByTheOwner(log.filePath(written.first()));
}

// The program folder given to the shop's user, who puts links where root's
// program is about to write, leading into a folder only root may write: at
// the day's log (to a new file, to an empty file of root's), at the log
// folder, at the settings file. Root follows none of them: no file is made,
// written, read, given away or changed in mode there. The log goes on
// without its file and says why; the settings are neither read nor written.
TEST_F(IniFixture, AsRootNoLinkTheFoldersOwnerPutsThereIsFollowed)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "only root writes into another user's folder";
    QTemporaryDir rootOnly;
    const QString made = rootOnly.filePath(QStringLiteral("made"));
    const QString empty = rootOnly.filePath(QStringLiteral("empty"));
    const QString secret = rootOnly.filePath(QStringLiteral("secret.conf"));
    for (const auto &[file, text] :
         {std::pair{empty, QByteArray()}, std::pair{secret, QByteArray("[BasicConfiguration]\nUnitName=secret\n")}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    const QStringList rootFiles = {made, empty, secret, rootOnly.filePath(QStringLiteral("Log20260531.txt"))};
    const auto described = [&] { // owner, mode, size and the file itself
        QStringList files;
        for (const QString &file : rootFiles) {
            struct stat found = {};
            ::lstat(QFile::encodeName(file).constData(), &found);
            files << QStringLiteral("%1 %2 %3").arg(OtherUser::described(file)).arg(found.st_size).arg(found.st_ino);
        }
        return files;
    };
    const QStringList before = described();
    ASSERT_TRUE(OtherUser::give(dir.path()));
    Clock::setNow(QDateTime(QDate(2026, 5, 31), QTime(9, 0, 0)));
    const QString folder = ProgramFolder::path();
    ProgramFolder::setPath(dir.path());

    for (const QString &plant : {QStringLiteral("mkdir Log && ln -s '%1' Log/Log20260531.txt").arg(made),
                                 QStringLiteral("mkdir Log && ln -s '%1' Log/Log20260531.txt").arg(empty),
                                 QStringLiteral("ln -s '%1' Log").arg(rootOnly.path())}) {
        SCOPED_TRACE(plant.toStdString());
        ASSERT_EQ(OtherUser::run(QStringLiteral("cd '%1' && rm -rf Log && %2").arg(dir.path(), plant)), 0);
        LogCapture log;
        TextMessage::log(QStringLiteral("x"));
        EXPECT_EQ(log.with(QStringLiteral("此处是一个链接")).size(), 1) << log.lines().join('\n').toStdString();
        EXPECT_EQ(described().join(" | ").toStdString(), before.join(" | ").toStdString());
    }

    ASSERT_EQ(OtherUser::run(QStringLiteral("ln -s '%1' '%2'").arg(secret, fileName())), 0);
    SysconfigFile ini(fileName());
    EXPECT_EQ(ini.readString("BasicConfiguration", "UnitName", "none").toStdString(), "none");
    EXPECT_FALSE(ini.writeBool("BasicConfiguration", "AutoBackup", false));
    EXPECT_FALSE(SettingsSave::writeAll(
        {SettingsSave::boolEntry(QStringLiteral("BasicConfiguration"), QStringLiteral("AutoBackup"), false)}));
    EXPECT_EQ(described().join(" | ").toStdString(), before.join(" | ").toStdString());
    QFile kept(secret);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("[BasicConfiguration]\nUnitName=secret\n"));
    EXPECT_TRUE(QFileInfo(fileName()).isSymLink()) << "left as it is";
    ProgramFolder::setPath(folder);
    Clock::reset();
}

// Root gives away only what it has just made: neither a second name of one
// of root's files nor another user's file changes hands.
TEST_F(IniFixture, RootGivesAwayNoFileItFound)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "only root gives files away";
    const QString roots = dir.filePath(QStringLiteral("roots"));
    const QString others = dir.filePath(QStringLiteral("others"));
    for (const QString &file : {roots, others}) {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::link(QFile::encodeName(roots).constData(), QFile::encodeName(dir.filePath("second")).constData()), 0);
    ASSERT_EQ(::chown(QFile::encodeName(others).constData(), OtherUser::uid(), OtherUser::gid()), 0);
    for (const auto &[file, to] : {std::pair{roots, OtherUser::uid()}, std::pair{others, uid_t(0)}}) {
        SCOPED_TRACE(file.toStdString());
        const std::string before = OtherUser::described(file).toStdString();
        QFile found(file);
        ASSERT_TRUE(found.open(QIODevice::ReadOnly));
        EXPECT_EQ(FunctionLibrary::keepOwner(int(found.handle()), to, to), EPERM);
        EXPECT_EQ(OtherUser::described(file).toStdString(), before);
    }
}
