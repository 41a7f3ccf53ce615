#include "TestProgram.h"

#include "foundation/Database.h"
#include "foundation/Dialogs.h"

namespace {

class ReadOrTellTest : public ProgramTest
{
};

// A read the database refuses, with the operator's words `reason`.
std::function<void()> refused(const QString &reason)
{
    return [reason] { throw Db::Error(QStringLiteral("test refusal"), reason); };
}

} // namespace

// A read repeated at each key or choice tells a reason once while it fails
// for it, and again after it read; another read, with its own, tells its
// failure even in the same words; a read run once tells every failure.
TEST_F(ReadOrTellTest, EachReadTellsItsOwnFailureAndARepeatedReadOnce)
{
    const QString disk = QStringLiteral("读写数据库文件时出错 (磁盘或网络故障).");
    const QString told = QStringLiteral("对不起, 查询失败! ") + disk;
    Dialogs::RepeatedRead list, row;
    EXPECT_FALSE(Dialogs::readOrTell(nullptr, refused(disk), &list));
    EXPECT_FALSE(Dialogs::readOrTell(nullptr, refused(disk), &list));
    EXPECT_EQ(program.dialogs.texts(), QStringList({told})) << "the same read again";
    EXPECT_FALSE(Dialogs::readOrTell(nullptr, refused(disk), &row));
    EXPECT_EQ(program.dialogs.texts(), QStringList({told, told})) << "another read in the same words";
    EXPECT_FALSE(Dialogs::readOrTell(nullptr, refused(Db::BusyRefusal), &list));
    EXPECT_TRUE(Dialogs::readOrTell(nullptr, [] {}, &list));
    EXPECT_FALSE(Dialogs::readOrTell(nullptr, refused(Db::BusyRefusal), &list));
    EXPECT_EQ(program.dialogs.texts().size(), 4) << "another reason, and the same after a read";
    EXPECT_FALSE(Dialogs::readOrTell(nullptr, refused(disk)));
    EXPECT_FALSE(Dialogs::readOrTell(nullptr, refused(disk)));
    EXPECT_EQ(program.dialogs.texts().size(), 6) << "a read run once tells every failure";
}
