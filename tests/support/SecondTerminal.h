#pragma once
// SecondTerminal: a second counter on the same program folder, in a process of its own.

#include <QString>
#include <QStringList>

#include <functional>

class ScriptedDialogs;

// A second terminal on the same program folder (the same database and the
// same simulated card folder): this test executable started again as a
// child, which reads the card on the reader in the read-card dialog, as the
// next counter would. An executable that uses it declares the child's test:
//   TEST(SecondTerminalChild, ReadsTheCard) { SecondTerminal::child(); }
namespace SecondTerminal {

struct Read
{
    bool ran = false;   // the child ran to its end
    bool taken = false; // the dialog took the card
    QStringList boxes;  // the texts of the boxes it showed
};
// Runs the child on the program folder `folder` and waits for it (killed
// after 60 s); its dialog gives up after 2 s without a card it may take.
Read read(const QString &folder);
// Runs `operation`, whose next transaction waits for another program that
// takes the database just then (OtherProgramInTheWait); within that wait
// `inTheWait` runs, then the card is read at the second terminal, after the
// other program let go when `lockGoesFirst`, while it still holds the
// database otherwise. Gives what the second terminal saw.
Read readInTheWait(const QString &folder, bool lockGoesFirst, const std::function<void()> &operation,
                   const std::function<void()> &inTheWait = {});
// The child's side; skipped when the test runs on its own.
void child();

// A terminal on the program folder `folder` as the program starts one: the
// database open, its boxes answered by `dialogs`, the installation's issuer
// id, the card reader open on the folder's cards. For a test's child process.
void start(const QString &folder, ScriptedDialogs &dialogs);

} // namespace SecondTerminal
