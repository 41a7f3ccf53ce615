/*
 * Drives the gift settings window and checks what lands in PointProSet. btn1 opens the entry group
 * grp4 and locks the add button, the delete button and the grid. btn4 saves the entry, btn5
 * cancels it, and btn3 deletes the grid's current row after a confirmation. fill() runs a whole
 * add with points and description filled in. It clears dialogs just before the save, so only the
 * save's messages are checked.
 */
#include "TestProgram.h"

#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "points/PointProSet.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class PointProSetTest : public ProgramTest
{
protected:
    // Counts gift rows straight from the table, whatever the grid shows.
    static int gifts() { return Db::scalar(QStringLiteral("select count(*) from PointProSet")).toInt(); }
    void fill(PointProSet &w, const char *pid, const char *name, const char *quantity, const char *points)
    {
        w.btn1->click();
        w.edt1->setText(QString::fromUtf8(pid));
        w.edt2->setText(QString::fromUtf8(name));
        w.edt3->setText(QString::fromUtf8(quantity));
        w.edt5->setText(QString::fromUtf8(points));
        w.edt4->setText(QStringLiteral("说明"));
        program.dialogs.clear();
        w.btn4->click();
    }
};

TEST_F(PointProSetTest, AddsGiftsWithUniqueNumbers)
{
    PointProSet w;
    w.show();
    EXPECT_FALSE(w.grp4->isVisible());
    w.btn1->click();
    EXPECT_TRUE(w.grp4->isVisible());
    EXPECT_FALSE(w.btn1->isEnabled());
    EXPECT_FALSE(w.btn3->isEnabled());
    EXPECT_FALSE(w.DBGridEh1->isEnabled());

    fill(w, "G1", "杯子", "3", "100");
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("恭喜, 操作成功.")});
    EXPECT_FALSE(w.grp4->isVisible());
    EXPECT_TRUE(w.btn1->isEnabled());
    // The group hides on success, yet the boxes are not emptied.
    EXPECT_EQ(w.edt1->text(), QStringLiteral("G1")) << "boxes keep their text for the next add";
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
    EXPECT_EQ(w.DBGridEh1->value(0, QStringLiteral("PName")).toString(), QStringLiteral("杯子"));
    EXPECT_EQ(w.DBGridEh1->value(0, QStringLiteral("Quantity")).toString(), QStringLiteral("3"));

    // The same number G1 again is refused. edt1 is emptied for a new number, the group stays open
    // and no row is added.
    fill(w, "G1", "雨伞", "1", "50");
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 礼品编号有重复,请重新输入.")});
    EXPECT_TRUE(w.edt1->text().isEmpty());
    EXPECT_TRUE(w.grp4->isVisible());
    EXPECT_EQ(gifts(), 1);

    w.btn5->click();
    EXPECT_TRUE(w.edt2->text().isEmpty()) << "取消 empties the boxes";
    EXPECT_FALSE(w.grp4->isVisible());
    w.reject();
}

TEST_F(PointProSetTest, AddRefusals)
{
    PointProSet w;
    w.show();
    // Each case leaves one field empty. The messages show the checks run in this order: number,
    // name, quantity.
    const struct
    {
        const char *pid, *name, *quantity, *text;
    } cases[] = {
        {"", "杯子", "1", "对不起, 请先输入礼品编号."},
        {"G1", "", "1", "对不起, 请先输入礼品名称."},
        {"G1", "杯子", "", "对不起, 请先正确输入礼品数量."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        fill(w, c.pid, c.name, c.quantity, "10");
        EXPECT_EQ(program.dialogs.texts(), QStringList{QString::fromUtf8(c.text)});
        EXPECT_TRUE(w.grp4->isVisible());
    }
    EXPECT_EQ(gifts(), 0);
    w.reject();
}

TEST_F(PointProSetTest, NumberAndQuantityKeys)
{
    PointProSet w;
    w.show();
    w.btn1->click();
    QTest::keyClicks(w.edt1, QStringLiteral("g 1a"));
    // edt1 upper-cases letters and drops spaces, so "g 1a" becomes "G1A".
    EXPECT_EQ(w.edt1->text(), QStringLiteral("G1A"));
    QTest::keyClicks(w.edt3, QStringLiteral("0 x2"));
    // edt3 refuses 0 as a first digit and drops the space and the x, leaving "2".
    EXPECT_EQ(w.edt3->text(), QStringLiteral("2"));
    w.reject();
}

TEST_F(PointProSetTest, TheLastGiftCannotBeDeleted)
{
    PointProSet w;
    w.show();
    fill(w, "G1", "杯子", "3", "100");
    fill(w, "G2", "雨伞", "1", "50");
    ASSERT_EQ(gifts(), 2);
    w.DBGridEh1->setCurrentRow(1);
    // The PID of row 1 is taken from the grid, so the check holds whatever order the rows show in.
    const QString doomed = w.DBGridEh1->currentValue(QStringLiteral("PID")).toString();
    program.dialogs.clear();
    program.dialogs.answer(true);
    w.btn3->click();
    EXPECT_EQ(program.dialogs.records().at(0).caption, QStringLiteral("删除确认"));
    EXPECT_EQ(gifts(), 1);
    EXPECT_FALSE(Db::exists(QStringLiteral("select 1 from PointProSet where PID=?"), {doomed}));
    program.dialogs.clear();
    // With one row left, btn3 refuses without asking, so no answer is queued.
    w.btn3->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 最后一条礼品信息不允许删除.")});
    EXPECT_EQ(gifts(), 1);
    w.reject();
}

} // namespace
