/*
 * Tests of the login window and of the main window's start-up that shows it. LoginTest clears the
 * session, writes users into AdminInfo with enciphered passwords, opens a login owned by an
 * ICSystem, fills its two boxes and clicks btn1. Outcomes are read from the Session fields, the
 * main window's panel 2, the messages kept by program.dialogs and the attempt count
 * login::Verified. NormalLoginTest adds an admin password and a cashier so no test starts in
 * first-run mode. StaffCardLoginTest builds on CardTest and lays staff cards on a simulated
 * reader. The start-up tests queue a zero-delay timer before FormCreate so the modal login can be
 * driven from inside its own event loop.
 */
#include "TestProgram.h"

#include "CardFixture.h"
#include "DamagedFile.h"
#include "DatabaseLock.h"
#include "cards/ReadCard.h"
#include "foundation/Database.h"
#include "foundation/Passwords.h"
#include "shell/ICSystem.h"
#include "shell/login.h"
#include "foundation/Session.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

class LoginTest : public ProgramTest
{
protected:
    // Clears the three session fields so that expectLoggedIn and expectNobodyLoggedIn see only
    // what this test's login wrote, not a value left by an earlier test.
    void SetUp() override
    {
        Session::LoginUser.clear();
        Session::DeptName.clear();
        Session::EmployeeName.clear();
    }

    // Stores the enciphered form, the same form adminPassword() is compared against after a first
    // start, so a test never puts a plain-text password in the table.
    void setAdminPassword(const QString &password)
    {
        Db::exec("update AdminInfo set PW=? where UserName='admin'", {Passwords::encipher(password)});
    }
    // The group goes to DeptName and the display name to EmployeeName; expectLoggedIn later finds
    // the display name on the main window's panel 2.
    void addUser(const QString &name, const QString &password, const QString &group, const QString &display)
    {
        Db::exec("insert into AdminInfo(UserName,PW,DeptName,EmployeeName) values(?,?,?,?)",
                 {name, Passwords::encipher(password), group, display});
    }
    // Opens the window as the main window does (its opening runs on show).
    std::unique_ptr<login> open()
    {
        // The main window is the parent because expectLoggedIn reads the logged-in display name
        // back from that window's panel 2.
        auto w = std::make_unique<login>(&mainWindow);
        w->show();
        // Runs the pending events so the work done on show is finished before a test reads
        // firstRun(), the labels or the button text.
        QApplication::processEvents();
        return w;
    }
    // In first-run mode edt1 is the first password box (its echo mode is Password) and edt2 the
    // repeat, so type(w, "pw", "pw") sets a password rather than naming a user.
    void type(login &w, const QString &user, const QString &password)
    {
        w.edt1->setText(user);
        w.edt2->setText(password);
        w.btn1->click();
    }
    QString adminPassword() const
    {
        return Db::scalar("select PW from AdminInfo where UserName='admin'").toString();
    }
    // Asks SQLite whether PW is null, not empty; a null admin password is what puts the login into
    // first-run mode.
    bool adminPasswordIsNull() const
    {
        return Db::scalar("select PW is null from AdminInfo where UserName='admin'").toBool();
    }
    void expectLoggedIn(const QString &user, const QString &group, const QString &display)
    {
        EXPECT_EQ(Session::LoginUser, user);
        EXPECT_EQ(Session::DeptName, group);
        EXPECT_EQ(Session::EmployeeName, display);
        EXPECT_EQ(mainWindow.panelText(2), display);
    }
    void expectNobodyLoggedIn()
    {
        EXPECT_TRUE(Session::LoginUser.isEmpty());
        EXPECT_TRUE(mainWindow.panelText(2).isEmpty());
    }

    ICSystem mainWindow;
};

// ---- First start ---------------------------------------------------------------

