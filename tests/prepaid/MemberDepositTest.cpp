/*
 * Tests MemberDeposit, which credits the amount typed in edt2 to the card on the reader, plus any
 * bonus from the DepositMethod rules. The card's balance is kept in cents in block 50 and its
 * points in block 48. Each test issues a card image and opens the window with its read done, or
 * builds the window bare when no reader is wanted. It queues Yes/No answers before the click that
 * asks them. It then checks the card, the CustomerInfo and Deposit rows, the recorded dialogs and
 * print jobs, and what the window keeps or empties afterwards. Database contention is staged with
 * DatabaseLock and OtherProgramWrites.
 */
#include "MemberWindowFixture.h"

#include "DatabaseLock.h"
#include "OtherProgramWrites.h"

#include "foundation/PointsRule.h"
#include "prepaid/MemberDeposit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QPushButton>

namespace {

// Calls `painted` at every paint of the window.
class PaintWatch : public QObject
{
public:
    // The filter is removed again in the destructor, so no paint reaches m_painted once the watch
    // and whatever the callback captured are gone.
    PaintWatch(QWidget *window, std::function<void()> painted) : m_window(window), m_painted(std::move(painted))
    {
        window->installEventFilter(this);
    }
    ~PaintWatch() override { m_window->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted();
        // Returning false lets the paint go on to the window; the watch only observes.
        return false;
    }

private:
    QWidget *m_window;
    std::function<void()> m_painted;
};

class DepositTest : public MemberWindowTest
{
protected:
    // The two rules run in order through the comma operator: a threshold of 500 with a bonus of
    // 60, and one of 100 with a bonus of 10.
    void rules() { addRule(500, 60), addRule(100, 10); }
    void addRule(int threshold, int bonus)
    {
        Db::exec(QStringLiteral("insert into DepositMethod(Moneys,Account) values(?,?)"),
                 {QString::number(threshold), QString::number(bonus)});
    }
    // RecordMode 1 gives points on recharges (see the PointsRule cases in RuleWindowsTest): for
    // every `yuan` received, `points` are earned; with 100 and 2, a 1000 deposit earns 20.
    void pointsOnDeposits(const QString &yuan, const QString &points)
    {
        program.setting(QStringLiteral("Points"), QStringLiteral("Start"), QStringLiteral("1"));
        program.setting(QStringLiteral("Points"), QStringLiteral("RecordMode"), QStringLiteral("1"));
        program.setting(QStringLiteral("Points"), QStringLiteral("RecordYuan"), yuan);
        program.setting(QStringLiteral("Points"), QStringLiteral("RecordPoint"), points);
    }
    // Types the amount received key by key, as the operator does.
    static void type(MemberDeposit &w, const QString &keys)
    {
        // Clearing and focusing first makes the keys land in an empty, focused box, which is where
        // the zero-dropping rule applies.
        w.edt2->clear();
        w.edt2->setFocus();
        QTest::keyClicks(w.edt2, keys);
    }
    // Deposits `received` on the card on the reader, answering Yes.
    void deposit(MemberDeposit &w, const QString &received)
    {
        type(w, received);
        // The Yes is queued before the click because the confirmation is asked inside it.
        program.dialogs.answer(true);
        w.btn1->click();
    }
};

TEST_F(DepositTest, BonusOfTheHighestRuleNotAboveTheAmount)
{
    rules();
    // The bonus is that of the highest threshold not above the amount, counted once per whole
    // multiple. 1000 takes the 500 rule twice (+120). 999 takes it once (+60), and its remaining
    // 499 earns nothing more. 499.99 takes the 100 rule four times (+40). 80 is below every
    // threshold.
    const char *cases[][2] = {{"1000", "1120"}, {"499.99", "539.99"}, {"80", "80"},     {"500", "560"},
                              {"1000.75", "1120.75"}, {"999", "1059"}, {"100", "110"}};
    for (const auto &c : cases)
        EXPECT_EQ(MemberDeposit::credited(QLatin1String(c[0])), QLatin1String(c[1])) << c[0];
    // With no rule left, the amount is credited unchanged.
    Db::exec(QStringLiteral("delete from DepositMethod"));
    EXPECT_EQ(MemberDeposit::credited(QStringLiteral("1000")), QStringLiteral("1000")) << "no rule";
}

TEST_F(DepositTest, StoredRulesWithASignNeverTakeAway)
{
    // A negative bonus stored straight into the table, which the rule window would refuse, is
    // ignored: 500 is credited as 500, not 440. A negative point rate gives 0 points rather than a
    // deduction.
    addRule(500, -60);
    pointsOnDeposits(QStringLiteral("100"), QStringLiteral("-1"));
    EXPECT_EQ(MemberDeposit::credited(QStringLiteral("500")), QStringLiteral("500")) << "not 440";
    EXPECT_EQ(PointsRule::points(500, PointsRule::onRecharge()), 0);
    // At 1 point per yuan, a negative amount still gives 0 while 500 gives 500.
    pointsOnDeposits(QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_EQ(PointsRule::points(-500, PointsRule::onRecharge()), 0) << "a package stored with a negative amount";
    EXPECT_EQ(PointsRule::points(500, PointsRule::onRecharge()), 500);
}

TEST_F(DepositTest, TypingShowsCreditAndPoints)
{
    // 499.99 is credited 539.99 through the 100 rule, and at 1 point per 100 it earns 4 points.
    // The points are floored from the amount received; the 539.99 credit would give 5.
    rules();
    pointsOnDeposits(QStringLiteral("100"), QStringLiteral("1"));
    issue();
    MemberDeposit w;
    w.show();
    type(w, QStringLiteral("499.99"));
    EXPECT_EQ(w.edt3->text(), QStringLiteral("539.99"));
    EXPECT_EQ(w.edt7->text(), QStringLiteral("4"));
    type(w, QStringLiteral("0a-1.255.3"));
    EXPECT_EQ(w.edt2->text(), QStringLiteral("1.25")) << "no leading 0, no letter, one point, two decimals";
    QTest::keyClick(w.edt2, Qt::Key_Backspace);
    EXPECT_EQ(w.edt2->text(), QStringLiteral("1.2"));
    w.edt2->clear();
    EXPECT_EQ(w.edt3->text(), QStringLiteral("1.2")) << "an emptied box leaves the credit shown";

    // Enter deposits, unless the box holds "0".
    Session::IsICCard = false;
    w.edt2->setText(QStringLiteral("0"));
    QTest::keyClick(w.edt2, Qt::Key_Return);
    EXPECT_TRUE(program.dialogs.texts().isEmpty());
    w.edt2->setText(QStringLiteral("5"));
    QTest::keyClick(w.edt2, Qt::Key_Return);
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 未查询到会员信息, 请核查后再操作!")});
    w.reject();
}

// A "0" typed into the empty box is dropped; anywhere else a key goes in as
// typed, whatever the box shows or where the caret stands.
TEST_F(DepositTest, AZeroIsDroppedOnlyInAnEmptyBox)
{
    MemberDeposit w;
    w.show();
    struct Case
    {
        const char *before;
        int from, to; // the selection, or the caret where they are equal
        const char *keys, *after;
    };
    // For example, "5" with a caret before it takes a "0" as "05" because the box is not empty.
    // "5" fully selected is replaced by "0". A "0" with the caret behind it takes "100" as "0100".
    const Case cases[] = {
        {"", 0, 0, "0", ""},    {"", 0, 0, "05", "5"},      {"5", 0, 1, "0", "0"},     {"5", 0, 0, "0", "05"},
        {"5", 1, 1, "0", "50"}, {"0", 1, 1, "100", "0100"}, {"0", 0, 1, "100", "100"}, {"0", 1, 1, ".5", "0.5"},
    };
    for (const Case &c : cases) {
        w.edt2->setText(QString::fromLatin1(c.before));
        w.edt2->setSelection(c.from, c.to - c.from);
        if (c.from == c.to)
            w.edt2->setCursorPosition(c.from);
        QTest::keyClicks(w.edt2, QString::fromLatin1(c.keys));
        EXPECT_EQ(w.edt2->text(), QString::fromLatin1(c.after))
            << c.before << " [" << c.from << ", " << c.to << ") + " << c.keys;
    }
    w.reject();
}

// The amount typed as the operator types it, into the box the card read
// put the focus in: straight after the read it replaces the "0" shown; after
// a click behind the "0" it follows it. Either way the deposit is what was
// typed, on the card and in the books.
TEST_F(DepositTest, AmountTypedAfterTheCardReadIsDepositedAsTyped)
{
    struct Case
    {
        const char *how;
        bool clickBehindTheZero;
        const char *shown;
    };
    // Both ways must deposit exactly 100 even though the box shows "100" in one case and "0100" in
    // the other.
    for (const Case &c : {Case{"straight after the read", false, "100"}, Case{"clicked behind the 0", true, "0100"}}) {
        SCOPED_TRACE(c.how);
        const QString card = issue();
        auto w = open<MemberDeposit>();
        w->activateWindow(); // as the desktop does when the read dialog closes
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        ASSERT_EQ(QApplication::focusWidget(), w->edt2);
        ASSERT_EQ(w->edt2->text(), QStringLiteral("0"));
        if (c.clickBehindTheZero)
            QTest::mouseClick(w->edt2, Qt::LeftButton, {}, QPoint(w->edt2->width() - 4, w->edt2->height() / 2));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("100"));
        EXPECT_EQ(w->edt2->text(), QLatin1String(c.shown));
        program.dialogs.answer(true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        // No rules exist here, so 100 is credited as 100: 10000 cents on top of the 1250, a
        // balance of 112.5, and Cash equal to AmountCash.
        EXPECT_EQ(value(card, 50), 1250 + 10000);
        EXPECT_EQ(member(number()).value(QStringLiteral("Balance")).toString(), QStringLiteral("112.5"));
        const auto dep = Db::row(QStringLiteral("select Cash, AmountCash from Deposit")).value_or(QVariantMap());
        EXPECT_EQ(dep.value(QStringLiteral("Cash")).toString(), QStringLiteral("100"));
        EXPECT_EQ(dep.value(QStringLiteral("AmountCash")).toString(), QStringLiteral("100"));
        w->reject();
        // Emptying both tables lets the next pass issue a fresh card, and lets the single-row
        // Deposit query see only that pass's row.
        Db::exec(QStringLiteral("delete from CustomerInfo"));
        Db::exec(QStringLiteral("delete from Deposit"));
    }
}

TEST_F(DepositTest, TextMessageGoesToTheMembersMobile)
{
    program.setting(QStringLiteral("SMS"), QStringLiteral("PrepaidSend"), QStringLiteral("1"));
    program.setting(QStringLiteral("SMS"), QStringLiteral("PrepaidMode"), QStringLiteral("0"));
    program.setting(QStringLiteral("SMS"), QStringLiteral("PrepaidInfo"), QStringLiteral("@存入&元,余额#元"));
    // A gateway host, so that the question is asked; it is answered No, so
    // nothing is posted.
    program.setting(QStringLiteral("SMS"), QStringLiteral("SMSHost"), QStringLiteral("127.0.0.1:9"));
    for (const char *mobile : {"13800000000", "0800000000"}) {
        SCOPED_TRACE(mobile);
        issue(QStringLiteral("member"), QByteArray::fromHex("12345678"), sampleMember(), QLatin1String(mobile));
        auto w = open<MemberDeposit>();
        program.dialogs.clear();
        program.dialogs.answer(true);  // the deposit
        // The No is queued only where the question is expected. pendingAnswers() being 0 below
        // shows that every queued answer was used.
        if (QLatin1String(mobile).startsWith(QLatin1Char('1')))
            program.dialogs.answer(false); // no message after all
        type(*w, QStringLiteral("20"));
        w->btn1->click();
        // 12.5 + 20 = 32.5 whether or not the message question was asked.
        EXPECT_EQ(member(number()).value(QStringLiteral("Balance")).toDouble(), 32.5);
        EXPECT_EQ(program.dialogs.shown(QStringLiteral("是否发送短信?")), QLatin1String(mobile).startsWith(QLatin1Char('1')));
        EXPECT_EQ(program.dialogs.pendingAnswers(), 0);
        Db::exec(QStringLiteral("delete from CustomerInfo"));
    }
}

// With both rules and 2 points per 100, a 1000 deposit is credited 1120, adding 112000 cents to
// block 50. It earns 20 points from the amount received (1120 would give 22), so the points reach
// 140. A Deposit row and one print job are written as well.
TEST_F(DepositTest, DepositWritesCardThenRowsAndReceipt)
{
    rules();
    pointsOnDeposits(QStringLiteral("100"), QStringLiteral("2"));
    program.setting(QStringLiteral("Printer"), QStringLiteral("Prepaid"), QStringLiteral("1"));
    program.setting(QStringLiteral("Printer"), QStringLiteral("IsPrint"), QStringLiteral("1"));
    program.setting(QStringLiteral("FormAutoClose"), QStringLiteral("MemberDeposit"), QStringLiteral("0"));
    const QString card = issue();
    auto w = open<MemberDeposit>();
    EXPECT_EQ(w->edtMoney->text(), QStringLiteral("12.5"));
    EXPECT_EQ(w->edtNote->text(), QStringLiteral("老顾客"));
    EXPECT_EQ(w->focusWidget(), w->edt2);

    deposit(*w, QStringLiteral("1000"));
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("您正在为会员 ''305419896'' 进行存款，是否继续?")));
    EXPECT_EQ(value(card, 50), 1250 + 112000);
    EXPECT_EQ(value(card, 48), 120 + 20);
    const QVariantMap row = member(number());
    EXPECT_EQ(row.value(QStringLiteral("Balance")).toDouble(), 1132.5);
    EXPECT_EQ(row.value(QStringLiteral("Points1")).toString(), QStringLiteral("140"));
    const auto dep = Db::row(QStringLiteral("select * from Deposit")).value_or(QVariantMap());
    EXPECT_EQ(dep.value(QStringLiteral("SerialNO")).toString(), QStringLiteral("20240506102030"));
    EXPECT_EQ(dep.value(QStringLiteral("MemberNO")).toString(), number());
    EXPECT_EQ(dep.value(QStringLiteral("Cash")).toDouble(), 1000.0);
    EXPECT_EQ(dep.value(QStringLiteral("AmountCash")).toString(), QStringLiteral("1120"));
    EXPECT_EQ(dep.value(QStringLiteral("Points")).toString(), QStringLiteral("20"));
    EXPECT_EQ(dep.value(QStringLiteral("Operator")).toString(), QStringLiteral("admin"));
    EXPECT_EQ(dep.value(QStringLiteral("querydate")).toString(), QStringLiteral("2024/05/06"));
    EXPECT_EQ(dep.value(QStringLiteral("adddatetime")).toString(), QStringLiteral("2024/05/06 10:20:30"));
    // The single Deposit.html job must show the new balance, the credit, the points total and the
    // member's name.
    ASSERT_EQ(receipts.jobs.size(), 1);
    EXPECT_EQ(receipts.jobs[0].templateName, QStringLiteral("Deposit.html"));
    for (const char *shown : {"1132.5", "1120", "140", "张三"})
        EXPECT_TRUE(receipts.jobs[0].document.contains(QString::fromUtf8(shown))) << shown;
    // Auto-close off: the window is emptied for the next member.
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->edtTID->text().isEmpty());
    EXPECT_EQ(w->edt2->text(), QStringLiteral("0"));
    EXPECT_EQ(w->edt3->text(), QStringLiteral("0"));

    // The cents of a fraction are exact: 1.10 adds 110 cents, not 109.
    w->btnReadCardClick();
    deposit(*w, QStringLiteral("1.10"));
    // 1133.6 is 1132.5 + 1.1, so the row's balance also takes the exact 110 cents.
    EXPECT_EQ(value(card, 50), 1250 + 112000 + 110);
    EXPECT_EQ(member(number()).value(QStringLiteral("Balance")).toDouble(), 1133.6);
    w->reject();
}

