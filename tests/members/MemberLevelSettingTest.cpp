// Member levels: the discount box, adding with unique code and name, the
// discount copied to the members of the changed level only, and deleting.

#include "TestProgram.h"

#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "members/MemberLevelSetting.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class MemberLevelSettingTest : public ProgramTest
{
protected:
    // SetUp leaves three levels in the grid: the shipped 01 at row 0, then 02 and 03. The window
    // is built only after the inserts, so its grid loads all of them.
    void SetUp() override
    {
        // The shipped database holds 01 普通会员 1.
        addLevel("02", "金卡", "0.9");
        // Both added levels start at 0.9, so a discount change to 02 shows up only where the
        // members of 02 are meant to differ from those of 03.
        addLevel("03", "银卡", "0.9");
        // Members name their level by MLevel text in Levels, not by CardCode. Members 1 and 2
        // carry 金卡 and member 3 carries 银卡, so a change to 02 should reach exactly 1 and 2.
        addMember("1", "金卡", "0.9");
        addMember("2", "金卡", "0.9");
        addMember("3", "银卡", "0.9");
        window = std::make_unique<MemberLevelSetting>();
        window->show();
    }
    static void addLevel(const QString &code, const QString &name, const QString &discount)
    {
        Db::exec(QStringLiteral("insert into MembershipLevel(CardCode,MLevel,Discount) values(?,?,?)"),
                 {code, name, discount});
    }
    static void addMember(const QString &number, const QString &level, const QString &discount)
    {
        Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,Levels,Discount) values(?,?,?)"),
                 {number, level, discount});
    }
    // Discount is read back as text, so checks compare against the exact string written, for
    // example "0.85" and not a rounded number.
    static QString memberDiscount(const QString &number)
    {
        return Db::scalar(QStringLiteral("select Discount from CustomerInfo where CardsName1=?"), {number}).toString();
    }
    static QString levelDiscount(const QString &code)
    {
        return Db::scalar(QStringLiteral("select Discount from MembershipLevel where CardCode=?"), {code}).toString();
    }
    static int levelCount() { return Db::scalar(QStringLiteral("select count(*) from MembershipLevel")).toInt(); }
    // The current row is found by matching column 0, the level code. Moving it is what the tests
    // expect to refill edt1 to edt3. On no match the failure is recorded but not fatal, and the
    // current row stays where it was.
    void select(const QString &code)
    {
        DataGrid *grid = window->DBGridEh2;
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->cellText(row, 0) == code) {
                grid->setCurrentRow(row);
                return;
            }
        ADD_FAILURE() << "no level " << code.toStdString();
    }

    std::unique_ptr<MemberLevelSetting> window;
};

} // namespace

TEST_F(MemberLevelSettingTest, TheFindDialogSelectsALevelAndShowsIt)
{
    // The queued answer is a part of a name. Only 银卡 contains 银, and it sits at row 2, after 01
    // and 02.
    program.dialogs.answer(QStringLiteral("银"));
    window->DBGridEh2->findChild<QAction *>(QStringLiteral("DBGridEh2Find"))->trigger();
    EXPECT_EQ(window->DBGridEh2->currentRow(), 2);
    EXPECT_EQ(window->edt1->text(), QStringLiteral("03"));
    EXPECT_EQ(window->edt2->text(), QStringLiteral("银卡"));
}

TEST_F(MemberLevelSettingTest, OpensInEditModeOnTheFirstLevel)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("会员等级设置"));
    EXPECT_EQ(window->DBGridEh2->rowCount(), 3);
    // isSet is static and false in edit mode, where the code and name boxes are disabled.
    EXPECT_FALSE(MemberLevelSetting::isSet);
    EXPECT_FALSE(window->edt1->isEnabled());
    EXPECT_FALSE(window->edt2->isEnabled());
    EXPECT_EQ(window->edt1->text(), QStringLiteral("01"));
    EXPECT_EQ(window->edt2->text(), QStringLiteral("普通会员"));
    EXPECT_EQ(window->edt3->text(), QStringLiteral("1"));
    select(QStringLiteral("03"));
    EXPECT_EQ(window->edt2->text(), QStringLiteral("银卡"));
}

