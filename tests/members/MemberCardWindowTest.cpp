/*
 * Exercises `MemberCardWindow`, the base of the member card windows, through the windows built on
 * it. It checks the timed first read, rereads on F2, the auto-close flag, the check at write time
 * that the same card is on the reader, and that a failed database save puts the card back. The
 * `EveryMemberWindow` fixture lists each window with one lambda that opens it and one that fills
 * its input and presses its button, so each rule runs over all of them. `FlakyReaderScope`, SQLite
 * triggers and a second, exclusive connection stage the failures, and `pendingChanges()` and the
 * record tables show whether anything was left to settle.
 */
#include "MemberWindowFixture.h"
#include "DatabaseLock.h"
#include "DatabaseWatch.h"

#include "FlakyReader.h"

#include "members/MemberInfoSet.h"
#include "members/MemberPWSet.h"
#include "members/MemberValidSet.h"
#include "members/MembershipPinCard.h"
#include "points/PointBackTime.h"
#include "points/PointCashing.h"
#include "points/PointConvert.h"
#include "points/PointSet.h"
#include "prepaid/MemberDeposit.h"
#include "prepaid/MemberMTDeposit.h"
#include "prepaid/Withdrawal.h"

#include <QComboBox>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

// The skeleton, driven through its first user, the deposit window.
class MemberCardWindowTest : public MemberWindowTest
{
protected:
    static QByteArray serialB() { return QByteArray::fromHex("0000BBBB"); }
    static QString numberB() { return QStringLiteral("48059"); }
    // A second member card with its own name and a balance of 5000, shown as 50.0 in the row.
    QString issueB()
    {
        auto content = sampleMember();
        content.name = QStringLiteral("李四");
        content.balance = 5000;
        return issue(QStringLiteral("b"), serialB(), content);
    }
    // Queues a yes for the confirmation question before pressing the button.
    void deposit(MemberDeposit &w, const QString &amount)
    {
        w.edt2->setText(amount);
        program.dialogs.answer(true);
        w.btn1->click();
    }
    // The newest record of the given kind, or nullptr when there is none.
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
    // The timer runs from construction with 500 ms, so the first read happens about half a second
    // after the window opens.
    EXPECT_EQ(w.tmr1->interval(), 500);
    EXPECT_TRUE(w.tmr1->isActive());
    w.show();
    // Waits for the timer-driven read to fill the boxes.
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
    // The timer is stopped after its one read.
    EXPECT_FALSE(w.tmr1->isActive());
    // The member row is read, but without the photo column.
    EXPECT_TRUE(watch.read("CustomerInfo", "Description1"));
    EXPECT_FALSE(watch.read("CustomerInfo", "MPhoto")) << "the member's row is read without the photo";

    // `btn6` clears the boxes. Waiting until the timer is idle then shows that it does not read
    // the card again.
    w.btn6->click();
    EXPECT_TRUE(w.edtTID->text().isEmpty());
    EXPECT_TRUE(w.edtNote->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !w.tmr1->isActive(); }));
    EXPECT_TRUE(w.edtTID->text().isEmpty()) << "only one automatic read";
    EXPECT_EQ(SimulatedReader::beeps(), 1);

    // `act1` is the F2 action; it rereads the card and beeps a second time.
    w.act1->trigger();
    EXPECT_EQ(w.edtTID->text(), number());
    EXPECT_EQ(SimulatedReader::beeps(), 2);
    w.reject();
}

TEST_F(MemberCardWindowTest, WithoutReaderNothingIsReadAndF2FocusesTheMemberBox)
{
    // Without a card reader, the opening timer still runs once but reads nothing and never beeps.
    Session::IsICCard = false;
    issue();
    MemberDeposit w;
    w.show();
    ASSERT_TRUE(waitUntil([&] { return !w.tmr1->isActive(); })) << "the look at opening";
    EXPECT_TRUE(w.edtTID->text().isEmpty());
    EXPECT_EQ(SimulatedReader::beeps(), 0);
    w.edt2->setFocus();
    w.act1->trigger();
    // F2 moves the focus to the member box, whose object name is "edt1".
    EXPECT_EQ(w.focusWidget(), w.edtMember);
    EXPECT_EQ(w.edtMember->objectName(), QStringLiteral("edt1"));
    // A direct call of the read handler also reads nothing without a reader.
    w.btnReadCardClick();
    EXPECT_TRUE(w.edtTID->text().isEmpty());
    w.reject();
}

