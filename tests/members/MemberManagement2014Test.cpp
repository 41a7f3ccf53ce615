// Member browser: the grid and its footers, the search as typed, moving
// through the rows, the export for "admin" only, and the member windows
// opened through their main-menu items, refused without the right and shown
// again in the grid when they close.

#include "CardFixture.h"
#include "DatabaseLock.h"
#include "DatabaseWatch.h"
#include "OtherProgramHolding.h"
#include "WindowProbe.h"
#include "XlsxReader.h"

#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "members/AddMember.h"
#include "members/MemberManagement2014.h"
#include "prepaid/MemberDeposit.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

class MemberManagement2014Test : public CardTest
{
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        Session::LoginUser = QStringLiteral("admin");
        Session::IsICCard = true;
        addMember(QStringLiteral("1001"), QStringLiteral("张三"), 12.5, 3, QStringLiteral("100"));
        addMember(QStringLiteral("A7"), QStringLiteral("李四"), 0.1, 0, QStringLiteral("5"));
        addMember(QStringLiteral("a7"), QStringLiteral("王五"), 0.2, 10, QStringLiteral("0"));
        main = std::make_unique<ICSystem>();
        window = std::make_unique<MemberManagement2014>();
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        main.reset();
        Session::IsICCard = false;
        CardTest::TearDown();
    }
    static void addMember(const QString &number, const QString &name, double balance, int times, const QString &points)
    {
        Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,CName1,Balance,Budget1,Points1,MPhoto) "
                                "values(?,?,?,?,?,?)"),
                 {number, name, balance, times, points, QByteArray(2000, 'p')});
    }
    DataGrid &grid() const { return *window->DBGridEh1; }
    // The members are there with their count, at once or a moment after the
    // load (the first current).
    bool membersShown() const
    {
        return waitUntil([this] { return !grid().totalsPending() && grid().currentRow() == 0; });
    }
    QString current() const { return grid().currentValue(QStringLiteral("CardsName1")).toString(); }
    // Runs `action` on the top-level window named `name` (or of class T) as
    // soon as it shows.
    template <class T = QDialog>
    static void whenShown(const QString &name, const std::function<void(QDialog *)> &action)
    {
        auto *poll = new QTimer;
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, name, action] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if ((name.isEmpty() ? qobject_cast<T *>(w) != nullptr : w->objectName() == name) && w->isVisible()) {
                    poll->stop();
                    poll->deleteLater();
                    action(static_cast<QDialog *>(w));
                    return;
                }
        });
        poll->start();
    }

    std::unique_ptr<ICSystem> main;
    std::unique_ptr<MemberManagement2014> window;
};

} // namespace

TEST_F(MemberManagement2014Test, GridShowsEveryMemberWithCountAndSums)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("会员管理"));
    ASSERT_TRUE(membersShown());
    ASSERT_EQ(grid().rowCount(), 3);
    EXPECT_EQ(grid().cellText(0, 0), QStringLiteral("1001"));
    EXPECT_EQ(grid().cellText(0, 1), QStringLiteral("张三"));
    EXPECT_EQ(grid().cellText(0, 5), QStringLiteral("12.5"));
    EXPECT_EQ(grid().footerText(0), QStringLiteral("会员数："));
    EXPECT_EQ(grid().footerText(1), QStringLiteral("3"));
    EXPECT_EQ(grid().footerText(5), QStringLiteral("12.8"));
    EXPECT_EQ(grid().footerText(6), QStringLiteral("13"));
    EXPECT_EQ(grid().footerText(8), QStringLiteral("105"));
    EXPECT_EQ(grid().columns().size(), 18);
    EXPECT_EQ(grid().columns().last().title, QStringLiteral("操作员"));
    EXPECT_EQ(grid().frozenColumns(), 5) << "number, name, sex, level and card type stay in place";

    // Sorting by a title keeps the footers.
    grid().titleClick(5);
    EXPECT_EQ(grid().cellText(0, 0), QStringLiteral("1001"));
    EXPECT_EQ(grid().footerText(5), QStringLiteral("12.8"));
}

