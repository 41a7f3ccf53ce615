/*
 * Drives the points settings window through its widgets and checks what it writes to the settings
 * file held by the program fixture, under [Points] and [FormAutoClose]. Each test builds its own
 * window. A second window built after a save shows the saved values, so reading and writing go
 * through the same keys. Saving goes through btn5, and chk4 decides whether the window stays open
 * after a save.
 */
#include "TestProgram.h"

#include "points/MemberPoints.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The shipped settings file holds no [Points] keys: the window's own
// defaults show.
class MemberPointsTest : public ProgramTest
{
};

TEST_F(MemberPointsTest, DefaultsOfThisWindowAndSaveRoundTrip)
{
    MemberPoints w;
    w.show();
    EXPECT_FALSE(w.chk1->isChecked());
    EXPECT_FALSE(w.chk2->isChecked());
    EXPECT_FALSE(w.chk3->isChecked());
    EXPECT_FALSE(w.chk5->isChecked());
    EXPECT_TRUE(w.rb1->isChecked());
    EXPECT_EQ(w.lbl2->text(), QStringLiteral("充值"));
    // The boxes are listed in the order of their defaults, so edt3 pairs with the first "1" and
    // edt2 with the second "100".
    const QLineEdit *boxes[] = {w.edt1, w.edt3, w.edt2, w.edt4, w.edt5, w.edt6};
    const char *defaults[] = {"100", "1", "100", "1", "100", "1"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(boxes[i]->text(), QString::fromUtf8(defaults[i])) << i;
    EXPECT_TRUE(w.chk4->isChecked());

    w.chk1->setChecked(true);
    w.chk3->setChecked(true);
    w.rb2->setChecked(true);
    EXPECT_EQ(w.lbl2->text(), QStringLiteral("消费"));
    w.edt1->setText(QStringLiteral("10"));
    w.edt3->setText(QStringLiteral("2"));
    // setText skips the key filter, so a lone zero can be stored here even though typing one is
    // refused.
    w.edt2->setText(QStringLiteral("0"));
    w.edt4->clear();
    w.edt5->setText(QStringLiteral("50"));
    w.edt6->setText(QStringLiteral("3"));
    w.chk4->setChecked(false);
    w.btn5->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("保存成功!")});
    EXPECT_TRUE(w.isVisible()) << "auto-close off: stays open";
    // The expected keys trace the edits. chk1 and chk3 give Start and Start2 as "1", and chk2 and
    // chk5 give Start1 and Start3 as "0". rb2 gives RecordMode "0", and the cleared edt4 writes an
    // empty CashedPoint.
    const std::pair<const char *, const char *> saved[] = {
        {"Start", "1"},      {"Start1", "0"},      {"Start2", "1"},     {"Start3", "0"},
        {"RecordMode", "0"}, {"RecordYuan", "10"}, {"RecordPoint", "2"}, {"CashedYuan", "0"},
        {"CashedPoint", ""}, {"TimeYuan", "50"},   {"TimePoint", "3"}};
    for (const auto &[key, text] : saved)
        EXPECT_EQ(program.setting("Points", key), QString::fromUtf8(text)) << key;
    // The auto-close flag sits in its own section, keyed by the window.
    EXPECT_EQ(program.setting("FormAutoClose", "Points"), QStringLiteral("0"));
    w.reject();

    MemberPoints again;
    again.show();
    // RecordMode "0", read back, selects rb2 and with it the second label text.
    EXPECT_TRUE(again.rb2->isChecked());
    EXPECT_EQ(again.lbl2->text(), QStringLiteral("消费"));
    EXPECT_EQ(again.edt4->text(), QString()) << "an empty value stays empty";
    EXPECT_EQ(again.edt2->text(), QStringLiteral("0"));
    EXPECT_FALSE(again.chk4->isChecked());
    again.chk4->setChecked(true);
    again.btn5->click();
    EXPECT_FALSE(again.isVisible()) << "auto-close on: closes after saving";
}

TEST_F(MemberPointsTest, ReturnWritesOnlyTheAutoCloseFlag)
{
    MemberPoints w;
    w.show();
    w.edt1->setText(QStringLiteral("5"));
    w.chk4->setChecked(false);
    w.btn7->click();
    // Nothing under [Points] was written, so the key still reads empty, as in the shipped file.
    EXPECT_EQ(program.setting("Points", "RecordYuan"), QString());
    EXPECT_EQ(program.setting("FormAutoClose", "Points"), QStringLiteral("0"));
}

TEST_F(MemberPointsTest, BoxesTakeDigitsWithoutALeadingZero)
{
    MemberPoints w;
    w.show();
    w.edt2->clear();
    // Traced: the leading 0 is dropped while the box is empty, and the letter, dot and space are
    // dropped. The 1 is kept, then the 0 after it, leaving "10".
    QTest::keyClicks(w.edt2, QStringLiteral("0a.1 0"));
    EXPECT_EQ(w.edt2->text(), QStringLiteral("10"));
}

} // namespace

namespace {

TEST_F(MemberPointsTest, UnwritableSettingsFileIsNotReportedAsSaved)
{
    MemberPoints w;
    w.show();
    const QString ini = program.file(QStringLiteral("Sysconfig.ini"));
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_TRUE(QDir().mkdir(ini)); // a folder where the file was: nothing can be written
    w.btn5->click();
    // The failed write shows only the failure message, not the saved one, and the window stays
    // open.
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 保存失败, 配置文件无法写入!")});
    EXPECT_TRUE(w.isVisible());
    w.reject();
    // Removing the folder leaves no directory in the settings file's place for later tests.
    QDir().rmdir(ini);
}

} // namespace
