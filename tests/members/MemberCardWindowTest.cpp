#include "../prepaid/MemberWindowFixture.h"
#include "DatabaseWatch.h"

#include "prepaid/MemberDeposit.h"
#include "prepaid/Withdrawal.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace {

// The skeleton, driven through its first user, the deposit window.
class MemberCardWindowTest : public MemberWindowTest
{
protected:
    static QByteArray serialB() { return QByteArray::fromHex("0000BBBB"); }
    static QString numberB() { return QStringLiteral("48059"); }
    QString issueB()
    {
        auto content = sampleMember();
        content.name = QStringLiteral("李四");
        content.balance = 5000;
        return issue(QStringLiteral("b"), serialB(), content);
    }
    void deposit(MemberDeposit &w, const QString &amount)
    {
        w.edt2->setText(amount);
        program.dialogs.answer(true);
        w.btn1->click();
    }
    const Dialogs::Record *last(Dialogs::Kind kind) const
    {
        const auto &records = program.dialogs.records();
        for (auto it = records.rbegin(); it != records.rend(); ++it)
            if (it->kind == kind)
                return &*it;
        return nullptr;
    }
};

TEST_F(MemberCardWindowTest, ReadsOnceAboutHalfASecondAfterOpeningAndOnF2)
{
    issue();
    DatabaseWatch watch;
    MemberDeposit w;
    EXPECT_EQ(w.tmr1->interval(), 500);
    EXPECT_TRUE(w.tmr1->isActive());
    w.show();
    ASSERT_TRUE(waitUntil([&] { return !w.edtTID->text().isEmpty(); }));
    EXPECT_EQ(w.edtTID->text(), number());
    EXPECT_EQ(w.edtUserName->text(), QStringLiteral("张三"));
    EXPECT_EQ(w.edtSex->text(), QStringLiteral("男"));
    EXPECT_EQ(w.edtLevels->text(), QStringLiteral("金卡"));
    EXPECT_EQ(w.edtCardType->text(), QStringLiteral("储值/折扣/计次卡"));
    EXPECT_EQ(w.edtActive->text(), QStringLiteral("2024/03/01"));
    EXPECT_EQ(w.edtValid->text(), QStringLiteral("2026/02/28"));
    EXPECT_EQ(w.edtPoints->text(), QStringLiteral("120"));
    EXPECT_EQ(w.edtTimes->text(), QStringLiteral("5"));
    EXPECT_EQ(w.edtMoney->text(), QStringLiteral("12.5"));
    EXPECT_EQ(w.edtNote->text(), QStringLiteral("老顾客"));
    EXPECT_EQ(SimulatedReader::beeps(), 1);
    EXPECT_FALSE(w.tmr1->isActive());
    EXPECT_TRUE(watch.read("CustomerInfo", "Description1"));
    EXPECT_FALSE(watch.read("CustomerInfo", "MPhoto")) << "the member's row is read without the photo";

    w.btn6->click();
    EXPECT_TRUE(w.edtTID->text().isEmpty());
    EXPECT_TRUE(w.edtNote->text().isEmpty());
    QTest::qWait(1200);
    EXPECT_TRUE(w.edtTID->text().isEmpty()) << "only one automatic read";
    EXPECT_EQ(SimulatedReader::beeps(), 1);

    w.act1->trigger();
    EXPECT_EQ(w.edtTID->text(), number());
    EXPECT_EQ(SimulatedReader::beeps(), 2);
    w.reject();
}

TEST_F(MemberCardWindowTest, WithoutReaderNothingIsReadAndF2FocusesTheMemberBox)
{
    Session::IsICCard = false;
    issue();
    MemberDeposit w;
    w.show();
    QTest::qWait(900);
    EXPECT_TRUE(w.edtTID->text().isEmpty());
    EXPECT_EQ(SimulatedReader::beeps(), 0);
    w.edt2->setFocus();
    w.act1->trigger();
    EXPECT_EQ(w.focusWidget(), w.edtMember);
    EXPECT_EQ(w.edtMember->objectName(), QStringLiteral("edt1"));
    w.btnReadCardClick();
    EXPECT_TRUE(w.edtTID->text().isEmpty());
    w.reject();
}

TEST_F(MemberCardWindowTest, AutoCloseFlagIsStoredHoweverTheWindowCloses)
{
    Session::IsICCard = false;
    using Close = std::function<void(MemberDeposit &)>;
    const std::pair<const char *, Close> closes[] = {
        {"title bar", [](MemberDeposit &w) { w.close(); }},
        {"return button", [](MemberDeposit &w) { w.btn2->click(); }},
        {"Esc",
         [](MemberDeposit &w) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&w, &esc);
         }},
    };
    for (const auto &[how, close] : closes) {
        SCOPED_TRACE(how);
        for (bool ticked : {false, true}) {
            {
                MemberDeposit w;
                w.show();
                w.chk1->setChecked(ticked);
                close(w);
                EXPECT_FALSE(w.isVisible());
            }
            EXPECT_EQ(program.setting(QStringLiteral("FormAutoClose"), QStringLiteral("MemberDeposit")),
                      ticked ? QStringLiteral("1") : QStringLiteral("0"));
            MemberDeposit again;
            again.show();
            EXPECT_EQ(again.chk1->isChecked(), ticked);
            again.reject();
        }
    }
}