TEST_F(MemberCardWindowTest, AutoCloseFlagIsStoredHoweverTheWindowCloses)
{
    Session::IsICCard = false;
    using Close = std::function<void(MemberDeposit &)>;
    // Three ways of closing the window, each tried with the box unticked and ticked.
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
            // The flag is stored as "1" or "0" under FormAutoClose, keyed by the window's name.
            EXPECT_EQ(program.setting(QStringLiteral("FormAutoClose"), QStringLiteral("MemberDeposit")),
                      ticked ? QStringLiteral("1") : QStringLiteral("0"));
            // A new window takes the stored flag back into `chk1`.
            MemberDeposit again;
            again.show();
            EXPECT_EQ(again.chk1->isChecked(), ticked);
            again.reject();
        }
    }
}

// The window reads card A, then card B is laid down before the deposit. The write-time check finds
// a different number and refuses.
TEST_F(MemberCardWindowTest, AnotherCardAtTheWriteIsWarnedAndNothingIsWritten)
{
    const QString a = issue();
    const QString b = issueB();
    lay(a);
    auto w = open<MemberDeposit>();
    lay(b);
    // Beeps are counted from here, so only the deposit attempt's single beep is counted.
    SimulatedReader::resetBeeps();
    deposit(*w, QStringLiteral("100"));
    const Dialogs::Record *warning = last(Dialogs::Kind::Warning);
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->caption, QStringLiteral("警告"));
    EXPECT_EQ(warning->text, QStringLiteral("对不起, 存款失败, 读取会员编号不符, 请检查后重新读卡！"));
    // A zero countdown: this warning stays until it is dismissed.
    EXPECT_EQ(warning->countdownMs, 0);
    EXPECT_EQ(SimulatedReader::beeps(), 1);
    // Neither card changes: A keeps 1250 and B keeps 5000.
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
    // B's value sector cannot be read, so the F2 read of B gets its identity but no figures.
    lockValues(b);
    lay(a);
    auto w = open<MemberDeposit>();
    EXPECT_EQ(w->edtMoney->text(), QStringLiteral("12.5"));
    lay(b);
    w->act1->trigger();
    EXPECT_EQ(w->edtTID->text(), numberB());
    EXPECT_EQ(w->edtUserName->text(), QStringLiteral("李四"));
    // The figures read from A are cleared, not left beside B's name.
    EXPECT_TRUE(w->edtMoney->text().isEmpty()) << "A's balance is not left on screen";
    EXPECT_TRUE(w->edtPoints->text().isEmpty());
    program.dialogs.clear();
    w->edt2->setText(QStringLiteral("100"));
    w->btn1->click();
    // The deposit is refused before anything is written, since the card's values were never read.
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
    // The values are locked after a successful read, so the read passes and the write fails.
    lockValues(a);
    deposit(*w, QStringLiteral("100"));
    const Dialogs::Record *warning = last(Dialogs::Kind::Warning);
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->text, QStringLiteral("对不起, 写卡失败, 本次操作未记录, 请重新读卡后再操作!"));
    EXPECT_EQ(count(QStringLiteral("Deposit")), 0);
    EXPECT_EQ(member(number()).value(QStringLiteral("Balance")).toDouble(), 12.5);
    // The window drops the member, so the next try starts with a fresh read.
    EXPECT_TRUE(w->edtTID->text().isEmpty()) << "read the card again before the next try";
    w->reject();
}

TEST_F(MemberCardWindowTest, ValueChangesStopAtTheFirstThatFailsAndTheCardGoesBack)
{
    const QString a = issue();
    const QByteArray before = dump(a).bytes();
    // `changeValues` applies its (block, change) pairs in order through the `CardEdit` and stops
    // at the first that fails. Here points go from 120 to 150, and adding INT32_MAX to the balance
    // of 1250 cannot be held, so the times stay at 5. `undo()` then puts back every byte.
    QXKVU::CardEdit card;
    // The balance block cannot hold the sum: the times are never changed.
    EXPECT_FALSE(MemberCardWindow::changeValues(card, {{QXKVU::MemberCard::Points, 30},
                                                       {QXKVU::MemberCard::Balance, INT32_MAX},
                                                       {QXKVU::MemberCard::Times, 4}}));
    EXPECT_EQ(value(a, 48), 150);
    EXPECT_EQ(value(a, 49), 5);
    EXPECT_TRUE(card.undo());
    EXPECT_EQ(dump(a).bytes(), before);
    // A fresh edit on the restored card: points 120 + 30 = 150 and balance 1250 − 250 = 1000.
    QXKVU::CardEdit again;
    EXPECT_TRUE(MemberCardWindow::changeValues(again, {{QXKVU::MemberCard::Points, 30}, {QXKVU::MemberCard::Balance, -250}}));
    EXPECT_EQ(value(a, 48), 150);
    EXPECT_EQ(value(a, 50), 1000);
}

