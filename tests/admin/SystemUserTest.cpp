// System users: adding, changing, deleting and resetting users, the rights
// tree of a group saved and loaded again, the rights file, and staff login
// cards written for a user.

#include "CardFixture.h"

#include "admin/SystemUser.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Passwords.h"
#include "foundation/TextCodec.h"
#include "foundation/TreeviewVCL.h"
#include "shell/login.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"

#include <QAction>
#include <QTimer>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// The refusal shown when a user other than admin resets admin's password or writes a staff card.
const QString kOnlyAdmin = QStringLiteral("对不起, 只有\"Admin\"用户有此设置权限!");

// Card fixture with two users. SetUp gives admin the password "root" and adds Lily to 管理员 with
// "pass1", so AdminInfo starts with two rows.
class SystemUserTest : public CardTest
{
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        Session::LoginUser = QStringLiteral("admin");
        Db::exec("update AdminInfo set PW=? where UserName='admin'", {Passwords::encipher("root")});
        Db::exec("insert into AdminInfo(UserName,PW,DeptName,EmployeeName) values(?,?,?,?)",
                 {"Lily", Passwords::encipher("pass1"), "管理员", "小李"});
    }
    std::unique_ptr<SystemUser> open()
    {
        auto w = std::make_unique<SystemUser>();
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Walks every grid row, and the last row with a matching UserName becomes current. The ASSERT
    // only ends this helper when no row matched; the calling test goes on.
    static void select(SystemUser &w, const QString &user)
    {
        for (int r = 0; r < w.DBGridEh1->rowCount(); ++r)
            if (w.DBGridEh1->value(r, "UserName").toString() == user)
                w.DBGridEh1->setCurrentRow(r);
        ASSERT_EQ(w.DBGridEh1->currentValue("UserName").toString(), user);
    }
    // Returns the first tree item with the caption, in iteration order. When none matches it
    // returns nullptr and records a failure.
    static QTreeWidgetItem *node(SystemUser &w, const QString &caption)
    {
        for (QTreeWidgetItemIterator it(w.tv1); *it; ++it)
            if ((*it)->text(0) == caption)
                return *it;
        ADD_FAILURE() << caption.toStdString();
        return nullptr;
    }
    // The Rights value stored for one group and menu caption.
    static QString right(const QString &group, const QString &caption)
    {
        return Db::scalar("select Rights from UserRights where UserGroups=? and MenuCaptions=?", {group, caption})
            .toString();
    }
    static QString storedPassword(const QString &user)
    {
        return Db::scalar("select PW from AdminInfo where UserName=?", {user}).toString();
    }
};

// The window opens on 收银员. An item is checked only if its row says so: a row set to '0' and a
// deleted row both leave it unticked, and top-level groups are never loaded as ticked. Saving
// writes 0 or 1 into existing rows only, and switching groups reloads the tree from the table.
TEST_F(SystemUserTest, RightsOfAGroupRoundTrip)
{
    Db::exec("update UserRights set Rights='0' where UserGroups='收银员' and MenuCaptions in ('会员存款','数据库管理')");
    Db::exec("delete from UserRights where UserGroups='收银员' and MenuCaptions='会员提现'");
    auto w = open();
    EXPECT_EQ(w->UserGroups, "收银员");
    EXPECT_EQ(w->tv1->topLevelItem(0)->text(0), "营业管理");
    EXPECT_TRUE(TreeviewVCL::IsChecked(node(*w, "会员发卡")));
    EXPECT_FALSE(TreeviewVCL::IsChecked(node(*w, "会员存款")));
    EXPECT_FALSE(TreeviewVCL::IsChecked(node(*w, "会员提现"))) << "no row, no right";
    EXPECT_FALSE(TreeviewVCL::IsChecked(node(*w, "营业管理"))) << "groups are never loaded";

    // The user's clicks: one item off, one on, and a whole group on by its root.
    node(*w, "会员发卡")->setCheckState(0, Qt::Unchecked);
    node(*w, "会员存款")->setCheckState(0, Qt::Checked);
    node(*w, "系统配置")->setCheckState(0, Qt::Checked);
    // Ticking the top-level item 系统配置 ticks its child 数据库管理. The separate top-level item 会员管理 is
    // unaffected.
    EXPECT_TRUE(TreeviewVCL::IsChecked(node(*w, "数据库管理"))) << "the root ticks its items";
    EXPECT_FALSE(TreeviewVCL::IsChecked(node(*w, "会员管理")));

    program.dialogs.answer(true);
    w->btn5->click();
    EXPECT_EQ(program.dialogs.records().value(0).text, "正在更新 收银员 用户组的管理权限, 是否继续?");
    EXPECT_EQ(right("收银员", "会员发卡"), "0");
    EXPECT_EQ(right("收银员", "会员存款"), "1");
    EXPECT_EQ(right("收银员", "数据库管理"), "1");
    EXPECT_EQ(right("管理员", "会员发卡"), "1") << "other groups keep theirs";
    // Across all groups these two captions still have two rows. Saving neither restores the
    // deleted 会员提现 row nor adds one for the group 系统配置.
    EXPECT_EQ(Db::scalar("select count(*) from UserRights where MenuCaptions in ('会员提现','系统配置')").toInt(), 2)
        << "no row is added";

    // Another group, then back: the tree shows what was saved.
    w->cbbUserG->setCurrentText("运营组");
    EXPECT_TRUE(TreeviewVCL::IsChecked(node(*w, "会员发卡")));
    w->cbbUserG->setCurrentText("收银员");
    EXPECT_FALSE(TreeviewVCL::IsChecked(node(*w, "会员发卡")));
    EXPECT_TRUE(TreeviewVCL::IsChecked(node(*w, "会员存款")));
    EXPECT_FALSE(TreeviewVCL::IsChecked(node(*w, "系统配置")));

    // No: nothing stored.
    node(*w, "会员存款")->setCheckState(0, Qt::Unchecked);
    program.dialogs.answer(false);
    w->btn5->click();
    EXPECT_EQ(right("收银员", "会员存款"), "1");
}

