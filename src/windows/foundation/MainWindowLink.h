#pragma once
#include <QString>

#include <functional>

class QWidget;

// What a window may ask of the main window without knowing it: the main
// window fills these when it is made and empties them when it goes, so the
// subsystems below it never include the shell. Without a main window (a
// window on its own, in a test) they do nothing.
namespace MainWindowLink {

// The main window, when there is one: dialogs centre on it.
extern QWidget *MainWindow;

// Opens the main menu's item of this object name ("N60") as a click would,
// when it is there and the user's rights allow it, on behalf of `opener`,
// the window whose button asked: the item's window, and any question or
// note of the item, opens over the opener. It returns once the item's
// window has closed. False when it is not there or not allowed.
extern std::function<bool(const QString &item, QWidget *opener)> menuItemOpener;
// Sets the text of a panel of the main window's status bar.
extern std::function<void(int panel, const QString &text)> statusPanelSetter;

bool openMenuItem(const QString &item, QWidget *opener);
void setStatusPanel(int panel, const QString &text);

} // namespace MainWindowLink