TEST_F(MemberManagement2014Test, SearchFindsTheNumberExactlyAsTyped)
{
    ASSERT_TRUE(membersShown());
    // Typed letters become capitals; Enter starts no search.
    window->edt3->setFocus();
    QTest::keyClicks(window->edt3, QStringLiteral("a7"));
    EXPECT_EQ(window->edt3->text(), QStringLiteral("A7"));
    QTest::keyClick(window->edt3, Qt::Key_Return);
    EXPECT_EQ(current(), QStringLiteral("1001"));

    window->btn1->click();
    EXPECT_EQ(current(), QStringLiteral("A7"));
    EXPECT_TRUE(program.dialogs.records().isEmpty());

    // The lower-case number set from code is found as it stands.
    window->edt3->setText(QStringLiteral("a7"));
    window->btn1->click();
    EXPECT_EQ(current(), QStringLiteral("a7"));

    window->edt3->setText(QStringLiteral("1001 "));
    window->btn1->click();
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_EQ(program.dialogs.records()[0].text, QStringLiteral("查询完毕! 没有符合的记录..."));
    EXPECT_EQ(program.dialogs.records()[0].countdownMs, 5000);
    EXPECT_EQ(current(), QStringLiteral("a7")) << "the last row";

    // First, previous, next, last.
    window->btn2->click();
    EXPECT_EQ(current(), QStringLiteral("1001"));
    window->btn3->click();
    EXPECT_EQ(current(), QStringLiteral("1001"));
    window->btn5->click();
    EXPECT_EQ(current(), QStringLiteral("A7"));
    window->btn4->click();
    EXPECT_EQ(current(), QStringLiteral("a7"));

    // A card read fills the box and searches.
    layIssued(QStringLiteral("card"), QByteArray::fromHex("000003E9"));
    window->btn14->click();
    EXPECT_EQ(window->edt3->text(), QStringLiteral("1001"));
    EXPECT_EQ(current(), QStringLiteral("1001"));
}

TEST_F(MemberManagement2014Test, SearchAsksTheDatabaseAndNeverReadsPhotos)
{
    {
        Db::Transaction transaction;
        for (int i = 0; i < 450; ++i)
            addMember(QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("会员"), 1, 0, "0");
        addMember(QStringLiteral("A7"), QStringLiteral("同号"), 0, 0, "0"); // a second A7, after the first
        transaction.commit();
    }
    DatabaseWatch watch;
    window->FormShow();
    ASSERT_TRUE(waitUntil([this] { return !grid().totalsPending(); }));
    ASSERT_EQ(grid().rowCount(), 454);
    watch.reset();
    const auto search = [this](const QString &number) {
        window->edt3->setText(number);
        window->btn1->click();
        return grid().currentRow();
    };
    EXPECT_EQ(search(QStringLiteral("M400")), 403);
    EXPECT_EQ(current(), QStringLiteral("M400"));
    EXPECT_LT(watch.rows(), 454) << "the search reads no more than the page it shows";
    EXPECT_EQ(search(QStringLiteral("A7")), 1) << "the first of two members with the number";
    EXPECT_EQ(search(QStringLiteral("m400")), 453) << "not found: the last row";
    EXPECT_EQ(program.dialogs.records().size(), 1);
    EXPECT_FALSE(watch.read("CustomerInfo", "MPhoto"));

    // Sorted by a title, the search finds the row as shown.
    grid().titleClick(1); // names descending: 王五 first
    // A long list is sorted beside the window: the search waits for the order.
    ASSERT_TRUE(waitUntil([this] { return grid().view()->horizontalHeader()->sortIndicatorSection() == 1; }));
    EXPECT_EQ(search(QStringLiteral("a7")), 0);
    EXPECT_EQ(current(), QStringLiteral("a7"));
}

// Another program holds the database during a search of many members: the
// refusal is told, not "nothing found", and the grid stays as it was.
TEST_F(MemberManagement2014Test, SearchWhileTheDatabaseIsTakenIsToldAsARefusal)
{
    {
        Db::Transaction transaction;
        for (int i = 0; i < 450; ++i)
            addMember(QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("会员"), 1, 0, "0");
        transaction.commit();
    }
    window->FormShow();
    ASSERT_TRUE(waitUntil([this] { return !grid().totalsPending(); }));
    ASSERT_EQ(grid().rowCount(), 453);
    grid().setCurrentRow(0);
    DatabaseLock lock(DatabaseLock::All);
    ASSERT_TRUE(lock.held());
    window->edt3->setText(QStringLiteral("M400"));
    EXPECT_NO_THROW(window->btn1->click());
    lock.release();
    EXPECT_EQ(program.dialogs.texts(), QStringList({QStringLiteral("对不起, 查询失败! 另一程序正在使用数据库, 请稍后再试.")}));
    EXPECT_EQ(current(), QStringLiteral("1001"));
}