TEST_F(MemberLevelSettingTest, NewDiscountReachesEveryMemberOfThatLevelAndNoOther)
{
    select(QStringLiteral("02"));
    window->edt3->setText(QStringLiteral("0.85"));
    window->btn1Click();
    EXPECT_EQ(levelDiscount(QStringLiteral("02")), QStringLiteral("0.85"));
    EXPECT_EQ(memberDiscount(QStringLiteral("1")), QStringLiteral("0.85"));
    EXPECT_EQ(memberDiscount(QStringLiteral("2")), QStringLiteral("0.85"));
    EXPECT_EQ(memberDiscount(QStringLiteral("3")), QStringLiteral("0.9"));
    EXPECT_EQ(levelDiscount(QStringLiteral("03")), QStringLiteral("0.9"));
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("保存成功!")));
    EXPECT_EQ(window->edt1->text(), QStringLiteral("02")) << "the changed level stays selected";
}

TEST_F(MemberLevelSettingTest, DiscountMustBeAboveZeroAndAtMostOne)
{
    struct Case
    {
        const char *typed;
        bool saved;
    };
    // "1" is the upper bound and is kept. "0.001" is the smallest value with three decimals above
    // zero. "0", "" and "0." must all leave 0.9 in place.
    const Case cases[] = {{"1", true}, {"0.001", true}, {"0", false}, {"", false}, {"0.", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        select(QStringLiteral("02"));
        window->edt3->setText(QString::fromUtf8(c.typed));
        window->btn1Click();
        EXPECT_EQ(levelDiscount(QStringLiteral("02")), c.saved ? QString::fromUtf8(c.typed) : QStringLiteral("0.9"));
        if (!c.saved) {
            // A refused discount is expected to put focus back on edt3 so it can be retyped.
            EXPECT_EQ(window->focusWidget(), window->edt3);
        }
        // This resets 02 after every case, so the next case can expect "0.9" even when the one
        // before it saved a value.
        Db::exec(QStringLiteral("update MembershipLevel set Discount='0.9' where CardCode='02'"));
        window->btn2Click();
    }
    // No refused case may raise this dialog; the refusal shows only through the focus check.
    EXPECT_FALSE(program.dialogs.shown(QStringLiteral("输入错误!")));
}

TEST_F(MemberLevelSettingTest, DiscountBoxWhileTyping)
{
    QLineEdit *box = window->edt3;
    box->clear();
    // Typing "1.5" passes 1 once "1." takes a decimal, and the box is expected to empty instead of
    // holding a value above 1.
    QTest::keyClicks(box, QStringLiteral("1.5"));
    EXPECT_EQ(box->text(), QString()) << "above 1 empties the box";
    // A leading "." is expected to become "0." with the cursor after it, at position 2.
    QTest::keyClicks(box, QStringLiteral("."));
    EXPECT_EQ(box->text(), QStringLiteral("0."));
    EXPECT_EQ(box->cursorPosition(), 2);
    // Only three decimals are kept: "0." plus "8765" gives "0.876", and the final 5 is dropped.
    QTest::keyClicks(box, QStringLiteral("8765"));
    EXPECT_EQ(box->text(), QStringLiteral("0.876")) << "three decimals";
    box->clear();
    // A second leading 0 is refused, so "00" ends as "0".
    QTest::keyClicks(box, QStringLiteral("00"));
    EXPECT_EQ(box->text(), QStringLiteral("0"));
    // Nor can a discount come to begin with "00" by a "0" put before it.
    box->setText(QStringLiteral("0.5"));
    box->setCursorPosition(0);
    QTest::keyClicks(box, QStringLiteral("0"));
    EXPECT_EQ(box->text(), QStringLiteral("0.5"));
}

TEST_F(MemberLevelSettingTest, AddingNeedsANewCodeAndANewName)
{
    // btn4Click enters add mode. The code box becomes editable, and the grid and btn6 are disabled
    // so no other level can be picked meanwhile.
    window->btn4Click();
    EXPECT_TRUE(MemberLevelSetting::isSet);
    EXPECT_TRUE(window->edt1->isEnabled());
    EXPECT_FALSE(window->DBGridEh2->isEnabled());
    EXPECT_FALSE(window->btn6->isEnabled());
    EXPECT_EQ(window->edt1->text(), QString());

    QTest::keyClicks(window->edt1, QStringLiteral("o 2"));
    EXPECT_EQ(window->edt1->text(), QStringLiteral("O2")) << "blanks dropped, upper case";
    window->edt1->setText(QStringLiteral("02"));
    window->edt2->setText(QStringLiteral("钻石卡"));
    window->edt3->setText(QStringLiteral("0.7"));
    // Code 02 already exists. Only the code box is expected to empty, while edt2 and edt3 keep 钻石卡
    // and 0.7.
    window->btn1Click();
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("会员编码已存在, 请重新输入!")));
    EXPECT_EQ(window->edt1->text(), QString());
    EXPECT_EQ(levelCount(), 3);

    // A second level of the same name would share its members' discounts.
    window->edt1->setText(QStringLiteral("04"));
    window->edt2->setText(QStringLiteral("金卡"));
    // Code 04 is new, but 金卡 is already the name of 02.
    window->btn1Click();
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("会员卡名称已存在, 请重新输入!")));
    EXPECT_EQ(window->edt2->text(), QString());
    EXPECT_EQ(levelCount(), 3);

    // The name holds a single quote, and it must be stored exactly as typed.
    window->edt2->setText(QStringLiteral("O'Brien卡"));
    // edt1 still holds 04 and edt3 still holds 0.7 from the refused attempts, so the new level
    // saves with discount 0.7.
    window->btn1Click();
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("添加成功!")));
    EXPECT_EQ(levelDiscount(QStringLiteral("04")), QStringLiteral("0.7"));
    EXPECT_EQ(Db::scalar(QStringLiteral("select MLevel from MembershipLevel where CardCode='04'")).toString(),
              QStringLiteral("O'Brien卡"));
    EXPECT_FALSE(MemberLevelSetting::isSet) << "back to edit mode";
    EXPECT_EQ(window->DBGridEh2->rowCount(), 4);
    EXPECT_FALSE(window->edt1->isEnabled());
}

