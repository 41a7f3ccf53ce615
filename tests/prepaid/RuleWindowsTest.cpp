/*
 * Tests the two rule editors and the points rule. DepositMethod edits the deposit bonus rules and
 * MemberTimeRechargeWay edits the counted-times recharge packages. In each, btn3 opens an input
 * panel, btn6 saves, btn7 cancels and btn5 deletes the current grid row. The tests check input
 * filtering, refusals, deletion limits and failures under a held database. Each grid is compared
 * through gridRows, and the tables through Db queries or a full DatabaseLock dump.
 */
#include "DatabaseLock.h"
#include "TestProgram.h"

#include "foundation/Database.h"
#include "foundation/PointsRule.h"
#include "prepaid/DepositMethod.h"
#include "prepaid/MemberTimeRechargeWay.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

namespace {

// Flattens the model to one string per row, cells joined by '|', so a whole grid compares as a
// QStringList; an empty model gives an empty list.
QStringList gridRows(const QStandardItemModel *model)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

class RuleWindowsTest : public ProgramTest
{
};

TEST_F(RuleWindowsTest, DepositRulesAddRefuseAndDelete)
{
    DepositMethod w;
    w.show();
    // grp4 stays hidden until btn3 opens it; btn3 is then disabled and edt1 starts at 100.
    EXPECT_FALSE(w.grp4->isVisibleTo(&w));
    w.btn3->click();
    EXPECT_TRUE(w.grp4->isVisibleTo(&w));
    EXPECT_FALSE(w.btn3->isEnabled());
    EXPECT_EQ(w.edt1->text(), QStringLiteral("100"));

    // Digits and Backspace only; over a lone "0" only Backspace.
    w.edt1->clear();
    // The point, minus and letter are refused key by key, leaving "500".
    QTest::keyClicks(w.edt1, QStringLiteral("5.-a00"));
    EXPECT_EQ(w.edt1->text(), QStringLiteral("500"));
    w.edt2->setText(QStringLiteral("0"));
    w.edt2->deselect();
    // With a lone "0" and the caret behind it, "6" is refused; selecting all lets "60" replace the
    // zero.
    w.edt2->setCursorPosition(1);
    QTest::keyClicks(w.edt2, QStringLiteral("6"));
    EXPECT_EQ(w.edt2->text(), QStringLiteral("0"));
    w.edt2->selectAll();
    QTest::keyClicks(w.edt2, QStringLiteral("60"));
    EXPECT_EQ(w.edt2->text(), QStringLiteral("60"));
    w.btn6->click();
    EXPECT_FALSE(w.grp4->isVisibleTo(&w));
    EXPECT_EQ(gridRows(w.model), QStringList{QStringLiteral("500|60")});

    struct Case
    {
        const char *threshold, *bonus, *refusal;
    };
    // Each refusal leaves the panel open and writes no row. A negative value on either side is
    // refused, and both range cases exceed the maximum the message states.
    const Case cases[] = {
        {"", "1", "对不起, 请输入存款金额."},
        {"0", "1", "对不起, 请输入存款金额."},
        {"100", "", "对不起, 请输入赠送金额."},
        {"500", "70", "对不起, 已存在该金额优惠方式."},
        {"600", "-60", "对不起, 输入错误."}, // a bonus that takes away
        {"-600", "60", "对不起, 输入错误."},
        {"21474837", "0", "对不起, 金额超出范围 (最大为 21474836.47 元)!"},
        {"600", "999999999", "对不起, 金额超出范围 (最大为 21474836.47 元)!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refusal);
        w.btn3->click();
        w.edt1->setText(QString::fromUtf8(c.threshold));
        w.edt2->setText(QString::fromUtf8(c.bonus));
        program.dialogs.clear();
        w.btn6->click();
        EXPECT_EQ(program.dialogs.texts(), QStringList{QString::fromUtf8(c.refusal)});
        EXPECT_TRUE(w.grp4->isVisibleTo(&w)) << "the panel stays open";
        // btn7 cancels and empties both boxes, as the check after the loop shows.
        w.btn7->click();
    }
    w.btn3->click();
    EXPECT_TRUE(w.edt1->text().isEmpty()) << "cancel emptied the boxes";
    w.edt1->setText(QStringLiteral("100"));
    w.edt2->setText(QStringLiteral("0"));
    w.btn6->click();
    // A bonus of 0 is accepted and the row is appended after the existing one.
    EXPECT_EQ(gridRows(w.model), (QStringList{QStringLiteral("500|60"), QStringLiteral("100|0")}));

    // The last rule may be deleted too; an empty grid deletes nothing.
    for (int i = 0; i < 3; ++i) {
        program.dialogs.answer(true);
        w.btn5->click();
    }
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from DepositMethod")).toInt(), 0);
    w.reject();
}

TEST_F(RuleWindowsTest, RechargePackagesAddKeepTheLastAndTakeWholeNumbers)
{
    MemberTimeRechargeWay w;
    w.show();
    // Opening the panel disables the grid and fills in 50 and 1.
    w.btn3->click();
    EXPECT_FALSE(w.DBGridEh1->isEnabled());
    EXPECT_EQ(w.edt1->text(), QStringLiteral("50"));
    EXPECT_EQ(w.edt2->text(), QStringLiteral("1"));
    w.edt1->setText(QStringLiteral("100"));
    w.edt2->setText(QStringLiteral("12"));
    // With edt3 empty, the note is built from the amount and the times; on the second save edt3's
    // text is appended to it in parentheses.
    w.btn6->click();
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("恭喜, 操作成功.")));
    w.btn3->click();
    EXPECT_EQ(w.edt1->text(), QStringLiteral("100")) << "the boxes keep their texts";
    w.edt3->setText(QStringLiteral("春节"));
    w.btn6->click();
    EXPECT_EQ(gridRows(w.model), (QStringList{QStringLiteral("100|12|充值100元赠送12次消费"),
                                              QStringLiteral("100|12|充值100元赠送12次消费(春节)")}));