// Every window built on the skeleton, each with an operation to confirm.
class EveryMemberWindow : public MemberWindowTest
{
protected:
    void SetUp() override
    {
        MemberWindowTest::SetUp();
        // The Points settings the points windows need, one gift of 30 points, and a recharge of
        // 100 yuan for 12 times.
        for (const char *key : {"Start1", "Start2", "Start3"})
            program.setting("Points", key, "1");
        program.setting("Points", "CashedYuan", "10"); // 10 points give 1 yuan
        program.setting("Points", "CashedPoint", "1");
        program.setting("Points", "TimeYuan", "10"); // 10 points give 1 time
        program.setting("Points", "TimePoint", "1");
        Db::exec(QStringLiteral("insert into PointProSet(PID,PName,Quantity,Points,Explanation) "
                                "values('G1','杯子','2','30','说明')"));
        Db::exec(QStringLiteral("insert into RechargeWay(Amounts1,Times1,Notes1) values('100','12','充值100元12次')"));
    }

    // A window under test: its name for traces, how it is opened, and how its operation is
    // confirmed.
    struct Window
    {
        const char *name;
        std::function<std::unique_ptr<MemberCardWindow>(EveryMemberWindow &)> open;
        std::function<void(MemberCardWindow &)> confirm; // the operation's input, then its button
    };
    // Opens window W through the fixture and returns it as the base class.
    template <class W> static std::unique_ptr<MemberCardWindow> opened(EveryMemberWindow &test)
    {
        return test.open<W>();
    }
    // Wraps a lambda typed for W so that it fits the list; the cast assumes the window was opened
    // as W.
    template <class W> static std::function<void(MemberCardWindow &)> with(const std::function<void(W &)> &confirm)
    {
        return [confirm](MemberCardWindow &w) { confirm(static_cast<W &>(w)); };
    }
    // The windows that change balance, times or points by an amount.
    static QList<Window> valueWindows()
    {
        // Deposit and withdrawal change the balance, the recharge changes times, and the three
        // points windows spend points.
        return {
            {"deposit", opened<MemberDeposit>, with<MemberDeposit>([](MemberDeposit &w) {
                 w.edt2->setText(QStringLiteral("100"));
                 w.btn1->click();
             })},
            {"withdrawal", opened<Withdrawal>, with<Withdrawal>([](Withdrawal &w) {
                 w.edt2->setText(QStringLiteral("5"));
                 w.edtPW->setText(QStringLiteral("4321"));
                 w.btn1->click();
             })},
            {"counted-times recharge", opened<MemberMTDeposit>,
             with<MemberMTDeposit>([](MemberMTDeposit &w) { w.btn1->click(); })},
            {"points to balance", opened<PointCashing>, with<PointCashing>([](PointCashing &w) {
                 w.edt2->setText(QStringLiteral("50"));
                 w.btn1->click();
             })},
            {"points to times", opened<PointBackTime>, with<PointBackTime>([](PointBackTime &w) {
                 w.edt2->setText(QStringLiteral("50"));
                 w.btn1->click();
             })},
            {"points to a gift", opened<PointConvert>, with<PointConvert>([](PointConvert &w) { w.btn1->click(); })},
        };
    }
    // The others that write the card before the database.
    static QList<Window> otherWindows()
    {
        return {
            {"points correction", opened<PointSet>, with<PointSet>([](PointSet &w) {
                 w.edtM->setText(QStringLiteral("300"));
                 w.btn1->click();
             })},
            {"password change", opened<MemberPWSet>, with<MemberPWSet>([](MemberPWSet &w) {
                 w.edt2->setText(QStringLiteral("5678"));
                 w.edt3->setText(QStringLiteral("5678"));
                 w.btn1->click();
             })},
            {"validity renewal", opened<MemberValidSet>, with<MemberValidSet>([](MemberValidSet &w) {
                 w.edtM->setText(QStringLiteral("12"));
                 w.btn1->click();
             })},
            {"member data change", opened<MemberInfoSet>, with<MemberInfoSet>([](MemberInfoSet &w) {
                 w.cbbLevels->setCurrentIndex(0);
                 w.edtUserName->setText(QStringLiteral("张三丰"));
                 w.btn3->click();
             })},
            {"card cancel", opened<MembershipPinCard>,
             with<MembershipPinCard>([](MembershipPinCard &w) { w.btn1->click(); })},
        };
    }

