/*
 * Tests the main window's menu bar: which items it builds, how group rights rows turn items and
 * their shortcuts off, the counter toggle, the help and trading-position windows, leaving, and the
 * change-own-password flow. MainMenuTest logs in as admin, builds an ICSystem window, and swaps
 * the desktop opener for one that records URLs. Tests change Session::DeptName or the UserRights
 * rows, then call btnLoadMenuClick so the window rereads the rights. Answers are queued on
 * program.dialogs before an item is triggered, and the prompts it shows are read back from its
 * records afterwards. OwnPasswordTest adds a user "lily" and logs in as that user.
 */
#include "TestProgram.h"

#include "foundation/Database.h"
#include "foundation/DesktopShell.h"
#include "foundation/Passwords.h"
#include "reports/TradingPosition.h"
#include "shell/ICSystem.h"
#include "shell/HelpViewer.h"
#include "shell/MainMenu.h"
#include "foundation/Session.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>

namespace {

// gtest builds a new fixture for each test, so each test starts with a new window and an empty
// opened list.
class MainMenuTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        Session::LoginUser = QStringLiteral("admin");
        Session::DeptName = QStringLiteral("超级用户");
        // Returning true reports the URL as opened, so help goes through the browser path; the
        // help-viewer test installs an opener that returns false to take the fallback.
        DesktopShell::setOpener([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
    }
    // The lambda captures this fixture, which is destroyed after the test, so it must not stay
    // installed for later tests.
    void TearDown() override { DesktopShell::setOpener({}); }

    QAction *item(const char *name) const { return window.mainMenu->item(QString::fromLatin1(name)); }

    QList<QAction *> topMenus() const { return window.mm1->actions(); }

    // The item names of one top-level menu, "|" for a separator.
    QString layout(QAction *top) const
    {
        QStringList names;
        for (QAction *a : top->menu()->actions())
            names << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
        return names.join(QLatin1Char(' '));
    }

    // Sends a key to the shown, active main window as if typed.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sends to the focused widget, as typed keys would go; the window is the target only when
        // nothing has focus.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &event);
    }

    // Shortcuts need a shown, active window; processing events lets the show and activation take
    // effect before keys are sent.
    void showActive()
    {
        window.show();
        window.activateWindow();
        QApplication::processEvents();
    }

    void addRight(const QString &group, const QString &caption, const QString &rights)
    {
        Db::exec(QStringLiteral("insert into UserRights(UserGroups,MenuCaptions,Rights) values(?,?,?)"),
                 {group, caption, rights});
    }

    ICSystem window;
    QList<QUrl> opened;
};

TEST_F(MainMenuTest, ElevenMenusWithEveryItemSeparatorAndShortcutInOrder)
{
    QStringList captions;
    for (QAction *top : topMenus())
        captions << top->text();
    EXPECT_EQ(captions, QStringList({"营业管理", "收银管理", "会员管理", "会员服务", "员工管理", "商品管理", "收支管理",
                                     "积分管理", "基本配置", "系统配置", "帮助"}));
    // This assert guards the loop below, which indexes layouts and captions up to 11.
    ASSERT_EQ(topMenus().size(), 11);

    // Object names in menu order, one string per top-level menu, in the same form that layout()
    // returns.
    const QStringList layouts = {
        "N87 N88 N84 | N85 N91 | N93 N68",
        "N78 N104 N79 N80 | N82 N90",
        "N57 N59 | N60 N61 N95 N62 N63 N64 N65 N66 N67 N69 N105 | N71 N72 N103 N75 N73 N74 N76 N77",
        "N53 N54 N55 N56",
        "N42 | N52 N45 N46 | N48 N49 | N51",
        "N32 N33 N34 | N36 | N38 N39 N40 N41",
        "N29 N31 | N89",
        "N25 N96 N30 | N27 | N26 N101 N102",
        "N21 N22 N23 N24 | N43 N98",
        "N16 | N14 N15 N17 | N19 N94",
        "N11 N12 N13",
    };
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(layout(topMenus()[i]), layouts[i]) << captions[i].toStdString();

    // The captions, in menu order, are exactly those the shipped rights rows name.
    QStringList itemCaptions;
    for (QAction *top : topMenus())
        for (QAction *a : top->menu()->actions())
            if (!a->isSeparator())
                itemCaptions << a->text();
    QStringList shipped;
    // Rows ordered by rowid keep their insertion order, so the captions must match in both content
    // and order; layout separators are skipped on the menu side.
    for (const auto &row : Db::rows("select MenuCaptions from UserRights where UserGroups=? order by rowid", {"管理员"}))
        shipped << row.value("MenuCaptions").toString();
    EXPECT_EQ(itemCaptions, shipped);

    // Items missing from this map get an empty string from value(), which gives an empty
    // QKeySequence, so those items must have no shortcut.
    const QHash<QString, QString> shortcuts = {
        {"N68", "Ctrl+Q"}, {"N78", "Ctrl+Z"}, {"N79", "Ctrl+F"}, {"N80", "Ctrl+I"}, {"N82", "Ctrl+Alt+Q"},
        {"N57", "Ctrl+M"}, {"N60", "F8"},     {"N61", "F9"},     {"N95", "F10"},    {"N45", "F11"},
        {"N12", "F1"},
    };
    for (QAction *top : topMenus())
        for (QAction *a : top->menu()->actions()) {
            if (a->isSeparator())
                continue;
            EXPECT_EQ(a->shortcut(), QKeySequence(shortcuts.value(a->objectName())))
                << a->objectName().toStdString();
            // The hidden item cannot be chosen, so it counts as disabled.
            EXPECT_EQ(a->isVisible(), a->objectName() != "N93") << a->objectName().toStdString();
            // Under the admin login, every visible item is enabled, and only N93 is both hidden
            // and disabled.
            EXPECT_EQ(a->isEnabled(), a->isVisible()) << a->objectName().toStdString();
        }
}

