/*
 * Exercises the PointSet window, which overwrites a member's points with the figure typed in edtM.
 * Each test issues a card image, opens the window on it and answers the queued dialogs. It then
 * checks the points held in block 48 of the card file, the member row's Points1 and whether edtTID
 * was emptied for the next member.
 */
#include "MemberWindowFixture.h"

#include "points/PointSet.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

class PointSetTest : public MemberWindowTest
{
};

TEST_F(PointSetTest, FigureReplacesThePointsAndZeroClearsThem)
{
    // The same card holds 1250 in block 50, which the end of the test expects to find unchanged
    // after both point writes.
    const QString path = issue(); // 120 points
    auto w = open<PointSet>();
    EXPECT_EQ(w->edtM->text(), QStringLiteral("120")) << "the current figure to edit";
    EXPECT_EQ(w->edtNote->text(), QStringLiteral("老顾客"));
    EXPECT_FALSE(w->edtTimes);
    // With chk1 unchecked the window stays open after a saved change (the next test shows it
    // closing when left on), so the loop can reuse it.
    w->chk1->setChecked(false);
    for (const char *figure : {"0", "35"}) {
        SCOPED_TRACE(figure);
        // act1 reads the card again on every pass, because each save empties edtTID.
        w->act1->trigger();
        w->edtM->setText(QString::fromUtf8(figure));
        // Clearing drops the last pass's records, so at(0) below is this pass's confirmation; the
        // queued Yes answers it.
        program.dialogs.clear();
        program.dialogs.answer(true);
        w->btn1->click();
        EXPECT_EQ(program.dialogs.records().at(0).caption, QStringLiteral("修改确认"));
        EXPECT_EQ(program.dialogs.texts().at(0), QStringLiteral("您正在修改会员 ''305419896'' 的积分数，是否继续?"));
        // "0" is written as 0 rather than refused, and "35" then replaces the 0 instead of adding
        // to it.
        EXPECT_EQ(value(path, 48), QString::fromUtf8(figure).toInt());
        EXPECT_EQ(member(number()).value(QStringLiteral("Points1")).toString(), QString::fromUtf8(figure));
        EXPECT_TRUE(w->edtTID->text().isEmpty()) << "cleared";
    }
    EXPECT_EQ(value(path, 50), 1250) << "balance untouched";
    w->reject();
}

TEST_F(PointSetTest, EnterConfirmsAndAnEmptyBoxIsRefusedSilently)
{
    const QString path = issue();
    auto w = open<PointSet>();
    w->edtM->clear();
    program.dialogs.clear();
    QTest::keyClick(w->edtM, Qt::Key_Return);
    w->btn1->click();
    EXPECT_TRUE(program.dialogs.texts().isEmpty());
    EXPECT_EQ(w->focusWidget(), w->edtM);
    EXPECT_EQ(value(path, 48), 120);
    QTest::keyClicks(w->edtM, QStringLiteral("0 7x"));
    EXPECT_EQ(w->edtM->text(), QStringLiteral("07"));
    program.dialogs.answer(true);
    QTest::keyClick(w->edtM, Qt::Key_Return);
    EXPECT_EQ(value(path, 48), 7);
    EXPECT_EQ(member(number()).value(QStringLiteral("Points1")).toString(), QStringLiteral("7"));
    EXPECT_FALSE(w->isVisible()) << "auto-close on";
}

TEST_F(PointSetTest, AnotherCardWarnsWritesNothingAndClears)
{
    const QString a = issue();
    const QString b = issue(QStringLiteral("b"), QByteArray::fromHex("0000BBBB"), sampleMember());
    lay(a);
    auto w = open<PointSet>();
    w->chk1->setChecked(false);
    lay(b);
    SimulatedReader::resetBeeps();
    w->edtM->setText(QStringLiteral("0"));
    program.dialogs.answer(true);
    w->btn1->click();
    EXPECT_EQ(program.dialogs.texts().last(), QStringLiteral("对不起, 修改失败, 读取会员编号不符, 请检查后重新读卡！"));
    EXPECT_EQ(SimulatedReader::beeps(), 1);
    EXPECT_EQ(value(a, 48), 120);
    EXPECT_EQ(value(b, 48), 120);
    EXPECT_EQ(member(number()).value(QStringLiteral("Points1")).toString(), QStringLiteral("120"));
    EXPECT_TRUE(w->edtTID->text().isEmpty());
    w->reject();
}

} // namespace