    // The card and the member row agree on balance, times and points.
    void expectAgree(const QString &path)
    {
        const QVariantMap row = member(number());
        // The card's balance in cents is compared as the text the row holds; times and points are
        // compared as plain numbers.
        EXPECT_EQ(row.value(QStringLiteral("Balance")).toString(), QXKVU::centsText(value(path, 50)));
        EXPECT_EQ(row.value(QStringLiteral("Budget1")).toString(), QString::number(value(path, 49)));
        EXPECT_EQ(row.value(QStringLiteral("Points1")).toString(), QString::number(value(path, 48)));
    }
    // The tables the windows record their operations in.
    static QStringList recordTables()
    {
        return {QStringLiteral("Deposit"), QStringLiteral("Prepaid"), QStringLiteral("PointCashback"),
                QStringLiteral("MembershipInfoSetList"), QStringLiteral("MembershipRenewalList"),
                QStringLiteral("MemberAddAndDelRecords")};
    }
    // The count of operation records over all tables a window can write to.
    static int records()
    {
        int n = 0;
        for (const QString &table : recordTables())
            n += count(table);
        return n;
    }
    // No member, record or receipt left for the next window.
    void forgetMembers()
    {
        // Clears members, records and printed receipts, so the next window in a loop starts with
        // none.
        Db::exec(QStringLiteral("delete from CustomerInfo"));
        for (const QString &table : recordTables())
            Db::exec(QStringLiteral("delete from ") + table);
        receipts.jobs.clear();
    }
    static void refuseMemberRowChanges()
    {
        // Aborts every update and delete of CustomerInfo, whichever of the two a window's save
        // uses.
        Db::exec(QStringLiteral("create trigger Busy1 before update on CustomerInfo begin select raise(abort, 'locked'); end"));
        Db::exec(QStringLiteral("create trigger Busy2 before delete on CustomerInfo begin select raise(abort, 'locked'); end"));
    }
    // A window's operation confirmed while the database refuses every change
    // of the member row, on a member card (and row) it may be made on; the
    // card is taken away before the undo when `cardLeaves`.
    struct RefusedTry
    {
        QString path;                        // the member's card
        std::unique_ptr<MemberCardWindow> w; // the window, still open
        QByteArray card;                     // the card before
        QVariantMap row;                     // the member row before
        QStringList atQuestion;              // the window's inputs at the question
        QPushButton *pressed = nullptr;      // the operation's button, for the next try
    };
    // Issues a member, opens the window and confirms its operation with the member row locked. It
    // records the card and row from before the operation, the inputs at the question, and the
    // button that was pressed.
    RefusedTry confirmRefused(const Window &window, bool cardLeaves)
    {
        auto content = sampleMember();
        // The card cancel window needs a card with no balance and no times left.
        if (QLatin1String(window.name) == QLatin1String("card cancel"))
            content.balance = content.times = 0; // a card that may be cancelled
        RefusedTry t;
        t.path = issue(content);
        t.w = window.open(*this);
        t.card = dump(t.path).bytes();
        t.row = member(number());
        // The question comes just before the write, so the inputs kept here are what the operation
        // used.
        program.dialogs.onShow = [&](const Dialogs::Record &record) {
            if (record.kind == Dialogs::Kind::Question)
                t.atQuestion = inputs(*t.w);
        };
        // The connections belong to this object, so they end when it goes out of scope. Meanwhile
        // they note the last button the confirm lambda clicked, so a later try can press it again.
        QObject watching; // ends the connections on return
        for (QPushButton *button : t.w->findChildren<QPushButton *>())
            QObject::connect(button, &QPushButton::clicked, &watching, [&t, button] { t.pressed = button; });
        program.dialogs.clear();
        program.dialogs.answer(true);
        // The triggers go in after the window has read the card and row, so only the save meets
        // them.
        refuseMemberRowChanges();
        {
            // The flaky reader is used only during the confirm. With `leaveAtNextLook` the card
            // leaves at the reader's next look, before the undo.
            FlakyReaderScope flaky;
            flaky.reader->leaveAtNextLook = cardLeaves;
            window.confirm(*t.w);
        }
        // The triggers are dropped before returning, so the caller's second try can save.
        Db::exec(QStringLiteral("drop trigger Busy1"));
        Db::exec(QStringLiteral("drop trigger Busy2"));
        program.dialogs.onShow = nullptr;
        return t;
    }
    // Every box and list choice of a window, as shown.
    static QStringList inputs(QWidget &w)
    {
        // Each line edit as name=text and each combo box as name=current text, in `findChildren`
        // order, so two snapshots of one window can be compared.
        QStringList out;
        for (const QLineEdit *box : w.findChildren<QLineEdit *>())
            out << box->objectName() + QLatin1Char('=') + box->text();
        for (const QComboBox *list : w.findChildren<QComboBox *>())
            out << list->objectName() + QLatin1Char('=') + list->currentText();
        return out;
    }
    const Dialogs::Record *lastWarning() const
    {
        const auto &all = program.dialogs.records();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->kind == Dialogs::Kind::Warning)
                return &*it;
        return nullptr;
    }
};

