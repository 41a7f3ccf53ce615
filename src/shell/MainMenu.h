#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CashierCounter;
class QAction;
class QLabel;
class QMenuBar;

// The main window's menu mm1: every function of the system, one item each,
// enabled by the rights of the logged-in user's group. Items are QActions
// named after the menu items ("N61"), so any window can find them.
class MainMenu : public QObject
{
    Q_OBJECT
public:
    // The parts of the main window the menu works with.
    struct Host {
        QWidget *window;         // dialogs show over it; 退出 closes it
        QMenuBar *bar;           // takes the menus
        QLabel *picture;         // the welcome picture: a click shows the counter
        CashierCounter *counter; // shown in the picture's place
        // Shows the counter, or the welcome picture again.
        std::function<void(bool counter)> showCounter;
    };

    // Builds the eleven menus with all their items into host.bar.
    explicit MainMenu(const Host &host);
    ~MainMenu() override;

    // An item by its object name, or null.
    QAction *item(const QString &name) const;

    // Runs an item as a click would, on behalf of `opener`, a window that
    // opens menu items from its own buttons: the item's window, question or
    // note opens over the opener (over the main window when it is null).
    // False when there is no such item or the user may not use it.
    bool open(const QString &name, QWidget *opener);

    // Whether the logged-in user may use an item of the main window's menu
    // ("N60"); false when there is no main window or no such item.
    static bool isEnabled(const QString &name);

    // Applies the UserRights rows of a group: each row enables ("1") or
    // disables ("0") the first second-level item with exactly its caption.
    // Items without a row, and rows with another value, leave items enabled.
    void applyRights(const QString &group);

    // Where the help file lies: 软件帮助.html beside the program.
    static QString helpFile();

public slots:
    // Counter or welcome picture (also a click on the picture).
    void N78Click();
    // Unattended counted-times terminal, after a warning question.
    void N104Click();
    // Leave: closes the main window.
    void N68Click();
    // The help file, in the desktop's browser, or in a window of the program
    // when the desktop cannot open it.
    void N12Click();
    // The logged-in user's own password.
    void N16Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Opens an item's function window, when it has one.
    void openWindow(const QString &name);
    // The window an item runs for: the opener of open() while it runs,
    // else the main window.
    QWidget *opener() const;

    Host m_host;
    QPointer<QWidget> m_opener;
};
