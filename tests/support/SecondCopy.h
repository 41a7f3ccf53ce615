#pragma once
// SecondCopy: the program started again on a program folder, in a process of its own.

#include <QString>
#include <QStringList>

class QProcess;
class ScriptedDialogs;

// Another copy of the program: this test executable started again as a
// child that runs the program's start on a program folder, with a runtime
// folder of its own (as another user's), on the same system as its test
// (where the test runs without locks of open files, so does the copy). An
// executable that uses start() declares the child's test:
//   TEST(SecondCopyChild, Starts) { SecondCopy::child(); }
namespace SecondCopy {

struct Start
{
    int code = -1;     // what the start returned
    int logins = -1;   // how often it reached the login
    QStringList boxes; // the texts of the boxes it showed
};
// Starts the program on `folder` and waits for it: its login is cancelled,
// so the start ends there at the latest. Where the test runs as root, a
// `user` given runs it as that user.
Start start(const QString &folder, const QString &user = QString());

// Starts `test` of this executable as a copy on `folder`, writing its report
// into `report` (for a copy that a test keeps running), as `user` where one
// is given and the test runs as root.
void launch(QProcess &child, const char *test, const QString &folder, const QString &report = QString(),
            const QString &user = QString());
// The box of a start refused because another copy holds the database,
// naming its computer (this one) and `user`; naming nobody when `user` is
// empty.
QString refusal(const QString &user);
// Starts the program on `folder` and expects it refused before its login,
// naming `user` as refusal() does.
void expectRefused(const QString &folder, const QString &user);
// The user this process runs as.
QString userName();
// Copies the program folder `folder` to `copy` with hard links to its files
// (cp -al), without its lock file: a folder of its own whose database is the
// same file.
bool hardLinkedCopy(const QString &folder, const QString &copy);

// In a child started by launch(): its program folder, its boxes recorded by
// `dialogs`, the locks and the user of its test; false in any other run.
bool runAsCopy(ScriptedDialogs &dialogs);
// The child's side of start(); skipped when the test runs on its own.
void child();

} // namespace SecondCopy
