// The busy wait of the program's connection: while a statement waits for
// another program's lock, the windows go on painting and the wait cursor
// shows; the operator's input waits until the statement is done.
#include "Database.h"
#include "DatabaseInternal.h"

#include "WindowLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QtGlobal>

#include <utility>

namespace Db {

const int BusyTimeoutMs = 5000;

namespace {

// The program's connection waits for another program's lock with a handler
// of its own: up to the busy time-out, while the windows go on painting (the
// operator's input and the windows' timers wait) and, after a moment, the
// wait cursor shows.
struct MainWait
{
    int timeoutMs = BusyTimeoutMs;
    QElapsedTimer waited;
    bool cursor = false;   // the wait cursor is shown
    bool painting = false; // the windows paint inside the wait: no statement may start
    QList<QPair<QPointer<QObject>, std::function<void()>>> after; // calls for when the wait is over
};
MainWait g_wait;

// The windows paint only on the thread that runs them, and only when there
// are windows.
bool onWindowsThread()
{
    return WindowLink::platform.paint && QCoreApplication::instance()
           && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The wait cursor, and the windows' paint, window events and posted calls:
// the operator's input and the windows' timers wait until the wait is over,
// and so does what would read (afterWait).
void paintInTheWait()
{
    if (!g_wait.cursor && WindowLink::platform.waitCursor) {
        WindowLink::platform.waitCursor(true);
        g_wait.cursor = true;
    }
    g_wait.painting = true;
    WindowLink::platform.paint();
    g_wait.painting = false;
}

} // namespace

int mainBusy(void *, int tries)
{
    if (tries == 0)
        g_wait.waited.restart();
    const qint64 waited = g_wait.waited.elapsed();
    if (waited >= g_wait.timeoutMs || g_wait.painting)
        return 0;
    QThread::msleep(static_cast<unsigned long>(qMin<qint64>(20, g_wait.timeoutMs - waited)));
    if (waited >= 100 && onWindowsThread())
        paintInTheWait();
    return 1;
}

void waitBeside(const std::function<bool(int ms)> &doneWithin)
{
    QElapsedTimer waited;
    waited.start();
    while (!doneWithin(20)) {
        // Within a statement's own wait the windows paint already.
        if (waited.elapsed() >= 100 && !g_wait.painting && onWindowsThread())
            paintInTheWait();
    }
    if (!g_wait.painting)
        waitOver();
}

// After a statement: the wait cursor goes again, and what was put off
// until the wait is over comes next.
void waitOver()
{
    if (g_wait.cursor) {
        g_wait.cursor = false;
        if (WindowLink::platform.waitCursor)
            WindowLink::platform.waitCursor(false);
    }
    for (auto &[context, call] : std::exchange(g_wait.after, {}))
        if (context)
            QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

// A statement started while the windows paint inside another one's wait
// (a timer, a list reading its rows) is refused as the database is busy:
// the connection is in the middle of that statement.
void refuseWhilePainting(const QString &sql)
{
    if (g_wait.painting)
        throw Error(QStringLiteral("busy: another statement waits [") + sql + QLatin1Char(']'), BusyRefusal);
}

void setBusyTimeout(int ms)
{
    g_wait.timeoutMs = ms;
}

int busyTimeout()
{
    return g_wait.timeoutMs;
}

bool waiting()
{
    return g_wait.painting;
}

void afterWait(QObject *context, std::function<void()> call)
{
    if (g_wait.painting)
        g_wait.after.append({context, std::move(call)});
    else
        QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

BriefWait::BriefWait(int ms) : m_was(busyTimeout())
{
    setBusyTimeout(qMin(ms, m_was));
}

BriefWait::~BriefWait()
{
    setBusyTimeout(m_was);
}

} // namespace Db
