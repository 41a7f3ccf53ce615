// The unattended counted-times terminal: which cards it refuses without a
// trace, what one charge writes, one charge per tap, and how it closes.

#include "CardFixture.h"
#include "FlakyReader.h"

#include "cashier/AutomationConsumption.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"

#include <QAction>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

namespace {

// 305419896 is 0x12345678 in decimal: the member number is the card's four serial bytes read as
// one number.
const QString kNumber = QStringLiteral("305419896"); // serial 12 34 56 78

class AutomationConsumptionTest : public CardTest
{
protected:
    // The clock is fixed at 10:00:00 on 2025-06-01 so record serials and dates are known in
    // advance. The customer row starts with Budget1 at 5, the figure a charge lowers along with
    // the card.
    void SetUp() override
    {
        CardTest::SetUp();
        Clock::setNow(QDateTime(QDate(2025, 6, 1), QTime(10, 0, 0)));
        Session::LoginUser = QStringLiteral("小王");
        Db::exec("insert into CustomerInfo(CardsName1,CName1,CardsType1,Budget1) values(?,?,?,?)",
                 {kNumber, "张三", "计次卡", 5});
    }

    // A member card with `times` counted times left, on the reader.
    QString layMember(qint32 times, const QString &validDate = QStringLiteral("2026/02/28"))
    {
        const QString path = layIssued();
        QXKVU::MemberCardContent m = sampleMember();
        m.times = times;
        m.validDate = validDate;
        // writeMemberCard returns an empty string when every write went through.
        EXPECT_TRUE(QXKVU::writeMemberCard(m).isEmpty());
        // Beeps from writing the card are cleared, so each test counts only the terminal's beeps.
        SimulatedReader::resetBeeps();
        return path;
    }
    qint32 cardTimes(const QString &path)
    {
        // Returns -1 when the times block is no valid value block.
        return MifareCard::valueOf(dump(path).block(QXKVU::MemberCard::Times)).value_or(-1);
    }
    static int rows() { return Db::scalar("select count(*) from ConsumerTimeRecord").toInt(); }
    // A card of 5 times that lost one without a record, taken away and laid
    // down again: the lost time goes back onto the card first, then this tap
    // is charged and recorded as any other.
    void tapAgainAfterALostTime(const QString &path)
    {
        // One poll with no card ends the earlier tap, so the card laid next counts as a new tap.
        SimulatedReader::takeAway(folder);
        terminal.tmr1Timer();
        lay(path);
        // Dialogs from the earlier failure are dropped, so the first text is the restore note.
        program.dialogs.clear();
        terminal.tmr1Timer();
        ASSERT_FALSE(program.dialogs.records().isEmpty());
        EXPECT_TRUE(program.dialogs.texts().first().contains(QStringLiteral("余次: 已由 4 恢复为 5")))
            << program.dialogs.texts().join('|').toStdString();
        // The card is put back to 5, then this tap takes one: 4 on the card, 4 in Budget1, and the
        // single row belongs to this tap.
        EXPECT_EQ(cardTimes(path), 4);
        EXPECT_EQ(budget(), "4");
        EXPECT_EQ(rows(), 1);
        EXPECT_EQ(pendingChanges(), 0);
    }
    static QString budget() { return Db::scalar("select Budget1 from CustomerInfo where CardsName1=?", {kNumber}).toString(); }