TEST_F(EveryMemberWindow, NewValuesComeFromTheCardNotFromWhatWasReadBefore)
{
    for (const Window &window : valueWindows()) {
        SCOPED_TRACE(window.name);
        const QString path = issue();
        auto w = window.open(*this);
        // Used elsewhere (another counter, the unattended terminal) after the
        // window read it: card and member row both moved on.
        edit(path, [](MifareCard &card) {
            // `MifareCard::valueBlock(value, block)` builds the value block: points 100, times 3
            // and balance 1000 instead of the figures the window read.
            card.setBlock(48, MifareCard::valueBlock(100, 48));
            card.setBlock(49, MifareCard::valueBlock(3, 49));
            card.setBlock(50, MifareCard::valueBlock(1000, 50));
        });
        // The row is moved on to the same figures, balance 10 yuan, so only stale figures held by
        // the window could tell them apart.
        Db::exec(QStringLiteral("update CustomerInfo set Balance='10',Budget1='3',Points1='100'"));
        program.dialogs.clear();
        program.dialogs.answer(true);
        window.confirm(*w);
        // Exactly one record, and the row matches the card. Together these show that the operation
        // was applied to the card's current values.
        EXPECT_EQ(records(), 1) << program.dialogs.texts().join(QLatin1Char('|')).toStdString();
        expectAgree(path);
        EXPECT_NE(std::tuple(value(path, 48), value(path, 49), value(path, 50)), std::tuple(100, 3, 1000))
            << "the operation changed the card";
        w->reject();
        Db::exec(QStringLiteral("delete from CustomerInfo"));
        // Removes the member and the records the value windows write, before the next window.
        for (const char *table : {"Deposit", "Prepaid", "PointCashback"})
            Db::exec(QStringLiteral("delete from ") + QLatin1String(table));
    }
}

// Each operation ends the record of its card change with its own rows: read
// again, the card is left as the operation made it.
TEST_F(EveryMemberWindow, ARecordedOperationLeavesNothingToSettle)
{
    for (const Window &window : valueWindows() + otherWindows()) {
        SCOPED_TRACE(window.name);
        auto content = sampleMember();
        // As in `confirmRefused`, the card to be cancelled is issued with no balance and no times.
        if (QLatin1String(window.name) == QLatin1String("card cancel"))
            content.balance = content.times = 0;
        const QString path = issue(content);
        auto w = window.open(*this);
        const QByteArray before = dump(path).bytes();
        program.dialogs.answer(true);
        window.confirm(*w);
        // The operation changed the card, and `pendingChanges()` at 0 shows that its record was
        // closed with the operation's own rows.
        EXPECT_NE(dump(path).bytes(), before) << program.dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(pendingChanges(), 0);
        w->reject();
        Db::exec(QStringLiteral("delete from CustomerInfo"));
    }
}

