/*
 * Drives the Withdrawal dialog against a member card and the database. Most tests issue a card
 * with a balance and an optional password, open the dialog, fill the amount and password boxes and
 * click btn1. They then compare the card's reading at 50, the Deposit rows and the member row's
 * Balance. Messages are captured by program.dialogs, which withdraw() clears before each click.
 * Withdrawals expected to go through have a yes answer queued beforehand.
 */
#include "MemberWindowFixture.h"

#include "prepaid/Withdrawal.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

namespace {

class WithdrawalTest : public MemberWindowTest
{
protected:
    // A member card with `balance` cents and `password` on the reader.
    QString card(qint32 balance, const QString &password = QString())
    {
        // Starts from the fixture's sample member so that only the balance and password differ
        // between tests.
        auto content = sampleMember();
        content.balance = balance;
        content.password = password;
        return issue(content);
    }
    // Sets both boxes with setText, which does not pass through the key filter, so filter
    // behaviour is tested separately with QTest key clicks.
    void withdraw(Withdrawal &w, const QString &amount, const QString &password = QString())
    {
        w.edt2->setText(amount);
        w.edtPW->setText(password);
        // Cleared just before the click, so texts() afterwards holds only what this withdrawal
        // showed.
        program.dialogs.clear();
        w.btn1->click();
    }
    static QStringList deposits()
    {
        QStringList out;
        // Each Deposit row becomes "Cash/AmountCash/Points". For example, a 12.5 withdrawal is
        // recorded as "-12.5/0/0".
        for (const auto &r : Db::rows(QStringLiteral("select Cash, AmountCash, Points from Deposit")))
            out << r.value(QStringLiteral("Cash")).toString() + QLatin1Char('/')
                       + r.value(QStringLiteral("AmountCash")).toString() + QLatin1Char('/')
                       + r.value(QStringLiteral("Points")).toString();
        return out;
    }
};

TEST_F(WithdrawalTest, AmountsAgainstTheBalance)
{
    struct Case
    {
        qint32 balance;
        const char *amount;
        bool accepted;
        qint32 cardAfter;
        const char *recorded;
        const char *rowBalance;
    };
    // The balance is in cents and the amount in yuan. "12.5" takes 1250 cents, leaving 8750 on the
    // card and 87.5 in the member row. "100" empties a 10000-cent card, while "100.01" is one cent
    // too many and is refused with no Deposit row.
    const Case cases[] = {
        {10000, "100", true, 0, "-100/0/0", "0"},
        {10000, "100.01", false, 10000, "", "100"},
        {10000, "12.5", true, 8750, "-12.5/0/0", "87.5"},
        {10000, "0", false, 10000, "", "100"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        const QString path = card(c.balance);
        auto w = open<Withdrawal>();
        // A card without a password keeps the password box hidden.
        EXPECT_FALSE(w->edtPW->isVisibleTo(w.get())) << "no password on the card";
        // Only accepted amounts get a yes answer queued. The refused cases must not use one up.
        if (c.accepted)
            program.dialogs.answer(true);
        withdraw(*w, QString::fromUtf8(c.amount));
        EXPECT_EQ(value(path, 50), c.cardAfter);
        EXPECT_EQ(deposits().join(QLatin1Char(',')), QString::fromUtf8(c.recorded));
        EXPECT_EQ(member(number()).value(QStringLiteral("Balance")).toString(), QString::fromUtf8(c.rowBalance));
        // The refusal for too large an amount also clears the amount box, so a wrong figure is not
        // clicked again.
        if (QString::fromUtf8(c.amount) == QLatin1String("100.01")) {
            EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 提现余额不足,请核查后再操作!")});
            EXPECT_TRUE(w->edt2->text().isEmpty());
        }
        if (QString::fromUtf8(c.amount) == QLatin1String("0")) {
            EXPECT_TRUE(program.dialogs.texts().isEmpty()) << "only the focus moves";
        }
        // Closing the dialog and emptying both tables makes each case start with a fresh member
        // and an empty deposits() list.
        w->reject();
        Db::exec(QStringLiteral("delete from CustomerInfo"));
        Db::exec(QStringLiteral("delete from Deposit"));
    }
}

// A lone point, which the key filter lets through, is no amount: refused
// with a note; an empty box, as "0", only takes the focus.
TEST_F(WithdrawalTest, AnAmountThatIsNoNumberIsRefusedWithANoteAnEmptyOneWithout)
{
    const QString path = card(10000);
    auto w = open<Withdrawal>();
    w->edt2->clear();
    w->edt2->setFocus();
    // Typed as key clicks so that the key filter sees the point. The ASSERT confirms that the
    // filter kept it.
    QTest::keyClicks(w->edt2, QStringLiteral("."));
    ASSERT_EQ(w->edt2->text(), QStringLiteral("."));
    program.dialogs.clear();
    w->btn1->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 金额不是有效的数字, 请重新输入!")});
    EXPECT_EQ(w->focusWidget(), w->edt2);
    // An empty amount behaves like "0": no message, and the focus stays in the amount box.
    withdraw(*w, QString());
    EXPECT_TRUE(program.dialogs.texts().isEmpty());
    EXPECT_EQ(w->focusWidget(), w->edt2);
    EXPECT_EQ(value(path, 50), 10000);
    EXPECT_TRUE(deposits().isEmpty());
    w->reject();
}

TEST_F(WithdrawalTest, CardPasswordIsAskedAndChecked)
{
    const QString path = card(10000, QStringLiteral("4321"));
    auto w = open<Withdrawal>();
    EXPECT_TRUE(w->edtPW->isVisibleTo(w.get()));
    EXPECT_TRUE(w->Label5->isVisibleTo(w.get()));
    // Both an empty password and a wrong one are refused with the same note. The password box is
    // cleared each time, and the card keeps its 10000.
    for (const char *wrong : {"", "1234"}) {
        withdraw(*w, QStringLiteral("10"), QString::fromUtf8(wrong));
        EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 密码验证错误,请核证后重新输入!")});
        EXPECT_TRUE(w->edtPW->text().isEmpty());
    }
    EXPECT_EQ(value(path, 50), 10000);
    program.dialogs.answer(true);
    withdraw(*w, QStringLiteral("10"), QStringLiteral("4321"));
    // 10 yuan is 1000 cents, so 10000 becomes 9000 once the right password is given and the prompt
    // is answered yes.
    EXPECT_EQ(value(path, 50), 9000);
    EXPECT_EQ(deposits(), QStringList{QStringLiteral("-10/0/0")});
    w->reject();
}

TEST_F(WithdrawalTest, UnreadablePasswordSectorRefusesTheWithdrawal)
{
    // The first card has a password; the second's sector 1 does not open, so
    // its password is unknown and the first card's must not stand for it.
    const QString first = card(10000, QStringLiteral("4321"));
    auto w = open<Withdrawal>();
    // Changing sector 1's keys on the same card and then re-reading with act1 leaves the password
    // unreadable. The earlier "4321" must then be refused rather than reused.
    edit(first, [](MifareCard &c) { c.setKeys(1, foreignKey(), foreignKey()); });
    w->act1->trigger();
    EXPECT_TRUE(w->edtValid->text().isEmpty());
    withdraw(*w, QStringLiteral("10"), QStringLiteral("4321"));
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 未能读取卡片密码, 请重新读卡后再操作!")});
    EXPECT_EQ(value(first, 50), 10000);
    EXPECT_TRUE(deposits().isEmpty());
    w->reject();
}

TEST_F(WithdrawalTest, AmountBoxTakesAmountsOnly)
{
    // This test builds the dialog directly rather than through open().
    Session::IsICCard = false;
    Withdrawal w;
    w.show();
    w.edt2->clear();
    // The filter drops the letter and the second point, and it keeps two decimals only. So
    // "1x2.3.45" ends as "12.34".
    QTest::keyClicks(w.edt2, QStringLiteral("1x2.3.45"));
    EXPECT_EQ(w.edt2->text(), QStringLiteral("12.34"));
    QTest::keyClick(w.edt2, Qt::Key_Backspace);
    EXPECT_EQ(w.edt2->text(), QStringLiteral("12.3"));
    w.reject();
}

} // namespace