TEST_F(LoginTest, FirstStartAsksForTheAdminPasswordTwice)
{
    // The test database starts with admin's PW null; the whole test depends on that.
    ASSERT_TRUE(adminPasswordIsNull());
    auto w = open();
    EXPECT_TRUE(w->firstRun());
    EXPECT_EQ(w->btn1->text(), "设置密码(&Set)");
    for (QLabel *l : {w->lbl1, w->lbl2, w->lbl3, w->lbl4})
        EXPECT_TRUE(l->isVisible()) << l->objectName().toStdString();
    EXPECT_FALSE(w->lblUser->isVisible());
    EXPECT_FALSE(w->lblPassWord->isVisible());
    EXPECT_FALSE(w->btn3->isVisible());
    EXPECT_EQ(w->edt1->echoMode(), QLineEdit::Password);

    // Both entries carry leading blanks; the stored value is encipher("s3cret"), so the blanks are
    // trimmed before the two boxes are compared and saved.
    type(*w, "  s3cret", "  s3cret");
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(adminPassword(), Passwords::encipher("s3cret"));
    EXPECT_NE(adminPassword(), "s3cret");
    // The group and display name were never written by this test: the admin row already holds
    // them.
    expectLoggedIn("admin", "超级用户", "凯途");
    EXPECT_EQ(program.dialogs.texts(), QStringList({"恭喜您! 用户\"admin\"的密码已设置成功!"}));
    // A countdown of 5000 marks this message as one that closes itself; the failure messages below
    // have 0 and stay until closed.
    EXPECT_EQ(program.dialogs.records()[0].countdownMs, 5000);

    // The next start asks for user name and password as usual.
    auto next = open();
    EXPECT_FALSE(next->firstRun());
    EXPECT_TRUE(next->btn3->isVisible());
    // "ADMIN" matches the stored "admin": user names are compared without regard to case.
    type(*next, "ADMIN", "s3cret");
    EXPECT_EQ(next->result(), QDialog::Accepted);
}

// The users could not be read when the window opened (another program held
// the database): whether "admin" still needs its first password is decided
// at the click, which then asks for it instead of counting a failed login.
TEST_F(LoginTest, FirstPasswordIsAskedForOnceTheUsersCanBeRead)
{
    ASSERT_TRUE(adminPasswordIsNull());
    std::unique_ptr<login> w;
    {
        // While this lock is held the users cannot be read, so the window cannot tell it is a
        // first run; the lock is released when the block ends, before the click.
        DatabaseLock other;
        ASSERT_TRUE(other.held());
        w = open();
        EXPECT_FALSE(w->firstRun());
    }
    type(*w, "admin", "x");
    EXPECT_TRUE(w->firstRun());
    EXPECT_TRUE(w->lbl3->isVisible());
    EXPECT_TRUE(w->edt1->text().isEmpty());
    EXPECT_TRUE(w->edt2->text().isEmpty());
    EXPECT_TRUE(program.dialogs.texts().isEmpty());
    // The unreadable start did not count as a failed attempt; the click only switched the window
    // into first-run mode and cleared both boxes.
    EXPECT_EQ(login::Verified, 0);
    type(*w, "s3cret", "s3cret");
    expectLoggedIn("admin", "超级用户", "凯途");
}

TEST_F(LoginTest, FirstStartRefusesTwoDifferentPasswords)
{
    auto w = open();
    type(*w, "abc", "abd");
    EXPECT_TRUE(w->isVisible());
    // Different entries store nothing: PW stays null, so the next start is still a first run.
    EXPECT_TRUE(adminPasswordIsNull());
    expectNobodyLoggedIn();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 您两次输入的密码不一致,请重新输入..."}));
    EXPECT_EQ(program.dialogs.records()[0].countdownMs, 5000);
}

TEST_F(LoginTest, FirstStartRefusesABlankPassword)
{
    auto w = open();
    type(*w, "   ", "   ");
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(adminPasswordIsNull());
    expectNobodyLoggedIn();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 请先输入登录密码..."}));
}

TEST_F(LoginTest, FirstStartWithoutAnAdminRowGivesTheBuiltInUserItsRowBack)
{
    // With no admin row at all the window still opens in first-run mode, and setting the password
    // inserts the row again with the built-in group and display name.
    Db::exec("delete from AdminInfo");
    auto w = open();
    ASSERT_TRUE(w->firstRun());
    type(*w, "pw", "pw");
    EXPECT_EQ(w->result(), QDialog::Accepted);
    const auto row = Db::row("select * from AdminInfo where UserName='admin'");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value("PW").toString(), Passwords::encipher("pw"));
    EXPECT_EQ(row->value("DeptName").toString(), "超级用户");
    EXPECT_EQ(row->value("EmployeeName").toString(), "凯途");
}

