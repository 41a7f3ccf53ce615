/*
 * Builds the main window's menu bar from MenuLayout's menus and names each QAction after its item.
 * A click on most items looks the name up in a table that opens the item's function window. Five
 * items instead run their own slot. The Host passed in is copied, and the copy's address is kept
 * in the file-level Current, so the free opening templates can reach the counter and drop its
 * member after a card-changing window. open() lets another window run an item as if clicked,
 * saving and restoring m_opener around the trigger so nested runs show over the right window. An
 * application-wide filter lets enabled menu short-cuts win over the focused widget.
 */
#include "MainMenu.h"

#include "HelpViewer.h"
#include "MenuLayout.h"
#include "login.h"
#include "cashier/CashierCounter.h"
#include "cashier/AutomationConsumption.h"
#include "cashier/Shift.h"
#include "AboutSoftware.h"
#include "OperationGuide.h"
#include "admin/DatabaseManager.h"
#include "admin/SystemConfiguration.h"
#include "admin/UnitName.h"
#include "admin/UserConfiguration.h"
#include "foundation/Database.h"
#include "foundation/DesktopShell.h"
#include "foundation/Dialogs.h"
#include "foundation/Passwords.h"
#include "foundation/ProgramFolder.h"
#include "members/AddMember.h"
#include "members/MemberCardSet.h"
#include "members/MemberInfoSet.h"
#include "members/MemberPWSet.h"
#include "members/MemberValidSet.h"
#include "members/MembershipPinCard.h"
#include "members/BatchADMember.h"
#include "members/MBlackList.h"
#include "members/MemberATQuery.h"
#include "members/MemberManagement2014.h"
#include "members/MemberLevelSetting.h"
#include "reports/MemberReminder.h"
#include "goods/Product.h"
#include "reports/MemberHistoryLists.h"
#include "prepaid/DepositMethod.h"
#include "prepaid/MemberDeposit.h"
#include "prepaid/MemberMTDeposit.h"
#include "prepaid/MemberTimeRechargeWay.h"
#include "prepaid/Withdrawal.h"
#include "reports/ShiftQuery.h"
#include "points/MemberPoints.h"
#include "points/PointBackTime.h"
#include "points/PointCashing.h"
#include "points/PointCashingQuery.h"
#include "points/PointConvert.h"
#include "points/PointProSet.h"
#include "points/PointSet.h"
#include "reports/TradingPosition.h"
#include "admin/DataDictionary.h"
#include "admin/SystemUser.h"
#include "goods/CommodityWarehousing.h"
#include "goods/CommodityOutOfLibrary.h"
#include "goods/CustomerReturn.h"
#include "goods/InventoryQuery.h"
#include "goods/StockSummaries.h"
#include "goods/Suppliers.h"
#include "staff/AttendanceList.h"
#include "staff/AttendanceSet.h"
#include "staff/StaffAttendance.h"
#include "staff/StaffManagement.h"
#include "reports/ConsumerQueries.h"
#include "reports/Ranking.h"
#include "reports/YearReport.h"
#include "staff/IncomeAndExpenseItemsList.h"
#include "staff/MonthlySalaryCalculation.h"
#include "staff/OperatingIncomeReconciliationList.h"
#include "staff/RewardsAndPunishmentList.h"
#include "staff/StaffRewardsAndPunishment.h"
#include "foundation/Session.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include <vector>

using MenuLayout::Item;
using MenuLayout::Menu;
using MenuLayout::menus;

