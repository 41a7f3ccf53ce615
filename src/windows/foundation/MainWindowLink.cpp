#include "MainWindowLink.h"

namespace MainWindowLink {

QWidget *MainWindow = nullptr;

std::function<bool(const QString &item)> openMenuItem;
std::function<void(int panel, const QString &text)> setStatusPanel;

bool OpenMenuItem(const QString &item)
{
    return openMenuItem && openMenuItem(item);
}

void SetStatusPanel(int panel, const QString &text)
{
    if (setStatusPanel)
        setStatusPanel(panel, text);
}

} // namespace MainWindowLink
