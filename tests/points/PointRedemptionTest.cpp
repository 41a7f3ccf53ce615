/*
 * Covers two point-redemption windows, one turning points into balance and one into times, through
 * their shared PointRedemption interface. Both run on top of the member window fixture. SetUp
 * switches both on through Start1 and Start3 and sets the rules: 100 points give 5 yuan, and 50
 * points give 2 times. Each test issues a card, opens a window, and checks the card's blocks, the
 * member row and the PointCashback rows. redeem() types a figure and clears dialogs. Unless told
 * not to, it queues a yes for the confirmation before pressing btn1.
 */
#include "MemberWindowFixture.h"

#include "points/PointBackTime.h"
#include "points/PointCashing.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

namespace {

class PointRedemptionTest : public MemberWindowTest
{
protected:
    void SetUp() override
    {
        MemberWindowTest::SetUp();
        program.setting("Points", "Start1", "1");
        program.setting("Points", "Start3", "1");
        program.setting("Points", "CashedYuan", "100");
        program.setting("Points", "CashedPoint", "5");
        program.setting("Points", "TimeYuan", "50");
        program.setting("Points", "TimePoint", "2");
    }
    // A member with `points` on the card and in the row.
    QString card(qint32 points)
    {
        auto content = sampleMember();
        content.points = points;
        return issue(content);
    }
    // Gives each PointCashback row as its eight fields joined by '|'.
    static QStringList redemptions()
    {
        QStringList out;
        for (const auto &r : Db::rows(QStringLiteral("select * from PointCashback")))
            out << QStringList{r.value(QStringLiteral("MemberTID")).toString(), r.value(QStringLiteral("Behavior")).toString(),
                               r.value(QStringLiteral("HowPoint")).toString(), r.value(QStringLiteral("CashBack")).toString(),
                               r.value(QStringLiteral("Operator")).toString(), r.value(QStringLiteral("SerialNO")).toString(),
                               r.value(QStringLiteral("QueryDate")).toString(), r.value(QStringLiteral("DateTimes")).toString()}
                       .join(QLatin1Char('|'));
        return out;
    }
    void redeem(PointRedemption &w, const QString &points, bool answer = true)
    {
        w.edt2->setText(points);
        program.dialogs.clear();
        if (answer)
            program.dialogs.answer(true);
        w.btn1->click();
    }
};

TEST_F(PointRedemptionTest, ToBalanceAddsWholeYuanByTheRule)
{
    const QString path = card(250);
    auto w = open<PointCashing>();
    // This is the sample member's balance before any redemption; the gains below add to it.
    EXPECT_EQ(w->edtMoney->text(), QStringLiteral("12.5"));
    EXPECT_EQ(w->Label1->text(), QStringLiteral("*  100 积分返现 5 元。(使用积分数必须是 100 的倍数)"));
    EXPECT_FALSE(w->edtTimes) << "no remaining-times box";
    w->edt2->setText(QStringLiteral("250"));
    // The gain counts only whole multiples: 250 holds two hundreds, and 2 × 5 = 10.
    EXPECT_EQ(w->edt3->text(), QStringLiteral("10")) << "the gain of the multiples below";

    // No answer is queued: the refusal comes before any confirmation, and the card keeps 250.
    redeem(*w, QStringLiteral("250"), false);
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 使用积分数非 100 的倍数, 请重新输入!")});
    EXPECT_EQ(value(path, 48), 250);

    redeem(*w, QStringLiteral("200"));
    EXPECT_EQ(program.dialogs.records().at(0).caption, QStringLiteral("积分返现"));
    EXPECT_EQ(program.dialogs.texts().at(0), QStringLiteral("您正在为会员 ''305419896'' 进行积分返现，是否继续?"));
    // Traced: 250 − 200 leaves 50 points. The balance 12.5 + 10 = 22.5 is held in block 50 as
    // 2250, in hundredths.
    EXPECT_EQ(value(path, 48), 50);
    EXPECT_EQ(value(path, 50), 2250);
    EXPECT_EQ(member(number()).value(QStringLiteral("Balance")).toString(), QStringLiteral("22.5"));
    EXPECT_EQ(member(number()).value(QStringLiteral("Points1")).toString(), QStringLiteral("50"));
    // One row is written: member, kind, points used, yuan gained and operator, then a serial
    // number and both date fields stamped from the same moment.
    EXPECT_EQ(redemptions(), QStringList{QStringLiteral(
                                 "305419896|积分返现|200|10|admin|20240506102030|2024/05/06|2024/05/06 10:20:30")});
    EXPECT_FALSE(w->isVisible()) << "auto-close is on by default";
}

TEST_F(PointRedemptionTest, ToTimesAddsTimesAndAllPointsMayBeUsed)
{
    const QString path = card(100);
    auto w = open<PointBackTime>();
    EXPECT_EQ(w->edttime->objectName(), QStringLiteral("edttime"));
    EXPECT_EQ(w->edttime->text(), QStringLiteral("5"));
    EXPECT_FALSE(w->edtMoney) << "no balance box";
    w->chk1->setChecked(false);
    redeem(*w, QStringLiteral("100"));
    EXPECT_EQ(program.dialogs.records().at(0).caption, QStringLiteral("积分返次"));
    // All 100 points may be used: 100 / 50 = 2 multiples × 2 = 4 times, so block 49 goes from 5 to
    // 9.
    EXPECT_EQ(value(path, 48), 0);
    EXPECT_EQ(value(path, 49), 9);
    EXPECT_EQ(member(number()).value(QStringLiteral("Budget1")).toString(), QStringLiteral("9"));
    EXPECT_EQ(member(number()).value(QStringLiteral("Points1")).toString(), QStringLiteral("0"));
    ASSERT_EQ(redemptions().size(), 1);
    EXPECT_TRUE(redemptions().at(0).startsWith(QStringLiteral("305419896|积分返次|100|4|")));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->edtTID->text().isEmpty()) << "cleared for the next member";
    // With the window left open, both figures go back to "0", ready for the next member.
    EXPECT_EQ(w->edt2->text(), QStringLiteral("0"));
    EXPECT_EQ(w->edt3->text(), QStringLiteral("0"));
    w->reject();
    // Closing the window stores chk1's unchecked state under this window's own key.
    EXPECT_EQ(program.setting("FormAutoClose", "PointBackTime"), QStringLiteral("0"));
}