namespace {

// Whether a window may change a member card. Such a window says so in its
// class with `static constexpr bool ChangesCard = true;` (the member card
// window skeleton says it for all of its windows).
template <class Window>
constexpr bool changesCard()
{
    // The requires-expression holds only when the class names a member ChangesCard, so a window
    // that does not declare it counts as not changing cards and modal() leaves the counter's
    // member alone.
    if constexpr (requires { Window::ChangesCard; })
        return Window::ChangesCard;
    else
        return false;
}

// The main window's parts, while its menu is there.
const MainMenu::Host *Current = nullptr;

// The plain opening of a function window: modal, over the window it opens
// for (`over`: the main window, or the window whose button opened the item),
// freed when it returns. After a window that may have changed a card the
// counter drops its member: what it showed (balance, times, password,
// validity) may no longer be on the card; the cart stays.
template <class Window>
void modal(QWidget *over)
{
    {
        // The window lives in this inner block so it is destroyed before the counter is touched;
        // exec() blocks until the user closes it.
        Window window(over);
        window.exec();
    }
    // Chosen at compile time per window class, so windows that do not change cards carry no
    // clearing code at all.
    if constexpr (changesCard<Window>()) {
        // Current is null once the MainMenu that set it is gone, and the host's counter pointer
        // may be null, so both are checked before the member is dropped.
        if (Current && Current->counter)
            Current->counter->btnClearMemberClick();
    }
}

// A list, ranking or year report window of a description, opened as
// modal() opens a window.
template <class Window, auto describe>
void report(QWidget *over)
{
    // describe is bound as a template argument, so one template serves every list of a kind: its
    // result is handed to the window class's static showModal with the window to show over.
    Window::showModal(describe(), over);
}

// The function windows of the items, by item. An item without a line here
// has no window yet and opens nothing.
const QHash<QString, void (*)(QWidget *)> &windows()
{
    // Built on the first call and kept for the program's life. N104 sits here as well as among the
    // special items: its slot asks its question and then reaches this line through openWindow().
    static const QHash<QString, void (*)(QWidget *)> table = {
        {QStringLiteral("N93"), &modal<TradingPosition>},
        {QStringLiteral("N60"), &modal<AddMember>},
        {QStringLiteral("N105"), &modal<MBlackList>},
        {QStringLiteral("N59"), &modal<MemberATQuery>},
        {QStringLiteral("N67"), &modal<BatchADMember>},
        {QStringLiteral("N57"), &modal<MemberManagement2014>},
        {QStringLiteral("N24"), &modal<MemberLevelSetting>},
        {QStringLiteral("N53"), &modal<MemberBirthdayReminder>},
        {QStringLiteral("N54"), &modal<MemberBalanceReminder>},
        {QStringLiteral("N55"), &modal<MemberTimesReminder>},
        {QStringLiteral("N56"), &modal<MemberValidReminder>},
        {QStringLiteral("N23"), &modal<Product>},
        {QStringLiteral("N42"), &modal<StaffManagement>},
        {QStringLiteral("N52"), &modal<AttendanceSet>},
        // the clock terminal stays open beside the main window
        {QStringLiteral("N45"), [](QWidget *) { StaffAttendance::showTerminal(); }},
        {QStringLiteral("N46"), &report<DateRangeList, &AttendanceList::description>},
        {QStringLiteral("N79"), &modal<Shift>},
        {QStringLiteral("N104"), &modal<AutomationConsumption>},
        {QStringLiteral("N80"), &report<DateRangeList, &ShiftQuery::description>},
        {QStringLiteral("N71"), &report<DateRangeList, &MemberHistoryLists::MembershipOpenCardList>},
        {QStringLiteral("N74"), &report<DateRangeList, &MemberHistoryLists::MembershipKillCardList>},
        {QStringLiteral("N72"), &report<DateRangeList, &MemberHistoryLists::MemberPrepaidList>},
        {QStringLiteral("N103"), &report<DateRangeList, &MemberHistoryLists::MemberPrepaidGCList>},
        {QStringLiteral("N75"), &report<DateRangeList, &MemberHistoryLists::MemberWithdrawalsList>},
        {QStringLiteral("N73"), &report<DateRangeList, &MemberHistoryLists::MemberChangingCardList>},
        {QStringLiteral("N76"), &report<DateRangeList, &MemberHistoryLists::MembershipRenewalList>},
        {QStringLiteral("N77"), &report<DateRangeList, &MemberHistoryLists::MembershipInfoSetList>},
        {QStringLiteral("N15"), &modal<DataDictionary>},
        {QStringLiteral("N14"), &modal<SystemUser>},
        {QStringLiteral("N22"), &modal<Suppliers>},
        {QStringLiteral("N32"), &modal<CommodityWarehousing>},
        {QStringLiteral("N82"), &report<DateRangeList, &ConsumerQueries::MemberConsumerQuery>},
        {QStringLiteral("N90"), &report<DateRangeList, &ConsumerQueries::MemberTimeConsumerQuery>},
        {QStringLiteral("N87"), &report<Ranking, &Ranking::MemberConsumerRanking>},
        {QStringLiteral("N88"), &report<Ranking, &Ranking::MemberDepositRanking>},
        {QStringLiteral("N84"), &report<Ranking, &Ranking::ProductSalesRanking>},
        {QStringLiteral("N85"), &report<YearReport, &YearReport::SalesMonthList>},
        {QStringLiteral("N91"), &report<YearReport, &YearReport::TimeSalesMonthList>},
        {QStringLiteral("N89"), &report<YearReport, &YearReport::IncomeAndExpenseItemsSet>},
        {QStringLiteral("N29"), &modal<OperatingIncomeReconciliationList>},
        {QStringLiteral("N31"), &report<DateRangeList, &IncomeAndExpenseItemsList::description>},
        {QStringLiteral("N48"), &modal<StaffRewardsAndPunishment>},
        {QStringLiteral("N49"), &report<DateRangeList, &RewardsAndPunishmentList::description>},
        {QStringLiteral("N51"), &modal<MonthlySalaryCalculation>},
        {QStringLiteral("N61"), &modal<MemberDeposit>},
        {QStringLiteral("N43"), &modal<DepositMethod>},
        {QStringLiteral("N95"), &modal<MemberMTDeposit>},
        {QStringLiteral("N98"), &modal<MemberTimeRechargeWay>},
        {QStringLiteral("N62"), &modal<Withdrawal>},
        {QStringLiteral("N94"), &modal<UserConfiguration>},
        {QStringLiteral("N19"), &modal<SystemConfiguration>},
        {QStringLiteral("N17"), &modal<DatabaseManager>},
        {QStringLiteral("N21"), &modal<UnitName>},
        {QStringLiteral("N11"), &modal<AboutSoftware>},
        {QStringLiteral("N13"), &modal<OperationGuide>},
        {QStringLiteral("N33"), &modal<CommodityOutOfLibrary>},
        {QStringLiteral("N34"), &modal<CustomerReturn>},
        {QStringLiteral("N36"), &modal<InventoryQuery>},
        {QStringLiteral("N38"), &report<DateRangeList, &StockSummaries::CommodityWarehousing_CommodityMode>},
        {QStringLiteral("N39"), &report<DateRangeList, &StockSummaries::CommodityWarehousing_WarehousingMode>},
        {QStringLiteral("N40"), &report<DateRangeList, &StockSummaries::CommodityOutOfLibrary_CommodityMode>},
        {QStringLiteral("N41"), &report<DateRangeList, &StockSummaries::CommodityOutOfLibrary_OutOfLibraryMode>},
        {QStringLiteral("N25"), &modal<MemberPoints>},
        {QStringLiteral("N96"), &modal<PointProSet>},
        {QStringLiteral("N26"), &modal<PointCashing>},
        {QStringLiteral("N101"), &modal<PointBackTime>},
        {QStringLiteral("N102"), &modal<PointConvert>},
        {QStringLiteral("N30"), &modal<PointSet>},
        {QStringLiteral("N27"), &modal<PointCashingQuery>},
        {QStringLiteral("N63"), &modal<MemberPWSet>},
        {QStringLiteral("N64"), &modal<MembershipPinCard>},
        {QStringLiteral("N65"), &modal<MemberValidSet>},
        {QStringLiteral("N66"), &modal<MemberCardSet>},
        {QStringLiteral("N69"), &modal<MemberInfoSet>},
    };
    return table;
}

// The items that do something themselves instead of opening a window.
bool isSpecial(const QString &name)
{
    // The constructor gives these names no openWindow connection; each is wired to its own slot
    // after all the menus are built.
    static const QStringList special = {QStringLiteral("N78"), QStringLiteral("N104"), QStringLiteral("N68"),
                                        QStringLiteral("N12"), QStringLiteral("N16")};
    return special.contains(name);
}

// A focused widget of the main window that claims one of the menu's enabled
// short-cuts for itself is refused it, so the menu item runs.
class MenuShortcutsFirst : public QObject
{
public:
    // Parented to the main window, so the filter is freed with it.
    MenuShortcutsFirst(QWidget *window, QMenuBar *bar) : QObject(window), m_window(window), m_bar(bar) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only ShortcutOverride events for widgets inside the main window are looked at; a modal
        // function window is a window of its own, so its widgets keep their keys.
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType()
            || static_cast<QWidget *>(watched)->window() != m_window)
            return false;
        // Key and modifiers of the press, as one sequence to compare with each action's short-cut.
        const QKeySequence pressed(static_cast<QKeyEvent *>(event)->keyCombination());
        // findChildren searches recursively, so the actions inside every submenu are checked.
        for (QAction *action : m_bar->findChildren<QAction *>()) {
            // A key that no enabled item uses stays with the widget; a disabled item does not take
            // it.
            if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
                // Ignoring the override tells Qt the widget does not want the key, so it goes on
                // to the short-cut system and the window-context action fires.
                event->ignore();
                return true;
            }
        }
        return false;
    }

