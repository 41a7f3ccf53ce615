// Blacklist: the length check, duplicates, deleting one row, clearing after
// the question, and the export that only "admin" may use.

#include "DatabaseLock.h"
#include "TestProgram.h"
#include "XlsxReader.h"

#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Session.h"
#include "members/MBlackList.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Each test gets a new blacklist window with "admin" logged in. The export checks the login when
// it is triggered, so a test can switch users afterwards.
class MBlackListTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        Session::LoginUser = QStringLiteral("admin");
        window = std::make_unique<MBlackList>();
        window->show();
    }
    // Fills number, name and ID and clicks btnReadCard, which in this window is the add button.
    void add(const QString &number, const QString &name = QString(), const QString &id = QString())
    {
        window->edt1->setText(number);
        window->edt2->setText(name);
        window->edt3->setText(id);
        window->btnReadCard->click();
    }
    // Lists the stored numbers in insertion order, so a duplicate shows up twice.
    static QStringList listed()
    {
        QStringList out;
        for (const QVariantMap &row : Db::rows(QStringLiteral("select CardNo from MBlackList order by rowid")))
            out << row.value(QStringLiteral("CardNo")).toString();
        return out;
    }

    std::unique_ptr<MBlackList> window;
};

} // namespace

TEST_F(MBlackListTest, NumbersOfFiveCharactersOrMoreAreAddedDuplicatesToo)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("会员黑名单"));
    // An empty number and two four-character numbers are all under five characters. They are
    // dropped without a dialog, and the typed name stays.
    for (const char *tooShort : {"", "1234", "ab'1"}) {
        add(QString::fromLatin1(tooShort), QStringLiteral("李四"));
        EXPECT_TRUE(program.dialogs.records().isEmpty()) << tooShort;
        EXPECT_EQ(window->edt2->text(), QStringLiteral("李四")) << "nothing happens";
    }
    EXPECT_TRUE(listed().isEmpty());

    // Five characters including the quote are enough; the quote is stored as typed.
    add(QStringLiteral("12'45"), QStringLiteral("李四"), QStringLiteral("110101"));
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_EQ(program.dialogs.records().last().text, QStringLiteral("恭喜！添加成功!"));
    EXPECT_EQ(program.dialogs.records().last().countdownMs, 5000);
    EXPECT_EQ(window->edt1->text(), QString());
    EXPECT_EQ(window->edt2->text(), QString());
    EXPECT_EQ(window->edt3->text(), QString());
    // The same number is accepted a second time, giving two rows.
    add(QStringLiteral("12'45"));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("12'45"), QStringLiteral("12'45")}));

    // The grid shows both with the row count in the footer.
    ASSERT_EQ(window->DBGridEh1->rowCount(), 2);
    // Column 1 holds the name and column 2 the ID; footer cell 0 is the label and cell 1 the row
    // count.
    EXPECT_EQ(window->DBGridEh1->cellText(0, 1), QStringLiteral("李四"));
    EXPECT_EQ(window->DBGridEh1->cellText(0, 2), QStringLiteral("110101"));
    EXPECT_EQ(window->DBGridEh1->footerText(0), QStringLiteral("记录："));
    EXPECT_EQ(window->DBGridEh1->footerText(1), QStringLiteral("2"));

    // Deleting the selected one leaves the other.
    window->DBGridEh1->setCurrentRow(0);
    // Only the current row is deleted. The first row, which has the name, goes; the unnamed
    // duplicate stays.
    window->N1->trigger();
    EXPECT_EQ(listed(), QStringList{QStringLiteral("12'45")});
    EXPECT_EQ(window->DBGridEh1->rowCount(), 1);
    EXPECT_EQ(window->DBGridEh1->footerText(1), QStringLiteral("1"));
    EXPECT_EQ(window->DBGridEh1->cellText(0, 1), QString()) << "the row without a name stays";
}

TEST_F(MBlackListTest, ClearingAsksFirst)
{
    add(QStringLiteral("10001"));
    add(QStringLiteral("10002"));
    program.dialogs.clear();

    program.dialogs.answer(false);
    // Answering no to the clearing question leaves both rows.
    window->N2->trigger();
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_EQ(program.dialogs.records()[0].kind, Dialogs::Kind::Question);
    EXPECT_EQ(program.dialogs.records()[0].text, QStringLiteral("您正在清空全部黑名单, 该操作不可回撤, 是否继续?"));
    EXPECT_EQ(listed().size(), 2) << "No keeps the list";

    program.dialogs.answer(true);
    window->N2->trigger();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(window->DBGridEh1->rowCount(), 0);
    EXPECT_EQ(window->DBGridEh1->footerText(1), QStringLiteral("0"));
    // Deleting from an empty list does nothing.
    window->N1->trigger();
    EXPECT_EQ(program.dialogs.records().size(), 2);
}

// Another program holds the database's writes: the add, the delete and the
// clearing each say why they failed; the list and the typed number stay.
TEST_F(MBlackListTest, WritesAnotherProgramRefusesSayWhyAndKeepTheList)
{
    add(QStringLiteral("10001"));
    program.dialogs.clear();
    const QString before = DatabaseLock::dump();
    // While another connection holds the write lock, every write from the window fails.
    DatabaseLock lock(DatabaseLock::Writes);
    ASSERT_TRUE(lock.held());
    add(QStringLiteral("10002"));
    // A failed add keeps the typed number so it can be retried.
    EXPECT_EQ(window->edt1->text(), QStringLiteral("10002"));
    window->N1->trigger();
    program.dialogs.answer(true);
    // Clearing still asks first and only fails after the yes.
    window->N2->trigger();
    EXPECT_EQ(window->DBGridEh1->rowCount(), 1);

    const QString why = QStringLiteral("\n原因: 另一程序正在使用数据库, 请稍后再试.");
    EXPECT_EQ(program.dialogs.texts(),
              QStringList({"对不起, 添加失败!" + why, "对不起, 删除失败!" + why,
                           "您正在清空全部黑名单, 该操作不可回撤, 是否继续?", "对不起, 清空失败!" + why}));
    lock.release();
    // Nothing reached the database while it was locked: its contents match the earlier dump.
    EXPECT_EQ(DatabaseLock::dump(), before);
}

TEST_F(MBlackListTest, OnlyAdminExports)
{
    add(QStringLiteral("20001"), QStringLiteral("王五"), QStringLiteral("X1"));
    program.dialogs.clear();
    // "Admin2" is refused even though it starts with the allowed name.
    Session::LoginUser = QStringLiteral("Admin2");
    window->Export1->trigger();
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_EQ(program.dialogs.records()[0].text, QStringLiteral("对不起, 只有\"Admin\"用户有此导出权限!"));

    Session::LoginUser = QStringLiteral("admin");
    const QString file = program.file(QStringLiteral("black"));
    // The queued answer is the file name the export asks for; the window writes it with ".xlsx"
    // appended.
    program.dialogs.answer(file);
    window->Export1->trigger();
    const QList<QVariantList> sheet = readXlsxSheet(file + QStringLiteral(".xlsx"));
    // The sheet is one header row plus the one blacklisted member.
    ASSERT_EQ(sheet.size(), 2);
    EXPECT_EQ(sheet[0], (QVariantList{QStringLiteral("会员编号"), QStringLiteral("会员姓名"), QStringLiteral("会员证件")}));
    EXPECT_EQ(sheet[1], (QVariantList{QStringLiteral("20001"), QStringLiteral("王五"), QStringLiteral("X1")}));
}
