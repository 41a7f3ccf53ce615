// The windows on the shops' smallest screens: 1366 x 768 at scale 1, and
// 1920 x 1080 at 150 % (1280 x 720). Each screen is a child process of this
// test executable on an offscreen screen of that size, which opens the main
// window (with the welcome picture and with the counter), the login, every
// window of the main menu and the windows they open in everyday work, with
// the default font and one 1.5 times as large, and reports every window whose
// frame leaves the screen and every button or box that cannot be reached.

#include "SmallScreen.h"
#include "TestProgram.h"
#include "WindowProbe.h"

#include "admin/SMSAccount.h"
#include "admin/TemplateEditor.h"
#include "cards/CardDialog.h"
#include "cards/KillCard.h"
#include "cards/ReadCard.h"
#include "cards/SetCardInfo.h"
#include "cards/WriteCard.h"
#include "cashier/CashierCounter.h"
#include "cashier/ConsumerTimes.h"
#include "cashier/GiveChangeWindow.h"
#include "cashier/SelectProduct.h"
#include "cashier/SelectProductInfo.h"
#include "cashier/VerifyPassword.h"
#include "foundation/Image.h"
#include "foundation/ReceiptPrinting.h"
#include "foundation/Session.h"
#include "goods/CommodityOutOfLibraryList.h"
#include "goods/CommodityOutOfLibraryListAdd.h"
#include "goods/CommodityOutOfLibraryReceipt.h"
#include "goods/CommodityWarehousingList.h"
#include "goods/CommodityWarehousingListAdd.h"
#include "goods/CommodityWarehousingReceipt.h"
#include "goods/CustomerReturnList.h"
#include "goods/CustomerReturnListAdd.h"
#include "goods/CustomerReturnReceipt.h"
#include "goods/ProductInfoAS.h"
#include "goods/SuppliersAdd.h"
#include "shell/HelpViewer.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"
#include "shell/login.h"
#include "staff/AttendanceAdd.h"
#include "staff/MonthlySalary.h"
#include "staff/StaffInfo.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <functional>

