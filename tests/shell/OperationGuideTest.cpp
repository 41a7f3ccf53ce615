// Operation guide: each step opens its menu item's window only with the
// item's right, the box that decides the opening after login, and that
// opening itself.

#include "TestProgram.h"

#include "foundation/Database.h"
#include "foundation/Session.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"
#include "shell/OperationGuide.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

namespace {

class OperationGuideTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        Session::LoginUser = QStringLiteral("cashier");
        Session::DeptName = QStringLiteral("收银员");
    }
    void TearDown() override { ICSystem::LoginOverride = nullptr; }

    void deny(const QString &caption)
    {
        Db::exec(QStringLiteral("insert into UserRights(UserGroups,MenuCaptions,Rights) values(?,?,?)"),
                 {QStringLiteral("收银员"), caption, QStringLiteral("0")});
    }

    // Runs `act` while closing every modal window it opens; the class names
    // of the windows that opened, in order.
    static QStringList closingModals(const std::function<void()> &act)
    {
        QStringList seen;
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                seen << QString::fromLatin1(w->metaObject()->className());
                w->reject();
            }
        });
        closer.start();
        act();
        return seen;
    }

    ICSystem main;
};

} // namespace

TEST_F(OperationGuideTest, StepsOpenTheirWindowsOnlyWithTheRight)
{
    deny(QStringLiteral("会员发卡"));
    deny(QStringLiteral("系统参数配置"));
    main.btnLoadMenuClick();
    OperationGuide guide;
    guide.show();
    EXPECT_EQ(guide.windowTitle(), QStringLiteral("操作向导"));

    // No right: the refusal, and nothing opens.
    for (QPushButton *step : {guide.btn9, guide.btn5}) {
        program.dialogs.clear();
        EXPECT_TRUE(closingModals([&] { step->click(); }).isEmpty());
        ASSERT_EQ(program.dialogs.records().size(), 1);
        EXPECT_EQ(program.dialogs.records()[0].text, QStringLiteral("当前用户无此权限!"));
        EXPECT_EQ(program.dialogs.records()[0].caption, QStringLiteral("信息"));
        EXPECT_EQ(program.dialogs.records()[0].countdownMs, 5000);
    }

    // With the right: the item's own window, the guide staying open.
    program.dialogs.clear();
    EXPECT_EQ(closingModals([&] { guide.btn2->click(); }), QStringList{QStringLiteral("UnitName")});
    EXPECT_EQ(closingModals([&] { guide.btn4->click(); }), QStringList{QStringLiteral("MemberLevelSetting")});
    EXPECT_EQ(closingModals([&] { guide.btn6->click(); }), QStringList{QStringLiteral("UserConfiguration")});
    // Steps whose window comes from elsewhere open what their item opens.
    for (QPushButton *step : {guide.btn3, guide.btn7, guide.btn8})
        closingModals([&] { step->click(); });
    EXPECT_FALSE(program.dialogs.shown(QStringLiteral("当前用户无此权限!")));
    EXPECT_TRUE(guide.isVisible());

    // Every step is bound to its item.
    const QStringList items = {"N21", "N14", "N24", "N19", "N94", "N23", "N32", "N60"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(OperationGuide::steps()[i].second, items[i]);
}

TEST_F(OperationGuideTest, TheBoxIsRememberedHoweverTheGuideCloses)
{
    OperationGuide guide;
    guide.show();
    EXPECT_TRUE(guide.chk1->isChecked()); // the shipped file: not shown after login
    guide.chk1->setChecked(false);
    guide.btn1->click(); // "前台收银" closes the guide
    EXPECT_FALSE(guide.isVisible());
    EXPECT_EQ(program.setting(QStringLiteral("FormAutoClose"), QStringLiteral("operationguide")), QStringLiteral("0"));

    OperationGuide again;
    again.show();
    EXPECT_FALSE(again.chk1->isChecked());
    again.chk1->setChecked(true);
    again.close();
    EXPECT_EQ(program.setting(QStringLiteral("FormAutoClose"), QStringLiteral("operationguide")), QStringLiteral("1"));
}

TEST_F(OperationGuideTest, UntickedFromTheMenuItShowsAfterTheNextLogin)
{
    // Opened from the menu, unticked and closed.
    QStringList seen;
    QTimer::singleShot(0, [&] {
        auto *guide = qobject_cast<OperationGuide *>(QApplication::activeModalWidget());
        ASSERT_NE(guide, nullptr);
        seen << QStringLiteral("menu");
        guide->chk1->setChecked(false);
        guide->btn11->click();
    });
    main.mainMenu->item(QStringLiteral("N13"))->trigger();
    EXPECT_EQ(seen, QStringList{QStringLiteral("menu")});

    // The next start shows it about half a second after the main window.
    ICSystem::LoginOverride = [] { return true; };
    ICSystem next;
    ASSERT_TRUE(next.FormCreate());
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto *guide = qobject_cast<OperationGuide *>(QApplication::activeModalWidget())) {
            seen << QStringLiteral("login");
            EXPECT_EQ(next.windowOpacity(), 1.0);
            guide->reject();
        }
    });
    watcher.start();
    QElapsedTimer clock;
    clock.start();
    next.show();
    EXPECT_EQ(next.windowOpacity(), 0.0);
    while (seen.size() < 2 && clock.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(seen, QStringList({QStringLiteral("menu"), QStringLiteral("login")}));
    EXPECT_GE(clock.elapsed(), 400);
    next.hide();
}

TEST_F(OperationGuideTest, NotShownAfterLoginWhileTicked)
{
    ICSystem::LoginOverride = [] { return true; };
    ICSystem next;
    ASSERT_TRUE(next.FormCreate());
    bool shown = false;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto *w = QApplication::activeModalWidget()) {
            shown = true;
            w->close();
        }
    });
    watcher.start();
    next.show();
    EXPECT_EQ(next.windowOpacity(), 1.0);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 700)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(shown);
    next.hide();
}