// Another program holds the database at the deposit: the card goes back and
// the window keeps the member and the amounts; OK once the database is free
// deposits once.
TEST_F(DepositTest, RefusedSaveKeepsMemberAndAmountsForOKAgain)
{
    rules();
    program.setting(QStringLiteral("FormAutoClose"), QStringLiteral("MemberDeposit"), QStringLiteral("0"));
    const QString card = issue();
    auto w = open<MemberDeposit>();
    type(*w, QStringLiteral("100"));
    {
        // The lock lives only inside this block, so the second OK below runs with the database
        // free again.
        DatabaseLock other(DatabaseLock::Writes);
        ASSERT_TRUE(other.held());
        program.dialogs.answer(true);
        w->btn1->click();
    }
    // The card was written before the row save failed and is restored to its 1250 cents.
    EXPECT_EQ(value(card, 50), 1250) << "the card is put back";
    EXPECT_EQ(count(QStringLiteral("Deposit")), 0);
    EXPECT_TRUE(program.dialogs.texts().last().contains(QStringLiteral("原因: 另一程序正在使用数据库, 请稍后再试.")))
        << program.dialogs.texts().last().toStdString();
    EXPECT_EQ(w->edtTID->text(), number());
    EXPECT_EQ(w->edtMoney->text(), QStringLiteral("12.5"));
    EXPECT_EQ(w->edt2->text(), QStringLiteral("100"));
    // edt3 still shows 110, the 100 received plus the 100 rule's bonus of 10.
    EXPECT_EQ(w->edt3->text(), QStringLiteral("110"));

    program.dialogs.answer(true);
    w->btn1->click();
    // The retry deposits once: only 11000 cents are added, one Deposit row exists, and the balance
    // is 12.5 + 110 = 122.5.
    EXPECT_EQ(value(card, 50), 1250 + 11000);
    EXPECT_EQ(count(QStringLiteral("Deposit")), 1);
    EXPECT_EQ(member(number()).value(QStringLiteral("Balance")).toDouble(), 122.5);
    EXPECT_TRUE(w->edtTID->text().isEmpty()) << "done: emptied for the next member";
    w->reject();
}

