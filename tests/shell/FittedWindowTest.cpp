// Windows fitted to the shops' small screens, each screen in a process of
// its own: the mouse wheel in a window whose contents scroll scrolls the
// window, not the list box under the pointer; a window keeps the box it put
// the focus in, and its default button.

#include "PrivateDesktop.h"
#include "SmallScreen.h"
#include "TestProgram.h"
#include "WindowProbe.h"

#include "admin/SystemConfiguration.h"
#include "cashier/Shift.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// The first line of a child's report: the screen its windows are shown on.
QString screenShown()
{
    return rectText(QApplication::primaryScreen()->availableGeometry());
}

} // namespace

// 系统参数配置 on 1366 x 768: turning the wheel over a list box on the way
// to 保存 scrolls the window and leaves the box's setting as it was; once the
// operator has put the focus in the box, the wheel changes it.
TEST(FittedWindowTest, TheWheelScrollsTheSystemSettingsOn1366x768)
{
    const SmallScreen &screen = SmallScreens[0];
    EXPECT_EQ(runOnSmallScreen(screen, QStringLiteral("FittedWindowChild.WheelInTheSystemSettings")),
              QStringList{rectText(screen.logical)});
}

TEST(FittedWindowChild, WheelInTheSystemSettings)
{
    if (smallScreenReport().isEmpty())
        GTEST_SKIP() << "started by FittedWindowTest on a screen of its own";
    writeSmallScreenReport({screenShown()});
    TestProgram program;
    SystemConfiguration window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("screenFitScroll"));
    ASSERT_NE(scroll, nullptr) << "the window scrolls on this screen";
    QScrollBar *bar = scroll->verticalScrollBar();

    // 消费后发送短信's mode shows 提醒发送, 读卡设备 the empty entry; the wheel
    // down would choose 立即发送 and the reader.
    for (QComboBox *box : {window.cbb4, window.cbb1}) {
        SCOPED_TRACE(box->objectName().toStdString());
        scroll->ensureWidgetVisible(box);
        QApplication::processEvents();
        ASSERT_FALSE(box->hasFocus());
        const int chosen = box->currentIndex();
        const int at = bar->value();
        turnWheelOver(box, at < bar->maximum() ? -1 : 1);
        EXPECT_EQ(box->currentIndex(), chosen);
        EXPECT_NE(bar->value(), at) << "the window scrolled";

        scroll->ensureWidgetVisible(box);
        box->setFocus();
        ASSERT_TRUE(box->hasFocus());
        turnWheelOver(box, -1);
        EXPECT_EQ(box->currentIndex(), chosen + 1) << "the box with the focus takes the wheel";
    }
}

// 收银交班 on the shops' screens, with the default font and a larger one:
// whether it fits or its contents scroll (with the larger font they do on
// both screens), it opens with the focus in the password box, as on a large
// screen, and Enter there presses 交班, its default button.
TEST(FittedWindowTest, TheShiftHandOverKeepsItsFocusOnTheShopsScreens)
{
    for (const SmallScreen &screen : SmallScreens) {
        SCOPED_TRACE(screen.name);
        QStringList lines = runOnSmallScreen(screen, QStringLiteral("FittedWindowChild.ShiftHandOverFocus"));
        ASSERT_FALSE(lines.isEmpty()) << "the child reported";
        EXPECT_EQ(lines.takeFirst(), rectText(screen.logical));
        EXPECT_TRUE(lines.contains(QStringLiteral("larger font: scrolls")))
            << lines.join(QStringLiteral("; ")).toStdString();
    }
}

// The same two windows on a real desktop, where a window manager frames and
// activates them (an X server and openbox of the test's own): 收银交班 keeps
// its focus on both screens, the wheel scrolls 系统参数配置 on 1366 x 768.
TEST(FittedWindowTest, OnARealDesktopTheFocusStaysAndTheWheelScrolls)
{
    for (const SmallScreen &screen : SmallScreens) {
        SCOPED_TRACE(screen.name);
        PrivateDesktop desktop(QSize(screen.width, screen.height));
        ASSERT_TRUE(desktop.failure.isEmpty()) << desktop.failure.toStdString();
        const QByteArray scale = QByteArray::number(screen.dpi / 96.0);
        const QProcessEnvironment env = desktop.environment(screen.dpi == 96 ? nullptr : scale.constData());
        QStringList lines =
            reportOfChild(QStringLiteral("FittedWindowChild.ShiftHandOverFocus"), env, kSmallScreenReport, 100000);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.takeFirst(), rectText(screen.logical));
        EXPECT_TRUE(lines.contains(QStringLiteral("larger font: scrolls")))
            << lines.join(QStringLiteral("; ")).toStdString();
        if (&screen == &SmallScreens[0]) {
            EXPECT_EQ(reportOfChild(QStringLiteral("FittedWindowChild.WheelInTheSystemSettings"), env,
                                    kSmallScreenReport, 100000),
                      QStringList{rectText(screen.logical)});
        }
    }
}

// The child of the test above: the screen, then whether the window scrolled
// with each font.
TEST(FittedWindowChild, ShiftHandOverFocus)
{
    if (smallScreenReport().isEmpty())
        GTEST_SKIP() << "started by FittedWindowTest on a screen of its own";
    TestProgram program;
    QStringList lines{screenShown()};
    atDefaultAndLargerFont([&](double scale) {
        Shift window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const bool scrolls = window.findChild<QScrollArea *>(QStringLiteral("screenFitScroll")) != nullptr;
        lines << (scale == 1.0 ? QStringLiteral("default font: ") : QStringLiteral("larger font: "))
                     + (scrolls ? QStringLiteral("scrolls") : QStringLiteral("fits"));
        const QWidget *focus = QApplication::focusWidget();
        EXPECT_EQ(focus ? focus->objectName() : QString(), QStringLiteral("edt2"));
        EXPECT_TRUE(window.btn1->isDefault());
        EXPECT_FALSE(window.btn2->isDefault());
        QSignalSpy pressed(window.btn1, &QPushButton::clicked);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(window.edt2, &enter);
        EXPECT_EQ(pressed.count(), 1) << "Enter in the password box presses 交班";
    });
    writeSmallScreenReport(lines);
}