// One leading tab or one leading space puts an item one level down. The file may be GBK with CRLF,
// UTF-16LE with a BOM, or UTF-8 with a BOM. A jump of two levels and a missing file both make
// loading fail.
TEST_F(SystemUserTest, MenuFileLevelsAndEncodings)
{
    QTreeWidget tree;
    const QString path = program.file("Menu.test");
    auto load = [&](const QByteArray &bytes, QString *error) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        return SystemUser::loadMenuTree(&tree, path, error);
    };
    QString error;
    ASSERT_TRUE(load(TextCodec::toGbk("收银管理\r\n\t前台收银\r\n 班次查询\r\n会员服务\r\n\t会员生日提醒\r\n"), &error));
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->child(1)->text(0), "班次查询");
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    ASSERT_TRUE(load(utf16.encode(QStringLiteral("帮助\n\t关于本软件\n")), &error));
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->text(0), "关于本软件");

    // "B", two tabs deep right after a top-level item, has no parent at level 1 and is refused
    // with an error that names its level.
    EXPECT_FALSE(load("\xEF\xBB\xBF" "A\n\t\tB\n", &error));
    EXPECT_EQ(error, "Invalid level (2) for item \"B\"");
    EXPECT_FALSE(SystemUser::loadMenuTree(&tree, program.file("NoSuchMenu"), &error));

    // Without its rights file the window does not open.
    QFile::remove(program.file("Menu"));
    auto w = open();
    QApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(program.dialogs.records().size(), 1);
}

// Every refused case leaves AdminInfo at two rows. A one-character name, empty passwords and an
// empty employee name are refused with no dialog. Mismatched passwords, a password of spaces only
// and a name matching an existing user in a different case are each refused with one dialog.
TEST_F(SystemUserTest, AddingAUser)
{
    auto w = open();
    auto fill = [&](const char *name, const char *pw1, const char *pw2, const char *code) {
        w->edt1->setText(QString::fromUtf8(name));
        w->edt2->setText(QString::fromUtf8(pw1));
        w->edt3->setText(QString::fromUtf8(pw2));
        w->edt4->setText(QString::fromUtf8(code));
    };
    struct Case
    {
        const char *name, *pw1, *pw2, *code, *note;
    };
    const Case refused[] = {
        {"A", "1", "1", "x", nullptr}, // one character: silently not added
        {"Bob", "", "", "x", nullptr},
        {"Bob", "1", "1", "", nullptr},
        {"Bob", "1", "2", "x", "两次密码输入不相同, 请重新输入!"},
        {"Bob", "   ", "   ", "x", "对不起, 请先输入登录密码..."},
        {"LILY", "1", "1", "x", "该用户已经存在, 请核查后再操作!"}, // names compare without case
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        program.dialogs.clear();
        fill(c.name, c.pw1, c.pw2, c.code);
        w->btn8->click();
        EXPECT_EQ(program.dialogs.texts(), c.note ? QStringList{QString::fromUtf8(c.note)} : QStringList{});
    }
    EXPECT_EQ(Db::scalar("select count(*) from AdminInfo").toInt(), 2);

    // Spaces around the password are trimmed before it is enciphered, so " pw " is stored as "pw".
    // edt4 becomes EmployeeName and cbb1 becomes DeptName.
    fill("Bob", " pw ", " pw ", "小波");
    w->cbb1->setCurrentText("运营组");
    program.dialogs.clear();
    program.dialogs.answer(true);
    w->btn8->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"您正在添加一个用户，是否继续?", "用户添加成功."}));
    const auto row = Db::row("select * from AdminInfo where UserName='Bob'");
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->value("PW").toString(), Passwords::encipher("pw"));
    EXPECT_EQ(row->value("DeptName").toString(), "运营组");
    EXPECT_EQ(row->value("EmployeeName").toString(), "小波");
    // After adding a user the form resets: the name is cleared, the group goes back to 收银员 and the
    // grid shows the third row.
    EXPECT_EQ(w->edt1->text(), "");
    EXPECT_EQ(w->cbb1->currentText(), "收银员");
    EXPECT_EQ(w->DBGridEh1->rowCount(), 3);
}

