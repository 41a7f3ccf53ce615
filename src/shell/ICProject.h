#pragma once
#include <QApplication>
#include <QString>

#include <memory>

class DatabaseGuard;
class QLockFile;
class QTranslator;

// The program's application object. It is the one guard around every event
// handler of every window: an exception that a handler lets out (a database
// another program holds, a full disk) does not end the program; the operator
// is told that the operation failed and why, and the program carries on, so
// what was typed stays and the closing steps still run at exit. Made, it
// gives the core what only the platform does (CoreLinks). Every window it
// shows is kept on the screen (ScreenFit).
class ICApplication : public QApplication
{
public:
    ICApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

private:
    void failed(const QString &reason);
    bool m_telling = false;
};

// Program entry: one instance at a time, the main window, the message loop.
namespace ICProject {

// The box of the guard: the operation failed, with the reason given.
QString failureText(const QString &reason);

// The name of the single-instance guard.
extern const QString AtomName; // "Brevalon_for-IC"

// Takes the single-instance guard in `folder` (the user's runtime folder when
// empty); null when another instance holds it.
std::unique_ptr<QLockFile> acquireInstanceGuard(const QString &folder = QString());

// The box of a start that the database's guard refuses: another copy of the
// program works the database (with its computer and user where the guard
// names them), or the guard could not be taken (with why).
QString databaseGuardRefusal(const DatabaseGuard &guard);

// Loads Qt's own Chinese translations (standard buttons 确定, 取消, 是, 否)
// into the application; the installed translator, or null when the
// translation files are not installed.
QTranslator *installQtTranslations();

// Makes Chinese (China) the program's own locale, whatever the machine's, so
// that Qt's dialogs (file pickers included) and its formats follow it.
void setChineseLocale();

// Runs the program inside an existing QApplication; returns the exit code.
int run();

} // namespace ICProject