private:
    QWidget *m_window;
    QMenuBar *m_bar;
};

} // namespace

MainMenu::MainMenu(const Host &host) : QObject(host.window), m_host(host)
{
    // Points at this object's own copy of the host, not the caller's, so it stays valid while this
    // menu lives.
    Current = &m_host;
    setObjectName(QStringLiteral("MainMenu"));
    for (const Menu &menu : menus()) {
        QMenu *sub = m_host.bar->addMenu(QString::fromUtf8(menu.caption));
        for (const Item &line : menu.items) {
            // An entry with no name is a separator line, not an item.
            if (!line.name) {
                sub->addSeparator();
                continue;
            }
            const QString name = QString::fromUtf8(line.name);
            QAction *action = sub->addAction(QString::fromUtf8(line.caption));
            action->setObjectName(name);
            // Short-cuts work wherever the focus is inside the main window.
            action->setShortcut(QKeySequence(QString::fromUtf8(line.shortcut)));
            action->setShortcutContext(Qt::WindowShortcut);
            // A hidden item is still a child action, so item() and isEnabled() still find it by
            // name.
            action->setVisible(!line.hidden);
            if (!isSpecial(name))
                connect(action, &QAction::triggered, this, [this, name] { openWindow(name); });
        }
    }
    // Connected after the loop, because item() can find an action only once it has been built from
    // the layout.
    connect(item(QStringLiteral("N78")), &QAction::triggered, this, &MainMenu::N78Click);
    connect(item(QStringLiteral("N104")), &QAction::triggered, this, &MainMenu::N104Click);
    connect(item(QStringLiteral("N68")), &QAction::triggered, this, &MainMenu::N68Click);
    connect(item(QStringLiteral("N12")), &QAction::triggered, this, &MainMenu::N12Click);
    connect(item(QStringLiteral("N16")), &QAction::triggered, this, &MainMenu::N16Click);

    // A click on the welcome picture toggles to the counter.
    m_host.picture->installEventFilter(this);
    // The menu's short-cuts win over an edit box's own keys (Ctrl+Z is undo there).
    qApp->installEventFilter(new MenuShortcutsFirst(m_host.window, m_host.bar));
}

