/*
 * These tests cover password changes on an issued member card through MemberPWSet, judged by block
 * 6 of the card dump, the 有/无 box and the member's pass1 value. Each test issues a card, opens the
 * window, types the password and its repetition, and presses the change button or Enter. Queued
 * dialog answers confirm the change question. They cover a matching change or clear, a repetition
 * that differs, a password the 16-byte block cannot hold, and Enter moving from the first box to
 * the second and then changing.
 */
#include "MemberWindowFixture.h"

#include "members/MemberPWSet.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>

namespace {

class MemberPWSetTest : public MemberWindowTest
{
protected:
    // Only a Return press is sent, straight to the box, which is all the window needs to act on
    // Enter.
    static void enter(QWidget *box)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    }
};

// Block 6 is 16 bytes, with the password's bytes padded by zero bytes: "1234" is followed by 12
// zeros. An empty first box clears the block whatever the second box holds, so "first empty" with
// "99" still gives 16 zeros and 无.
TEST_F(MemberPWSetTest, NewPasswordOrClearGoesIntoBlockSixAndShowsAsHaveOrNone)
{
    const struct
    {
        const char *what;
        QString first, second;
        QByteArray block;
        QString shown;
    } cases[] = {
        {"four characters", QStringLiteral("1234"), QStringLiteral("1234"), QByteArray("1234") + QByteArray(12, '\0'),
         QStringLiteral("有")},
        {"twelve characters", QStringLiteral("abcdefghijkl"), QStringLiteral("abcdefghijkl"),
         QByteArray("abcdefghijkl") + QByteArray(4, '\0'), QStringLiteral("有")},
        {"both empty", QString(), QString(), QByteArray(16, '\0'), QStringLiteral("无")},
        {"first empty", QString(), QStringLiteral("99"), QByteArray(16, '\0'), QStringLiteral("无")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString card = issue();
        auto w = open<MemberPWSet>();
        // A freshly issued card already has a password, which is why 有 shows before any change.
        EXPECT_EQ(w->edtPW->text(), QStringLiteral("有"));
        EXPECT_EQ(w->focusWidget(), w->edt2);
        w->chk1->setChecked(false);
        w->edt2->setText(c.first);
        w->edt3->setText(c.second);
        program.dialogs.clear();
        // The true answer confirms the change question whose text is checked below.
        program.dialogs.answer(true);
        w->btn1->click();
        ASSERT_FALSE(program.dialogs.records().isEmpty());
        EXPECT_EQ(program.dialogs.records().first().text,
                  QStringLiteral("您正在修改会员 ''") + number() + QStringLiteral("'' 的密码，是否继续?"));
        EXPECT_EQ(dump(card).block(6), c.block);
        EXPECT_TRUE(w->edtTID->text().isEmpty()) << "cleared for the next member";
        EXPECT_TRUE(w->edt2->text().isEmpty());
        // edtPW is checked only after act1 is triggered.
        w->act1->trigger();
        EXPECT_EQ(w->edtPW->text(), c.shown);
        // pass1 is expected to be empty exactly when the first box was empty.
        EXPECT_EQ(member(number()).value(QStringLiteral("pass1")).toString().isEmpty(), c.first.isEmpty());
        w->reject();
        // The members are removed so each case starts with no member rows before issuing again.
        Db::exec(QStringLiteral("delete from CustomerInfo"));
    }
}

TEST_F(MemberPWSetTest, DifferentRepetitionIsRefusedAndBothBoxesEmptied)
{
    const QString card = issue();
    auto w = open<MemberPWSet>();
    w->edt2->setText(QStringLiteral("1234"));
    w->edt3->setText(QStringLiteral("1243"));
    program.dialogs.clear();
    w->btn1->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 您输入的二次密码不相同, 请重新输入!")});
    EXPECT_TRUE(w->edt2->text().isEmpty());
    EXPECT_TRUE(w->edt3->text().isEmpty());
    EXPECT_EQ(w->focusWidget(), w->edt2);
    // The refused change leaves the card's earlier password, 4321, in block 6.
    EXPECT_EQ(QXKVU::blockText(dump(card).block(6)), QStringLiteral("4321"));
    w->reject();
}

TEST_F(MemberPWSetTest, PasswordTheCardCannotHoldIsRefused)
{
    // Nine Chinese characters are 18 bytes: the card would keep eight.
    const QString card = issue();
    auto w = open<MemberPWSet>();
    w->edt2->setText(QStringLiteral("一二三四五六七八九"));
    w->edt3->setText(QStringLiteral("一二三四五六七八九"));
    program.dialogs.clear();
    w->btn1->click();
    EXPECT_EQ(program.dialogs.texts(),
              QStringList{QStringLiteral("对不起, 会员密码最多 12 个字符 (卡片最多存 16 个字节, 一个汉字占 2 个字节), "
                                         "请重新输入!")});
    // Focus returns to the first box, and the repetition box is emptied.
    EXPECT_EQ(w->focusWidget(), w->edt2);
    EXPECT_TRUE(w->edt3->text().isEmpty());
    EXPECT_EQ(QXKVU::blockText(dump(card).block(6)), QStringLiteral("4321"));

    // Eight fit the card exactly.
    w->edt2->setText(QStringLiteral("一二三四五六七八"));
    w->edt3->setText(QStringLiteral("一二三四五六七八"));
    program.dialogs.answer(true);
    w->btn1->click();
    // Eight characters at 2 bytes each make 16 bytes, filling the block with no padding.
    EXPECT_EQ(QXKVU::blockText(dump(card).block(6)), QStringLiteral("一二三四五六七八"));
    w->reject();
}

TEST_F(MemberPWSetTest, EnterMovesToTheRepetitionAndThenChanges)
{
    const QString card = issue();
    auto w = open<MemberPWSet>();
    w->edt2->setText(QStringLiteral("77"));
    enter(w->edt2);
    EXPECT_EQ(w->focusWidget(), w->edt3);
    w->edt3->setText(QStringLiteral("77"));
    program.dialogs.answer(true);
    enter(w->edt3);
    EXPECT_EQ(QXKVU::blockText(dump(card).block(6)), QStringLiteral("77"));
    // A change started by Enter is expected to close the window.
    EXPECT_FALSE(w->isVisible());
}

} // namespace