// The database refuses the operation's statements after the card was
// written: the card goes back, nothing is recorded, and the window keeps the
// member and what was typed, so that confirming again once the database takes
// it goes through (the card is presented again as usual).
TEST_F(EveryMemberWindow, RefusedSavePutsTheCardBackAndKeepsTheWindowForAnotherTry)
{
    for (const Window &window : valueWindows() + otherWindows()) {
        SCOPED_TRACE(window.name);
        // A refused save without the card leaving, so the undo can reach the card.
        auto [path, w, card, row, atQuestion, pressed] = confirmRefused(window, false);
        EXPECT_EQ(dump(path).bytes(), card) << "the card is as it was";
        EXPECT_EQ(member(number()), row);
        EXPECT_EQ(records(), 0);
        const Dialogs::Record *warning = lastWarning();
        ASSERT_TRUE(warning);
        // The exact note: the card was put back, nothing was recorded, and the database error code
        // is given.
        EXPECT_EQ(warning->text, QStringLiteral("对不起, 数据库保存失败, 卡片已恢复原状, 本次操作未记录!\n会员编号: ")
                                     + number()
                                     + QStringLiteral("\n原因: 数据库出错 (错误代码 1811).\n请稍后重新操作."));
        EXPECT_TRUE(receipts.jobs.isEmpty());
        ASSERT_FALSE(atQuestion.isEmpty());
        // Nothing typed or read is lost, so pressing the same button again repeats the operation.
        EXPECT_EQ(inputs(*w), atQuestion) << "member and input kept";
        EXPECT_EQ(w->edtTID->text(), number());

        ASSERT_TRUE(pressed);
        program.dialogs.answer(true);
        // The triggers are gone, so the second try writes the card and saves.
        pressed->click();
        EXPECT_NE(dump(path).bytes(), card) << "written on the second try";
        EXPECT_NE(member(number()), row);
        // For card cancel the figures are not compared.
        if (QLatin1String(window.name) != QLatin1String("card cancel"))
            expectAgree(path);
        w->reject();
        forgetMembers();
    }
}

// As above, but the card leaves the reader before it could be put back. The
// note says that nothing was recorded and that the card's next read puts it
// back, never that the card was written; member and input stay, and the next
// try, with the card laid down again, starts by putting the card back and
// makes the change once.
TEST_F(EveryMemberWindow, RefusedSaveWhoseCardLeftBeforeTheUndoKeepsTheWindowForAnotherTry)
{
    for (const Window &window : valueWindows() + otherWindows()) {
        SCOPED_TRACE(window.name);
        // Here the card leaves the reader before the undo, so the card keeps the change.
        auto [path, w, card, row, atQuestion, pressed] = confirmRefused(window, true);
        const QByteArray changed = dump(path).bytes();
        EXPECT_NE(changed, card) << "the card keeps the change until its next read";
        EXPECT_EQ(member(number()), row);
        EXPECT_EQ(records(), 0);
        const Dialogs::Record *warning = lastWarning();
        ASSERT_TRUE(warning);
        EXPECT_TRUE(warning->text.startsWith(QStringLiteral("对不起, 数据库保存失败, 卡片未能恢复原状, 本次操作未记录!\n会员编号: ")
                                             + number() + QLatin1Char('\n')))
            << warning->text.toStdString();
        // Where the card's current figures would go, the note says the card was no longer on the
        // reader and could not be put back.
        EXPECT_TRUE(warning->text.contains(QStringLiteral("\n原因: 数据库出错 (错误代码 1811).\n卡片现有:\n"
                                                          "卡片已不在读卡器上, 未能恢复\n")))
            << warning->text.toStdString();
        EXPECT_TRUE(warning->text.endsWith(QStringLiteral("\n此卡下次读卡时将自动恢复原状.\n请重新读卡后再操作.")))
            << warning->text.toStdString();
        // The note gives no line about contacting an administrator.
        EXPECT_FALSE(warning->text.contains(QStringLiteral("联系管理员"))) << warning->text.toStdString();
        EXPECT_TRUE(receipts.jobs.isEmpty());
        EXPECT_TRUE(w->isVisible()) << "kept open for another try";
        ASSERT_FALSE(atQuestion.isEmpty());
        EXPECT_EQ(inputs(*w), atQuestion) << "member and input kept";

        // Laid down again, the card is first put back and then changed once more, so it ends byte
        // for byte as after the first try.
        lay(path);
        ASSERT_TRUE(pressed);
        program.dialogs.answer(true);
        pressed->click();
        EXPECT_EQ(dump(path).bytes(), changed) << "the change made once";
        EXPECT_NE(member(number()), row);
        // At most one record, since card cancel may record in none of the listed tables.
        EXPECT_LE(records(), 1);
        EXPECT_EQ(pendingChanges(), 0);
        if (QLatin1String(window.name) != QLatin1String("card cancel"))
            expectAgree(path);
        w->reject();
        forgetMembers();
    }
}