TEST_F(LoginTest, EmptyBoxesAreRefusedWithoutCountingAnAttempt)
{
    struct Case
    {
        bool firstRun;
        const char *user;
        const char *password;
        const char *refusal;
    };
    // In first-run mode both boxes hold passwords, so an empty first box gets the password refusal
    // too, not the user-name one.
    const Case cases[] = {
        {false, "", "pw", "对不起, 请先输入登录用户名..."},
        {false, "admin", "", "对不起, 请先输入登录密码..."},
        {true, "", "pw", "对不起, 请先输入登录密码..."},
        {true, "pw", "", "对不起, 请先输入登录密码..."},
    };
    for (const Case &c : cases) {
        // Each case sets the admin password state it needs, because an earlier case may have left
        // it different.
        if (c.firstRun)
            Db::exec("update AdminInfo set PW=null");
        else
            setAdminPassword("pw");
        // Clearing the records lets each case compare the full list of messages against its single
        // refusal.
        program.dialogs.clear();
        auto w = open();
        ASSERT_EQ(w->firstRun(), c.firstRun);
        type(*w, c.user, c.password);
        EXPECT_EQ(program.dialogs.texts(), QStringList({c.refusal})) << c.refusal;
        EXPECT_EQ(program.dialogs.records()[0].countdownMs, 5000);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(login::Verified, 0);
    }
}

// ---- Normal login --------------------------------------------------------------

class NormalLoginTest : public LoginTest
{
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        // An admin password is set, so every NormalLoginTest opens in normal login mode.
        setAdminPassword("root");
        addUser("Lily", "pass1", "收银员", "小李");
    }
};

TEST_F(NormalLoginTest, UserNameWithoutCaseAndPasswordWithoutBlanks)
{
    auto w = open();
    ASSERT_FALSE(w->firstRun());
    EXPECT_FALSE(w->lbl1->isVisible());
    EXPECT_EQ(w->btn1->text(), "登录(&Login)");
    // "LILY" and a password with surrounding blanks log in; the session keeps the stored spelling
    // "Lily", not the typed one.
    type(*w, "LILY", " pass1  ");
    EXPECT_EQ(w->result(), QDialog::Accepted);
    expectLoggedIn("Lily", "收银员", "小李");
    EXPECT_TRUE(program.dialogs.records().isEmpty());
}

TEST_F(NormalLoginTest, ThreeFailedAttemptsEndTheProgram)
{
    auto w = open();
    type(*w, "Lily", "wrong");
    // A failed attempt empties the password box and keeps the user name for the next try.
    EXPECT_TRUE(w->edt2->text().isEmpty());
    EXPECT_EQ(w->edt1->text(), "Lily");
    type(*w, "Lily", "pass");
    EXPECT_TRUE(w->isVisible());
    // An unknown user counts like a wrong password; the third failure ends the login with Rejected
    // and logs nobody in.
    type(*w, "nobody", "pass1");
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起! 您输入的帐号或密码不正确, 验证失败第1次!",
                                                    "对不起! 您输入的帐号或密码不正确, 验证失败第2次!",
                                                    "对不起! 帐户密码验证失败3次, 程序即将退出!"}));
    for (const auto &r : program.dialogs.records()) {
        EXPECT_EQ(r.countdownMs, 0); // these stay until closed
        EXPECT_EQ(r.caption, "信息");
    }
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Rejected);
    expectNobodyLoggedIn();
}