TEST_F(MainMenuTest, GroupRightsDisableTheirItemsAndTheirShortcuts)
{
    // Only the "0" rows of the logged-in group that name an existing item turn something off; "1"
    // and other values leave the item enabled.
    addRight("收银员", "会员存款", "0");
    addRight("收银员", "会员发卡", "1");
    addRight("收银员", "会员管理", "0");        // the item, not the top-level menu of that name
    addRight("收银员", "会员提现", "2");        // neither 1 nor 0: ignored
    addRight("收银员", "不存在的菜单", "0");    // no such item
    addRight("运营组", "会员销卡", "0");        // another group
    Session::DeptName = "收银员";
    // The window was built under 超级用户, so the rights are only reread for the new department after
    // this call.
    window.btnLoadMenuClick();

    EXPECT_FALSE(item("N61")->isEnabled());
    // The static query answers by object name and gives false for a name with no item, as N999
    // shows.
    EXPECT_FALSE(MainMenu::isEnabled("N61"));
    EXPECT_TRUE(MainMenu::isEnabled("N60"));
    EXPECT_FALSE(item("N57")->isEnabled());
    // The top-level menu with the same caption as the 会员管理 row stays enabled; only the item is
    // turned off.
    EXPECT_TRUE(topMenus()[2]->isEnabled());
    EXPECT_TRUE(topMenus()[2]->menu()->isEnabled());
    EXPECT_TRUE(item("N62")->isEnabled());
    EXPECT_TRUE(item("N64")->isEnabled());
    EXPECT_FALSE(MainMenu::isEnabled("N999"));

    // F9 does nothing for this group, while F8 still reaches its item.
    showActive();
    int deposit = 0;
    int issue = 0;
    QObject::connect(item("N61"), &QAction::triggered, [&] { ++deposit; });
    QObject::connect(item("N60"), &QAction::triggered, [&] { ++issue; });
    // N61 is disabled, so F9 triggers nothing and opens no window, and press returns at once.
    press(Qt::Key_F9);
    QString opened;
    // F8 opens a modal window, and press only returns once its loop ends; the timer runs inside
    // that loop, records the window's name and closes it.
    QTimer::singleShot(0, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            opened = w->objectName();
            w->close();
        }
    });
    press(Qt::Key_F8);
    EXPECT_EQ(deposit, 0);
    EXPECT_EQ(issue, 1);
    EXPECT_EQ(opened, "AddMember");
}

TEST_F(MainMenuTest, GroupWithoutRowsKeepsEveryItemEnabled)
{
    addRight("收银员", "会员存款", "0");
    // The rows belong to 收银员 only, and a department with no rows disables nothing.
    Session::DeptName = "超级用户";
    window.btnLoadMenuClick();
    // findChildren also reaches actions inside the submenus; the hidden N93 is skipped because it
    // is disabled.
    for (QAction *a : window.mm1->findChildren<QAction *>())
        if (a->isVisible()) {
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        }
}