MainMenu::~MainMenu()
{
    // Cleared only when it still points at this menu, so a newer menu's pointer is not wiped.
    if (Current == &m_host)
        Current = nullptr;
}

QAction *MainMenu::item(const QString &name) const
{
    // findChild searches the whole bar recursively by object name, submenus included; null when no
    // action has the name.
    return m_host.bar->findChild<QAction *>(name);
}

bool MainMenu::isEnabled(const QString &name)
{
    // Static, so any window can ask without holding the menu; it goes through Current and gives
    // false once the menu is gone.
    if (!Current)
        return false;
    const QAction *action = Current->bar->findChild<QAction *>(name);
    return action && action->isEnabled();
}

void MainMenu::applyRights(const QString &group)
{
    QList<QVariantMap> rows;
    try {
        // The group is bound to the placeholder; a failed read throws Db::Error and takes the
        // branch below.
        rows = Db::rows(QStringLiteral("select MenuCaptions, Rights from UserRights where UserGroups=?"), {group});
    } catch (const Db::Error &) {
        // Rights that cannot be read grant nothing: every item that rights
        // control is disabled, all but leaving the program.
        for (QAction *top : m_host.bar->actions()) {
            // Only top-level entries with a submenu hold items; their own actions are never
            // disabled.
            if (!top->menu())
                continue;
            for (QAction *action : top->menu()->actions())
                if (!action->isSeparator() && action->objectName() != QLatin1String("N68"))
                    action->setEnabled(false);
        }
        Dialogs::information(m_host.window, QStringLiteral("对不起, 无法读取用户权限, 菜单功能已全部禁用, 请检查数据库后重新登录!"));
        return;
    }
    for (const QVariantMap &row : rows) {
        const QString rights = row.value(QStringLiteral("Rights")).toString();
        // A null or other value skips the row and leaves the item as it is, enabled unless an
        // earlier row turned it off.
        if (rights != QLatin1String("1") && rights != QLatin1String("0"))
            continue;
        const QString caption = row.value(QStringLiteral("MenuCaptions")).toString();
        // Top-level menus in order, their items in order; the first match only.
        // The top-level menus themselves carry no rights.
        [&] {
            // The loops sit in a lambda so that return leaves both at once: with two items of the
            // same caption, only the first in menu order takes the row's right.
            for (QAction *top : m_host.bar->actions()) {
                if (!top->menu())
                    continue;
                for (QAction *action : top->menu()->actions()) {
                    if (!action->isSeparator() && action->text() == caption) {
                        // "1" enables and "0" disables; no other value gets this far.
                        action->setEnabled(rights == QLatin1String("1"));
                        return;
                    }
                }
            }
        }();
    }
}