// The users cannot be read: another program holds the database past the
// program's busy time-out, or their page of the file is damaged. The login
// says why, counts no attempt and keeps what was typed; once they can be
// read the same login goes through.
TEST_F(NormalLoginTest, UsersThatCannotBeReadAreToldAndNoAttemptIsCounted)
{
    auto w = open();
    {
        DatabaseLock other;
        ASSERT_TRUE(other.held());
        // Sets the program's own busy time-out so the click waits it out before the read fails;
        // the elapsed check below allows 100 ms of slack.
        Db::setBusyTimeout(Db::BusyTimeoutMs);
        QElapsedTimer clock;
        clock.start();
        type(*w, "Lily", "pass1");
        EXPECT_GE(clock.elapsed(), Db::BusyTimeoutMs - 100) << "the program's own busy time-out was waited out";
        EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 查询失败! 另一程序正在使用数据库, 请稍后再试."}));
        EXPECT_EQ(login::Verified, 0);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->edt1->text(), "Lily");
        EXPECT_EQ(w->edt2->text(), "pass1");
        expectNobodyLoggedIn();
    }
    // The lock has been released and both boxes still hold what was typed, so the same click now
    // logs in.
    w->btn1->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    expectLoggedIn("Lily", "收银员", "小李");

    Session::LoginUser.clear();
    const QString file = program.file("DataBase/SoftBase.db");
    // The database is closed before its file is damaged and opened again afterwards, so the open
    // connection holds no cached pages of AdminInfo.
    Db::close();
    ASSERT_TRUE(DamagedFile::damage(file, "AdminInfo", DamagedFile::FirstPage));
    ASSERT_TRUE(Db::open(file));
    program.dialogs.clear();
    auto again = open();
    type(*again, "Lily", "pass1");
    // The refusal is Db::damageRefusal() after the query prefix, so the damage case is told apart
    // from the lock case above.
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 查询失败! " + Db::damageRefusal()}));
    EXPECT_EQ(login::Verified, 0);
    EXPECT_TRUE(again->isVisible());
    EXPECT_TRUE(Session::LoginUser.isEmpty());
}

TEST_F(NormalLoginTest, TwoFailedAttemptsThenTheRightPasswordLogsIn)
{
    auto w = open();
    type(*w, "admin", "x");
    type(*w, "admin", "y");
    type(*w, "admin", "root");
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(login::Verified, 3);
    expectLoggedIn("admin", "超级用户", "凯途");
}

TEST_F(NormalLoginTest, SqlInUserNameOrPasswordIsJustAFailedAttempt)
{
    auto w = open();
    // Each quoted string is refused like any wrong entry: Verified ends at 2 and the second
    // message is the ordinary second failure.
    type(*w, "' or '1'='1", "pass1");
    type(*w, "Lily", "' or '1'='1");
    EXPECT_TRUE(w->isVisible());
    expectNobodyLoggedIn();
    EXPECT_EQ(login::Verified, 2);
    EXPECT_EQ(program.dialogs.texts().last(), "对不起! 您输入的帐号或密码不正确, 验证失败第2次!");
}

TEST_F(NormalLoginTest, EnterMovesToThePasswordAndThenLogsIn)
{
    auto w = open();
    w->activateWindow();
    w->edt1->setFocus();
    QApplication::processEvents();
    w->edt1->setText("Lily");
    // One key event is sent three times; Enter in the user box only moves the focus, and Enter in
    // the password box logs in.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w->edt1, &enter);
    EXPECT_EQ(w->focusWidget(), w->edt2);
    EXPECT_TRUE(w->isVisible());

    w->edt2->setText("nope");
    QApplication::sendEvent(w->edt2, &enter);
    // One attempt, not two (no default button takes the key as well).
    EXPECT_EQ(login::Verified, 1);
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起! 您输入的帐号或密码不正确, 验证失败第1次!"}));

    w->edt2->setText("pass1");
    QApplication::sendEvent(w->edt2, &enter);
    EXPECT_EQ(w->result(), QDialog::Accepted);
}

TEST_F(NormalLoginTest, ExitButtonCancels)
{
    auto w = open();
    w->btn2->click();
    EXPECT_EQ(w->result(), QDialog::Rejected);
    expectNobodyLoggedIn();
}

// ---- The main window's start-up ------------------------------------------------

// Drives the login that the main window shows modally at start-up.
void whenLoginShows(const std::function<void(login *)> &act)
{
    // The timer fires once the modal login's own event loop runs inside FormCreate, so
    // activeModalWidget() is the login; when it is not, the test fails without calling act.
    QTimer::singleShot(0, [act] {
        auto *w = qobject_cast<login *>(QApplication::activeModalWidget());
        if (!w) {
            ADD_FAILURE() << "the login window is not showing";
            return;
        }
        act(w);
    });
}