TEST_F(MainMenuTest, ShippedGroupsFollowTheirRows)
{
    // The shipped 收银员 rows are taken as they are, with only these two captions set to "0"; N14 and
    // N17 follow them, while N15 and N16 keep their shipped rights.
    Db::exec("update UserRights set Rights='0' where UserGroups=? and MenuCaptions in ('系统用户管理','数据库管理')",
             {"收银员"});
    Session::DeptName = "收银员";
    window.btnLoadMenuClick();
    EXPECT_FALSE(MainMenu::isEnabled("N14"));
    EXPECT_FALSE(MainMenu::isEnabled("N17"));
    EXPECT_TRUE(MainMenu::isEnabled("N15"));
    EXPECT_TRUE(MainMenu::isEnabled("N16"));
}

TEST_F(MainMenuTest, CounterToggleByItemAndByWelcomePicture)
{
    showActive();
    // Each trigger of N78 swaps grpSIT and imgShow, flips the item's caption, and on opening puts
    // focus in edtTIDORPHONE.
    ASSERT_FALSE(window.grpSIT->isVisible());
    item("N78")->trigger();
    EXPECT_TRUE(window.grpSIT->isVisible());
    EXPECT_FALSE(window.imgShow->isVisible());
    EXPECT_EQ(item("N78")->text(), "欢迎界面");
    EXPECT_EQ(window.focusWidget(), window.edtTIDORPHONE);

    item("N78")->trigger();
    EXPECT_FALSE(window.grpSIT->isVisible());
    EXPECT_TRUE(window.imgShow->isVisible());
    EXPECT_EQ(item("N78")->text(), "前台收银");

    // A left-button release on the welcome picture has the same effect as choosing N78.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(window.imgShow, &release);
    EXPECT_TRUE(window.grpSIT->isVisible());
    EXPECT_EQ(item("N78")->text(), "欢迎界面");
}

TEST_F(MainMenuTest, ShortcutsReachTheMenuFromTheCountersEditBox)
{
    showActive();
    item("N78")->trigger();
    ASSERT_EQ(QApplication::focusWidget(), window.edtTIDORPHONE);
    // Ctrl+Z is both N78's shortcut and the line edit's undo, so the inserted text shows which one
    // handled the key.
    window.edtTIDORPHONE->insert("5201"); // something an undo could take back
    int issue = 0;
    QObject::connect(item("N60"), &QAction::triggered, [&] { ++issue; });
    // Queued before F8 so that it runs inside the modal window's loop and closes that window.
    QTimer::singleShot(0, [] { // the card issue window opens modally
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    press(Qt::Key_F8);
    EXPECT_EQ(issue, 1);
    // The modal window took activation and focus away, so both are restored before the next keys
    // are sent.
    showActive();
    window.edtTIDORPHONE->setFocus();

    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(window.grpSIT->isVisible()) << "Ctrl+Z closes the counter from its own edit box";
    EXPECT_EQ(item("N78")->text(), "前台收银");
    EXPECT_EQ(window.edtTIDORPHONE->text(), "5201") << "not taken as undo";
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(window.grpSIT->isVisible());

    // An item the rights disable leaves the key to the edit box.
    item("N78")->setEnabled(false);
    window.edtTIDORPHONE->setFocus();
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(window.grpSIT->isVisible());
}

TEST_F(MainMenuTest, RightsThatCannotBeReadDisableTheItems)
{
    // With the table gone the rights cannot be read; one information note naming 权限 is shown, and
    // every listed item is disabled except the leave item N68.
    Db::exec("drop table UserRights");
    Session::DeptName = "收银员";
    window.btnLoadMenuClick();
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_EQ(program.dialogs.records()[0].kind, Dialogs::Kind::Information);
    EXPECT_TRUE(program.dialogs.records()[0].text.contains("权限"));
    for (const char *name : {"N61", "N60", "N78", "N14", "N16", "N12"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    EXPECT_TRUE(item("N68")->isEnabled()) << "leaving stays possible";
}

TEST_F(MainMenuTest, HelpWithoutABrowserShowsInAWindowOfTheProgram)
{
    // The opener reports failure, so help falls back to a HelpViewer that is a child of the
    // window.
    DesktopShell::setOpener([](const QUrl &) { return false; });
    item("N12")->trigger();
    auto *viewer = window.findChild<HelpViewer *>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), "软件教程");
    EXPECT_FALSE(viewer->txtHelp->toPlainText().trimmed().isEmpty());
    viewer->close();
    // Flushing deferred deletions shows that closing the viewer deletes it rather than hiding it,
    // so the next findChild checks are meaningful.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<HelpViewer *>(), nullptr);

    // Without the help file, neither the browser nor the viewer is used; one note names the
    // missing file.
    QFile::remove(MainMenu::helpFile());
    item("N12")->trigger();
    EXPECT_EQ(window.findChild<HelpViewer *>(), nullptr);
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_TRUE(program.dialogs.records()[0].text.contains("软件帮助.html"));
}

TEST_F(MainMenuTest, UnattendedTerminalAsksFirstAndHelpOpensTheShippedFile)
{
    // Declining the warning question means no other dialog is recorded; N12 then goes through the
    // fixture's opener, which records the local help file.
    program.dialogs.answer(false);
    item("N104")->trigger();
    ASSERT_EQ(program.dialogs.records().size(), 1);
    const auto &question = program.dialogs.records()[0];
    EXPECT_EQ(question.kind, Dialogs::Kind::Question);
    EXPECT_EQ(question.caption, "会员计次消费(自动化)");
    EXPECT_EQ(question.text, "使用此功能前请详细阅读本软件帮助文档(按F1键)中的相关说明, 充分理解后方可继续操作！");

    item("N12")->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_EQ(opened[0].toLocalFile(), program.file("软件帮助.html"));
    EXPECT_TRUE(QFileInfo(opened[0].toLocalFile()).size() > 0);
}

TEST_F(MainMenuTest, TradingPositionOpensAsAnEmptyTitledWindow)
{
    QString title;
    // The trading-position window opens modally, so it is inspected from inside its own loop; the
    // ASSERT only leaves the lambda, and reject ends the loop so trigger returns.
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<TradingPosition *>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        title = w->windowTitle() + "/" + w->lblTitle->text();
        w->reject();
    });
    item("N93")->trigger();
    EXPECT_EQ(title, "经营状况/经营状况");
}