TEST_F(DepositTest, RefusalsWriteNothing)
{
    struct Case
    {
        const char *cardType, *received, *refusal;
        bool clears;
    };
    // Only the counted-times card type empties the member. Amount refusals keep it so the operator
    // can retype. Every refusal shows a 5000 ms countdown and writes neither the card nor a
    // Deposit row.
    const Case cases[] = {
        {"计次卡", "100", "对不起, 计次卡无存款功能!", true},
        {"储值/折扣卡", "", "对不起, 您还未输入实收金额, 请输入!", false},
        {"储值/折扣卡", "0.5", "对不起, 实收金额不能小于1, 请重新输入!", false},
        {"储值/折扣卡", ".", "对不起, 实收金额不能小于1, 请重新输入!", false},
        {"储值/折扣/计次卡", "0", "对不起, 实收金额不能小于1, 请重新输入!", false},
        {"储值/折扣/计次卡", "9999999999", "对不起, 存款金额超出卡片可存范围, 请重新输入!", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.received);
        auto content = sampleMember();
        content.cardType = QString::fromUtf8(c.cardType);
        const QString card = issue(content);
        auto w = open<MemberDeposit>();
        w->edt2->setText(QString::fromUtf8(c.received));
        program.dialogs.clear();
        w->btn1->click();
        EXPECT_EQ(program.dialogs.texts(), QStringList{QString::fromUtf8(c.refusal)});
        EXPECT_EQ(program.dialogs.records().value(0).countdownMs, 5000);
        EXPECT_EQ(w->edtTID->text().isEmpty(), c.clears);
        EXPECT_EQ(value(card, 50), 1250);
        EXPECT_EQ(count(QStringLiteral("Deposit")), 0);
        w->reject();
        Db::exec(QStringLiteral("delete from CustomerInfo"));
    }
}

