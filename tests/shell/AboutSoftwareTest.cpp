// About box: the version from the settings, the maker's link, closing.

#include "TestProgram.h"

#include "shell/AboutSoftware.h"

#include <QGroupBox>
#include <QLabel>
#include <QTest>

TEST(AboutSoftwareTest, VersionLinkAndClosing)
{
    // A plain TEST rather than a fixture, so this TestProgram owns the settings and the list of
    // opened URLs for the whole test.
    TestProgram program;
    {
        AboutSoftware box;
        box.show();
        EXPECT_EQ(box.windowTitle(), QStringLiteral("关于软件"));
        EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(box.lbl3->text(), QStringLiteral("Version: 悦卡连锁版 1.0")); // the shipped file
        QTest::mouseClick(box.Label4, Qt::LeftButton);
        ASSERT_EQ(program.opened.size(), 1);
        EXPECT_EQ(program.opened[0], QUrl(AboutSoftware::WebSite));
        QTest::keyClick(&box, Qt::Key_Return);
        EXPECT_FALSE(box.isVisible());
    }
    // With the Version setting emptied, the label keeps only its prefix, ending in a space.
    program.setting(QStringLiteral("BasicConfiguration"), QStringLiteral("Version"), QString());
    {
        AboutSoftware box;
        box.show();
        EXPECT_EQ(box.lbl3->text(), QStringLiteral("Version: 悦卡连锁版 "));
        // A double-click on grp2 closes the box as well as the Return key does.
        QTest::mouseDClick(box.grp2, Qt::LeftButton);
        EXPECT_FALSE(box.isVisible());
    }
}