TEST_F(EveryMemberWindow, AnotherProgramHoldingTheDatabasePastTheBusyTimeOut)
{
    const QString path = issue();
    auto w = open<MemberDeposit>();
    const QByteArray card = dump(path).bytes();
    w->edt2->setText(QStringLiteral("100"));
    {
        // A second connection to the same file takes an exclusive lock and holds it past the busy
        // time-out, while the deposit is confirmed.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backup"));
        other.setDatabaseName(Db::connection().databaseName());
        ASSERT_TRUE(other.open());
        QSqlQuery hold(other);
        ASSERT_TRUE(hold.exec(QStringLiteral("begin exclusive")));
        program.dialogs.answer(true);
        w->btn1->click();
        hold.exec(QStringLiteral("rollback"));
        other.close();
    }
    // Removed only after the scope, once no `QSqlDatabase` or query object uses the connection, as
    // Qt requires.
    QSqlDatabase::removeDatabase(QStringLiteral("backup"));
    EXPECT_EQ(dump(path).bytes(), card);
    EXPECT_EQ(member(number()).value(QStringLiteral("Balance")).toDouble(), 12.5);
    EXPECT_EQ(count(QStringLiteral("Deposit")), 0);
    // The note says the card was untouched because the change could not even be recorded.
    ASSERT_TRUE(lastWarning());
    // The change could not even be recorded: the card was never touched.
    EXPECT_EQ(lastWarning()->text, QStringLiteral("对不起, 数据库保存失败, 卡片未改动, 本次操作未记录!\n会员编号: ")
                                       + number()
                                       + QStringLiteral("\n原因: 另一程序正在使用数据库, 请稍后再试.\n请稍后重新操作."));
    w->reject();
}

TEST_F(EveryMemberWindow, CardThatCannotBePutBackIsToldWithWhatItHolds)
{
    FlakyReaderScope flaky;
    refuseMemberRowChanges();
    const QString path = issue();
    auto w = open<MemberDeposit>();
    // One more card change is accepted: the deposit turns 1250 into 11250 (112.5 yuan), and the
    // undo is refused.
    flaky.reader->changesLeft = 1; // the deposit goes on, the undo does not
    program.dialogs.answer(true);
    w->edt2->setText(QStringLiteral("100"));
    w->btn1->click();
    EXPECT_EQ(value(path, 50), 11250);
    EXPECT_EQ(member(number()).value(QStringLiteral("Balance")).toDouble(), 12.5);
    EXPECT_EQ(count(QStringLiteral("Deposit")), 0);
    ASSERT_TRUE(lastWarning());
    // The note lists the deposit, the error and what the card now holds next to what it held:
    // 112.5 against 12.5.
    EXPECT_EQ(lastWarning()->text, QStringLiteral("对不起, 数据库保存失败, 卡片未能恢复原状, 本次操作未记录!\n会员编号: ")
                                       + number()
                                       + QStringLiteral("\n存款金额: 100 元, 本次积分: 0\n原因: 数据库出错 (错误代码 1811).\n"
                                                        "卡片现有:\n余额 112.5 元 (原 12.5 元)\n"
                                                        "此卡下次读卡时将自动恢复原状.\n请重新读卡后再操作."));
    EXPECT_TRUE(w->isVisible()) << "nothing was recorded: kept for another try";
    EXPECT_EQ(w->edtTID->text(), number());
    EXPECT_EQ(w->edt2->text(), QStringLiteral("100"));

    // The card and the database take changes again: read again, the card is
    // put back first, and the deposit made then is recorded once.
    flaky.reader->changesLeft = -1;
    Db::exec(QStringLiteral("drop trigger Busy1"));
    Db::exec(QStringLiteral("drop trigger Busy2"));
    w->act1->trigger();
    EXPECT_EQ(value(path, 50), 1250);
    EXPECT_EQ(w->edtMoney->text(), QStringLiteral("12.5"));
    EXPECT_EQ(pendingChanges(), 0);
    program.dialogs.answer(true);
    w->edt2->setText(QStringLiteral("100"));
    // The new deposit is recorded once, and the card is back at 11250.
    w->btn1->click();
    EXPECT_EQ(count(QStringLiteral("Deposit")), 1);
    EXPECT_EQ(value(path, 50), 11250);
    expectAgree(path);
    EXPECT_EQ(pendingChanges(), 0);
}