// 会员管理 opened while another program holds the database: the members
// come after the window shows. The first is current once they are there;
// a search, or a move to the first, previous, next or last member, asked for
// before they come waits for them and goes where it would have gone.
TEST_F(MemberManagement2014Test, MembersThatComeLateAreFoundAndMovedThrough)
{
    const struct
    {
        const char *what;
        std::function<void()> ask;
        QString current;
    } cases[] = {
        {"nothing asked", [] {}, "1001"},
        {"查询",
         [this] {
             window->edt3->setText(QStringLiteral("A7"));
             window->btn1->click();
         },
         "A7"},
        {"<<", [this] { window->btn2->click(); }, "1001"},
        {"<", [this] { window->btn3->click(); }, "1001"},
        {">", [this] { window->btn5->click(); }, "A7"},
        {">>", [this] { window->btn4->click(); }, "a7"},
    };
    ASSERT_TRUE(membersShown()); // the load as the window opened is over
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            OtherProgramHolding other;
            ASSERT_TRUE(other.held());
            window->FormShow();
            ASSERT_EQ(grid().rowCount(), 0) << "the members are still to come";
            other.letGoAfter(500);
            c.ask();
        }
        ASSERT_TRUE(waitUntil([this] { return !grid().totalsPending(); }));
        EXPECT_TRUE(waitUntil([&] { return current() == c.current; })) << qPrintable(current());
        EXPECT_EQ(grid().rowCount(), 3);
        EXPECT_EQ(grid().cellText(2, 1), QStringLiteral("王五"));
        EXPECT_EQ(grid().footerText(5), QStringLiteral("12.8"));
        EXPECT_TRUE(program.dialogs.texts().isEmpty()) << qPrintable(program.dialogs.texts().join(u'|'));
    }
}

TEST_F(MemberManagement2014Test, OnlyAdminExports)
{
    Session::LoginUser = QStringLiteral("Admin");
    window->E1->trigger();
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_EQ(program.dialogs.records()[0].text, QStringLiteral("对不起, 只有\"Admin\"用户有此导出权限!"));

    Session::LoginUser = QStringLiteral("admin");
    const QString file = program.file(QStringLiteral("members.xlsx"));
    program.dialogs.answer(file);
    window->E1->trigger();
    const QList<QVariantList> sheet = readXlsxSheet(file);
    ASSERT_EQ(sheet.size(), 4);
    EXPECT_EQ(sheet[0].value(0), QStringLiteral("会员编号"));
    EXPECT_EQ(sheet[0].size(), 18);
    EXPECT_EQ(sheet[3].value(0), QStringLiteral("a7"));
    EXPECT_EQ(sheet[1].value(5), QVariant(12.5));
}

TEST_F(MemberManagement2014Test, LaunchesFollowTheMenuRightsAndReloadTheGrid)
{
    Db::exec(QStringLiteral("update UserRights set Rights='0' where UserGroups='收银员' and MenuCaptions='会员换卡'"));
    main->mainMenu->applyRights(QStringLiteral("收银员"));

    window->btn11->click();
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_EQ(program.dialogs.records()[0].text, QStringLiteral("当前用户无此权限!"));
    EXPECT_EQ(program.dialogs.records()[0].countdownMs, 5000);

    // Another window opens, and the grid shows what changed while it was open.
    bool opened = false;
    whenShown(QStringLiteral("BatchADMember"), [&](QDialog *batch) {
        opened = true;
        addMember(QStringLiteral("2002"), QStringLiteral("赵六"), 1, 1, QStringLiteral("1"));
        batch->reject();
    });
    window->btn18->click();
    EXPECT_TRUE(opened);
    ASSERT_TRUE(membersShown());
    EXPECT_EQ(grid().rowCount(), 4);
    EXPECT_EQ(grid().footerText(5), QStringLiteral("13.8"));

    // A card issued from here shows at once.
    layBlank(QStringLiteral("new"), QByteArray::fromHex("00000BB8"));
    whenShown(QStringLiteral("AddMember"), [&](QDialog *dialog) {
        auto *issue = static_cast<AddMember *>(dialog);
        issue->edtUserName->setText(QStringLiteral("新会员"));
        program.dialogs.answer(true);
        issue->btn3Click();
    });
    window->act1->trigger(); // F8
    ASSERT_TRUE(AddMember::IssuanceID == QStringLiteral("3000"));
    ASSERT_TRUE(membersShown());
    ASSERT_EQ(grid().rowCount(), 5);
    EXPECT_EQ(grid().value(4, QStringLiteral("CardsName1")).toString(), QStringLiteral("3000"));
    EXPECT_EQ(grid().value(4, QStringLiteral("CName1")).toString(), QStringLiteral("新会员"));
    EXPECT_EQ(grid().footerText(1), QStringLiteral("5"));

    // The deposit window opens through its menu item too (F9).
    bool deposit = false;
    Session::IsICCard = false;
    whenShown<MemberDeposit>(QString(), [&](QDialog *dialog) {
        deposit = true;
        dialog->reject();
    });
    window->act2->trigger();
    EXPECT_TRUE(deposit);

    // Every launch button is refused when its item is disabled.
    for (QAction *item : main->mm1->findChildren<QAction *>())
        item->setEnabled(false);
    for (QPushButton *b : {window->btn10, window->btn6, window->btn7, window->btn8, window->btn9, window->btn11,
                           window->btn16, window->btn18, window->btn13}) {
        program.dialogs.clear();
        b->click();
        EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("当前用户无此权限!")})
            << b->objectName().toStdString();
    }
}

