/*
 * Tests MembershipPinCard, whose btn1 cancels a member card and whose btn3 stops it permanently,
 * plus the main-menu items that open the upkeep windows. Each test issues a sample card through
 * the fixture and opens the window so it reads the card. It then answers the confirmation and
 * checks the card dump, the CustomerInfo row, the MemberAddAndDelRecords history and the dialog
 * texts. Cancel needs zero balance and times on the card at the moment of the click. It zeroes the
 * member blocks and leaves a card that can be issued again. Stop writes False into block 2 only,
 * after which the seven member windows tested all refuse the card.
 */
#include "MemberWindowFixture.h"
#include "FlakyReader.h"

#include "cards/ReadCard.h"
#include "members/MemberInfoSet.h"
#include "members/MemberPWSet.h"
#include "members/MemberValidSet.h"
#include "members/MembershipPinCard.h"
#include "prepaid/MemberDeposit.h"
#include "prepaid/MemberMTDeposit.h"
#include "prepaid/Withdrawal.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

class MembershipPinCardTest : public MemberWindowTest
{
protected:
    // Replaces the three card values on the sample member. Balance and times decide whether cancel
    // is allowed, while points are only shown in edtPoints.
    static QXKVU::MemberCardContent withValues(qint32 balance, qint32 times, qint32 points)
    {
        auto content = sampleMember();
        content.balance = balance;
        content.times = times;
        content.points = points;
        return content;
    }
    // Counts the history rows for the current number() that carry the given Behavior text.
    int history(const QString &behavior)
    {
        return Db::scalar(QStringLiteral("select count(*) from MemberAddAndDelRecords where CardNO=? and Behavior=?"),
                          {number(), behavior})
            .toInt();
    }
};

TEST_F(MembershipPinCardTest, CancelWipesACardWithoutMoneyOrTimesAndTheCardCanBeIssuedAgain)
{
    // With 500 points but zero balance and times, the cancel is allowed. The Deposit row shows
    // that only the member row is removed, not the member's other records.
    const QString card = issue(withValues(0, 0, 500));
    Db::exec(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash) values('1',?,'10')"), {number()});
    auto w = open<MembershipPinCard>();
    EXPECT_EQ(w->edtPoints->text(), QStringLiteral("500"));
    program.dialogs.answer(true);
    w->btn1->click();

    EXPECT_EQ(program.dialogs.records().first().kind, Dialogs::Kind::Question);
    EXPECT_EQ(program.dialogs.records().first().caption, QStringLiteral("销卡确认"));
    EXPECT_EQ(program.dialogs.records().first().text,
              QStringLiteral("您正在将会员 ''") + number() + QStringLiteral("'' 进行销卡, 是否继续?"));
    const MifareCard dumped = dump(card);
    // These data blocks are all zeroed, including block 1, which a later test reads as the issuer
    // id.
    for (int block : {1, 2, 4, 5, 6, 12, 13, 20, 21, 22})
        EXPECT_EQ(dumped.block(block), QByteArray(16, '\0')) << block;
    // The three value blocks read back as value 0 after the wipe.
    for (int block : {48, 49, 50})
        EXPECT_EQ(value(card, block), 0) << block;
    EXPECT_TRUE(member(number()).isEmpty());
    EXPECT_EQ(history(QStringLiteral("销卡")), 1);
    const auto row = Db::row(QStringLiteral("select * from MemberAddAndDelRecords"));
    EXPECT_EQ(row->value(QStringLiteral("Operator")).toString(), QStringLiteral("admin"));
    EXPECT_EQ(row->value(QStringLiteral("ADDDate")).toString(), QStringLiteral("2024/05/06"));
    EXPECT_EQ(row->value(QStringLiteral("Datetimes")).toString(), QStringLiteral("2024/05/06 10:20:30"));
    EXPECT_EQ(count(QStringLiteral("Deposit")), 1) << "the member's other rows stay";
    EXPECT_FALSE(w->isVisible()) << "auto close";

    // A non-empty WriteDogID result is taken as the card being accepted as blank once more.
    EXPECT_FALSE(QXKVU::WriteDogID().isEmpty()) << "a blank card again";
}

