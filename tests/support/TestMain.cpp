#include <gtest/gtest.h>

#include "shell/ICProject.h"

#include <QDir>
#include <QTemporaryFile>

int main(int argc, char **argv)
{
    // Headless, on a screen as large as a desktop's (the offscreen platform's
    // own is 800 x 800, smaller than any shop's), so that every window shows
    // as it is laid out; tests of smaller screens start a process with a
    // screen of their own. The platform reads the file's name as Latin-1:
    // it lies in the temporary folder, not under a folder that may have a
    // Chinese name.
    QTemporaryFile screen(QDir::tempPath() + QStringLiteral("/icsystem-screen-XXXXXX.json"));
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if ((platform.isEmpty() || platform == "offscreen") && screen.open()) {
        screen.write(R"({"screens": [{"name": "desktop", "width": 1920, "height": 1080}]})");
        screen.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screen.fileName().toLatin1());
    }
    // the program's own application object, with its guard around every handler
    ICApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
