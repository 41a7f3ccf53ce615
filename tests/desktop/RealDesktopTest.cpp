// The windows on a real desktop, whose window manager draws each window's
// frame: an X server (Xvfb) with a window manager (openbox) of the test's
// own, on a free display, at 1366 x 768 and at 1920 x 1080 with the
// program at 150 %. A child process of this test executable shows the login
// with its first-start note, the main window and every window of the main
// menu there, on the X platform, and reads each window's frame from the
// window system once the window manager drew it (the frame's extents and
// the client area's place; the offscreen platform of the other tests draws
// no frame): the whole frame lies on the screen's free area, centred on the
// window that opened it (the main window and the login on the screen; a
// window opened from 会员管理 moved away, on 会员管理) as far as that area
// lets it.

#include "PrivateDesktop.h"
#include "TestProgram.h"
#include "WindowProbe.h"

#include "foundation/Dialogs.h"
#include "foundation/Session.h"
#include "members/MemberManagement2014.h"
#include "shell/ICSystem.h"
#include "shell/login.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

constexpr char kReport[] = "ICSYSTEM_DESKTOP_REPORT";

const QString kPasswordSet = QStringLiteral("恭喜您! 用户\"admin\"的密码已设置成功!");

// A window as the window system has it, in the screen's pixels: the client
// area and the frame the window manager drew around it.
struct Framed
{
    QRect client;
    QMargins frame;

    QRect outer() const { return client.marginsAdded(frame); }
    bool operator==(const Framed &other) const { return client == other.client && frame == other.frame; }
};

// The window on the screen with the frame the window manager drew; none
// while it is not shown or not framed. The client's place is xwininfo's
// absolute one (xdotool's geometry would count the frame in).
std::optional<Framed> framedNow(WId window)
{
    const QString id = QString::number(window);
    // left, right, top, bottom
    const QList<int> extents = propertyNumbers({QStringLiteral("-id"), id}, QStringLiteral("_NET_FRAME_EXTENTS"));
    if (extents.size() != 4)
        return std::nullopt;
    const QString info = xTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    if (!info.contains(QLatin1String("IsViewable")))
        return std::nullopt;
    const auto value = [&info](const char *name) {
        const QRegularExpression line(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name)));
        return line.match(info).captured(1).toInt();
    };
    return Framed{QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                        value("Height")),
                  QMargins(extents[0], extents[2], extents[1], extents[3])};
}

// Where the window settles: on the screen, framed, and unmoved over three
// looks a tenth of a second apart (the program may place it once more on the
// frame drawn); none when it does not settle within 15 seconds.
std::optional<Framed> settled(QWidget *window)
{
    const WId id = window->winId();
    std::optional<Framed> last;
    int still = 0;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 15000) {
        QTest::qWait(100);
        const std::optional<Framed> now = framedNow(id);
        still = now && last && *now == *last ? still + 1 : 0;
        if (still == 2)
            return now;
        last = now;
    }
    return std::nullopt;
}

// Whether `inner` is centred on `over`, across and down, but where it was
// pushed against an edge of the free area `area` (within 2 pixels, the
// rounding of a scaled screen).
bool centredOn(const QRect &inner, const QRect &over, const QRect &area)
{
    const QPointF off = QRectF(inner).center() - QRectF(over).center();
    const bool across = qAbs(off.x()) <= 2 || inner.left() == area.left() || inner.right() == area.right();
    const bool down = qAbs(off.y()) <= 2 || inner.top() == area.top() || inner.bottom() == area.bottom();
    return across && down;
}

// Looks at the window on the screen; adds what is wrong to `found`, each
// line led by `name`. Where it settled, when it did.
std::optional<Framed> lookAt(const QString &name, QWidget *window, const QRect &opener, const QRect &area,
                             QStringList &found)
{
    const std::optional<Framed> at = settled(window);
    if (!at) {
        found << name + QStringLiteral(": not shown with a frame");
        return at;
    }
    const QString frame = rectText(at->outer());
    if (!area.contains(at->outer()))
        found << name + QStringLiteral(": frame %1 beyond the screen's free area %2").arg(frame, rectText(area));
    if (!centredOn(at->outer(), opener, area))
        found << name + QStringLiteral(": frame %1 not centred on %2").arg(frame, rectText(opener));
    return at;
}

