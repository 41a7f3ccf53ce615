/*
 * Tests MemberMTDeposit, which recharges the card on the reader with a package chosen in cbb1. It
 * adds the package's times to block 49 and Budget1, adds any recharge points to block 48 and
 * Points1, and records a Prepaid row and a receipt, leaving the balance in block 50 alone. SetUp
 * stores two packages before every test, so cbb1 always opens with them.
 */
#include "MemberWindowFixture.h"

#include "prepaid/MemberMTDeposit.h"

#include <QComboBox>
#include <QPushButton>

namespace {

class RechargeTest : public MemberWindowTest
{
protected:
    void package(const QString &amount, const QString &times, const QString &note)
    {
        Db::exec(QStringLiteral("insert into RechargeWay(Amounts1,Times1,Notes1) values(?,?,?)"), {amount, times, note});
    }
    void SetUp() override
    {
        // The base SetUp runs first so the program and its database exist before the packages are
        // inserted.
        MemberWindowTest::SetUp();
        package(QStringLiteral("100"), QStringLiteral("12"), QStringLiteral("充值100元赠送12次消费"));
        package(QStringLiteral("350"), QStringLiteral("40"), QStringLiteral("充值350元赠送40次消费"));
    }
};

TEST_F(RechargeTest, PackageTimesAndPointsOnCardAndDatabase)
{
    program.setting(QStringLiteral("Points"), QStringLiteral("Start"), QStringLiteral("1"));
    program.setting(QStringLiteral("Points"), QStringLiteral("RecordMode"), QStringLiteral("1"));
    program.setting(QStringLiteral("Points"), QStringLiteral("RecordYuan"), QStringLiteral("100"));
    program.setting(QStringLiteral("Points"), QStringLiteral("RecordPoint"), QStringLiteral("2"));
    program.setting(QStringLiteral("Printer"), QStringLiteral("Prepaid"), QStringLiteral("1"));
    program.setting(QStringLiteral("Printer"), QStringLiteral("IsPrint"), QStringLiteral("1"));
    program.setting(QStringLiteral("FormAutoClose"), QStringLiteral("MemberMTDeposit"), QStringLiteral("0"));
    const QString path = issue();
    auto w = open<MemberMTDeposit>();
    EXPECT_EQ(w->cbb1->count(), 2);
    EXPECT_EQ(w->edt7->text(), QStringLiteral("12"));
    // Choosing index 1, the 350 package, moves cbb2 with it and shows 40 times, an amount of 350
    // and floor(350 / 100) × 2 = 6 points.
    w->cbb1->setCurrentIndex(1);
    EXPECT_EQ(w->cbb2->currentIndex(), 1);
    EXPECT_EQ(w->edt7->text(), QStringLiteral("40"));
    EXPECT_EQ(w->edt11->text(), QStringLiteral("350"));
    EXPECT_EQ(w->edt12->text(), QStringLiteral("6")) << "350 div 100 x 2";

    program.dialogs.answer(true);
    w->btn1->click();
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("您正在为 305419896 会员进行充值 40 次消费, 确认吗?")));
    // The issued card holds 5 times, so it ends at 45; its 120 points gain the 6.
    EXPECT_EQ(value(path, 49), 5 + 40);
    EXPECT_EQ(value(path, 48), 120 + 6);
    EXPECT_EQ(value(path, 50), 1250) << "the balance is never touched";
    const QVariantMap row = member(number());
    EXPECT_EQ(row.value(QStringLiteral("Budget1")).toInt(), 45);
    EXPECT_EQ(row.value(QStringLiteral("Points1")).toString(), QStringLiteral("126"));
    EXPECT_EQ(row.value(QStringLiteral("Balance")).toDouble(), 12.5);
    const auto prepaid = Db::row(QStringLiteral("select * from Prepaid")).value_or(QVariantMap());
    const QStringList expected = {QStringLiteral("20240506102030"), number(), QStringLiteral("充值350元赠送40次消费"),
                                  QStringLiteral("40"), QStringLiteral("350"), QStringLiteral("6"),
                                  QStringLiteral("admin"), QStringLiteral("2024/05/06"),
                                  QStringLiteral("2024/05/06 10:20:30")};
    QStringList got;
    for (const char *col : {"SerialNO1", "MemberNo1", "RechargeWay1", "Times1", "Amounts1", "Points1", "Operator",
                            "QueryDate", "datetimes1"})
        got << prepaid.value(QLatin1String(col)).toString();
    EXPECT_EQ(got, expected);
    ASSERT_EQ(receipts.jobs.size(), 1);
    EXPECT_EQ(receipts.jobs[0].templateName, QStringLiteral("Prepaid.html"));
    // Cleared for the next member, the package still chosen.
    EXPECT_TRUE(w->edtTID->text().isEmpty());
    EXPECT_EQ(w->cbb1->currentIndex(), 1);
    w->reject();
}

TEST_F(RechargeTest, PointsOnlyWhenEarnedOnRecharges)
{
    program.setting(QStringLiteral("Points"), QStringLiteral("Start"), QStringLiteral("1"));
    // RecordMode 0 gives points on sales only, so the recharge shows and adds 0 points.
    program.setting(QStringLiteral("Points"), QStringLiteral("RecordMode"), QStringLiteral("0"));
    const QString path = issue();
    auto w = open<MemberMTDeposit>();
    EXPECT_EQ(w->edt12->text(), QStringLiteral("0"));
    program.dialogs.answer(true);
    w->btn1->click();
    EXPECT_EQ(value(path, 48), 120);
    // The first package is the default choice, so 12 times are added to the card's 5.
    EXPECT_EQ(value(path, 49), 17);
}

TEST_F(RechargeTest, StoredValueCardIsRefusedAndCleared)
{
    auto content = sampleMember();
    content.cardType = QStringLiteral("储值/折扣卡");
    const QString path = issue(content);
    auto w = open<MemberMTDeposit>();
    // No answer is queued: the stored-value card is refused before any confirmation is asked.
    w->btn1->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 储值/折扣卡无计次功能!")});
    EXPECT_TRUE(w->edtTID->text().isEmpty());
    EXPECT_EQ(value(path, 49), 5);
    EXPECT_EQ(count(QStringLiteral("Prepaid")), 0);
    w->reject();
}

} // namespace