    struct Case
    {
        const char *amount, *times, *refusal;
    };
    const Case cases[] = {
        {"", "1", "对不起, 请输入充值金额."},
        {"100", "", "对不起, 请输入赠送消费次数."},
        {"99.5", "3", "对不起, 充值金额和赠送消费次数必须为整数."},
        {"100", "x", "对不起, 充值金额和赠送消费次数必须为整数."},
        {"99999999999999999999", "3", "对不起, 金额超出范围 (最大为 21474836.47 元)!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refusal);
        w.btn3->click();
        w.edt1->setText(QString::fromUtf8(c.amount));
        w.edt2->setText(QString::fromUtf8(c.times));
        program.dialogs.clear();
        w.btn6->click();
        EXPECT_EQ(program.dialogs.texts(), QStringList{QString::fromUtf8(c.refusal)});
        w.btn7->click();
    }
    EXPECT_EQ(w.model->rowCount(), 2);

    // The first delete leaves one package. The second is refused because the last package is kept,
    // and that refusal shows no countdown.
    program.dialogs.answer(true);
    w.btn5->click();
    EXPECT_EQ(w.model->rowCount(), 1);
    program.dialogs.clear();
    program.dialogs.answer(true);
    w.btn5->click();
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("对不起, 最后一条存款方式不允许删除.")));
    EXPECT_EQ(program.dialogs.records().last().countdownMs, 0);
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from RechargeWay")).toInt(), 1);
    w.reject();
}

// Another program holds the database's writes: adding and deleting a deposit
// rule or a recharge package each say why they failed, and the rules stay.
TEST_F(RuleWindowsTest, AddsAndDeletesAnotherProgramRefusesSayWhy)
{
    Db::exec(QStringLiteral("insert into DepositMethod(Moneys,Account) values('500','60')"));
    for (const char *amount : {"100", "200"})
        Db::exec(QStringLiteral("insert into RechargeWay(Amounts1,Times1,Notes1) values(?,'10','')"),
                 {QString::fromUtf8(amount)});
    DepositMethod deposits;
    deposits.show();
    MemberTimeRechargeWay packages;
    packages.show();
    // The dump taken before the lock is compared after its release, proving that no refused add or
    // delete changed any table.
    const QString before = DatabaseLock::dump();
    DatabaseLock lock(DatabaseLock::Writes);
    ASSERT_TRUE(lock.held());

    deposits.btn3->click();
    deposits.edt1->setText(QStringLiteral("1000"));
    deposits.edt2->setText(QStringLiteral("150"));
    deposits.btn6->click();
    EXPECT_TRUE(deposits.grp4->isVisibleTo(&deposits)) << "the panel stays open";
    deposits.btn7->click();
    program.dialogs.answer(true);
    deposits.btn5->click();
    packages.btn3->click();
    packages.edt1->setText(QStringLiteral("300"));
    packages.edt2->setText(QStringLiteral("40"));
    packages.btn6->click();
    packages.btn7->click();
    program.dialogs.answer(true);
    packages.btn5->click();

    const QString why = QStringLiteral("\n原因: 另一程序正在使用数据库, 请稍后再试.");
    // Each add fails at once. Each delete first asks its confirmation, answered Yes above, and
    // then fails with the same reason appended.
    EXPECT_EQ(program.dialogs.texts(),
              QStringList({"对不起, 添加失败." + why, "您正在删除一条会员存款方式，是否继续?", "对不起, 删除失败." + why,
                           "对不起, 添加失败." + why, "您正在删除一条会员计次充值方式，是否继续?",
                           "对不起, 删除失败." + why}));
    EXPECT_EQ(gridRows(deposits.model), QStringList{QStringLiteral("500|60")});
    EXPECT_EQ(packages.model->rowCount(), 2);
    lock.release();
    EXPECT_EQ(DatabaseLock::dump(), before);
}

TEST_F(RuleWindowsTest, PointsRule)
{
    struct Case
    {
        const char *start, *mode, *yuan, *point;
        double amount;
        qint64 recharge, sale;
    };
    // Points are floor(amount / yuan) × point for the enabled mode. For example, 350 at 100/2
    // gives 3 × 2 = 6, 499.99 at 100/1 gives 4, and 88.5 at 10/3 on sales gives 8 × 3 = 24.
    const Case cases[] = {
        {"1", "1", "100", "2", 350, 6, 0},
        {"1", "1", "100", "1", 499.99, 4, 0},
        {"1", "1", "0", "5", 1000, 0, 0},     // 0 yuan: no points, no division
        {"1", "1", "abc", "1", 2500, 2, 0},   // not a number: the default 1000 of recharges
        {"1", "0", "10", "3", 88.5, 0, 24},   // points on sales
        {"0", "1", "1", "1", 1000, 0, 0},     // master switch off
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        program.setting(QStringLiteral("Points"), QStringLiteral("Start"), QLatin1String(c.start));
        program.setting(QStringLiteral("Points"), QStringLiteral("RecordMode"), QLatin1String(c.mode));
        program.setting(QStringLiteral("Points"), QStringLiteral("RecordYuan"), QLatin1String(c.yuan));
        program.setting(QStringLiteral("Points"), QStringLiteral("RecordPoint"), QLatin1String(c.point));
        EXPECT_EQ(PointsRule::points(c.amount, PointsRule::onRecharge()), c.recharge);
        EXPECT_EQ(PointsRule::points(c.amount, PointsRule::onSale()), c.sale);
    }
}

} // namespace