TEST_F(MainMenuTest, LeaveClosesTheMainWindow)
{
    program.setting("BasicConfiguration", "AutoBackup", "0");
    showActive();
    item("N68")->trigger();
    EXPECT_FALSE(window.isVisible());
}

// ---- The logged-in user's own password -----------------------------------------

class OwnPasswordTest : public MainMenuTest
{
protected:
    void SetUp() override
    {
        // The base setup must run first so the opener and session are set before the login user is
        // replaced.
        MainMenuTest::SetUp();
        Db::exec("insert into AdminInfo(UserName,PW,DeptName,EmployeeName) values(?,?,?,?)",
                 {"lily", Passwords::encipher("old"), "收银员", "小李"});
        Session::LoginUser = "lily";
    }
    QString storedPassword() const
    {
        return Db::scalar("select PW from AdminInfo where UserName=?", {"lily"}).toString();
    }
    // Collects the texts of every record, including notes; each input prompt must carry a caption
    // naming lily.
    QStringList prompts() const
    {
        QStringList out;
        for (const auto &r : program.dialogs.records()) {
            if (r.kind == Dialogs::Kind::Input) {
                EXPECT_EQ(r.caption, "修改 lily 的登录密码");
            }
            out << r.text;
        }
        return out;
    }
    const QString first = "请输入新登录密码:(为空表示退出修改)";
    const QString again = "请再次输入新登录密码:";
};

TEST_F(OwnPasswordTest, MatchingAnswersStoreTheEncipheredPassword)
{
    program.dialogs.answer(QString("new pw"));
    program.dialogs.answer(QString("new pw"));
    item("N16")->trigger();
    EXPECT_EQ(storedPassword(), Passwords::encipher("new pw"));
    EXPECT_EQ(prompts(), QStringList({first, again, "恭喜, 登录密码修改成功!"}));
    // The success note closes itself after a 5000 ms countdown.
    EXPECT_EQ(program.dialogs.records().last().countdownMs, 5000);
}

