#include "ICProject.h"

#include "CoreLinks.h"
#include "ICSystem.h"
#include "foundation/Database.h"
#include "foundation/DatabaseGuard.h"
#include "foundation/Dialogs.h"
#include "foundation/ProgramFolder.h"
#include "foundation/ScreenFit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QLockFile>
#include <QStandardPaths>
#include <QTranslator>

#include <optional>

ICApplication::ICApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    CoreLinks::fill();
}

bool ICApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        ScreenFit::arriving(receiver, event);
        const bool handled = QApplication::notify(receiver, event);
        ScreenFit::delivered(receiver, event);
        return handled;
    } catch (const Db::Error &error) {
        failed(error.reason()); // logged where it was raised
    } catch (const std::exception &error) {
        qWarning("operation failed: %s", error.what());
        failed(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        qWarning("operation failed: unknown exception");
        failed(QString());
    }
    return false;
}

void ICApplication::failed(const QString &reason)
{
    // Told once the handler is left, not inside it (a paint or a key event);
    // failures that follow while the box is due or open are not told again.
    if (m_telling)
        return;
    m_telling = true;
    QMetaObject::invokeMethod(
        this,
        [this, reason] {
            Dialogs::information(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                                   : QApplication::activeWindow(),
                                 ICProject::failureText(reason));
            m_telling = false;
        },
        Qt::QueuedConnection);
}

namespace ICProject {

QString failureText(const QString &reason)
{
    const QString text = QStringLiteral("对不起, 操作失败!");
    return reason.isEmpty() ? text : Db::withReason(text, reason);
}

const QString AtomName = QStringLiteral("Brevalon_for-IC");

std::unique_ptr<QLockFile> acquireInstanceGuard(const QString &folder)
{
    QString dir = folder;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    auto lock = std::make_unique<QLockFile>(QDir(dir).filePath(AtomName + QStringLiteral(".lock")));
    lock->setStaleLockTime(0); // only a live process holds it
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

QString databaseGuardRefusal(const DatabaseGuard &guard)
{
    if (guard.inUse()) {
        QStringList who;
        if (!guard.holderComputer().isEmpty())
            who << QStringLiteral("电脑: ") + guard.holderComputer();
        if (!guard.holderUser().isEmpty())
            who << QStringLiteral("用户: ") + guard.holderUser();
        return QStringLiteral("数据库正在被另一个本程序副本使用")
               + (who.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(who.join(QStringLiteral(", "))))
               + QStringLiteral(". 同一个数据库同时只能由一个本程序副本使用, 本程序即将退出!");
    }
    const QString file = QDir::toNativeSeparators(guard.fileName());
    if (guard.failedOnDatabase())
        return Db::withReason(QStringLiteral("对不起, 无法锁定数据库文件 %1, 无法确认是否有另一个本程序副本正在使用数据库, "
                                             "本程序即将退出!")
                                  .arg(file),
                              guard.failure());
    return Db::withReason(QStringLiteral("对不起, 无法打开数据库锁文件 %1, 无法确认是否有另一个本程序副本正在使用数据库, "
                                         "本程序即将退出! 请检查该文件及其所在文件夹的写入权限.")
                              .arg(file),
                          guard.failure());
}

QTranslator *installQtTranslations()
{
    auto translator = std::make_unique<QTranslator>(qApp);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    if (!QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator.release();
}

void setChineseLocale()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

int run()
{
    // Every box and window, the first included, is the program's own, in Chinese.
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(Dialogs::applicationTitle());
    setChineseLocale();
    installQtTranslations();
    auto guard = acquireInstanceGuard();
    if (!guard) {
        Dialogs::plain(nullptr, QStringLiteral("悦卡通-悦卡连锁版已经运行！"), QStringLiteral("提示"));
        return 0;
    }
    // One copy of the program per database, whoever starts it and from
    // wherever the folder is reached: two counters on one database would
    // share one cart. Taken before anything reads or writes the database or
    // the settings, and held until the program ends. Without a database
    // there is nothing to guard: the start ends at its opening. A database
    // that is a link is guarded beside the file it leads to.
    const QString database = QFileInfo(ProgramFolder::file(QStringLiteral("DataBase/SoftBase.db"))).canonicalFilePath();
    std::optional<DatabaseGuard> databaseGuard;
    if (!database.isEmpty()) {
        databaseGuard.emplace(database);
        if (!databaseGuard->held()) {
            Dialogs::information(nullptr, databaseGuardRefusal(*databaseGuard));
            return 0;
        }
    }
    // The login first: the main window, with its counter and menus, is
    // built once somebody has logged in.
    if (!ICSystem::startUp(nullptr))
        return 0;
    ICSystem window;
    window.started();
    window.show();
    return QApplication::exec();
}

} // namespace ICProject
