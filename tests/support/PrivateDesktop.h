#pragma once
// A desktop of a test's own: an X server (Xvfb) on a display no other server
// uses, with a window manager (openbox) that draws the windows' frames, as on
// a shop's Linux desktop; and the X server's tools that read what it shows.

#include "TestProgram.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The output of one of the X server's tools; empty when it failed.
inline QString xTool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The numbers of a window's property (or the root window's, `-root`), as
// xprop prints them: "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 5". None while
// it is not set.
inline QList<int> propertyNumbers(const QStringList &window, const QString &property)
{
    const QString out = xTool(QStringLiteral("xprop"), window + QStringList{property});
    const qsizetype equals = out.indexOf(QLatin1Char('='));
    QList<int> numbers;
    if (equals < 0)
        return numbers;
    for (const QString &number : out.mid(equals + 1).split(QLatin1Char(',')))
        numbers << number.trimmed().toInt();
    return numbers;
}

// The screen's free area, in the screen's pixels: the first desktop's work
// area as the window manager gives it.
inline QRect workArea(const QStringList &display = {})
{
    const QList<int> area = propertyNumbers(display + QStringList{QStringLiteral("-root")},
                                            QStringLiteral("_NET_WORKAREA"));
    return area.size() >= 4 ? QRect(area[0], area[1], area[2], area[3]) : QRect();
}

// An X server of its own, on a display no other server uses, with a window
// manager that draws frames; both end with it.
class PrivateDesktop
{
public:
    explicit PrivateDesktop(const QSize &size)
    {
        m_server.setStandardErrorFile(QProcess::nullDevice());
        // The server writes the display it took to the given descriptor (its
        // output) once it is ready.
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.waitForStarted(10000)) {
            failure = QStringLiteral("Xvfb does not start (./setup.sh installs it)");
            return;
        }
        QByteArray number;
        QElapsedTimer waited;
        waited.start();
        while (!number.contains('\n') && waited.elapsed() < 30000 && m_server.state() == QProcess::Running) {
            m_server.waitForReadyRead(100);
            number += m_server.readAllStandardOutput();
        }
        if (!number.contains('\n')) {
            failure = QStringLiteral("Xvfb took no display");
            return;
        }
        display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

        // The window manager's own settings, not the user's.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        m_manager.setProcessEnvironment(env);
        m_manager.setStandardOutputFile(QProcess::nullDevice());
        m_manager.setStandardErrorFile(QProcess::nullDevice());
        m_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_manager.waitForStarted(10000)) {
            failure = QStringLiteral("openbox does not start (./setup.sh installs it)");
            return;
        }
        const QStringList on{QStringLiteral("-display"), display};
        if (!waitUntil([&] { return workArea(on).isValid() || m_manager.state() != QProcess::Running; }, 30000)
            || !workArea(on).isValid())
            failure = QStringLiteral("openbox did not take the screen");
    }

    ~PrivateDesktop()
    {
        for (QProcess *process : {&m_manager, &m_server}) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    // The environment of a process of the program on this desktop, on the X
    // platform, at `scale` (none: 100 %), with none of the caller's own
    // scaling.
    QProcessEnvironment environment(const char *scale = nullptr) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        for (const char *own : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
                                "QT_FONT_DPI", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_QPA_PLATFORMTHEME"})
            env.remove(QString::fromLatin1(own));
        if (scale)
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
        return env;
    }

    QString display; // ":N"
    QString failure; // why the desktop did not start, empty when it did

private:
    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    QProcess m_server;
    QProcess m_manager;
};