// On a screen of `size` pixels, the program at `scale` (its screen then
// `logical` large): the child below shows the windows there; nothing is
// wrong with them.
void everyWindowOnADesktop(const QSize &size, const char *scale, const QSize &logical)
{
    PrivateDesktop desktop(size);
    ASSERT_TRUE(desktop.failure.isEmpty()) << desktop.failure.toStdString();
    QStringList lines =
        reportOfChild(QStringLiteral("RealDesktopChild.ShowsEveryWindow"), desktop.environment(scale), kReport, 240000);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.takeFirst(), rectText(QRect(QPoint(), size))) << "the free area the windows were shown on";
    EXPECT_EQ(lines.takeFirst(), rectText(QRect(QPoint(), logical))) << "that area in the program's units";
    EXPECT_GT(lines.takeFirst().toInt(), 60) << "the windows looked at";
    EXPECT_EQ(lines, QStringList());
}

} // namespace

TEST(RealDesktop, EveryWindowsFrameLiesOnA1366x768Screen)
{
    everyWindowOnADesktop(QSize(1366, 768), nullptr, QSize(1366, 768));
}

TEST(RealDesktop, EveryWindowsFrameLiesOnA1920x1080ScreenAt150Percent)
{
    everyWindowOnADesktop(QSize(1920, 1080), "1.5", QSize(1280, 720));
}

// The child of the tests above, on the X server they started: the free
// area in the screen's pixels and in the program's units, the number of
// windows looked at, then what is wrong.
TEST(RealDesktopChild, ShowsEveryWindow)
{
    const QString report = qEnvironmentVariable(kReport);
    if (report.isEmpty())
        GTEST_SKIP() << "started by RealDesktop on a desktop of its own";
    TestProgram program;
    // No card is read while a window is looked at: a card window would wait
    // for a card on top of it.
    program.setting(QStringLiteral("UserConfiguration"), QStringLiteral("ReadDevice"), QStringLiteral("0"));
    const QRect area = workArea();
    QStringList found;
    int looked = 0;

    // The first start: the login asks for the first password of "admin", and
    // its note that the password is set, a real box, opens over it.
    Dialogs::setHook(nullptr);
    {
        login window(nullptr);
        std::optional<Framed> loginAt;
        QString note;
        QTimer::singleShot(0, [&] {
            loginAt = lookAt(QStringLiteral("login"), &window, area, area, found);
            window.edt1->setText(QStringLiteral("1234"));
            window.edt2->setText(QStringLiteral("1234"));
            QTimer::singleShot(0, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box)
                    return;
                note = box->text();
                if (loginAt && note == kPasswordSet)
                    lookAt(QStringLiteral("first-start note"), box, loginAt->outer(), area, found);
                box->accept();
            });
            window.btn1->click();
            window.reject(); // when the password was not taken
        });
        window.exec();
        EXPECT_EQ(note, kPasswordSet);
    }
    Dialogs::setHook(&program.dialogs);

    Session::LoginUser = QStringLiteral("admin");
    Session::DeptName = QStringLiteral("超级用户");
    ICSystem main;
    main.show();
    const std::optional<Framed> mainAt = lookAt(QStringLiteral("main window"), &main, area, area, found);
    for (QAction *item : mainAt ? itemsOpeningAWindow(main) : QList<QAction *>()) {
        const QString name = item->objectName() + QLatin1Char(' ') + item->text();
        const bool opened = lookAtWhatOpens([item] { item->trigger(); },
                                            [&](QWidget *window) {
                                                ++looked;
                                                lookAt(name, window, mainAt->outer(), area, found);
                                            });
        if (!opened)
            found << name + QStringLiteral(": no window opened");
    }
    // 会员管理, moved by the operator to the top left: 会员发卡, opened by its
    // F8 through the main menu's item, opens over it.
    const auto openedOverMembers = [&](QWidget *window) {
        auto *members = qobject_cast<MemberManagement2014 *>(window);
        if (!members)
            return;
        members->move(QApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(20, 20));
        const std::optional<Framed> membersAt = settled(members);
        if (!membersAt) {
            found << QStringLiteral("moved 会员管理: not shown with a frame");
            return;
        }
        const bool opened = lookAtWhatOpens([members] { members->act1->trigger(); },
                                            [&](QWidget *issue) {
                                                ++looked;
                                                lookAt(QStringLiteral("会员发卡 from moved 会员管理"), issue,
                                                       membersAt->outer(), area, found);
                                            });
        if (!opened)
            found << QStringLiteral("会员发卡 from moved 会员管理: no window opened");
    };
    if (mainAt
        && !lookAtWhatOpens([&main] { main.mainMenu->item(QStringLiteral("N57"))->trigger(); }, openedOverMembers))
        found << QStringLiteral("会员管理: no window opened");

    const QStringList lines = QStringList{rectText(area), rectText(QApplication::primaryScreen()->availableGeometry()),
                                          QString::number(looked)}
                              + found;
    QFile out(report);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(lines.join(QLatin1Char('\n')).toUtf8());
}
