#pragma once
#include <QString>
#include <QStringList>

#include <functional>

// What only the platform below the windows does for the core: the
// computer's beep, and the screen while the database works (its wait for
// another program's lock, the build of its indexes). The core never tells
// or asks the operator anything: it returns what happened and the window
// that called it speaks. The program sets these once at start
// (shell/CoreLinks); without windows (a command-line tool) nothing shows.
namespace WindowLink {

struct Platform
{
    std::function<void()> beep;
    // The program's connection waits for another program's lock: the wait
    // cursor shows (true) and goes again (false); paint() lets the windows
    // paint meanwhile, without the operator's input or the windows' timers.
    std::function<void(bool shown)> waitCursor;
    std::function<void()> paint;
    // Builds the indexes an older database lacks (IndexBuild::run) with the
    // build's window, and says what stopped it; without it they are built
    // unseen and a note goes to the log.
    std::function<void(const QString &fileName, const QStringList &statements)> buildIndexes;
};
extern Platform platform;

} // namespace WindowLink