// 会员管理 moved away from the middle of the main window by the operator: the
// windows that its keys and buttons open through the main menu's items open
// centred on it, as far as the screen allows, not on the main window.
TEST_F(MemberManagement2014Test, WindowsItOpensOpenOverIt)
{
    window.reset();
    main->show();              // it takes the reader setting as it shows
    Session::IsICCard = false; // the windows read no card as they open
    window = std::make_unique<MemberManagement2014>(main.get());
    window->show();
    QApplication::processEvents();
    const QRect area = window->screen()->availableGeometry();
    window->move(area.right() - window->frameGeometry().width() - 60,
                 area.bottom() - window->frameGeometry().height() - 40);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_GT((window->frameGeometry().center() - main->frameGeometry().center()).manhattanLength(), 300)
        << "the window stands away from the main window's middle";

    const struct
    {
        const char *how;
        std::function<void()> press;
        const char *opens;
    } cases[] = {
        {"F8", [this] { QTest::keyClick(window.get(), Qt::Key_F8); }, "AddMember"},
        {"F9", [this] { QTest::keyClick(window.get(), Qt::Key_F9); }, "MemberDeposit"},
        {"F10", [this] { QTest::keyClick(window.get(), Qt::Key_F10); }, "MemberMTDeposit"},
        {"Alt+A", [this] { QTest::keyClick(window.get(), Qt::Key_A, Qt::AltModifier); }, "BatchADMember"},
        {"Alt+S", [this] { QTest::keyClick(window.get(), Qt::Key_S, Qt::AltModifier); }, "MemberInfoSet"},
        {"Alt+D", [this] { QTest::keyClick(window.get(), Qt::Key_D, Qt::AltModifier); }, "MembershipPinCard"},
        {"Alt+P", [this] { QTest::keyClick(window.get(), Qt::Key_P, Qt::AltModifier); }, "MemberPWSet"},
        {"Alt+H", [this] { QTest::keyClick(window.get(), Qt::Key_H, Qt::AltModifier); }, "MemberCardSet"},
        {"Alt+T", [this] { QTest::keyClick(window.get(), Qt::Key_T, Qt::AltModifier); }, "Withdrawal"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        // A button's key clicks it a moment later, as a button shows it was
        // pressed: the window is looked at once it runs.
        QString opened;
        QRect at, expected;
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || w == window.get() || !opened.isEmpty())
                return;
            QApplication::processEvents();
            opened = QString::fromLatin1(w->metaObject()->className());
            at = w->frameGeometry();
            expected = placeCentredOn(*w, *window);
            EXPECT_EQ(w->parentWidget(), window.get());
            w->close();
        });
        look.start();
        c.press();
        ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty() && !QApplication::activeModalWidget(); }, 5000));
        EXPECT_EQ(opened, QLatin1String(c.opens));
        EXPECT_LE((at.center() - expected.center()).manhattanLength(), 40)
            << rectText(at).toStdString() << " centred on " << rectText(window->frameGeometry()).toStdString();
        EXPECT_TRUE(area.contains(at)) << rectText(at).toStdString();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
}