TEST_F(LoginTest, MainWindowStartsAtTheLoginAndShowsItsFullMenuAfterTheFirstPassword)
{
    program.setting("UserConfiguration", "ReadDevice", "0");
    double opacityDuringLogin = -1;
    whenLoginShows([&](login *w) {
        // While the login shows, the main window is hidden and fully transparent; FormCreate makes
        // it opaque again once the login succeeds.
        opacityDuringLogin = mainWindow.windowOpacity();
        EXPECT_FALSE(mainWindow.isVisible());
        w->edt1->setText("first");
        w->edt2->setText("first");
        w->btn1->click();
    });
    ASSERT_TRUE(mainWindow.FormCreate());
    EXPECT_EQ(opacityDuringLogin, 0.0);
    EXPECT_EQ(mainWindow.windowOpacity(), 1.0);
    mainWindow.show();
    expectLoggedIn("admin", "超级用户", "凯途");
    // After a first password the super-user group has 11 top menus and 78 items, each item enabled
    // unless it is hidden.
    EXPECT_EQ(mainWindow.mm1->actions().size(), 11);
    int items = 0;
    for (QAction *top : mainWindow.mm1->actions())
        for (QAction *a : top->menu()->actions())
            if (!a->isSeparator()) {
                ++items;
                EXPECT_TRUE(a->isEnabled() || !a->isVisible()) << a->text().toStdString();
            }
    EXPECT_EQ(items, 78);
}

TEST_F(NormalLoginTest, CancelledOrFailedLoginEndsTheStartUp)
{
    // Cancelling the login makes FormCreate return false; the second start fails three times in
    // one go, also ends with false and leaves no user in the session.
    whenLoginShows([](login *w) { w->btn2->click(); });
    EXPECT_FALSE(mainWindow.FormCreate());

    whenLoginShows([](login *w) {
        for (int i = 0; i < 3; ++i) {
            w->edt1->setText("admin");
            w->edt2->setText("bad");
            w->btn1->click();
        }
    });
    EXPECT_FALSE(mainWindow.FormCreate());
    EXPECT_TRUE(Session::LoginUser.isEmpty());
}

TEST_F(NormalLoginTest, RightsOfTheLoggedInGroupApplyWhenTheMainWindowShows)
{
    // Rights '0' for the cashier group's row of that caption leaves N61 disabled once Lily logs
    // in, while N60 stays enabled.
    Db::exec("update UserRights set Rights='0' where UserGroups=? and MenuCaptions=?", {"收银员", "会员存款"});
    program.setting("UserConfiguration", "ReadDevice", "0");
    whenLoginShows([](login *w) {
        w->edt1->setText("lily");
        w->edt2->setText("pass1");
        w->btn1->click();
    });
    ASSERT_TRUE(mainWindow.FormCreate());
    mainWindow.show();
    EXPECT_FALSE(mainWindow.findChild<QAction *>("N61")->isEnabled());
    EXPECT_TRUE(mainWindow.findChild<QAction *>("N60")->isEnabled());
}

} // namespace

// ---- Staff login card ----------------------------------------------------------

namespace {

class StaffCardLoginTest : public CardTest
{
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        Session::LoginUser.clear();
        // Repeats the users of NormalLoginTest, which this fixture cannot inherit because it
        // builds on CardTest.
        Db::exec("update AdminInfo set PW=? where UserName='admin'", {Passwords::encipher("root")});
        Db::exec("insert into AdminInfo(UserName,PW,DeptName,EmployeeName) values(?,?,?,?)",
                 {"Lily", Passwords::encipher("pass1"), "收银员", "小李"});
    }
    // A staff login card for a user, lying on the reader.
    QString layStaffCard(const QString &user, const QString &password)
    {
        // The card is written through the program's own staff-card writer; the beeps are reset
        // afterwards, so beeps() counts only those made during the login.
        const QString path = layBlank("staff");
        EXPECT_EQ(QXKVU::writeStaffCard(user, password), QXKVU::StaffCardWrite::Written);
        SimulatedReader::resetBeeps();
        return path;
    }
    std::unique_ptr<login> open()
    {
        auto w = std::make_unique<login>(&mainWindow);
        w->show();
        QApplication::processEvents();
        return w;
    }

