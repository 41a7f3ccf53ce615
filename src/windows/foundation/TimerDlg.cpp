#include "TimerDlg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace TimerDlg {

namespace {

struct State
{
    QPointer<QTimer> fTimer1;
    QPointer<QMessageBox> hDlgWnd;
    QString nSavCapt;
    int nTimerTick = 0;
    QElapsedTimer nLastTrk;
    int nCapCt = 0;
    bool nDoHint = false;
    bool bReturn = false;
    bool armed = false;
    bool seen = false; // the box has been on screen
};

State &state()
{
    static State s;
    return s;
}

// "(5)  信息": the seconds, one blank padded to two, the box's own caption.
QString countdownCaption(int seconds, const QString &caption)
{
    return QStringLiteral("(%1)%2%3").arg(seconds).arg(QStringLiteral(" "), 2).arg(caption);
}

void tick()
{
    State &s = state();
    if (s.hDlgWnd && !s.seen && s.hDlgWnd->isVisible())
        s.seen = true;
    if (!s.hDlgWnd || (s.seen && (!s.hDlgWnd->isVisible() || !s.hDlgWnd->isEnabled()))) {
        ResetDlgAutoClose();
        return;
    }
    const qint64 remaining = s.nTimerTick - s.nLastTrk.elapsed() - 1;
    if (remaining <= 0) {
        QPointer<QMessageBox> box = s.hDlgWnd;
        const bool byEnter = s.bReturn;
        ResetDlgAutoClose();
        if (box) {
            if (byEnter) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(box, &press);
                QCoreApplication::sendEvent(box, &release);
            } else {
                box->done(QMessageBox::Ok);
            }
        }
        return;
    }
    if (s.nDoHint) {
        const int seconds = static_cast<int>((remaining + 1000) / 1000);
        if (seconds != s.nCapCt) {
            s.nCapCt = seconds;
            s.hDlgWnd->setWindowTitle(countdownCaption(seconds, s.nSavCapt));
        }
    }
}

} // namespace

void SetDlgAutoClose(int timeoutMs, bool showCountdown, bool closeByEnter)
{
    ResetDlgAutoClose();
    State &s = state();
    s.nTimerTick = timeoutMs;
    s.nDoHint = showCountdown;
    s.bReturn = closeByEnter;
    s.nLastTrk.start();
    s.armed = true;
    // The first tick with no note box taken disarms, so a countdown that no
    // box used never reaches a later box.
    s.fTimer1 = new QTimer();
    s.fTimer1->setInterval(100);
    QObject::connect(s.fTimer1, &QTimer::timeout, &tick);
    s.fTimer1->start();
}

void ResetDlgAutoClose()
{
    State &s = state();
    if (s.hDlgWnd)
        s.hDlgWnd->setWindowTitle(s.nSavCapt);
    if (s.fTimer1) {
        s.fTimer1->stop();
        s.fTimer1->deleteLater();
    }
    s.fTimer1 = nullptr;
    s.hDlgWnd = nullptr;
    s.nSavCapt.clear();
    s.nTimerTick = 0;
    s.nCapCt = 0;
    s.armed = false;
    s.seen = false;
}

bool isArmed()
{
    return state().armed;
}

int armedTimeout()
{
    return state().armed ? state().nTimerTick : 0;
}

void takeBox(QMessageBox *box)
{
    State &s = state();
    if (!s.armed || !box)
        return;
    if (s.hDlgWnd) // a box already counts down; later boxes stay until closed
        return;
    s.hDlgWnd = box;
    s.nSavCapt = box->windowTitle().left(500);
    s.nLastTrk.start();
    s.nCapCt = 0;
    QObject::connect(box, &QDialog::finished, [] {
        // closed by hand or by the countdown: nothing stays armed
        if (state().hDlgWnd && !state().hDlgWnd->isVisible())
            ResetDlgAutoClose();
    });
    s.fTimer1->start(); // the countdown runs from now
    // the caption shows the full count as soon as the box appears
    if (s.nDoHint) {
        s.nCapCt = (s.nTimerTick - 1 + 1000) / 1000;
        box->setWindowTitle(countdownCaption(s.nCapCt, s.nSavCapt));
    }
}

void otherBoxShown()
{
    if (state().armed && !state().hDlgWnd)
        ResetDlgAutoClose();
}

} // namespace TimerDlg