TEST_F(MemberCardWindowTest, AnotherCardAtTheWriteIsWarnedAndNothingIsWritten)
{
    const QString a = issue();
    const QString b = issueB();
    lay(a);
    auto w = open<MemberDeposit>();
    lay(b);
    SimulatedReader::resetBeeps();
    deposit(*w, QStringLiteral("100"));
    const Dialogs::Record *warning = last(Dialogs::Kind::Warning);
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->caption, QStringLiteral("警告"));
    EXPECT_EQ(warning->text, QStringLiteral("对不起, 存款失败, 读取会员编号不符, 请检查后重新读卡！"));
    EXPECT_EQ(warning->countdownMs, 0);
    EXPECT_EQ(SimulatedReader::beeps(), 1);
    EXPECT_EQ(value(a, 50), 1250);
    EXPECT_EQ(value(b, 50), 5000);
    EXPECT_EQ(count(QStringLiteral("Deposit")), 0);
    EXPECT_EQ(member(number()).value(QStringLiteral("Balance")).toDouble(), 12.5);
    EXPECT_EQ(w->edtTID->text(), number()) << "member kept";
    w->reject();
}

TEST_F(MemberCardWindowTest, UnreadValueSectorNeverCarriesTheEarlierMembersValues)
{
    const QString a = issue();
    const QString b = issueB();
    lockValues(b);
    lay(a);
    auto w = open<MemberDeposit>();
    EXPECT_EQ(w->edtMoney->text(), QStringLiteral("12.5"));
    lay(b);
    w->act1->trigger();
    EXPECT_EQ(w->edtTID->text(), numberB());
    EXPECT_EQ(w->edtUserName->text(), QStringLiteral("李四"));
    EXPECT_TRUE(w->edtMoney->text().isEmpty()) << "A's balance is not left on screen";
    EXPECT_TRUE(w->edtPoints->text().isEmpty());
    program.dialogs.clear();
    w->edt2->setText(QStringLiteral("100"));
    w->btn1->click();
    EXPECT_EQ(program.dialogs.texts(),
              QStringList{QStringLiteral("对不起, 未能读取卡片的积分、余次或余额, 请重新读卡后再操作!")});
    EXPECT_EQ(member(numberB()).value(QStringLiteral("Balance")).toDouble(), 50.0);
    EXPECT_EQ(count(QStringLiteral("Deposit")), 0);
    w->reject();
}

TEST_F(MemberCardWindowTest, CardThatCannotBeWrittenRecordsNothing)
{
    const QString a = issue();
    auto w = open<MemberDeposit>();
    lockValues(a);
    deposit(*w, QStringLiteral("100"));
    const Dialogs::Record *warning = last(Dialogs::Kind::Warning);
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->text, QStringLiteral("对不起, 写卡失败, 本次操作未记录, 请重新读卡后再操作!"));
    EXPECT_EQ(count(QStringLiteral("Deposit")), 0);
    EXPECT_EQ(member(number()).value(QStringLiteral("Balance")).toDouble(), 12.5);
    EXPECT_TRUE(w->edtTID->text().isEmpty()) << "read the card again before the next try";
    w->reject();
}

TEST_F(MemberCardWindowTest, FailingStatementAfterTheCardWriteIsReportedAndLeavesNoHalfOperation)
{
    const QString a = issue();
    Db::exec(QStringLiteral("create trigger NoDeposit before insert on Deposit begin select raise(abort, 'full'); end"));
    auto w = open<MemberDeposit>();
    w->chk1->setChecked(false);
    deposit(*w, QStringLiteral("1000"));
    EXPECT_EQ(value(a, 50), 1250 + 100000) << "the card was written";
    EXPECT_EQ(member(number()).value(QStringLiteral("Balance")).toDouble(), 12.5) << "the update was rolled back";
    EXPECT_EQ(count(QStringLiteral("Deposit")), 0);
    const Dialogs::Record *warning = last(Dialogs::Kind::Warning);
    ASSERT_TRUE(warning);
    for (const QString &part : {number(), QStringLiteral("1000"), QStringLiteral("1012.5")})
        EXPECT_TRUE(warning->text.contains(part)) << part.toStdString();
    EXPECT_TRUE(receipts.jobs.isEmpty());
    w->reject();
}

TEST_F(MemberCardWindowTest, ValueChangesAreUndoneWhenOneFails)
{
    const QString a = issue();
    ASSERT_TRUE(QXKVU::Authenticate(12));
    // The balance block cannot hold the sum: the steps before it are undone.
    EXPECT_FALSE(MemberCardWindow::ChangeValues({{QXKVU::MemberCard::Points, 30},
                                                 {QXKVU::MemberCard::Times, 4},
                                                 {QXKVU::MemberCard::Balance, INT32_MAX}}));
    EXPECT_EQ(value(a, 48), 120);
    EXPECT_EQ(value(a, 49), 5);
    EXPECT_EQ(value(a, 50), 1250);
    EXPECT_TRUE(MemberCardWindow::ChangeValues({{QXKVU::MemberCard::Points, 30}, {QXKVU::MemberCard::Balance, -250}}));
    EXPECT_EQ(value(a, 48), 150);
    EXPECT_EQ(value(a, 50), 1000);
}

TEST_F(MemberCardWindowTest, WindowsWithoutTheMemberRowHaveNoNoteBox)
{
    issue();
    auto w = open<Withdrawal>();
    EXPECT_EQ(w->edtNote, nullptr);
    EXPECT_EQ(w->findChild<QLineEdit *>(QStringLiteral("edtNote")), nullptr);
    EXPECT_EQ(w->focusWidget(), w->edt2);
    w->reject();
}

} // namespace