QString MainMenu::helpFile()
{
    // Resolved beside the program, not in the working folder.
    return ProgramFolder::file(QStringLiteral("软件帮助.html"));
}

bool MainMenu::open(const QString &name, QWidget *opener)
{
    QAction *action = item(name);
    if (!action || !action->isEnabled())
        return false;
    // A QPointer, so an outer opener deleted meanwhile reads as null and opener() falls back to
    // the main window. For example, window A runs an item whose window B runs another item: the
    // inner call saves A, sets B, and puts A back after its trigger returns.
    const QPointer<QWidget> outer = m_opener; // an item run from a window an item opened
    m_opener = opener;
    // trigger() runs the slot before returning, and a modal window's exec() runs inside it, so
    // m_opener stays set for as long as that window is open.
    action->trigger();
    m_opener = outer;
    return true;
}

QWidget *MainMenu::opener() const
{
    return m_opener ? m_opener.data() : m_host.window;
}

void MainMenu::openWindow(const QString &name)
{
    // value() gives a null pointer for a name without a line in the table, so such items do
    // nothing.
    auto openItsWindow = windows().value(name);
    if (!openItsWindow)
        return;
    openItsWindow(opener());
}

void MainMenu::N78Click()
{
    QAction *action = item(QStringLiteral("N78"));
    // isVisibleTo asks about visibility within the main window, so the answer does not depend on
    // whether the main window itself is shown yet.
    if (m_host.counter->isVisibleTo(m_host.window)) {
        m_host.showCounter(false);
        // The caption always names the other view, the one the next click shows.
        action->setText(QStringLiteral("前台收银"));
    } else {
        m_host.showCounter(true);
        action->setText(QStringLiteral("欢迎界面"));
        // The cursor goes to the counter's id-or-phone box, ready for a card or number.
        m_host.counter->edtTIDORPHONE->setFocus();
    }
}

