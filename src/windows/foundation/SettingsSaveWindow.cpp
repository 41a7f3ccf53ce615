/*
 * Wraps the settings store's writes for windows, adding the failure notice; saveChanged narrows
 * the entries and hands the rest to save.
 */
#include "SettingsSaveWindow.h"

#include "Dialogs.h"

namespace SettingsSaveWindow {

bool save(QWidget *parent, const QList<SettingsSave::Entry> &entries)
{
    if (SettingsSave::writeAll(entries))
        return true;
    Dialogs::information(parent, SettingsSave::failureText());
    return false;
}

bool saveChanged(QWidget *parent, const QList<SettingsSave::Entry> &entries)
{
    const QList<SettingsSave::Entry> changed = SettingsSave::changed(entries);
    // An empty change list returns true without calling save, so no notice can appear.
    return changed.isEmpty() || save(parent, changed);
}

} // namespace SettingsSaveWindow
