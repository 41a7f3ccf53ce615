#pragma once
// OtherUser: another user of this computer (nobody) for tests that run as root: folders given to it, and its own
// processes.

#include <QString>

class QProcess;

// Where the test runs as root, the shop's user is played by "nobody": the
// program folder (or one of its folders) is given to it, and what that user
// does there (plant a link where root's program will write) runs in a
// process of its own, started through setpriv with that user's ids only.
namespace OtherUser {

// Whether the test can play it: it runs as root and the user exists.
bool available();
uid_t uid();
gid_t gid();
// Gives `path`, and everything in it, to the other user.
bool give(const QString &path);
// Runs the shell command `script` as the other user and waits for it: its
// exit code (-1 when it did not end well).
int run(const QString &script);
// Starts `script` as the other user, its output unread; the caller ends it.
void start(QProcess &process, const QString &script);
// The owner, group and mode (permission bits) of `path`, not followed
// through a link; empty when there is none.
QString described(const QString &path);

} // namespace OtherUser