void MainMenu::N104Click()
{
    // Only a confirmed question opens the window; a refusal does nothing.
    if (Dialogs::question(opener(),
                          QStringLiteral("使用此功能前请详细阅读本软件帮助文档(按F1键)中的相关说明, 充分理解后方可继续操作！"),
                          QStringLiteral("会员计次消费(自动化)")))
        openWindow(QStringLiteral("N104"));
}

void MainMenu::N68Click()
{
    // close() runs the main window's own close handling.
    m_host.window->close();
}

void MainMenu::N12Click()
{
    QWidget *over = opener();
    const QString file = helpFile();
    // A missing file is reported, and the desktop is never asked to open it.
    if (!QFileInfo::exists(file)) {
        Dialogs::note(over, QStringLiteral("对不起, 找不到帮助文件\"软件帮助.html\"!"));
        return;
    }
    // True when the desktop took the file; a window of the program is made only when it could not.
    if (DesktopShell::open(QUrl::fromLocalFile(file)))
        return;
    // No browser on this desktop: the program shows the file itself.
    auto *viewer = new HelpViewer(file, over);
    // show() does not block, so the help stays open beside the work.
    viewer->show();
}

void MainMenu::N16Click()
{
    QWidget *over = opener();
    const QString caption = QStringLiteral("修改 ") + Session::LoginUser + QStringLiteral(" 的登录密码");
    // The loop asks again after each refused password and ends only on a save, a failed save or
    // the user quitting.
    for (;;) {
        QString first;
        // A cancelled or empty first entry leaves the password unchanged.
        if (!Dialogs::input(over, caption, QStringLiteral("请输入新登录密码:(为空表示退出修改)"), first, true)
            || first.isEmpty())
            return;
        QString second;
        // A cancel on the second entry also ends without a change.
        if (!Dialogs::input(over, caption, QStringLiteral("请再次输入新登录密码:"), second, true))
            return;
        if (first != second) {
            Dialogs::note(over, QStringLiteral("对不起, 两次登录密码不相同! 请重新输入"));
            continue;
        }
        // When login::refusePassword returns true, the user is asked for both entries again.
        if (login::refusePassword(over, first))
            continue;
        // Blanks around a password do not count: only blanks is no password.
        if (Passwords::encipher(first).isEmpty()) {
            Dialogs::note(over, QStringLiteral("对不起, 请先输入登录密码..."));
            continue;
        }
        const QString failed = QStringLiteral("对不起, 登录密码修改失败!");
        bool changed = false;
        try {
            // A change counts only when at least one AdminInfo row was updated for the logged-in
            // name.
            changed = Db::exec(QStringLiteral("update AdminInfo set PW=? where UserName=?"),
                               {Passwords::encipher(first), Session::LoginUser})
                          .numRowsAffected()
                      > 0;
        } catch (const Db::Error &e) {
            // The database error becomes the failure note through saveFailure, and the loop ends.
            Dialogs::note(over, e.saveFailure(failed));
            return;
        }
        // A user deleted since the login has no password to change.
        Dialogs::note(over, changed ? QStringLiteral("恭喜, 登录密码修改成功!") : failed);
        return;
    }
}

bool MainMenu::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the picture toggles the view; presses and other buttons pass
    // through.
    if (watched == m_host.picture && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        N78Click();
    // The base result is returned, so the event is never eaten and the picture still gets it.
    return QObject::eventFilter(watched, event);
}
