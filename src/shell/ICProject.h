#pragma once
#include <QString>

#include <memory>

class QLockFile;
class QTranslator;

// Program entry: one instance at a time, the main window, the message loop.
namespace ICProject {

// The name of the single-instance guard.
extern const QString AtomName; // "Brevalon_for-IC"

// Takes the single-instance guard in `folder` (the user's runtime folder when
// empty); null when another instance holds it.
std::unique_ptr<QLockFile> AcquireInstanceGuard(const QString &folder = QString());

// Loads Qt's own Chinese translations (standard buttons 确定, 取消, 是, 否)
// into the application; the installed translator, or null when the
// translation files are not installed.
QTranslator *InstallQtTranslations();

// Makes Chinese (China) the program's own locale, whatever the machine's, so
// that Qt's dialogs (file pickers included) and its formats follow it.
void SetChineseLocale();

// Runs the program inside an existing QApplication; returns the exit code.
int Run();

} // namespace ICProject