TEST_F(MemberLevelSettingTest, DeleteRefusesALevelInUseAndTheLastLevel)
{
    // Level 02's name 金卡 is on members 1 and 2, so the delete must be refused.
    select(QStringLiteral("02"));
    window->btn6Click();
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("对不起, 本会员卡名称已被使用, 不允许删除!")));
    EXPECT_EQ(levelCount(), 3);

    // With no members left, no level is in use, and only the confirmation question stands in the
    // way.
    Db::exec(QStringLiteral("delete from CustomerInfo"));
    select(QStringLiteral("02"));
    // The queued false declines the confirmation, so nothing is deleted.
    program.dialogs.answer(false);
    window->btn6Click();
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("正在删除会员卡名称：'金卡', 是否继续?")));
    EXPECT_EQ(levelCount(), 3);

    // Each delete here uses up one queued true answer.
    for (const char *code : {"02", "03"}) {
        select(QString::fromLatin1(code));
        program.dialogs.answer(true);
        window->btn6Click();
    }
    EXPECT_EQ(levelCount(), 1);
    EXPECT_EQ(window->DBGridEh2->rowCount(), 1);

    select(QStringLiteral("01"));
    // The last-level refusal comes without a question. No answer was queued, and the check at the
    // end confirms every queued answer was used.
    window->btn6Click();
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("对不起, 最后一条记录不允许删除!")));
    EXPECT_EQ(levelCount(), 1);
    EXPECT_EQ(program.dialogs.pendingAnswers(), 0);
}