TEST_F(PointRedemptionTest, Refusals)
{
    const QString path = card(120);
    auto w = open<PointCashing>();
    // The card holds 120 points. 200 is too many, and a figure far beyond any integer gets the
    // same refusal.
    const std::pair<const char *, const char *> cases[] = {
        {"0", "对不起, 您输入的使用积分数为0或为空, 请重新输入!"},
        {"", "对不起, 您输入的使用积分数为0或为空, 请重新输入!"},
        {"200", "对不起, 会员积分数不足, 请重新输入!"},
        {"99999999999999999999999", "对不起, 会员积分数不足, 请重新输入!"},
    };
    for (const auto &[points, text] : cases) {
        SCOPED_TRACE(points);
        w->edt2->setText(QString::fromUtf8(points));
        program.dialogs.clear();
        // btn1Click is called directly with no answer queued, so each case checks only the
        // figure's refusal.
        w->btn1Click();
        EXPECT_EQ(program.dialogs.texts(), QStringList{QString::fromUtf8(text)});
    }
    // After btn6 the looked-up member is gone, as the next message shows.
    w->btn6->click();
    program.dialogs.clear();
    w->btn1Click();
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 未查询到会员信息, 请核查后再操作!")});
    EXPECT_EQ(value(path, 48), 120);
    EXPECT_TRUE(redemptions().isEmpty());
    w->reject();
}

TEST_F(PointRedemptionTest, ASignedPointsFigureNeverReachesTheCard)
{
    struct Case
    {
        std::function<std::unique_ptr<PointRedemption>()> open;
        int gainBlock;
    };
    // Both windows run the same checks. gainBlock is the block each one adds to: 50 for the
    // balance window and 49 for the times window.
    const Case cases[] = {
        {[this] { return std::unique_ptr<PointRedemption>(open<PointCashing>()); }, 50},
        {[this] { return std::unique_ptr<PointRedemption>(open<PointBackTime>()); }, 49},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gainBlock);
        const QString path = card(300);
        const qint32 gainBefore = value(path, c.gainBlock);
        auto w = c.open();
        // pasted: the box keeps its digits
        w->edt2->setText(QStringLiteral("1"));
        w->edt2->setCursorPosition(0);
        // Pasting "-100" before "1" would give "-1001"; the box refuses it and keeps "1".
        QGuiApplication::clipboard()->setText(QStringLiteral("-100"));
        w->edt2->paste();
        EXPECT_EQ(w->edt2->text(), QStringLiteral("1"));
        // however a sign got in, the redemption refuses it
        redeem(*w, QStringLiteral("-100"), false);
        EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 使用积分数必须是正整数, 请重新输入!")});
        EXPECT_EQ(w->edt3->text(), QStringLiteral("0")) << "no negative gain shown";
        EXPECT_EQ(value(path, 48), 300);
        EXPECT_EQ(value(path, c.gainBlock), gainBefore);
        EXPECT_EQ(member(number()).value(QStringLiteral("Points1")).toString(), QStringLiteral("300"));
        EXPECT_TRUE(redemptions().isEmpty());
        w->reject();
        // Empties the member rows so the next pass can issue the same sample member again.
        Db::exec(QStringLiteral("delete from CustomerInfo"));
    }
}

