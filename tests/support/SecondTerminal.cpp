/*
 * Starts this executable again as a child that runs only SecondTerminalChild.ReadsTheCard on a
 * program folder named through the environment. The child opens a terminal on that folder, runs
 * the read-card dialog and writes a result file into the folder: the word taken or not taken, then
 * each box text, joined by kSeparator. read() parses that file, and readInTheWait() calls read()
 * from inside OtherProgramInTheWait while the test's operation waits for the database.
 */
#include "SecondTerminal.h"

#include "OtherProgramInTheWait.h"
#include "TestProgram.h"

#include "cards/QXKVU.h"
#include "cards/ReadCard.h"
#include "foundation/Database.h"
#include "foundation/ProgramFolder.h"
#include "foundation/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>

namespace SecondTerminal {

namespace {

const char *const kFolder = "ICSYSTEM_SECOND_TERMINAL_FOLDER";
const QString kSeparator = QStringLiteral("\n--\n");

QString resultFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("second-terminal.txt"));
}

} // namespace

Read read(const QString &folder)
{
    // Removing the old result first means a child that fails before writing leaves no stale file
    // behind to be read.
    QFile::remove(resultFile(folder));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kFolder), folder);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SecondTerminalChild.ReadsTheCard")});
    // A child still running after 60 s is killed; it then did not exit normally, so the Read keeps
    // ran false.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    Read read;
    QFile file(resultFile(folder));
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !file.open(QIODevice::ReadOnly))
        return read;
    // The first part is the taken word, and the rest are the boxes: for example "taken\n--\nA"
    // gives taken true and boxes ["A"].
    QStringList parts = QString::fromUtf8(file.readAll()).split(kSeparator);
    read.ran = true;
    read.taken = parts.takeFirst() == QLatin1String("taken");
    read.boxes = parts;
    return read;
}

Read readInTheWait(const QString &folder, bool lockGoesFirst, const std::function<void()> &operation,
                   const std::function<void()> &inTheWait)
{
    Read second;
    bool ran = false;
    {
        OtherProgramInTheWait other([&](OtherProgramInTheWait &lock) {
            if (inTheWait)
                inTheWait();
            // With lockGoesFirst the other program lets go before the child reads; otherwise the
            // child reads while the database is still held.
            if (lockGoesFirst)
                lock.release();
            second = read(folder);
        });
        EXPECT_EQ(Db::busyTimeout(), Db::BusyTimeoutMs);
        operation();
        // Read inside the block, before `other` is destroyed at its end.
        ran = other.ran();
    }
    EXPECT_TRUE(ran) << "the operation waited for the other program";
    return second;
}

void start(const QString &folder, ScriptedDialogs &dialogs)
{
    ProgramFolder::setPath(folder);
    ASSERT_TRUE(Db::open(QDir(folder).filePath(QStringLiteral("DataBase/SoftBase.db"))));
    Dialogs::setHook(&dialogs);
    Session::SDID = ProgramFolder::issuerId();
    // Fixed session values for the child: card UID 4, an IC card and the admin login.
    Session::CardUID = 4;
    Session::IsICCard = true;
    Session::LoginUser = QStringLiteral("admin");
    ASSERT_TRUE(QXKVU::OpenDvr());
}

void child()
{
    const QString folder = qEnvironmentVariable(kFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "started by a test as a second terminal";
    ScriptedDialogs dialogs;
    ASSERT_NO_FATAL_FAILURE(start(folder, dialogs));

    ReadCard dialog;
    // The dialog is rejected after 2 s, so taken is true only when it was accepted before then.
    QTimer::singleShot(2000, &dialog, &QDialog::reject);
    const bool taken = dialog.exec() == QDialog::Accepted;
    Dialogs::setHook(nullptr);
    QXKVU::CloseDvr();
    Db::close();

    QFile file(resultFile(folder));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((QStringList{taken ? QStringLiteral("taken") : QStringLiteral("not taken")} + dialogs.texts())
                   .join(kSeparator)
                   .toUtf8());
}

} // namespace SecondTerminal