namespace {

// Looks at the windows that `open` shows: a modal window once it runs,
// others once `open` returns; each is closed then. Adds what cannot be
// reached to `found`, each line led by `name`.
void lookAt(const QString &name, const std::function<void()> &open, QStringList &found)
{
    const bool opened = lookAtWhatOpens(open, [&](QWidget *window) {
        for (const QString &part : unreachableParts(*window)) {
            // A card window's cancel button lies outside it on purpose: Esc presses it.
            if (!(qobject_cast<CardDialog *>(window) && part.startsWith(QLatin1String("btn1 "))))
                found << name + QStringLiteral(": ") + part;
        }
    });
    if (!opened)
        found << name + QStringLiteral(": no window opened");
}

template <class Window, class... Args>
std::function<void()> modal(Args... args)
{
    return [=] {
        Window window(args...);
        window.exec();
    };
}

// Every window, on this process's screen, with the application's font as it is.
QStringList unreachableInEveryWindow()
{
    QStringList found;
    lookAt(QStringLiteral("login"), modal<login>(nullptr), found);

    ICSystem main;
    main.show();
    QApplication::processEvents();
    for (const QString &part : unreachableParts(main))
        found << QStringLiteral("main window: ") + part;
    main.mainMenu->item(QStringLiteral("N78"))->trigger();
    QApplication::processEvents();
    for (const QString &part : unreachableParts(main))
        found << QStringLiteral("main window with the counter: ") + part;
    // Restored after a maximise: to its working size, as far as the screen has room.
    main.setWindowState(Qt::WindowMaximized);
    main.setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    for (const QString &part : unreachableParts(main))
        found << QStringLiteral("main window restored: ") + part;

    // the counter is looked at in the main window above
    for (QAction *item : itemsOpeningAWindow(main)) {
        const auto open = [item] { item->trigger(); };
        lookAt(item->objectName() + QLatin1Char(' ') + item->text(), open, found);
    }

    QWidget *over = &main;
    QPixmap photo(2000, 1500); // a camera's picture, shown as it is
    photo.fill(Qt::gray);
    const std::vector<std::pair<const char *, std::function<void()>>> others = {
        {"SMSAccount", modal<SMSAccount>(over)},
        {"TemplateEditor", modal<TemplateEditor>(ReceiptPrinting::AddMemberKind.templateName, over)},
        {"SelectProduct", modal<SelectProduct>(over, true)},
        {"SelectProductInfo", modal<SelectProductInfo>(over)},
        {"VerifyPassword", modal<VerifyPassword>(over)},
        {"GiveChangeWindow", modal<GiveChangeWindow>(main.counter, over)},
        {"ConsumerTimes", modal<ConsumerTimes>(ConsumerTimes::Customer{}, over)},
        {"ReadCard", modal<ReadCard>(over)},
        {"WriteCard", modal<WriteCard>(over, QStringLiteral("会员发卡"))},
        {"KillCard", modal<KillCard>(over)},
        {"SetCardInfo", modal<SetCardInfo>(over)},
        {"ProductInfoAS", modal<ProductInfoAS>(over)},
        {"SuppliersAdd", modal<SuppliersAdd>(over)},
        {"StaffInfo", modal<StaffInfo>(over)},
        {"AttendanceAdd", modal<AttendanceAdd>(over)},
        {"MonthlySalary", modal<MonthlySalary>(over)},
        {"CommodityWarehousingList", modal<CommodityWarehousingList>(over)},
        {"CommodityWarehousingListAdd", modal<CommodityWarehousingListAdd>(over)},
        {"CommodityWarehousingReceipt", modal<CommodityWarehousingReceipt>(over)},
        {"CommodityOutOfLibraryList", modal<CommodityOutOfLibraryList>(over)},
        {"CommodityOutOfLibraryListAdd", modal<CommodityOutOfLibraryListAdd>(over)},
        {"CommodityOutOfLibraryReceipt", modal<CommodityOutOfLibraryReceipt>(over)},
        {"CustomerReturnList", modal<CustomerReturnList>(over)},
        {"CustomerReturnListAdd", modal<CustomerReturnListAdd>(over)},
        {"CustomerReturnReceipt", modal<CustomerReturnReceipt>(over)},
        {"Image",
         [over, photo] {
             Image viewer(over);
             viewer.setPicture(photo);
             viewer.exec();
         }},
        {"HelpViewer", [over] { (new HelpViewer(MainMenu::helpFile(), over))->show(); }},
    };
    for (const auto &[name, open] : others)
        lookAt(QString::fromLatin1(name), open, found);
    return found;
}

} // namespace

// On each screen, in a child process: every window fits, every button and box
// can be reached.
TEST(ScreenFitTest, EveryWindowCanBeReachedOnTheShopsScreens)
{
    for (const SmallScreen &screen : SmallScreens) {
        SCOPED_TRACE(screen.name);
        QStringList lines = runOnSmallScreen(screen, QStringLiteral("ScreenFitChild.OpensEveryWindow"));
        ASSERT_FALSE(lines.isEmpty()) << "the child reported";
        EXPECT_EQ(lines.takeFirst(), rectText(screen.logical)) << "the screen the windows were shown on";
        EXPECT_EQ(lines, QStringList());
    }
}

// The child of the test above: the screen's area, then what cannot be reached.
TEST(ScreenFitChild, OpensEveryWindow)
{
    if (smallScreenReport().isEmpty())
        GTEST_SKIP() << "started by ScreenFitTest on a screen of its own";
    TestProgram program;
    Session::LoginUser = QStringLiteral("admin");
    Session::DeptName = QStringLiteral("超级用户");
    QStringList lines{rectText(QApplication::primaryScreen()->availableGeometry())};
    atDefaultAndLargerFont([&](double scale) {
        for (const QString &found : unreachableInEveryWindow())
            lines << (scale == 1.0 ? QString() : QStringLiteral("larger font, ")) + found;
    });
    writeSmallScreenReport(lines);
}