TEST_F(DepositTest, WithoutReaderNoMemberAndTheDepositIsRefused)
{
    Session::IsICCard = false;
    issue();
    MemberDeposit w;
    w.show();
    // With the reader flag off, the window still runs tmr1 on opening; waiting for it to stop
    // ensures the look for a member has finished before edtTID is checked.
    ASSERT_TRUE(waitUntil([&] { return !w.tmr1->isActive(); })) << "the look at opening";
    EXPECT_TRUE(w.edtTID->text().isEmpty());
    w.edt2->setText(QStringLiteral("100"));
    w.btn1->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 未查询到会员信息, 请核查后再操作!")});
    w.reject();
}

} // namespace

// Another program writes for a second while the operator confirms: the
// deposit waits for it with the program's own busy time-out and is recorded
// once; a hold past the time-out is refused after one wait, not two, with the
// card as it was and the input kept.
TEST_F(DepositTest, ABriefWriteOfAnotherProgramIsWaitedOutALongOneRefusedAfterOneWait)
{
    program.setting(QStringLiteral("FormAutoClose"), QStringLiteral("MemberDeposit"), QStringLiteral("0"));
    const QString card = issue();
    auto w = open<MemberDeposit>();
    // The deposit must run with the program's own busy time-out; the second half relies on
    // Db::BusyTimeoutMs being the single wait allowed.
    ASSERT_EQ(Db::busyTimeout(), Db::BusyTimeoutMs);
    const QString file = program.file(QStringLiteral("DataBase/SoftBase.db"));
    QElapsedTimer clock;
    clock.start();
    // the window goes on painting while the deposit waits, under the wait
    // cursor: asked to repaint from outside meanwhile, it does
    bool paintedWaiting = false;
    // paintedWaiting latches true on the first paint that happens while the override cursor is the
    // wait cursor.
    PaintWatch watch(w.get(), [&] {
        paintedWaiting = paintedWaiting
                         || (QGuiApplication::overrideCursor()
                             && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor);
    });
    {
        // The other program holds writes for 1000 ms. Its callback queues update() on the window,
        // a repaint request from outside that the window must honour while the deposit waits.
        OtherProgramWrites other(file, 1000, [window = w.get()] {
            QMetaObject::invokeMethod(window, [window] { window->update(); }, Qt::QueuedConnection);
        });
        ASSERT_TRUE(other.held());
        deposit(*w, QStringLiteral("100"));
    }
    // At least 900 ms passed, so the deposit waited for the write to end instead of failing.
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_TRUE(paintedWaiting);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the cursor is back after the wait";
    EXPECT_EQ(count(QStringLiteral("Deposit")), 1) << program.dialogs.texts().join('|').toStdString();
    // 11250 is 1250 + 10000: no rules exist here, so the 100 is credited as is.
    EXPECT_EQ(value(card, 50), 11250);
    EXPECT_EQ(member(number()).value(QStringLiteral("Balance")).toString(), QStringLiteral("112.5"));

    w->btnReadCardClick(); // the next customer's card
    ASSERT_EQ(w->edtTID->text(), number());
    program.dialogs.clear();
    clock.restart();
    {
        // This hold outlasts two busy time-outs, so the deposit can only succeed by waiting twice;
        // it must instead give up after one wait.
        OtherProgramWrites other(file, 2 * Db::BusyTimeoutMs + 1000);
        ASSERT_TRUE(other.held());
        deposit(*w, QStringLiteral("100"));
        EXPECT_LT(clock.elapsed(), 2 * Db::BusyTimeoutMs) << "one wait, then the refusal";
    }
    // Still the one row from the first deposit: the refused attempt added none.
    EXPECT_EQ(count(QStringLiteral("Deposit")), 1);
    EXPECT_EQ(value(card, 50), 11250) << "the card as it was";
    EXPECT_TRUE(program.dialogs.texts().join('|').contains(QStringLiteral("另一程序正在使用数据库")))
        << program.dialogs.texts().join('|').toStdString();
    EXPECT_EQ(w->edt2->text(), QStringLiteral("100")) << "the input stays for another try";
}
