/*
 * Each call goes through the hook the main window set, and does nothing or gives false while no
 * hook is set.
 */
#include "MainWindowLink.h"

namespace MainWindowLink {

QWidget *MainWindow = nullptr;

std::function<bool(const QString &item, QWidget *opener)> menuItemOpener;
std::function<void(int panel, const QString &text)> statusPanelSetter;

bool openMenuItem(const QString &item, QWidget *opener)
{
    return menuItemOpener && menuItemOpener(item, opener);
}

void setStatusPanel(int panel, const QString &text)
{
    if (statusPanelSetter)
        statusPanelSetter(panel, text);
}

} // namespace MainWindowLink
