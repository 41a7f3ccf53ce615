#pragma once
#include "foundation/OperatorNote.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QWidget;

// Every message box, question, input prompt and file picker of the program
// goes through here, so that tests can record them and answer from a script.
namespace Dialogs {

enum class Kind { Information, Warning, Plain, Question, Input, OpenFile, SaveFile, Folder };

struct Record
{
    Kind kind;
    QString caption;
    QString text;
    int countdownMs = 0; // the armed self-closing time-out, 0 when none
};

// A test replaces the real boxes with a hook. handle() returns true when it
// took the box (then `answer` holds the reply: bool for questions, QString for
// prompts and pickers, an invalid QVariant for cancel), false to let the real
// box show.
class Hook
{
public:
    virtual ~Hook() = default;
    virtual bool handle(const Record &record, QVariant &answer) = 0;
};
void setHook(Hook *hook);

// The application title: caption of the plain message dialog.
QString applicationTitle();

// A note or refusal ("信息", information icon). When a countdown was armed
// with TimerDlg::SetDlgAutoClose, this box counts down and closes itself.
void information(QWidget *parent, const QString &text, const QString &caption = QStringLiteral("信息"));
// The usual self-closing note: armed for `timeoutMs`, then shown.
void note(QWidget *parent, const QString &text, const QString &caption = QStringLiteral("信息"),
          int timeoutMs = 5000);
// A warning ("警告"), never self-closing.
void warning(QWidget *parent, const QString &text, const QString &caption = QStringLiteral("警告"));
// A note the core handed back, as its kind shows it: information(),
// note() or warning(), under its own caption or the kind's. Nothing for an
// empty note.
void tell(QWidget *parent, const OperatorNote &note);
// One read that runs again at each key or selection (a list read again as
// the operator types, a row looked up at each choice): while it fails for the
// reason told, it does not tell that reason again; once it reads, the next
// failure is told. Each such read keeps one of its own, so that a failure of
// another read is told even when its reason reads the same.
class RepeatedRead
{
public:
    // The next failure is told, whatever its reason.
    void clear() { m_told.clear(); }

private:
    friend bool readOrTell(QWidget *parent, const std::function<void()> &read, RepeatedRead *repeated);
    QString m_told; // the reason told at the last failure, while the read fails
};
// Runs a read that fills what the operator works with (a list, a drop-down
// box, the data a form looks up). When the database refuses it, the operator
// reads why in a note over `parent` (Db::Error::readFailure()) and false comes
// back; what the read filled before the refusal stays. A read run once tells
// every failure; `repeated`, the read's own, tells a reason once while the
// read fails for it.
bool readOrTell(QWidget *parent, const std::function<void()> &read, RepeatedRead *repeated = nullptr);
// The plain message dialog (OK, no icon), captioned with the application
// title unless a caption is given.
void plain(QWidget *parent, const QString &text, const QString &caption = QString());
// A Yes/No question; true for Yes.
bool question(QWidget *parent, const QString &text, const QString &caption);
// An input prompt; false when cancelled. `value` holds the preset and the answer.
bool input(QWidget *parent, const QString &caption, const QString &prompt, QString &value, bool password = false);
// File pickers; an empty text when cancelled.
QString openFile(QWidget *parent, const QString &caption, const QString &filter = QString());
QString saveFile(QWidget *parent, const QString &caption, const QString &suggested = QString(),
                 const QString &filter = QString());
QString folder(QWidget *parent, const QString &caption);

} // namespace Dialogs