    // Constructing the terminal starts its poll timer; the tests call tmr1Timer directly instead
    // of waiting for it.
    AutomationConsumption terminal;
};

TEST_F(AutomationConsumptionTest, RefusedCardsLeaveNoTrace)
{
    struct Case
    {
        const char *what;
        std::function<void(const QString &path)> spoil;
        qint32 times;
    };
    // Each case spoils an issued card in one way. Block 2 set to False stops it, and a changed
    // block 1 makes it another installation's. Block 5 holds the valid date, and both today and
    // yesterday are refused. A blacklist row refuses the number.
    const Case cases[] = {
        {"no times left", [](const QString &) {}, 0},
        {"stopped", [](const QString &path) { edit(path, [](MifareCard &c) { c.setBlock(2, QXKVU::textBlock("False")); }); }, 3},
        {"another installation's",
         [](const QString &path) { edit(path, [](MifareCard &c) { c.setBlock(1, QByteArray::fromHex("0102030405060708090A0B0C0D0E0F10")); }); },
         3},
        {"valid until today",
         [](const QString &path) { edit(path, [](MifareCard &c) { c.setBlock(5, QXKVU::textBlock("2025/06/01")); }); }, 3},
        {"valid until yesterday",
         [](const QString &path) { edit(path, [](MifareCard &c) { c.setBlock(5, QXKVU::textBlock("2025/05/31")); }); }, 3},
        {"blacklisted", [](const QString &) { Db::exec("insert into MBlackList(CardNo) values(?)", {kNumber}); }, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = layMember(c.times);
        c.spoil(path);
        // Two polls run with the card lying there, and neither the first look nor the repeat may
        // charge.
        terminal.tmr1Timer();
        terminal.tmr1Timer();
        EXPECT_EQ(cardTimes(path), c.times);
        EXPECT_EQ(rows(), 0);
        EXPECT_EQ(budget(), "5");
        EXPECT_EQ(SimulatedReader::beeps(), 0);
        // The blacklist is emptied each round so that only the blacklisted case sees it.
        Db::exec("delete from MBlackList");
    }

    // A blank card and then no card at all give no row, no beep and no dialog.
    const QString blank = layBlank(QStringLiteral("blank"));
    terminal.tmr1Timer();
    SimulatedReader::takeAway(folder);
    terminal.tmr1Timer(); // and no card at all
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(SimulatedReader::beeps(), 0);
    EXPECT_TRUE(program.dialogs.records().isEmpty());
}

TEST_F(AutomationConsumptionTest, LastTimeIsChargedOnceWithItsRow)
{
    const QString path = layMember(1);
    // The last remaining time is taken: the card and Budget1 both go to 0, with one beep.
    terminal.tmr1Timer();
    EXPECT_EQ(cardTimes(path), 0);
    EXPECT_EQ(budget(), "0");
    EXPECT_EQ(SimulatedReader::beeps(), 1);
    const auto all = Db::rows("select * from ConsumerTimeRecord");
    ASSERT_EQ(all.size(), 1);
    const QVariantMap row = all.first();
    // The serial is TCP followed by the clock as yyyyMMddhhmmss. CardType does not come from the
    // member row's CardsType1, which holds a different text.
    EXPECT_EQ(row.value("SerialNO").toString(), "TCP20250601100000");
    EXPECT_EQ(row.value("CardName1").toString(), kNumber);
    EXPECT_EQ(row.value("MemberName").toString(), "张三");
    EXPECT_EQ(row.value("CardType").toString(), "储值/折扣/计次卡");
    EXPECT_EQ(row.value("CTimes").toString(), "1");
    EXPECT_EQ(row.value("Operator1").toString(), "小王");
    EXPECT_EQ(row.value("QueryDate").toString(), "2025/06/01");
    EXPECT_EQ(row.value("AddDateTime").toString(), "20250601100000");

    // Taken away and laid down again: refused now, it has no time left.
    SimulatedReader::takeAway(folder);
    terminal.tmr1Timer();
    lay(path);
    // There is no dialog: a card with no time left is refused without a note.
    terminal.tmr1Timer();
    EXPECT_EQ(cardTimes(path), 0);
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(program.dialogs.records().isEmpty());
}

// A tap in the same second as another use takes the next free second, and is
// stamped with its own.
TEST_F(AutomationConsumptionTest, ATapInTheSecondOfAnotherUseTakesTheNextSerial)
{
    // A record already holds the serial for 10:00:00, so this tap's serial moves on to 10:00:01
    // while AddDateTime keeps the real second.
    Db::exec("insert into ConsumerTimeRecord(SerialNO,CardName1,AddDateTime) "
             "values('TCP20250601100000','-','20250601100000')");
    layMember(5);
    terminal.tmr1Timer();
    const auto row = Db::row("select SerialNO,AddDateTime from ConsumerTimeRecord where CardName1=?", {kNumber});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value("SerialNO").toString(), "TCP20250601100001");
    EXPECT_EQ(row->value("AddDateTime").toString(), "20250601100000");
}

TEST_F(AutomationConsumptionTest, OneChargePerTap)
{
    const QString path = layMember(5);
    terminal.tmr1Timer();
    // Time passing with the card still lying there does not make a new tap.
    Clock::advance(3);
    terminal.tmr1Timer(); // still lying there
    EXPECT_EQ(cardTimes(path), 4);
    EXPECT_EQ(rows(), 1);

    SimulatedReader::takeAway(folder);
    Clock::advance(3);
    terminal.tmr1Timer();
    lay(path);
    Clock::advance(3);
    terminal.tmr1Timer();
    EXPECT_EQ(cardTimes(path), 3);
    EXPECT_EQ(budget(), "3");
    EXPECT_EQ(rows(), 2);

    // Another card between two taps of the first also counts as taking it away.
    const QString other = make(QStringLiteral("other"), QByteArray::fromHex("0A0B0C0D"));
    // Laying another card replaces the first on the reader, so the first card laid again is a new
    // tap.
    lay(other);
    terminal.tmr1Timer();
    lay(path);
    terminal.tmr1Timer();
    EXPECT_EQ(cardTimes(path), 2);
    EXPECT_EQ(rows(), 3);
}

TEST_F(AutomationConsumptionTest, UnreadableNameAndUnknownMemberAreStillCharged)
{
    Db::exec("delete from CustomerInfo");
    const QString path = layMember(2);
    // Sector 3 no longer opens with the shop key and the member row is gone, yet the tap is still
    // charged.
    edit(path, [](MifareCard &c) { c.setKeys(3, foreignKey(), foreignKey()); });
    terminal.tmr1Timer();
    EXPECT_EQ(cardTimes(path), 1);
    const QVariantMap row = Db::rows("select * from ConsumerTimeRecord").value(0);
    EXPECT_EQ(row.value("MemberName").toString(), "");
    EXPECT_EQ(row.value("CardType").toString(), "储值/折扣/计次卡");
}

TEST_F(AutomationConsumptionTest, DatabaseFailureAfterTheCardPutsTheTimeBack)
{
    const QString path = layMember(3);
    const QByteArray before = dump(path).bytes();
    // Renaming the table makes the record's insert fail after the card was charged. Error code 1
    // in the note is SQLite's generic error.
    Db::exec("alter table ConsumerTimeRecord rename to Gone");
    terminal.tmr1Timer();
    EXPECT_EQ(dump(path).bytes(), before) << "the time is back on the card";
    EXPECT_EQ(budget(), "5") << "nothing half-written";
    EXPECT_EQ(program.dialogs.texts(),
              QStringList{QStringLiteral("对不起, 数据库保存失败, 卡片已恢复原状, 本次消费未记录!\n会员编号: ") + kNumber
                          + QStringLiteral("\n原因: 数据库出错 (错误代码 1).\n请稍后重新消费.")});
    // The poll timer keeps running after the note.
    EXPECT_TRUE(terminal.tmr1->isActive());
    terminal.tmr1Timer();
    // The card still lying there is the same tap, so the failed charge is not tried again.
    EXPECT_EQ(cardTimes(path), 3) << "not tried again until the card leaves the reader";
}

TEST_F(AutomationConsumptionTest, CardLeavingRightAfterTheChargeIsSaidAndTheTapNotTriedAgain)
{
    const QString path = layMember(5);
    {
        // The flaky reader is in place only within this block.
        FlakyReaderScope flaky;
        flaky.reader->leaveAfter = 1; // taken away as soon as the time was taken off
        terminal.tmr1Timer();
    }
    EXPECT_EQ(cardTimes(path), 4) << "the card lost the time";
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(budget(), "5");
    EXPECT_EQ(program.dialogs.texts(),
              QStringList{QStringLiteral("对不起, 写卡失败, 卡片未能恢复原状, 本次消费未记录!\n会员编号: ") + kNumber
                          + QStringLiteral("\n卡片现有:\n卡片已不在读卡器上, 未能恢复\n余次 (无法读取) (原 5)\n"
                                           "此卡下次读卡时将自动恢复原状.\n请重新读卡后再消费.")});
    EXPECT_TRUE(terminal.tmr1->isActive());
    // The card is laid again without any poll seeing the reader empty, so it still counts as the
    // same tap.
    lay(path); // back on the reader while the note was shown
    terminal.tmr1Timer();
    EXPECT_EQ(cardTimes(path), 4) << "the same tap is not charged again";
    EXPECT_EQ(rows(), 0);

    tapAgainAfterALostTime(path);
}

// The database refuses the use after the time was taken off, and the card
// leaves before the time could go back: nothing was recorded, and nobody is
// asked to record it by hand. Laid down again, the card gets the time back
// and the tap is charged and recorded once.
TEST_F(AutomationConsumptionTest, RefusedUseWhoseCardLeftBeforeTheUndoIsChargedOnceWhenLaidDownAgain)
{
    const QString path = layMember(5);
    // The trigger fails every insert into ConsumerTimeRecord. 1811 in the note is SQLite's
    // extended code for a constraint raised by a trigger.
    Db::exec("create trigger refuse before insert on ConsumerTimeRecord begin select raise(fail,'disk full'); end");
    {
        FlakyReaderScope flaky;
        // The card is gone at the reader's next look, so the time taken off cannot be put back.
        flaky.reader->leaveAtNextLook = true;
        terminal.tmr1Timer();
    }
    // The trigger is dropped before the re-tap so that the second charge can be recorded.
    Db::exec("drop trigger refuse");
    EXPECT_EQ(cardTimes(path), 4) << "the card lost the time";
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(budget(), "5");
    EXPECT_EQ(program.dialogs.texts(),
              QStringList{QStringLiteral("对不起, 数据库保存失败, 卡片未能恢复原状, 本次消费未记录!\n会员编号: ") + kNumber
                          + QStringLiteral("\n扣除次数: 1\n原因: 数据库出错 (错误代码 1811).\n卡片现有:\n"
                                           "卡片已不在读卡器上, 未能恢复\n余次 4 (原 5)\n"
                                           "此卡下次读卡时将自动恢复原状.\n请重新读卡后再消费.")});
    EXPECT_TRUE(terminal.tmr1->isActive());
    tapAgainAfterALostTime(path);
}

TEST_F(AutomationConsumptionTest, PollsEveryThreeSecondsAndClosesByDoubleClickOrEsc)
{
    EXPECT_TRUE(terminal.tmr1->isActive());
    // The terminal polls every 3000 ms in a frameless window of 300 by 150.
    EXPECT_EQ(terminal.tmr1->interval(), 3000);
    EXPECT_EQ(terminal.size(), QSize(300, 150));
    EXPECT_TRUE(terminal.windowFlags() & Qt::FramelessWindowHint);

    terminal.show();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    // A double click on the image rejects the dialog.
    QApplication::sendEvent(terminal.img1, &dbl);
    EXPECT_FALSE(terminal.isVisible());
    EXPECT_EQ(terminal.result(), QDialog::Rejected);

    // A second instance is used because the first is already closed; it shows that Esc closes the
    // terminal too.
    AutomationConsumption second;
    second.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&second, &esc);
    EXPECT_FALSE(second.isVisible());
}

TEST_F(AutomationConsumptionTest, MenuOpensItAfterTheQuestion)
{
    ICSystem window;
    QString opened;
    // This runs once the opened window's modal loop starts; rejecting the window lets the menu
    // action return.
    QTimer::singleShot(0, [&] {
        if (auto *w = qobject_cast<AutomationConsumption *>(QApplication::activeModalWidget())) {
            opened = w->windowTitle();
            w->reject();
        }
    });
    // Answers yes to the question the menu asks before it opens the terminal.
    program.dialogs.answer(true);
    window.mainMenu->item("N104")->trigger();
    EXPECT_EQ(opened, "计次消费(自动化)");
}

} // namespace
