#include "SettingsSaveWindow.h"

#include "Dialogs.h"

namespace SettingsSaveWindow {

bool Save(QWidget *parent, const QList<SettingsSave::Entry> &entries)
{
    if (SettingsSave::WriteAll(entries))
        return true;
    Dialogs::information(parent, SettingsSave::FailureText());
    return false;
}

bool SaveChanged(QWidget *parent, const QList<SettingsSave::Entry> &entries)
{
    const QList<SettingsSave::Entry> changed = SettingsSave::Changed(entries);
    return changed.isEmpty() || Save(parent, changed);
}

} // namespace SettingsSaveWindow
