/*
 * Tests the four card windows through one table, kinds, which pairs each window with a factory,
 * the static variable it fills and whether it wants a blank or an issued card. Each test lays
 * simulated cards in the CardTest folder and opens a window. It then drives the window's polling
 * timer tmr1 by hooking counters or card swaps onto its timeout signal. Afterwards it checks the
 * dialog result, the static result variable, the reader's beep count and, for foreign keys, the
 * captured log. A window looks at the reader once when it opens and again at each poll. A refused
 * card beeps and empties the result, while the right card accepts the dialog.
 */
#include "CardFixture.h"
#include "LogCapture.h"

#include "cards/KillCard.h"
#include "cards/ReadCard.h"
#include "cards/SetCardInfo.h"
#include "cards/WriteCard.h"
#include "foundation/Database.h"
#include "foundation/Session.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// The four windows, with their result variables and the card each accepts.
struct Kind
{
    const char *name;
    // Factory that returns a new window through the common base CardDialog.
    std::function<std::unique_ptr<CardDialog>()> make;
    // Points at the static QString that window fills; it is seeded before opening and checked
    // after.
    QString *result;
    // True only for WriteCard, which wants an unissued card; layGood picks layBlank or layIssued
    // by it.
    bool wantsBlank;
    // Expected window title, read as UTF-8.
    const char *caption;
};

const Kind kinds[] = {
    {"ReadCard", [] { return std::make_unique<ReadCard>(); }, &ReadCard::ICUID, false, "ReadCard"},
    {"WriteCard", [] { return std::make_unique<WriteCard>(); }, &WriteCard::ICUID, true, "发卡"},
    {"KillCard", [] { return std::make_unique<KillCard>(); }, &KillCard::Kill_ICUID, false, "KillCard"},
    {"SetCardInfo", [] { return std::make_unique<SetCardInfo>(); }, &SetCardInfo::Set_ICUID, false, "写卡"},
};

class CardDialogs : public CardTest
{
protected:
    // The right card for the window on the reader.
    void layGood(const Kind &kind, const QByteArray &serial = QByteArray::fromHex("00000102"))
    {
        // Either way the card file is named "good", and each test removes it after use.
        if (kind.wantsBlank)
            layBlank(QStringLiteral("good"), serial);
        else
            layIssued(QStringLiteral("good"), serial);
    }
};

TEST_F(CardDialogs, CardLaidBeforeOpeningIsAcceptedAtTheFirstLook)
{
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        layGood(kind);
        SimulatedReader::resetBeeps();
        *kind.result = QStringLiteral("old");
        auto dialog = kind.make();
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(kind.caption));
        EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(dialog->size(), QSize(300, 150));
        EXPECT_EQ(dialog->tmr1->interval(), 300);
        EXPECT_TRUE(dialog->tmr1->isActive()) << "polls from creation";
        // btn1 sits off-screen at -21,-21, out of sight but still clickable from code, as the
        // cancel test does.
        EXPECT_EQ(dialog->btn1->geometry(), QRect(-21, -21, 20, 20));
        EXPECT_EQ(*kind.result, QStringLiteral("old"));

        // Accepted as it opens, without waiting for the timer.
        int ticks = 0;
        // ticks counts timer firings; zero after opening shows the acceptance came from the look
        // at opening.
        QObject::connect(dialog->tmr1, &QTimer::timeout, [&ticks] { ++ticks; });
        dialog->open();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(ticks, 0);
        // 00 00 01 02 read as one big-endian number is 0x102 = 258.
        EXPECT_EQ(*kind.result, QStringLiteral("258")) << "the member number of 00 00 01 02";
        EXPECT_FALSE(dialog->tmr1->isActive());
        // An accepted card does not beep.
        EXPECT_EQ(SimulatedReader::beeps(), 0);

        // The same modally, as the windows open it.
        *kind.result = QStringLiteral("old");
        auto modal = kind.make();
        QObject::connect(modal->tmr1, &QTimer::timeout, [&ticks] { ++ticks; });
        // WriteCard has marked its blank card by now, so that file is replaced by a new blank card
        // 00000103, which reads as 259; the other windows reuse the issued card.
        if (kind.wantsBlank) {
            QFile::remove(SimulatedReader::cardFile(folder, QStringLiteral("good")));
            layGood(kind, QByteArray::fromHex("00000103"));
        }
        ASSERT_EQ(modal->exec(), QDialog::Accepted);
        EXPECT_EQ(ticks, 0);
        EXPECT_EQ(*kind.result, kind.wantsBlank ? QStringLiteral("259") : QStringLiteral("258"));
        QFile::remove(SimulatedReader::cardFile(folder, QStringLiteral("good")));
    }
}