// A card whose issue stopped inside the value sector (no balance or times
// block, no member row) is not cancelled: the note says it is issued again.
// With a member row the usual note stays.
TEST_F(MembershipPinCardTest, CancelOfACardWhoseIssueStoppedSaysItIsIssuedAgain)
{
    // layIssued plus initialising only the Points value block reproduces an issue that stopped
    // inside the value sector. The balance and times blocks cannot be read as values.
    const QString card = layIssued();
    ASSERT_TRUE(QXKVU::authenticate(QXKVU::sectorOf(QXKVU::MemberCard::Points)));
    ASSERT_TRUE(QXKVU::initValue(QXKVU::MemberCard::Points, 0));
    const QByteArray before = dump(card).bytes();
    // Runs once without a CustomerInfo row for the number and once with one. The row changes only
    // which refusal text appears, never the card.
    for (const bool row : {false, true}) {
        SCOPED_TRACE(row ? "member row" : "no member row");
        if (row)
            Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,CName1) values(?,'张三')"), {number()});
        auto w = open<MembershipPinCard>();
        program.dialogs.clear();
        w->btn1->click();
        EXPECT_EQ(program.dialogs.texts(),
                  QStringList{row ? QStringLiteral("对不起, 未能读取卡片的积分、余次或余额, 请重新读卡后再操作!")
                                  : QStringLiteral("对不起, 未能读取卡片的余额或余次, 不能销卡! "
                                                   "此卡没有会员资料, 可直接用此卡重新发卡.")});
        // In both runs the card bytes are exactly as before the click.
        EXPECT_EQ(dump(card).bytes(), before);
    }
}

// The card leaves the reader part way through the wipe: the window says the
// card could not be put back, the member stays, and the card, which still
// carries this shop's issuer id, is read and cancelled again.
TEST_F(MembershipPinCardTest, CardTakenAwayDuringTheWipeIsSaidAndCancelledAgain)
{
    const QString card = issue(withValues(0, 0, 500));
    // Kept so the test can show block 1 survives the interrupted wipe.
    const QByteArray issuerId = dump(card).block(1);
    auto w = open<MembershipPinCard>();
    {
        // The flaky reader drops the card after leaveAfter writes. A value of 1 lets only the
        // first wipe write through, and that write lands on block 4.
        FlakyReaderScope flaky;
        flaky.reader->leaveAfter = 1;
        program.dialogs.clear();
        program.dialogs.answer(true);
        w->btn1->click();
    }
    EXPECT_EQ(dump(card).block(4), QByteArray(16, '\0')) << "the card took the first write";
    // Block 1 still carries the issuer id, which is why the card laid back is read as a member
    // card and can be cancelled.
    EXPECT_EQ(dump(card).block(1), issuerId);
    EXPECT_FALSE(member(number()).isEmpty());
    EXPECT_EQ(history(QStringLiteral("销卡")), 0);
    ASSERT_FALSE(program.dialogs.texts().isEmpty());
    EXPECT_TRUE(program.dialogs.texts().last().contains(QStringLiteral("卡片已不在读卡器上, 未能恢复")))
        << program.dialogs.texts().last().toStdString();

    // Puts the same card back on the reader for a fresh window and a second cancel.
    lay(card);
    ASSERT_FALSE(QXKVU::ReadUID().isEmpty()) << "the card laid back is this shop's member card";
    w = open<MembershipPinCard>();
    program.dialogs.clear();
    program.dialogs.answer(true);
    w->btn1->click();
    EXPECT_EQ(dump(card).block(1), QByteArray(16, '\0'));
    EXPECT_TRUE(member(number()).isEmpty());
    EXPECT_EQ(history(QStringLiteral("销卡")), 1);
}