TEST_F(OwnPasswordTest, CancelOrEmptyAnswerChangesNothing)
{
    // Each case lists the queued answers and the prompts expected before the flow stops; a
    // QVariant() answer stands for pressing cancel.
    struct Case
    {
        const char *name;
        QList<QVariant> answers;
        QStringList prompts;
    };
    const QList<Case> cases = {
        {"first cancelled", {QVariant()}, {first}},
        {"first empty", {QString()}, {first}},
        {"second cancelled", {QString("new"), QVariant()}, {first, again}},
    };
    for (const Case &c : cases) {
        // Records and answers from the previous case are cleared so that each case is judged on
        // its own.
        program.dialogs.clear();
        for (const QVariant &a : c.answers)
            program.dialogs.answer(a);
        item("N16")->trigger();
        EXPECT_EQ(prompts(), c.prompts) << c.name;
        EXPECT_EQ(storedPassword(), Passwords::encipher("old")) << c.name;
        // No answers left over means the flow stopped exactly where the case expects, without
        // reading further.
        EXPECT_EQ(program.dialogs.pendingAnswers(), 0) << c.name;
    }
}

TEST_F(OwnPasswordTest, BlankPasswordIsRefusedAndAskedAgain)
{
    // Trace: "  " and "  " match, but they trim to empty, so the note is shown and the first
    // prompt comes back, which the third answer cancels.
    for (const QVariant &a : {QVariant(QString("  ")), QVariant(QString("  ")), QVariant()})
        program.dialogs.answer(a);
    item("N16")->trigger();
    EXPECT_EQ(prompts(), QStringList({first, again, "对不起, 请先输入登录密码...", first}));
    EXPECT_EQ(storedPassword(), Passwords::encipher("old"));
}

TEST_F(OwnPasswordTest, PasswordLongerThanTheLoginBoxIsRefusedAndAskedAgain)
{
    // The login box takes 18 characters; blanks around a password do not count.
    const QString tooLong = QString(19, QLatin1Char('a'));
    // Trimmed, this is 18 characters, so it passes where tooLong (19) is refused; the stored
    // password is the trimmed value.
    const QString fits = "  " + QString(18, QLatin1Char('b')) + "  ";
    for (const QString &a : {tooLong, tooLong, fits, fits})
        program.dialogs.answer(a);
    item("N16")->trigger();
    EXPECT_EQ(prompts(), QStringList({first, again, "对不起, 登录密码最多 18 个字符, 请重新输入!", first, again,
                                      "恭喜, 登录密码修改成功!"}));
    EXPECT_EQ(storedPassword(), Passwords::encipher(QString(18, QLatin1Char('b'))));
}

TEST_F(OwnPasswordTest, DifferentAnswersRepeatBothPrompts)
{
    // "one" and "two" differ, so the note is shown and both prompts repeat; "three" twice then
    // succeeds.
    for (const char *a : {"one", "two", "three", "three"})
        program.dialogs.answer(QString(a));
    item("N16")->trigger();
    EXPECT_EQ(prompts(), QStringList({first, again, "对不起, 两次登录密码不相同! 请重新输入", first, again,
                                      "恭喜, 登录密码修改成功!"}));
    EXPECT_EQ(storedPassword(), Passwords::encipher("three"));
}

TEST_F(OwnPasswordTest, UserRemovedSinceLoginGetsTheFailureNote)
{
    // The login user no longer has a row, so storing the password fails and the failure note is
    // the last dialog.
    Db::exec("delete from AdminInfo where UserName=?", {"lily"});
    program.dialogs.answer(QString("new"));
    program.dialogs.answer(QString("new"));
    item("N16")->trigger();
    EXPECT_EQ(program.dialogs.texts().last(), "对不起, 登录密码修改失败!");
}

TEST_F(OwnPasswordTest, ValuesAreBoundNotSpliced)
{
    // A user whose name carries an apostrophe changes only their own row.
    Db::exec("insert into AdminInfo(UserName,PW,DeptName,EmployeeName) values(?,?,?,?)",
             {"o'neil", Passwords::encipher("x"), "收银员", "欧"});
    Session::LoginUser = "o'neil";
    program.dialogs.answer(QString("it's"));
    program.dialogs.answer(QString("it's"));
    item("N16")->trigger();
    EXPECT_EQ(Db::scalar("select PW from AdminInfo where UserName=?", {"o'neil"}).toString(),
              Passwords::encipher("it's"));
    // lily's row keeps "old", so the update only touched the row of the user who is logged in.
    EXPECT_EQ(storedPassword(), Passwords::encipher("old"));
}

} // namespace
