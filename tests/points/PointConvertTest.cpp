/*
 * Exercises the gift exchange window on top of the member window fixture, which issues cards and
 * opens windows against them. SetUp turns exchange on through Start2 and adds three gifts: one in
 * stock at 100 points, one with none left, and one at 500 points. exchange() picks a gift by cbb2
 * and clears old dialogs. Unless told otherwise, it queues a yes for the confirmation before
 * pressing btn1, so refusals run with no answer queued.
 */
#include "MemberWindowFixture.h"

#include "points/PointConvert.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace {

class PointConvertTest : public MemberWindowTest
{
protected:
    void SetUp() override
    {
        MemberWindowTest::SetUp();
        program.setting("Points", "Start2", "1");
        gift("G1", "杯子", "1", "100");
        gift("G2", "雨伞", "0", "50");
        gift("G3", "背包", "5", "500");
    }
    static void gift(const char *pid, const char *name, const char *quantity, const char *points)
    {
        Db::exec(QStringLiteral("insert into PointProSet(PID,PName,Quantity,Points,Explanation) values(?,?,?,?,?)"),
                 {QString::fromUtf8(pid), QString::fromUtf8(name), QString::fromUtf8(quantity),
                  QString::fromUtf8(points), QStringLiteral("说明")});
    }
    static QString quantity(const char *pid)
    {
        return Db::scalar(QStringLiteral("select Quantity from PointProSet where PID=?"), {QString::fromUtf8(pid)})
            .toString();
    }
    // Issues the fixture's sample member with its points replaced. The returned path is read back
    // with value(), where block 48 holds these points.
    QString card(qint32 points)
    {
        auto content = sampleMember();
        content.points = points;
        return issue(content);
    }
    void exchange(PointConvert &w, int index, bool answer = true)
    {
        w.cbb2->setCurrentIndex(index);
        program.dialogs.clear();
        if (answer)
            program.dialogs.answer(true);
        w.btn1->click();
    }
};

TEST_F(PointConvertTest, ListsKeepInStep)
{
    card(120);
    auto w = open<PointConvert>();
    EXPECT_EQ(w->cbb2->count(), 3);
    w->cbb2->setCurrentIndex(2);
    // Choosing a gift in cbb2 moves the other lists to the same row: G3's number, points and
    // quantity.
    EXPECT_EQ(w->cbb1->currentText(), QStringLiteral("G3"));
    EXPECT_EQ(w->cbb3->currentText(), QStringLiteral("500"));
    EXPECT_EQ(w->cbb5->currentText(), QStringLiteral("5"));
    // Only cbb2 takes a choice; the other lists just follow it.
    EXPECT_FALSE(w->cbb1->isEnabled());
    EXPECT_TRUE(w->cbb2->isEnabled());
    w->reject();
}

TEST_F(PointConvertTest, GiftOutOfStockOrTooDearIsRefused)
{
    const QString path = card(120);
    auto w = open<PointConvert>();
    exchange(*w, 1, false);
    // G2 has quantity 0, so it is refused before anything is written.
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 礼品数量不足!")});
    exchange(*w, 2, false);
    // G3 costs 500 points against 120 on the card.
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 会员积分数不足, 请重新输入!")});
    // Block 48 still reads the 120 issued, and no redemption row was added.
    EXPECT_EQ(value(path, 48), 120);
    EXPECT_EQ(count(QStringLiteral("PointCashback")), 0);
    w->reject();
}

TEST_F(PointConvertTest, ExchangeLowersTheGiftsQuantityAndReloadsTheList)
{
    const QString path = card(100); // exactly the gift's points
    auto w = open<PointConvert>();
    w->chk1->setChecked(false);
    // With chk1 off the window stays open after the exchange, which the later checks rely on.
    exchange(*w, 0);
    EXPECT_EQ(program.dialogs.records().at(0).caption, QStringLiteral("积分兑换礼品"));
    // 100 points less the gift's 100 leaves 0, both on the card and in the member row.
    EXPECT_EQ(value(path, 48), 0);
    EXPECT_EQ(member(number()).value(QStringLiteral("Points1")).toString(), QStringLiteral("0"));
    EXPECT_EQ(quantity("G1"), QStringLiteral("0"));
    // Only the chosen gift's quantity drops; G3 keeps its 5.
    EXPECT_EQ(quantity("G3"), QStringLiteral("5"));
    const auto row = Db::row(QStringLiteral("select * from PointCashback"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value(QStringLiteral("Behavior")).toString(), QStringLiteral("积分兑换"));
    EXPECT_EQ(row->value(QStringLiteral("HowPoint")).toString(), QStringLiteral("100"));
    EXPECT_EQ(row->value(QStringLiteral("CashBack")).toString(), QStringLiteral("杯子"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->edtTID->text().isEmpty());
    // Item 0 of cbb5 now shows G1's new quantity 0 instead of 1, so the list was read again.
    EXPECT_EQ(w->cbb5->itemText(0), QStringLiteral("0")) << "the list was reloaded";
    w->reject();
}

TEST_F(PointConvertTest, AnotherCardClosesTheWindowWhenAutoCloseIsOn)
{
    const QString a = card(300);
    const QString b = issue(QStringLiteral("b"), QByteArray::fromHex("0000BBBB"), sampleMember());
    lay(a);
    auto w = open<PointConvert>();
    // Card b lies on the reader when the write happens, but the window was opened for card a.
    lay(b);
    exchange(*w, 0);
    EXPECT_EQ(program.dialogs.texts().last(), QStringLiteral("对不起, 修改失败, 读取会员编号不符, 请检查后重新读卡！"));
    // Auto-close is on here, so the mismatch closes the window, and neither the card nor the gift
    // stock changes.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(value(a, 48), 300);
    EXPECT_EQ(quantity("G1"), QStringLiteral("1"));
}

TEST_F(PointConvertTest, EmptyGiftListOrSwitchOff)
{
    // With no gifts at all, pressing btn1 shows only the set-up message.
    Db::exec(QStringLiteral("delete from PointProSet"));
    card(300);
    auto w = open<PointConvert>();
    program.dialogs.clear();
    w->btn1->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 未设置礼品, 请先在礼品设置中添加礼品!")});
    w->reject();
    program.setting("Points", "Start2", "0");
    // This second window is built after Start2 is turned off, and its button starts out disabled.
    PointConvert off;
    EXPECT_FALSE(off.btn1->isEnabled());
}

} // namespace
