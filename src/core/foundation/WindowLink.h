#pragma once
#include <QString>

#include <functional>

class QObject;

// What the core asks of the windows without knowing them: a note or a
// question for the operator, the computer's beep, the screen while the
// database waits, the card about to be written. The program fills these at
// start (shell/CoreLinks); without windows (a command-line tool) a note goes
// to the log, a question is answered No, no card comes and nothing shows.
// `parent` is the window the operation runs in (null for none): the box
// shows over it.
namespace WindowLink {

enum class Note {
    Information, // "信息", stays until closed
    SelfClosing, // "信息", counts down and closes itself
    Warning      // "警告", stays until closed
};

extern std::function<void(QObject *parent, Note kind, const QString &text, const QString &caption)> tell;
extern std::function<bool(QObject *parent, const QString &text, const QString &caption)> ask;
extern std::function<void()> beep;
// The program's connection waits for another program's lock: the wait
// cursor shows (true) and goes again (false); paint() lets the windows
// paint meanwhile, without the operator's input or the windows' timers.
extern std::function<void(bool shown)> waitCursor;
extern std::function<void()> paint;
// Waits for the member card about to be written (the write-wait window);
// true with the card's member number, false when the operator cancelled.
extern std::function<bool(QObject *parent, QString &memberNo)> cardToWrite;

// An empty caption is the kind's own.
void Tell(QObject *parent, Note kind, const QString &text, const QString &caption = QString());
bool Ask(QObject *parent, const QString &text, const QString &caption);
void Beep();
bool CardToWrite(QObject *parent, QString &memberNo);

} // namespace WindowLink
