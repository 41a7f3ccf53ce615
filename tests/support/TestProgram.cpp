/*
 * ScriptedDialogs records every box through the Dialogs hook and answers from a queue of scripted
 * answers. TestProgram lays out a temporary program folder, points ProgramFolder, Db, Dialogs and
 * DesktopShell at it and at its own members, and undoes each of these in its destructor.
 * waitUntil() polls a condition while it runs the event loop.
 */
#include "TestProgram.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/DesktopShell.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/ProgramFolder.h"
#include "foundation/TimerDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

bool ScriptedDialogs::handle(const Dialogs::Record &record, QVariant &answer)
{
    // Each box is recorded and passed to onShow before any answer is chosen, including boxes that
    // need no answer.
    m_records.append(record);
    if (onShow)
        onShow(record);
    switch (record.kind) {
    case Dialogs::Kind::Information:
    case Dialogs::Kind::Warning:
    case Dialogs::Kind::Plain:
        // Information, warning and plain boxes take no answer, so they use none from the queue.
        return true;
    default:
        break;
    }
    if (m_answers.isEmpty()) {
        ADD_FAILURE() << "no scripted answer for: " << record.caption.toStdString() << " / "
                      << record.text.toStdString();
        // When the answers run out, the test fails and the box is answered as declined (false) or
        // cancelled (an invalid value), so the program carries on.
        answer = record.kind == Dialogs::Kind::Question ? QVariant(false) : QVariant();
        return true;
    }
    answer = m_answers.takeFirst();
    return true;
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const auto &r : m_records)
        out << r.text;
    return out;
}

TestProgram::TestProgram()
{
    // The clock and dialog auto-close are reset both here and in the destructor, so one test's
    // settings do not carry into the next.
    Clock::reset();
    TimerDlg::ResetDlgAutoClose();
    QString error;
    // A failed layout or open only records a failure, and construction goes on.
    if (!ProgramFolder::layOut(m_dir.path(), QStringLiteral(ICSYSTEM_SHIPPED_DIR), QStringLiteral(ICSYSTEM_SCHEMA_FILE),
                               &error))
        ADD_FAILURE() << "cannot lay out program folder: " << error.toStdString();
    ProgramFolder::setPath(m_dir.path());
    if (!Db::open(file(QStringLiteral("DataBase/SoftBase.db"))))
        ADD_FAILURE() << "cannot open the test database";
    Dialogs::setHook(&dialogs);
    // URLs are recorded in `opened` and reported as opened, without reaching the desktop.
    DesktopShell::setOpener([this](const QUrl &url) {
        opened.append(url);
        return true;
    });
}

TestProgram::~TestProgram()
{
    // The hook is cleared first, because `dialogs` is destroyed along with this object.
    Dialogs::setHook(nullptr);
    DesktopShell::setOpener(nullptr);
    TimerDlg::ResetDlgAutoClose();
    Db::close();
    Clock::reset();
    ProgramFolder::setPath(QString());
}

QString TestProgram::file(const QString &relative) const
{
    return QDir(m_dir.path()).filePath(relative);
}

void TestProgram::setting(const QString &section, const QString &key, const QString &value)
{
    // Each call opens Sysconfig.ini anew, so a value written here is read back by the next call.
    FunctionLibrary::SysconfigFile(file(QStringLiteral("Sysconfig.ini"))).writeString(section, key, value);
}

QString TestProgram::setting(const QString &section, const QString &key) const
{
    return FunctionLibrary::SysconfigFile(file(QStringLiteral("Sysconfig.ini"))).readString(section, key, QString());
}

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // `done` is checked before any wait, so a condition that already holds returns true at once;
    // each round handles events for up to 10 ms and sleeps 1 ms, and gives false once more than
    // `ms` have passed.
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