    ICSystem mainWindow;
};

TEST_F(StaffCardLoginTest, CardLogsItsUserIn)
{
    layStaffCard("Lily", "pass1");
    auto w = open();
    ASSERT_TRUE(login::Drv);
    // CardUID is set to another value first, so the check after F2 shows the card read replaced
    // it.
    Session::CardUID = 7;
    w->act1->trigger(); // F2
    EXPECT_EQ(Session::CardUID, 4);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(Session::LoginUser, "Lily");
    EXPECT_EQ(Session::DeptName, "收银员");
    EXPECT_EQ(mainWindow.panelText(2), "小李");
    EXPECT_EQ(SimulatedReader::beeps(), 1);
}

TEST_F(StaffCardLoginTest, CardLaidOutByAnotherTerminalLogsItsUserIn)
{
    // User and password as plain text in blocks 32 and 33, written straight into the card.
    const QString path = layStaffCard("admin", "x");
    // The blocks are overwritten with plain text directly on the card, replacing what
    // writeStaffCard put there for admin, so the login must accept a card it did not write.
    edit(path, [](MifareCard &c) {
        c.setBlock(QXKVU::StaffCard::UserName, "Lily");
        c.setBlock(QXKVU::StaffCard::Password, "pass1");
    });
    auto w = open();
    w->act1->trigger(); // F2
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(Session::LoginUser, "Lily");
    EXPECT_EQ(login::Verified, 1);
    EXPECT_TRUE(program.dialogs.records().isEmpty());
}

TEST_F(StaffCardLoginTest, UnreadableUserSectorKeepsTheBoxesAndCountsTheAttempt)
{
    const QString path = layStaffCard("Lily", "pass1");
    // Sector 8's keys are replaced with foreign ones, so the user's sector can no longer be read
    // with the expected keys.
    edit(path, [](MifareCard &c) { c.setKeys(8, foreignKey(), foreignKey()); });
    auto w = open();
    w->edt1->setText("Lily");
    w->edt2->setText("typed");
    // Reading the card through btn3 and failing counts as one attempt with the usual message and
    // one beep, and the typed user name stays.
    w->btn3->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->edt1->text(), "Lily");
    EXPECT_EQ(login::Verified, 1);
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起! 您输入的帐号或密码不正确, 验证失败第1次!"}));
    EXPECT_EQ(SimulatedReader::beeps(), 1);
}

TEST_F(StaffCardLoginTest, CancelledCardWindowChangesNothing)
{
    // The main window is not placed yet: the card prompt stands in the middle of the screen.
    mainWindow.move(0, 0);
    auto w = open();
    w->edt1->setText("Lily");
    QPoint promptCentre;
    // Fires inside the card prompt's modal loop: records the prompt's centre, then rejects it, so
    // trigger() returns as if the operator had cancelled.
    QTimer::singleShot(0, [&promptCentre] {
        auto *dialog = qobject_cast<ReadCard *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        promptCentre = dialog->frameGeometry().center();
        dialog->reject();
    });
    w->act1->trigger();
    EXPECT_FALSE(mainWindow.isVisible());
    // The prompt's centre lies within 2 pixels (Manhattan length) of the screen's available
    // centre, not centred on the main window moved to 0, 0.
    EXPECT_LE((promptCentre - w->screen()->availableGeometry().center()).manhattanLength(), 2);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->edt1->text(), "Lily");
    EXPECT_EQ(login::Verified, 0);
    EXPECT_TRUE(program.dialogs.records().isEmpty());
}

TEST_F(StaffCardLoginTest, FirstStartFillsBothPasswordBoxesFromTheCard)
{
    Db::exec("update AdminInfo set PW=null where UserName='admin'");
    layStaffCard("Lily", "pass1");
    auto w = open();
    ASSERT_TRUE(w->firstRun());
    // In first-run mode the card is read into both password boxes; the expected refusal shows the
    // two entries differ, and admin's PW stays null.
    w->act1->trigger();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"对不起, 您两次输入的密码不一致,请重新输入..."}));
    EXPECT_TRUE(Db::scalar("select PW is null from AdminInfo where UserName='admin'").toBool());
    EXPECT_TRUE(w->isVisible());
}

} // namespace
