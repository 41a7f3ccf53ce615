#pragma once
#include "foundation/SettingsSave.h"

class QWidget;

// A settings window's save as the window says it: when the file refused the
// save, failureText() over `parent`. Every settings write of a window goes
// through here.
namespace SettingsSaveWindow {

// SettingsSave::writeAll, said when refused.
bool save(QWidget *parent, const QList<SettingsSave::Entry> &entries);

// Save for what a window keeps as it closes (its "自动关闭窗口" box and the
// like): only the entries whose stored value differs are written
// (SettingsSave::changed), so a close that changed nothing writes nothing
// and has nothing to say.
bool saveChanged(QWidget *parent, const QList<SettingsSave::Entry> &entries);

} // namespace SettingsSaveWindow
