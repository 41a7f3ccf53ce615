/*
 * Sends every message box, prompt and picker first through hooked(), which lets an installed test
 * hook answer it. The real Qt box is built only when the hook declines or there is none. Boxes
 * other than information ones report to TimerDlg, and information boxes can take over a countdown
 * armed there. readOrTell turns a Db::Error from a read into a note and remembers the reason, so a
 * RepeatedRead stays silent while the same reason repeats.
 */
#include "Dialogs.h"

#include "TimerDlg.h"
#include "foundation/Database.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace Dialogs {

namespace {

// The hook lives in a function-local static and is not owned here; setHook(nullptr) brings the
// real boxes back.
Hook *&hook()
{
    static Hook *h = nullptr;
    return h;
}

// Offers the box to the test hook; true when the hook took it.
bool hooked(Kind kind, const QString &caption, const QString &text, QVariant &answer)
{
    // This report is made before the hook is asked, so it happens even when a hook then takes the
    // box.
    if (kind != Kind::Information)
        TimerDlg::otherBoxShown();
    if (!hook())
        return false;
    // The record carries the countdown armed at this moment, so a hook can see whether a note
    // would have closed itself.
    Record r{kind, caption, text, TimerDlg::armedTimeout()};
    const bool taken = hook()->handle(r, answer);
    // A hooked information box never reaches TimerDlg::takeBox, so the armed countdown is reset
    // here instead.
    if (taken && kind == Kind::Information)
        TimerDlg::ResetDlgAutoClose();
    return taken;
}

void messageBox(QWidget *parent, QMessageBox::Icon icon, const QString &text, const QString &caption,
                bool mayCountDown)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    // Only information() passes true, so warning and plain boxes never count down.
    if (mayCountDown)
        TimerDlg::takeBox(&box);
    box.exec();
}

} // namespace

void setHook(Hook *h)
{
    hook() = h;
}

QString applicationTitle()
{
    return QStringLiteral("悦卡通-悦卡连锁版");
}

void information(QWidget *parent, const QString &text, const QString &caption)
{
    QVariant answer;
    if (hooked(Kind::Information, caption, text, answer))
        return;
    messageBox(parent, QMessageBox::Information, text, caption, true);
}

void note(QWidget *parent, const QString &text, const QString &caption, int timeoutMs)
{
    TimerDlg::SetDlgAutoClose(timeoutMs, true, false);
    information(parent, text, caption);
}

void warning(QWidget *parent, const QString &text, const QString &caption)
{
    QVariant answer;
    if (hooked(Kind::Warning, caption, text, answer))
        return;
    messageBox(parent, QMessageBox::Warning, text, caption, false);
}

bool readOrTell(QWidget *parent, const std::function<void()> &read, RepeatedRead *repeated)
{
    try {
        read();
        // A successful read forgets the told reason, so the next failure is told whatever it is.
        if (repeated)
            repeated->clear();
        return true;
    } catch (const Db::Error &error) {
        // Example: a failure with reason A is told and A is kept. A second failure with A stays
        // silent. A failure with B is told and B replaces A. Without `repeated`, every failure is
        // told.
        if (!repeated || error.reason() != repeated->m_told)
            note(parent, error.readFailure());
        if (repeated)
            repeated->m_told = error.reason();
        return false;
    }
}

void tell(QWidget *parent, const OperatorNote &note)
{
    // An empty caption on the note falls back to the caption given for its kind.
    const auto caption = [&note](const QString &own) { return note.caption.isEmpty() ? own : note.caption; };
    switch (note.kind) {
    case OperatorNote::Kind::None:
        break;
    case OperatorNote::Kind::Information:
        information(parent, note.text, caption(QStringLiteral("信息")));
        break;
    case OperatorNote::Kind::SelfClosing:
        Dialogs::note(parent, note.text, caption(QStringLiteral("信息")));
        break;
    case OperatorNote::Kind::Warning:
        warning(parent, note.text, caption(QStringLiteral("警告")));
        break;
    }
}

void plain(QWidget *parent, const QString &text, const QString &caption)
{
    const QString title = caption.isEmpty() ? applicationTitle() : caption;
    QVariant answer;
    if (hooked(Kind::Plain, title, text, answer))
        return;
    messageBox(parent, QMessageBox::NoIcon, text, title, false);
}

bool question(QWidget *parent, const QString &text, const QString &caption)
{
    QVariant answer;
    // An invalid answer from the hook converts to false, which counts as No.
    if (hooked(Kind::Question, caption, text, answer))
        return answer.toBool();
    // Information icon, Yes the default button: Enter answers Yes.
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

bool input(QWidget *parent, const QString &caption, const QString &prompt, QString &value, bool password)
{
    QVariant answer;
    if (hooked(Kind::Input, caption, prompt, answer)) {
        // An invalid answer stands for cancel and leaves `value` at its preset.
        if (!answer.isValid())
            return false;
        value = answer.toString();
        return true;
    }
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt,
                                               password ? QLineEdit::Password : QLineEdit::Normal, value, &ok);
    // On cancel the preset in `value` stays untouched.
    if (ok)
        value = text;
    return ok;
}

// The file pickers are Qt's own, so that they speak the program's language
// (Chinese) whatever the desktop's.
const QFileDialog::Options OwnFileDialog = QFileDialog::DontUseNativeDialog;

QString openFile(QWidget *parent, const QString &caption, const QString &filter)
{
    QVariant answer;
    // An invalid hook answer converts to an empty text, the same result as a cancelled picker.
    if (hooked(Kind::OpenFile, caption, filter, answer))
        return answer.toString();
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter, nullptr, OwnFileDialog);
}

QString saveFile(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter)
{
    QVariant answer;
    if (hooked(Kind::SaveFile, caption, suggested, answer))
        return answer.toString();
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter, nullptr, OwnFileDialog);
}

QString folder(QWidget *parent, const QString &caption)
{
    QVariant answer;
    // The hook gets an empty text because a folder picker has no filter or suggestion to pass on.
    if (hooked(Kind::Folder, caption, QString(), answer))
        return answer.toString();
    return QFileDialog::getExistingDirectory(parent, caption, QString(), QFileDialog::ShowDirsOnly | OwnFileDialog);
}

} // namespace Dialogs