TEST_F(MembershipPinCardTest, CancelIsRefusedBeforeTheQuestionWhileTheCardHoldsMoneyOrTimes)
{
    // No answer is queued in these cases, and texts() holds only the refusal, which shows the
    // balance and times check runs before the question.
    const struct
    {
        qint32 balance, times;
        QString refusal;
    } cases[] = {
        {50, 0, QStringLiteral("对不起, 卡片余额不为 0 , 不允许进行销卡!")},
        {0, 1, QStringLiteral("对不起, 卡片余次不为 0 , 不允许进行销卡!")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        const QString card = issue(withValues(c.balance, c.times, 0));
        auto w = open<MembershipPinCard>();
        program.dialogs.clear();
        w->btn1->click();
        EXPECT_EQ(program.dialogs.texts(), QStringList{c.refusal});
        // Block 2 still holds True, so the refused cancel does not stop the card either.
        EXPECT_EQ(dump(card).block(2), QXKVU::textBlock(QStringLiteral("True")));
        EXPECT_FALSE(member(number()).isEmpty());
        EXPECT_EQ(count(QStringLiteral("MemberAddAndDelRecords")), 0);
        w->reject();
        // Clears the member row so the next case starts with only its own card's member.
        Db::exec(QStringLiteral("delete from CustomerInfo"));
    }
}

// The window reads zero balance and times on opening. The test shows the card is checked again
// when btn1 is clicked.
TEST_F(MembershipPinCardTest, CardThatTookMoneyOrTimesSinceItWasReadIsNotCancelled)
{
    const struct
    {
        int block;
        QString refusal;
    } cases[] = {
        {QXKVU::MemberCard::Balance, QStringLiteral("对不起, 卡片余额不为 0 , 不允许进行销卡!")},
        {QXKVU::MemberCard::Times, QStringLiteral("对不起, 卡片余次不为 0 , 不允许进行销卡!")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.block);
        const QString card = issue(withValues(0, 0, 0));
        auto w = open<MembershipPinCard>();
        // A deposit or a recharge elsewhere after the window read the card.
        edit(card, [&](MifareCard &m) { m.setBlock(c.block, MifareCard::valueBlock(500, quint8(c.block))); });
        const QByteArray before = dump(card).bytes();
        program.dialogs.clear();
        program.dialogs.answer(true);
        w->btn1->click();
        EXPECT_EQ(program.dialogs.texts().last(), c.refusal);
        EXPECT_EQ(dump(card).bytes(), before);
        EXPECT_FALSE(member(number()).isEmpty());
        EXPECT_EQ(count(QStringLiteral("MemberAddAndDelRecords")), 0);
        w->reject();
        Db::exec(QStringLiteral("delete from CustomerInfo"));
    }
}

TEST_F(MembershipPinCardTest, WithoutAMemberOrWithAnotherCardNothingIsWritten)
{
    // IsICCard false and a plain show leave the window with no member, so both buttons give the
    // no-member warning.
    Session::IsICCard = false;
    {
        MembershipPinCard w;
        w.show();
        w.btn1->click();
        w.btn3->click();
        EXPECT_EQ(program.dialogs.texts(), QStringList(2, QStringLiteral("对不起, 未发现会员信息, 请先读卡!")));
        w.reject();
    }
    Session::IsICCard = true;
    const QString a = issue(withValues(0, 0, 0));
    // A second card under another serial and number, used as the wrong card at click time.
    const QString b = issue(QStringLiteral("b"), QByteArray::fromHex("0000BBBB"), withValues(0, 0, 0));
    const std::pair<QString, QString> operations[] = {
        {QStringLiteral("btn1"), QStringLiteral("对不起, 销卡失败, 读取会员编号不符, 请检查后重新读卡！")},
        {QStringLiteral("btn3"), QStringLiteral("对不起, 会员停用失败, 读取会员编号不符, 请检查后重新读卡！")},
    };
    // The window reads card a, then b is laid in its place. Each button's re-read finds a
    // different member number and warns instead of writing.
    for (const auto &[button, warning] : operations) {
        lay(a);
        auto w = open<MembershipPinCard>();
        lay(b);
        program.dialogs.clear();
        program.dialogs.answer(true);
        w->findChild<QPushButton *>(button)->click();
        EXPECT_EQ(program.dialogs.records().last().kind, Dialogs::Kind::Warning);
        EXPECT_EQ(program.dialogs.records().last().text, warning);
        // The member loaded from card a stays in edtTID after the warning.
        EXPECT_EQ(w->edtTID->text(), number()) << "member kept";
        w->reject();
    }
    for (const QString &card : {a, b})
        EXPECT_EQ(dump(card).block(2), QXKVU::textBlock(QStringLiteral("True")));
    EXPECT_EQ(count(QStringLiteral("CustomerInfo")), 2);
    EXPECT_EQ(count(QStringLiteral("MemberAddAndDelRecords")), 0);
}

TEST_F(MembershipPinCardTest, StopMarksOnlyBlockTwoAndEveryMemberWindowRefusesTheCard)
{
    const QString card = issue();
    const MifareCard before = dump(card);
    {
        auto w = open<MembershipPinCard>();
        program.dialogs.answer(true);
        w->btn3->click();
        EXPECT_EQ(program.dialogs.records().first().caption, QStringLiteral("永久停用"));
        EXPECT_EQ(program.dialogs.records().first().text,
                  QStringLiteral("您准备将会员 ''") + number() + QStringLiteral("'' 进行永久停用, 是否继续?"));
        EXPECT_FALSE(w->isVisible());
    }
    const MifareCard after = dump(card);
    EXPECT_EQ(after.block(2), QXKVU::textBlock(QStringLiteral("False")));
    // Compares blocks 1 to 63 except block 2. Block 0 is the manufacturer block of a MIFARE
    // Classic card.
    for (int block = 1; block < 64; ++block)
        if (block != 2) {
            EXPECT_EQ(after.block(block), before.block(block)) << block;
        }
    EXPECT_FALSE(member(number()).isEmpty());
    EXPECT_EQ(count(QStringLiteral("MemberAddAndDelRecords")), 0);

    // The read dialog of each member window keeps waiting until cancelled.
    const std::pair<const char *, std::function<MemberCardWindow *()>> windows[] = {
        {"deposit", [] { return new MemberDeposit; }},   {"recharge", [] { return new MemberMTDeposit; }},
        {"withdrawal", [] { return new Withdrawal; }},   {"password", [] { return new MemberPWSet; }},
        {"cancel", [] { return new MembershipPinCard; }}, {"data", [] { return new MemberInfoSet; }},
        {"renewal", [] { return new MemberValidSet; }},
    };
    for (const auto &[name, make] : windows) {
        SCOPED_TRACE(name);
        std::unique_ptr<MemberCardWindow> w(make());
        // Once the read dialog is up, it is cancelled after it has looked at
        // the card three times more.
        bool waited = false;
        // Polls every 10 ms until a ReadCard dialog is the active modal widget, then stops polling
        // and hooks onto that dialog's tmr1.
        QTimer look;
        look.setInterval(10);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<ReadCard *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            look.stop();
            // The count is shared, so the tmr1 handler keeps its own copy after this outer lambda
            // returns.
            auto looks = std::make_shared<int>(0);
            QObject::connect(dialog->findChild<QTimer *>(QStringLiteral("tmr1")), &QTimer::timeout, dialog,
                             [&waited, dialog, looks] {
                                 // By the third tmr1 tick with the dialog still up, the stopped
                                 // card has been looked at and not taken. The dialog is rejected
                                 // and waited is set.
                                 if (++*looks == 3 && dialog->isVisible()) {
                                     waited = true;
                                     dialog->reject();
                                 }
                             });
        });
        look.start();
        // show starts the window's card read, whose modal ReadCard dialog is what the look timer
        // finds.
        w->show();
        EXPECT_TRUE(waitUntil([&] { return waited; }));
        // No window takes the stopped card, so edtTID stays empty.
        EXPECT_TRUE(w->edtTID->text().isEmpty());
        w->reject();
    }
}

TEST_F(MembershipPinCardTest, MainMenuItemsOpenTheUpkeepWindows)
{
    // IsICCard is off and DeptName is set before the main window is built, so the menu items are
    // opened without a card on the reader.
    Session::IsICCard = false;
    Session::DeptName = QStringLiteral("超级用户");
    ICSystem window;
    const std::pair<const char *, const char *> items[] = {
        {"N63", "MemberPWSet"},   {"N64", "MembershipPinCard"}, {"N65", "MemberValidSet"},
        {"N66", "MemberCardSet"}, {"N69", "MemberInfoSet"},
    };
    for (const auto &[item, windowName] : items) {
        QString opened;
        // The zero-delay shot runs inside the modal loop that trigger opens. It records the modal
        // widget's objectName and closes it so that trigger returns.
        QTimer::singleShot(0, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                opened = w->objectName();
                w->close();
            }
        });
        window.mainMenu->item(QString::fromLatin1(item))->trigger();
        // Object names identify which upkeep window each menu item opened.
        EXPECT_EQ(opened, QString::fromLatin1(windowName)) << item;
    }
}

} // namespace