TEST_F(CardDialogs, CancelReturnsCancel)
{
    using Cancel = std::function<void(CardDialog *)>;
    // Four ways to cancel; each fires 50 ms into exec() through a single-shot timer owned by the
    // dialog.
    const std::pair<const char *, Cancel> cancels[] = {
        {"reject", [](CardDialog *d) { d->reject(); }},
        {"Esc",
         [](CardDialog *d) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(d, &esc);
         }},
        {"btn1", [](CardDialog *d) { d->btn1->click(); }},
        {"double click",
         [](CardDialog *d) {
             // The point 150,75 is the centre of the 300x150 window; the double click goes to
             // img1.
             QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(150, 75), QPointF(150, 75), Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(d->img1, &dbl);
         }},
    };
    // No card: every window polls on until it is cancelled.
    for (const Kind &kind : kinds) {
        for (const auto &[how, cancel] : cancels) {
            SCOPED_TRACE(std::string(kind.name) + " " + how);
            *kind.result = QStringLiteral("old");
            auto dialog = kind.make();
            CardDialog *d = dialog.get();
            QTimer::singleShot(50, d, [d, cancel] { cancel(d); });
            EXPECT_EQ(dialog->exec(), QDialog::Rejected);
            // With no card, the look at opening already empties the result, so it is empty even
            // after a cancel.
            EXPECT_EQ(*kind.result, QString()) << "the first look found no card";
        }
    }
}

TEST_F(CardDialogs, RefusedCardBeepsAtEveryPollUntilTheRightOneComes)
{
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        // A stopped card is refused by every window.
        const QString stopped = layIssued(QStringLiteral("stopped"), QByteArray::fromHex("0000FFFF"));
        ASSERT_FALSE(QXKVU::ReadUID().isEmpty());
        ASSERT_TRUE(QXKVU::StopCard());
        SimulatedReader::resetBeeps();
        *kind.result = QStringLiteral("old");

        auto dialog = kind.make();
        // The right card comes after the look at opening and three polls.
        int polls = 0;
        // The dialog is the connection's context, so the slot dies with it. By the third poll
        // there have been 4 beeps, one at opening and one per poll, and only then is the right
        // card laid.
        QObject::connect(dialog->tmr1, &QTimer::timeout, dialog.get(), [&] {
            if (++polls != 3)
                return;
            EXPECT_EQ(*kind.result, QString()) << "each refused poll empties it";
            EXPECT_EQ(SimulatedReader::beeps(), 4) << "at opening and at each poll";
            layGood(kind);
        });
        ASSERT_EQ(dialog->exec(), QDialog::Accepted);
        EXPECT_EQ(*kind.result, QStringLiteral("258"));
        EXPECT_LE(SimulatedReader::beeps(), 5);
        QFile::remove(stopped);
        QFile::remove(SimulatedReader::cardFile(folder, QStringLiteral("good")));
    }
}

// A card whose keys are not this installation's: every dialog keeps waiting
// (and beeping), and the log says once per card that the key does not match.
TEST_F(CardDialogs, CardRefusingTheKeyIsLoggedOncePerCardWhileTheDialogWaits)
{
    LogCapture log;
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        log.clear();
        const QString other = make(QStringLiteral("other"), QByteArray::fromHex("0000EEEE"));
        // Both keys of all 16 sectors are set to foreignKey, so no sector opens with this
        // installation's key.
        edit(other, [](MifareCard &c) {
            for (int sector = 0; sector < 16; ++sector)
                c.setKeys(sector, foreignKey(), foreignKey());
        });
        lay(other);
        SimulatedReader::resetBeeps();
        auto dialog = kind.make();
        // The right card comes after the look at opening and two polls.
        int polls = 0;
        QObject::connect(dialog->tmr1, &QTimer::timeout, dialog.get(), [&] {
            if (++polls != 2)
                return;
            EXPECT_TRUE(dialog->isVisible()) << "still waiting";
            layGood(kind);
        });
        ASSERT_EQ(dialog->exec(), QDialog::Accepted);
        // At least one beep at opening and one at the first poll before the swap.
        EXPECT_GE(SimulatedReader::beeps(), 2);
        // The card is looked at several times, yet exactly one log line names its serial.
        EXPECT_EQ(log.with(QStringLiteral("0000EEEE")),
                  QStringList({QStringLiteral("card reader: card 0000EEEE: ") + QXKVU::KeyMismatchText}));
        QFile::remove(other);
        QFile::remove(SimulatedReader::cardFile(folder, QStringLiteral("good")));
    }
}

TEST_F(CardDialogs, WriteCardMarksTheBlankCardAndRefusesItAfterwards)
{
    const QString path = layBlank();
    WriteCard first;
    ASSERT_EQ(first.exec(), QDialog::Accepted);
    EXPECT_EQ(WriteCard::ICUID, QStringLiteral("305419896"));
    // The hex text of block 1 now equals Session::SDID, the mark WriteCard leaves on a blank card.
    EXPECT_EQ(hex_asc(dump(path).block(1), 16), Session::SDID);

    // Issued: the card holds values and has its member row now, and the
    // record of its binding is ended.
    ASSERT_TRUE(QXKVU::writeMemberCard(sampleMember()).isEmpty());
    Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1) values('305419896')"));
    // Ends the pending binding record for the serial WriteCard stored.
    PendingCardChange::endCard(WriteCard::Serial);
    SimulatedReader::resetBeeps();
    WriteCard again;
    // The issued card is never accepted, so the dialog is rejected after 800 ms; the beep shows it
    // was seen and refused.
    QTimer::singleShot(800, &again, &QDialog::reject);
    EXPECT_EQ(again.exec(), QDialog::Rejected);
    EXPECT_GE(SimulatedReader::beeps(), 1);
}

} // namespace