// btn4 swaps grp4 for the edit group grp5. For admin the group box shows 超级用户 and is disabled, and
// btn11 leaves edit mode with three groups listed. Lily's group and employee name save together.
// Admin cannot be deleted, and deleting Lily needs a yes.
TEST_F(SystemUserTest, ChangingAndDeleting)
{
    auto w = open();
    select(*w, "admin");
    w->btn4->click();
    EXPECT_TRUE(w->grp5->isVisible());
    EXPECT_FALSE(w->grp4->isVisible());
    EXPECT_EQ(w->cbb2->currentText(), "超级用户");
    EXPECT_FALSE(w->cbb2->isEnabled());
    w->btn11->click();
    EXPECT_EQ(w->cbb2->count(), 3);
    EXPECT_TRUE(w->DBGridEh1->isEnabled());

    select(*w, "Lily");
    w->btn4->click();
    EXPECT_EQ(w->edt5->text(), "Lily");
    w->cbb2->setCurrentText("收银员");
    w->edt6->setText("丽丽");
    w->btn10->click();
    EXPECT_TRUE(program.dialogs.shown("保存成功."));
    EXPECT_EQ(Db::scalar("select DeptName||EmployeeName from AdminInfo where UserName='Lily'").toString(), "收银员丽丽");
    EXPECT_TRUE(w->grp4->isVisible());

    select(*w, "admin");
    w->btn6->click();
    EXPECT_TRUE(program.dialogs.shown("对不起, 超级用户不允许删除!"));
    select(*w, "Lily");
    program.dialogs.answer(false);
    w->btn6->click();
    EXPECT_EQ(w->DBGridEh1->rowCount(), 2);
    program.dialogs.answer(true);
    w->btn6->click();
    EXPECT_TRUE(program.dialogs.shown("您正在删除用户：Lily, 是否继续?"));
    EXPECT_FALSE(Db::exists("select 1 from AdminInfo where UserName='Lily'"));
    EXPECT_EQ(w->DBGridEh1->rowCount(), 1);
}

// A user other than admin is refused with a 5000 ms countdown and admin's password stays
// unchanged. Users may reset others, and themselves, to 580917 when no DefaultPassword is set.
// Once it is set, that value is used instead.
TEST_F(SystemUserTest, OnlyAdminResetsAdminsPassword)
{
    const QString adminPw = storedPassword("admin");
    Session::LoginUser = QStringLiteral("Lily");
    auto w = open();
    select(*w, "admin");
    w->btn9->click();
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_EQ(program.dialogs.records().first().text, kOnlyAdmin);
    EXPECT_EQ(program.dialogs.records().first().countdownMs, 5000);
    EXPECT_EQ(storedPassword("admin"), adminPw);

    // Lily may reset other users, herself included.
    select(*w, "Lily");
    program.dialogs.clear();
    program.dialogs.answer(true);
    w->btn9->click();
    EXPECT_EQ(program.dialogs.texts(),
              QStringList({"您正在将用户 ''Lily'' 的密码恢复为默认密码(580917), 是否继续?", "用户密码恢复成功, 密码：“580917”。"}));
    EXPECT_EQ(storedPassword("Lily"), Passwords::encipher("580917"));

    // The default comes from the settings.
    program.setting("BasicConfiguration", "DefaultPassword", "246810");
    Session::LoginUser = QStringLiteral("admin");
    select(*w, "admin");
    program.dialogs.clear();
    program.dialogs.answer(true);
    w->btn9->click();
    EXPECT_TRUE(program.dialogs.shown("用户密码恢复成功, 密码：“246810”。"));
    EXPECT_EQ(storedPassword("admin"), Passwords::encipher("246810"));
}