TEST_F(PointRedemptionTest, RuleOfZeroRefusesInsteadOfDividing)
{
    const QString path = card(300);
    // Each pass sets CashedYuan to zero, empty or non-numeric, leaving no usable rule. Each shows
    // a gain of 0 and a refusal naming the rule, and the card is never touched.
    for (const char *rule : {"0", "", "abc"}) {
        SCOPED_TRACE(rule);
        program.setting("Points", "CashedYuan", QString::fromUtf8(rule));
        auto w = open<PointCashing>();
        w->edt2->setText(QStringLiteral("100"));
        EXPECT_EQ(w->edt3->text(), QStringLiteral("0"));
        redeem(*w, QStringLiteral("100"), false);
        ASSERT_EQ(program.dialogs.texts().size(), 1);
        EXPECT_TRUE(program.dialogs.texts().at(0).startsWith(QStringLiteral("对不起, 积分规则未正确设置")));
        w->reject();
    }
    EXPECT_EQ(value(path, 48), 300);
    EXPECT_TRUE(redemptions().isEmpty());
}

TEST_F(PointRedemptionTest, SwitchOffDisablesTheButtonAndEnter)
{
    program.setting("Points", "Start1", "0");
    card(300);
    auto w = open<PointCashing>();
    EXPECT_FALSE(w->btn1->isEnabled());
    w->edt2->setText(QStringLiteral("100"));
    program.dialogs.clear();
    // While the switch is off, Return in the points box starts no redemption, and no dialog
    // appears.
    QTest::keyClick(w->edt2, Qt::Key_Return);
    EXPECT_TRUE(program.dialogs.texts().isEmpty());
    w->reject();
    program.setting("Points", "Start1", "1");
    program.setting("Points", "Start3", "0");
    auto times = open<PointBackTime>();
    EXPECT_FALSE(times->btn1->isEnabled());
    times->reject();
}

TEST_F(PointRedemptionTest, PointsBoxKeysAndEnter)
{
    const QString path = card(300);
    auto w = open<PointCashing>();
    w->edt2->clear(); // shows "0", selected: typing replaces it
    EXPECT_EQ(w->edt2->text(), QStringLiteral("0"));
    // Traced: the letter and space are dropped, 1 replaces the selected 0, and the x is dropped.
    // The two 0s then follow, giving "100" and a gain of 5.
    QTest::keyClicks(w->edt2, QStringLiteral("a 1x00"));
    EXPECT_EQ(w->edt2->text(), QStringLiteral("100"));
    EXPECT_EQ(w->edt3->text(), QStringLiteral("5"));
    program.dialogs.answer(true);
    // Return redeems like btn1: 300 − 100 leaves 200 points, and 12.5 + 5 = 17.5 is held as 1750.
    QTest::keyClick(w->edt2, Qt::Key_Return);
    EXPECT_EQ(value(path, 48), 200);
    EXPECT_EQ(value(path, 50), 1750);
}

TEST_F(PointRedemptionTest, AnotherCardAtTheWriteClosesOrClears)
{
    for (bool autoClose : {true, false}) {
        SCOPED_TRACE(autoClose);
        const QString a = card(300);
        auto content = sampleMember();
        // Card b is a second card carrying the sample member's own 120 points.
        const QString b = issue(QStringLiteral("b"), QByteArray::fromHex("0000BBBB"), content);
        lay(a);
        auto w = open<PointCashing>();
        w->chk1->setChecked(autoClose);
        // Swapping cards after the window opened makes the write find another member number.
        lay(b);
        redeem(*w, QStringLiteral("100"));
        EXPECT_EQ(program.dialogs.records().last().caption, QStringLiteral("警告"));
        EXPECT_EQ(program.dialogs.texts().last(), QStringLiteral("对不起, 修改失败, 读取会员编号不符, 请检查后重新读卡！"));
        EXPECT_EQ(value(a, 48), 300);
        EXPECT_EQ(value(b, 48), 120);
        EXPECT_TRUE(redemptions().isEmpty());
        // chk1 decides the outcome. With auto-close on, the window closes; with it off, the window
        // stays open with the member number cleared.
        EXPECT_EQ(w->isVisible(), !autoClose);
        if (!autoClose) {
            EXPECT_TRUE(w->edtTID->text().isEmpty());
        }
        w->reject();
        Db::exec(QStringLiteral("delete from CustomerInfo"));
    }
}

} // namespace
