#pragma once
// The shops' smallest screens, each given to a process of its own: a child of the test executable that runs one
// test of a ...Child suite on the offscreen platform with a screen of that size, and reports to its parent.

#include "WindowProbe.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

struct SmallScreen
{
    const char *name;
    int width, height, dpi; // the screen's pixels and dots per inch (96 at 100 %)
    QRect logical;          // its area in the program's units
};

// 1366 x 768 at scale 1, and 1920 x 1080 at 150 % (1280 x 720).
inline const SmallScreen SmallScreens[] = {
    {"1366 x 768", 1366, 768, 96, QRect(0, 0, 1366, 768)},
    {"1920 x 1080 at 150 %", 1920, 1080, 144, QRect(0, 0, 1280, 720)},
};

inline constexpr char kSmallScreenReport[] = "ICSYSTEM_SCREEN_FIT_REPORT";

// The child's side: the file to write its report to, empty when the test was
// not started by runOnSmallScreen (the child test then skips).
inline QString smallScreenReport()
{
    return qEnvironmentVariable(kSmallScreenReport);
}

// The child's report, a line each.
inline void writeSmallScreenReport(const QStringList &lines)
{
    QFile out(smallScreenReport());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(lines.join(QLatin1Char('\n')).toUtf8());
}

// Runs `childTest` ("Suite.Name") of this executable in a process of its own
// on `screen`, expects it to end well (its failures are its own, printed
// with its output), and returns the lines it reported (a failure when it
// reported nothing).
inline QStringList runOnSmallScreen(const SmallScreen &screen, const QString &childTest)
{
    // The platform reads its options as Latin-1: a path without the
    // program's Chinese name.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/screen-fit-XXXXXX"));
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << config.toStdString();
        return {};
    }
    const QJsonObject shop{{"name", "shop"},
                           {"x", 0},
                           {"y", 0},
                           {"width", screen.width},
                           {"height", screen.height},
                           {"logicalDpi", screen.dpi},
                           {"logicalBaseDpi", 96}};
    file.write(QJsonDocument(QJsonObject{{"screens", QJsonArray{shop}}}).toJson());
    file.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    return reportOfChild(childTest, env, kSmallScreenReport, 100000);
}