// When Lily writes a staff card it is refused and the card stays blank. With admin logged in: no
// card gives a second dialog saying so, and a laid card gives the confirmation and success texts
// with one beep. The login window's act1 then logs Lily in with her group.
TEST_F(SystemUserTest, StaffCardLogsItsUserIn)
{
    Session::LoginUser = QStringLiteral("Lily");
    auto w = open();
    select(*w, "Lily");
    const QString path = layBlank("staff");
    w->btn14->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList{kOnlyAdmin});
    EXPECT_EQ(dump(path).bytes(), MifareCard::blank(QByteArray::fromHex("12345678")).bytes());

    Session::LoginUser = QStringLiteral("admin");
    program.dialogs.clear();
    // Takes the card off the simulated reader so the next write finds none.
    SimulatedReader::takeAway(folder);
    program.dialogs.answer(true);
    w->btn14->click();
    EXPECT_EQ(program.dialogs.texts().value(1), "对不起, 未检测到卡片, 请先放置卡片！");

    lay(path);
    program.dialogs.clear();
    program.dialogs.answer(true);
    w->btn14->click();
    EXPECT_EQ(program.dialogs.texts(),
              QStringList({"即将为 Lily 帐户增加IC卡, 是否继续？", "恭喜, 操作成功。现在可以使用此IC卡进行系统登录!"}));
    EXPECT_EQ(program.dialogs.records().value(1).caption, "IC卡登录");
    EXPECT_EQ(SimulatedReader::beeps(), 1);

    Session::LoginUser.clear();
    login window;
    window.show();
    QApplication::processEvents();
    window.act1->trigger();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(Session::LoginUser, "Lily");
    EXPECT_EQ(Session::DeptName, "管理员");
}

// A member card is refused for staff use. Its bytes stay unchanged and its balance, times and
// points still read back as written.
TEST_F(SystemUserTest, MemberCardIsNotMadeAStaffCard)
{
    const QString path = layIssued("member");
    ASSERT_TRUE(QXKVU::writeMemberCard(sampleMember()).isEmpty());
    const QByteArray before = dump(path).bytes();
    auto w = open();
    select(*w, "Lily");
    program.dialogs.answer(true);
    w->btn14->click();
    EXPECT_TRUE(program.dialogs.texts().value(1).startsWith("对不起, 该卡片是会员卡")) << program.dialogs.texts().value(1).toStdString();
    EXPECT_EQ(dump(path).bytes(), before);
    const QXKVU::MemberCardData card = QXKVU::readMemberCard();
    EXPECT_EQ(card.balance, 1250);
    EXPECT_EQ(card.times, 5);
    EXPECT_EQ(card.points, 120);
}

TEST_F(SystemUserTest, FailedSectorIsReported)
{
    const QString path = layBlank("staff");
    // Foreign keys on sector 8 make the write fail there, and the message names sector 8. No beep
    // is given.
    edit(path, [](MifareCard &c) { c.setKeys(8, foreignKey(), foreignKey()); });
    auto w = open();
    select(*w, "Lily");
    program.dialogs.answer(true);
    w->btn14->click();
    EXPECT_EQ(program.dialogs.texts().value(1), "对不起, IC卡写入失败 (扇区 8), 该卡片不能用于系统登录, 请重新写卡!");
    EXPECT_EQ(SimulatedReader::beeps(), 0);

    // Users whose password cannot be put on a card: none, or longer than a block.
    Db::exec("insert into AdminInfo(UserName,PW,DeptName,EmployeeName) values('Max',NULL,'收银员','马')");
    Db::exec("insert into AdminInfo(UserName,PW,DeptName,EmployeeName) values(?,?,'收银员','长')",
             {"Long", Passwords::encipher("12345678901234567")});
    // The grid is reloaded so the two users inserted above can be selected.
    w->DBGridEh1->load("select rowid, * from AdminInfo");
    const std::pair<const char *, const char *> cases[] = {
        {"Max", "对不起, 用户 Max 的密码无法读取, 请先为其设置密码后再写卡!"},
        {"Long", "对不起, 用户名或密码超过16个字节, 无法写入IC卡!"}};
    for (const auto &[user, note] : cases) {
        select(*w, user);
        program.dialogs.clear();
        program.dialogs.answer(true);
        w->btn14->click();
        EXPECT_EQ(program.dialogs.texts().value(1), QString::fromUtf8(note));
    }
    EXPECT_EQ(SimulatedReader::beeps(), 0);
}

TEST_F(SystemUserTest, MenuOpensIt)
{
    ICSystem window;
    QString opened;
    // The zero-delay timer runs inside the modal loop that the N14 menu item starts. It records
    // the SystemUser title and rejects the window so trigger() returns.
    QTimer::singleShot(0, [&] {
        if (auto *w = qobject_cast<SystemUser *>(QApplication::activeModalWidget())) {
            opened = w->windowTitle();
            w->reject();
        }
    });
    window.mainMenu->item("N14")->trigger();
    EXPECT_EQ(opened, "系统用户管理");
}

} // namespace