TEST_F(EveryMemberWindow, CardHoldingLessThanTheOperationTakesIsRefusedAsItIs)
{
    // The card was used elsewhere down to less than the withdrawal: the card
    // layer refuses, whatever the window read before.
    const QString path = issue();
    auto w = open<Withdrawal>();
    // The card now holds 300 cents, 3 yuan, less than the 5-yuan withdrawal, although the window
    // read 12.5.
    edit(path, [](MifareCard &card) { card.setBlock(50, MifareCard::valueBlock(300, 50)); });
    const QByteArray card = dump(path).bytes();
    program.dialogs.answer(true);
    w->edt2->setText(QStringLiteral("5"));
    w->edtPW->setText(QStringLiteral("4321"));
    w->btn1->click();
    // The card is untouched, and the note gives the 3 yuan actually on it.
    EXPECT_EQ(dump(path).bytes(), card);
    EXPECT_EQ(count(QStringLiteral("Deposit")), 0);
    ASSERT_TRUE(lastWarning());
    EXPECT_EQ(lastWarning()->text,
              QStringLiteral("对不起, 卡内余额不足 (卡内现有 3 元), 本次操作未记录, 请重新读卡后再试!"));
    w->reject();
}

// Typed key by key as the operator types, into the box the window put the
// focus in: what the box shows there (the "0" of an amount, the points read,
// an amount just refused) is replaced by what is typed, and the operation
// takes what was typed.
TEST_F(EveryMemberWindow, TypingReplacesWhatTheBoxTheWindowFocusedShows)
{
    struct Case
    {
        const char *name;
        std::function<std::unique_ptr<MemberCardWindow>(EveryMemberWindow &)> open;
        const char *box, *shown;
        QStringList typed; // each followed by Enter; all but the last turned back
        int block, after;  // a value block the operation changes, and its value after it
    };
    // The expected results: deposit 1250 + 10000; withdrawal 1250 − 500; points 120 − 50 = 70; 50
    // points give 5 times, so 5 + 5; and the correction sets the points to 300. Each list starts
    // with the entries that are turned back.
    const Case cases[] = {
        {"deposit", opened<MemberDeposit>, "edt2", "0", {"0.5", "100"}, 50, 1250 + 10000},
        {"withdrawal", opened<Withdrawal>, "edt2", "0", {"0.0", "5"}, 50, 1250 - 500},
        {"points to balance", opened<PointCashing>, "edt2", "0", {"55", "50"}, 48, 120 - 50},
        {"points to times", opened<PointBackTime>, "edt2", "0", {"50"}, 49, 5 + 5},
        {"points correction", opened<PointSet>, "edtM", "120", {"300"}, 48, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = issue();
        auto w = c.open(*this);
        // The box the window is expected to focus, found by object name.
        auto *box = w->findChild<QLineEdit *>(QLatin1String(c.box));
        ASSERT_TRUE(box);
        // Only the withdrawal has a password box; it gets the member's password so the operation
        // can go through.
        if (auto *password = w->findChild<QLineEdit *>(QStringLiteral("edtPW")))
            password->setText(QStringLiteral("4321"));
        EXPECT_EQ(box->text(), QLatin1String(c.shown));
        // One yes only, for the question that follows the last, accepted entry.
        program.dialogs.answer(true); // the question, after the refusals
        w->activateWindow();          // as the desktop does when the read dialog closes
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        for (const QString &typed : c.typed) {
            // After each refusal the focus must be back in the same box.
            ASSERT_EQ(QApplication::focusWidget(), box);
            QTest::keyClicks(QApplication::focusWidget(), typed);
            // The typed text replaces what the box showed rather than being appended to it.
            EXPECT_EQ(box->text(), typed);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        EXPECT_EQ(value(path, c.block), c.after) << program.dialogs.texts().join(QLatin1Char('|')).toStdString();
        expectAgree(path);
        w->reject();
        forgetMembers();
    }
}

TEST_F(MemberCardWindowTest, WindowsWithoutTheMemberRowHaveNoNoteBox)
{
    issue();
    auto w = open<Withdrawal>();
    // Withdrawal has no note box, as a null member and no child named "edtNote", and the focus
    // goes to the amount box.
    EXPECT_EQ(w->edtNote, nullptr);
    EXPECT_EQ(w->findChild<QLineEdit *>(QStringLiteral("edtNote")), nullptr);
    EXPECT_EQ(w->focusWidget(), w->edt2);
    w->reject();
}

} // namespace
