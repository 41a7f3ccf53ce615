// Batch issue and cancel: runs of cards until the card dialog is cancelled,
// the result list, the member rows, a re-issue over an old row, and the
// cancel that refuses a card with money or counted times on it.

#include "CardFixture.h"

#include "cards/PendingCardChange.h"
#include "cards/PendingCardChangeWindow.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Passwords.h"
#include "members/BatchADMember.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

// Builds a four-byte big-endian serial by writing n in hex, padding it with zeros to eight digits
// and decoding it. For example, 7 gives "00000007", which is bytes 00 00 00 07. The tests expect
// that serial's decimal value back as the member number, so serialOf(7) yields "会员编号: 7".
QByteArray serialOf(int n)
{
    return QByteArray::fromHex(QByteArray::number(n, 16).rightJustified(8, '0'));
}

// Each test gets a new BatchADMember window. It is built only after the reader flag, the login,
// the clock and one membership level are set, so the window's combo boxes and dates start from
// them.
class BatchADMemberTest : public CardTest
{
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        // Must be set before the window is built: a window made with the flag off has its issue
        // button disabled, as the refusal test shows.
        Session::IsICCard = true;
        Session::LoginUser = QStringLiteral("admin");
        // Fixes "today", so the activation date, the history dates and the valid-date refusal are
        // all checked against 2024/05/01 10:20:30.
        Clock::setNow(QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30)));
        // The only level row, which is why the level box opens on 金卡 and the discount box on 0.85.
        Db::exec(QStringLiteral("insert into MembershipLevel(CardCode,MLevel,Discount) values('02','金卡','0.85')"));
        window = std::make_unique<BatchADMember>();
        window->show();
    }
    void TearDown() override
    {
        // The flag is static session state, so it is switched off again for whatever test runs
        // next.
        Session::IsICCard = false;
        CardTest::TearDown();
    }

    // Presents the cards one per card dialog of the kind (its object name),
    // then cancels the next dialog. The reader is empty until the first
    // dialog asks for a card.
    void feed(const QString &dialogName, const QStringList &cards)
    {
        // The batch's first dialog must find the reader empty; a card left there from setting up
        // would be taken before the feeder lays one.
        SimulatedReader::takeAway(folder);
        // The counter sits behind a shared pointer so every call of the timer lambda, which holds
        // a copy of it, advances the same count.
        auto next = std::make_shared<int>(0);
        // Parented to the window so the timer dies with it even if the cancelling branch is never
        // reached.
        auto *feeder = new QTimer(window.get());
        feeder->setInterval(20);
        // The button's click only returns once the batch stops, so cards are laid from this timer,
        // which runs inside the dialog's own event loop every 20 ms.
        QObject::connect(feeder, &QTimer::timeout, feeder, [this, dialogName, cards, next, feeder] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                // The "fed" mark makes each dialog instance count once. A dialog still visible on
                // the next tick is skipped, and only a fresh dialog for the next card takes the
                // next card or the cancel.
                if (w->objectName() != dialogName || !w->isVisible() || w->property("fed").toBool())
                    continue;
                w->setProperty("fed", true);
                if (*next < cards.size()) {
                    lay(cards.at((*next)++));
                } else {
                    // After the last card, the next dialog is rejected to end the batch, and the
                    // timer deletes itself so later dialogs are left alone.
                    static_cast<QDialog *>(w)->reject();
                    feeder->deleteLater();
                }
            }
        });
        feeder->start();
    }
    // Whatever happens, no issue-card dialog is left waiting after `ms`.
    void noIssueDialogLeftAfter(int ms)
    {
        // A guard so a test cannot hang if the batch keeps waiting for a card. After ms
        // milliseconds it rejects any visible WriteCard dialog. The window is the context, so the
        // guard never fires after the window is gone.
        QTimer::singleShot(ms, window.get(), [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QStringLiteral("WriteCard") && w->isVisible())
                    static_cast<QDialog *>(w)->reject();
        });
    }
    // Returns the result list top to bottom; the window puts the newest line first, so card 3's
    // line leads a three-card batch.
    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < window->lst1->count(); ++i)
            out << window->lst1->item(i)->text();
        return out;
    }
    // Looks a member up by number; an empty optional means no row.
    static std::optional<QVariantMap> member(const QString &number)
    {
        return Db::row(QStringLiteral("select * from CustomerInfo where CardsName1=?"), {number});
    }
    // A member card of this installation holding the sample data and money.
    QString issued(int n, qint32 cents, qint32 times)
    {
        const QString path = layIssued(QStringLiteral("m%1").arg(n), serialOf(n));
        QXKVU::MemberCardContent content = sampleMember();
        content.balance = cents;
        content.times = times;
        // An empty result is what the tests treat as a successful write.
        EXPECT_TRUE(QXKVU::writeMemberCard(content).isEmpty());
        Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,CName1,Balance,Budget1) values(?,?,?,?)"),
                 {QString::number(n), QStringLiteral("张三"), cents / 100.0, times});
        SimulatedReader::takeAway(folder);
        return path;
    }

    std::unique_ptr<BatchADMember> window;
};

} // namespace

TEST_F(BatchADMemberTest, ThreeCardsIssuedUntilTheDialogIsCancelled)
{
    // The window opens on its defaults: the reader button enabled, the one level with its
    // discount, today as activation date and 2099-01-01 as valid date.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("会员批量发卡/销卡"));
    EXPECT_TRUE(window->btnReadCard->isEnabled());
    EXPECT_EQ(window->cbbLevels->currentText(), QStringLiteral("金卡"));
    EXPECT_EQ(window->cbbDiscount->currentText(), QStringLiteral("0.85"));
    EXPECT_EQ(window->dtpActiveCardDate->date(), QDate(2024, 5, 1));
    EXPECT_EQ(window->dtpValid->date(), QDate(2099, 1, 1));

    // Number 2 has an old row: it keeps its name and photo.
    Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,CName1,Balance,Points1,MPhoto) values('2','老王',30,'9',?)"),
             {QByteArray("photo")});
    QStringList cards;
    // Three blank cards with serials 1, 2 and 3, which become member numbers 1, 2 and 3.
    for (int n = 1; n <= 3; ++n)
        cards << make(QStringLiteral("b%1").arg(n), serialOf(n));
    window->edtPW->setText(QStringLiteral("8888"));
    window->edtNote->setText(QStringLiteral("批次A"));
    window->cbb1->setCurrentText(QStringLiteral("计次卡"));
    // The feeder must be armed before the click, because the click does not return until the batch
    // ends.
    feed(QStringLiteral("WriteCard"), cards);
    window->btnReadCard->click();

    EXPECT_EQ(lines(), (QStringList{QStringLiteral("第 3 个会员发卡成功! 会员编号: 3"),
                                    QStringLiteral("第 2 个会员发卡成功! 会员编号: 2"),
                                    QStringLiteral("第 1 个会员发卡成功! 会员编号: 1")}));
    EXPECT_TRUE(program.dialogs.records().isEmpty()) << "a batch asks nothing";
    EXPECT_EQ(pendingChanges(), 0) << "each issue ended the record of its binding";
    // Three rows, not four: number 2 reuses its old row.
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from CustomerInfo")).toInt(), 3);
    // Issuing writes no history rows; only the cancel below records to this table.
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from MemberAddAndDelRecords")).toInt(), 0);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const auto row = member(QString::number(n));
        ASSERT_TRUE(row);
        // Member rows other than 2 get an empty name. The password column holds the enciphered
        // text while the card holds the plain password.
        const std::pair<const char *, QString> expected[] = {
            {"CName1", n == 2 ? QStringLiteral("老王") : QString()},
            {"sex1", "男"}, {"CardsType1", "计次卡"}, {"Levels", "金卡"}, {"Discount", "0.85"},
            {"Balance", "0"}, {"Budget1", "0"}, {"Points1", "0"}, {"ActivationDate1", "2024/05/01"},
            {"Validity1", "2099/01/01"}, {"Operator1", "admin"}, {"Description1", "批次A"},
            {"pass1", Passwords::encipher(QStringLiteral("8888"))}};
        for (const auto &[column, value] : expected)
            EXPECT_EQ(row->value(QString::fromLatin1(column)).toString(), value) << column;
        EXPECT_EQ(row->value(QStringLiteral("MPhoto")).isNull(), n != 2);

        // Each card is laid again and selected with ReadUID before its contents are read back.
        lay(cards.at(n - 1));
        ASSERT_FALSE(QXKVU::ReadUID().isEmpty());
        const QXKVU::MemberCardData card = QXKVU::readMemberCard();
        // The card carries the same name for every member of the batch, whatever the row's name
        // column holds, as card 2 with row name 老王 shows.
        EXPECT_EQ(card.name, QStringLiteral("批量会员"));
        EXPECT_EQ(card.sex, QStringLiteral("男"));
        EXPECT_EQ(card.password, QStringLiteral("8888"));
        EXPECT_EQ(card.level, QStringLiteral("金卡"));
        EXPECT_EQ(card.balance, 0);
    }

    // The list goes to the clipboard, one line each; 清空 empties it.
    window->N1->trigger();
    // The copied text is the list lines in display order, joined with newlines.
    EXPECT_EQ(QApplication::clipboard()->text(), lines().join(QLatin1Char('\n')));
    window->N2->trigger();
    EXPECT_EQ(window->lst1->count(), 0);
}

TEST_F(BatchADMemberTest, IssueRefusalsAndTheButtonWithoutAReader)
{
    // A valid date equal to today's 2024/05/01 is already refused, before any card dialog opens.
    window->dtpValid->setDate(QDate(2024, 5, 1));
    window->btnReadCard->click();
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_EQ(program.dialogs.records()[0].text, QStringLiteral("对不起, 会员有效日期小于当前日期."));
    // With no level chosen the issue is refused with a 5000 ms countdown.
    window->cbbLevels->setCurrentIndex(-1);
    window->btnReadCard->click();
    EXPECT_EQ(program.dialogs.records().last().text, QStringLiteral("对不起, 请先选择会员级别."));
    EXPECT_EQ(program.dialogs.records().last().countdownMs, 5000);

    // A password the card or the counter's check box cannot hold.
    window->cbbLevels->setCurrentIndex(0);
    window->dtpValid->setDate(QDate(2099, 1, 1));
    // Both passwords are too long: the first has 13 characters against 12, and the second has 9
    // characters but 18 bytes at 2 per character against the card's 16.
    for (const QString &password : {QStringLiteral("1234567890123"), QStringLiteral("一二三四五六七八九")}) {
        window->edtPW->setText(password);
        program.dialogs.clear();
        window->btnReadCard->click();
        EXPECT_EQ(program.dialogs.texts(),
                  QStringList{QStringLiteral("对不起, 会员密码最多 12 个字符 (卡片最多存 16 个字节, 一个汉字占 2 个字节), "
                                             "请重新输入!")});
        // After the refusal, focus goes back to the password box so it can be retyped.
        EXPECT_EQ(window->focusWidget(), window->edtPW);
    }

    // A window built with the reader flag off disables issuing, while the cancel button stays
    // enabled.
    Session::IsICCard = false;
    BatchADMember other;
    other.show();
    EXPECT_FALSE(other.btnReadCard->isEnabled());
    EXPECT_TRUE(other.btn2->isEnabled());
}

TEST_F(BatchADMemberTest, CardWhoseIssueStoppedBeforeItsValuesIsIssuedAgain)
{
    // Bound to this installation, then nothing more: no values, no member row.
    const QString halfIssued = layIssued(QStringLiteral("half"), serialOf(7));
    // The card goes off the reader before the batch starts so the feeder lays it into the first
    // dialog.
    SimulatedReader::takeAway(folder);
    // Arms a guard in case the half-issued card is refused and the batch would otherwise wait for
    // another card.
    noIssueDialogLeftAfter(4000);
    feed(QStringLiteral("WriteCard"), {halfIssued});
    window->btnReadCard->click();

    EXPECT_EQ(lines(), QStringList{QStringLiteral("第 1 个会员发卡成功! 会员编号: 7")});
    ASSERT_TRUE(member(QStringLiteral("7")));
    lay(halfIssued);
    ASSERT_FALSE(QXKVU::ReadUID().isEmpty());
    // Re-issuing writes the value blocks, so the card reads back a zero balance.
    EXPECT_EQ(QXKVU::readMemberCard().balance, 0);
}

// A card of this shop with money on it, without member row or record of its
// issue: the batch asks before it issues over it.
TEST_F(BatchADMemberTest, CardHoldingMoneyIsIssuedOverWhenTheOperatorSaysSo)
{
    const QString restored = layIssued(QStringLiteral("restored"), serialOf(7));
    QXKVU::MemberCardContent content = sampleMember();
    content.points = 0;
    content.times = 0;
    // Points and times are set to 0 so the question's text shows exactly the balance, 0 times and
    // 0 points.
    ASSERT_TRUE(QXKVU::writeMemberCard(content).isEmpty()); // 12.5 yuan
    noIssueDialogLeftAfter(4000);
    // The queued yes answers the question the batch asks before issuing over the card.
    program.dialogs.answer(true);
    feed(QStringLiteral("WriteCard"), {restored});
    window->btnReadCard->click();

    // The question is the only dialog, so the yes leads straight to a successful issue.
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_EQ(program.dialogs.records()[0].kind, Dialogs::Kind::Question);
    EXPECT_TRUE(program.dialogs.records()[0].text.contains(QStringLiteral("卡内现有: 余额 12.5 元, 余次 0, 积分 0")))
        << program.dialogs.records()[0].text.toStdString();
    EXPECT_EQ(lines(), QStringList{QStringLiteral("第 1 个会员发卡成功! 会员编号: 7")});
    lay(restored);
    // Issuing over the card resets its balance from 12.5 yuan to 0.
    EXPECT_EQ(QXKVU::readMemberCard().balance, 0);
}

// An issue cut off inside the value sector: the points block holds a value,
// the times and the balance none, and no member row. The batch cancel cannot
// take it and says it is issued again; the batch issue takes it.
TEST_F(BatchADMemberTest, CardCutOffInsideTheValueSectorIsIssuedAgainNotCancelled)
{
    const QString cutOff = layIssued(QStringLiteral("cut"), serialOf(7));
    // Only the points block is made a value block, after authenticating its sector; the times and
    // balance blocks stay as layIssued left them.
    ASSERT_TRUE(QXKVU::authenticate(QXKVU::sectorOf(QXKVU::MemberCard::Points)));
    ASSERT_TRUE(QXKVU::initValue(QXKVU::MemberCard::Points, 0));
    SimulatedReader::takeAway(folder);

    program.dialogs.answer(true);
    feed(QStringLiteral("KillCard"), {cutOff});
    // The cancel reads the balance and times first, so it refuses the card and points to issuing
    // it again instead.
    window->btn2->click();
    EXPECT_EQ(lines(), QStringList{QStringLiteral("第 1 个会员销卡失败! 会员编号: 7, 卡片余额或余次读取失败, "
                                                  "不允许进行销卡! 此卡没有会员资料, 可直接用此卡重新发卡.")});
    // The list is cleared so the issue check below sees only its own line.
    window->lst1->clear();

    // The cancel's feeder left the card on the reader; it is removed again so the issue's first
    // dialog finds it empty.
    SimulatedReader::takeAway(folder);
    noIssueDialogLeftAfter(4000);
    feed(QStringLiteral("WriteCard"), {cutOff});
    window->btnReadCard->click();
    EXPECT_EQ(lines(), QStringList{QStringLiteral("第 1 个会员发卡成功! 会员编号: 7")});
    ASSERT_TRUE(member(QStringLiteral("7")));
    lay(cutOff);
    ASSERT_FALSE(QXKVU::ReadUID().isEmpty());
    const QXKVU::MemberCardData card = QXKVU::readMemberCard();
    EXPECT_EQ(card.balance, 0);
    // After the re-issue, both the balance and the times read as zero values.
    EXPECT_EQ(card.times, 0);
}

TEST_F(BatchADMemberTest, CancelWipesEmptyCardsAndRefusesOneWithMoney)
{
    // Four cards: 500 cents on card 2, 4 times on card 3, and nothing on cards 1 and 4.
    const QString empty1 = issued(1, 0, 0);
    const QString withMoney = issued(2, 500, 0);
    const QString withTimes = issued(3, 0, 4);
    const QString empty4 = issued(4, 0, 0);

    // No keeps everything.
    program.dialogs.answer(false);
    // Without a feeder no card dialog opens: the no answer to the confirmation ends the cancel
    // before any card is asked for.
    window->btn2->click();
    EXPECT_EQ(program.dialogs.records().last().text, QStringLiteral("您正在批量销卡，该操作不可回撤, 是否继续?"));
    EXPECT_EQ(program.dialogs.records().last().caption, QStringLiteral("操作确认"));

    program.dialogs.answer(true);
    feed(QStringLiteral("KillCard"), {empty1, withMoney, withTimes, empty4});
    window->btn2->click();

    // Cancelled cards are refused one by one without stopping the batch. Card 2 is refused for its
    // balance and card 3 for its times, while cards 1 and 4 on either side are cancelled.
    EXPECT_EQ(lines(),
              (QStringList{QStringLiteral("第 4 个会员销卡成功! 会员编号: 4"),
                           QStringLiteral("第 3 个会员销卡失败! 会员编号: 3, 卡片余次不为 0 , 不允许进行销卡!"),
                           QStringLiteral("第 2 个会员销卡失败! 会员编号: 2, 卡片余额不为 0 , 不允许进行销卡!"),
                           QStringLiteral("第 1 个会员销卡成功! 会员编号: 1")}));
    EXPECT_FALSE(member(QStringLiteral("1")));
    EXPECT_FALSE(member(QStringLiteral("4")));
    EXPECT_TRUE(member(QStringLiteral("2")));
    EXPECT_TRUE(member(QStringLiteral("3")));
    // Only the two successful cancels are recorded, in batch order. Each record holds the
    // behavior, the operator and the date and time from the fixed clock.
    const auto history = Db::rows(QStringLiteral("select * from MemberAddAndDelRecords order by rowid"));
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].value(QStringLiteral("CardNO")).toString(), QStringLiteral("1"));
    EXPECT_EQ(history[1].value(QStringLiteral("CardNO")).toString(), QStringLiteral("4"));
    EXPECT_EQ(history[0].value(QStringLiteral("Behavior")).toString(), QStringLiteral("销卡"));
    EXPECT_EQ(history[0].value(QStringLiteral("Operator")).toString(), QStringLiteral("admin"));
    EXPECT_EQ(history[0].value(QStringLiteral("ADDDate")).toString(), QStringLiteral("2024/05/01"));
    EXPECT_EQ(history[0].value(QStringLiteral("Datetimes")).toString(), QStringLiteral("2024/05/01 10:20:30"));

    // The wiped cards are blank again, the refused ones untouched.
    for (const QString &path : {empty1, empty4}) {
        // Blocks 1 and 12 of a wiped card are all zero bytes again.
        EXPECT_EQ(dump(path).block(1), QByteArray(16, '\0'));
        EXPECT_EQ(dump(path).block(12), QByteArray(16, '\0'));
    }
    lay(withMoney);
    EXPECT_FALSE(QXKVU::ReadUID().isEmpty());
    // A refused card keeps its balance of 500 cents.
    EXPECT_EQ(QXKVU::readMemberCard().balance, 500);
}

namespace {

// The member row cannot be deleted after the wipe: the card on the reader
// goes back at once; a card gone from the reader goes back at its next read,
// as the wipe was recorded.
TEST_F(BatchADMemberTest, WipeTheBooksDoNotGetIsPutBack)
{
    const QString failed = QStringLiteral("第 1 个会员销卡失败! 会员编号: 1, ");
    // Each case gives a way to break the cancel, the list line it should produce, and whether the
    // card is restored at once or only at its next read.
    struct Case
    {
        const char *what;
        std::function<void()> spoil;
        QString line;
        bool cardBackAtOnce;
    };
    const Case cases[] = {
        {"the card stays on the reader",
         [] {
             // The trigger makes every delete from CustomerInfo fail, so the card is wiped and
             // then the row delete is refused while the card is still on the reader.
             Db::exec(QStringLiteral("create trigger Busy before delete on CustomerInfo "
                                     "begin select raise(abort, 'database is locked'); end"));
         },
         failed + QStringLiteral("会员资料删除失败, 卡片已恢复原状!"), true},
        {"the card leaves before the commit",
         [this] {
             // The hook removes the card and then throws before the commit, so the card stays
             // wiped and can only be restored at its next read.
             PendingCardChange::setBeforeCommit([this] {
                 SimulatedReader::takeAway(folder);
                 throw Db::Error(QStringLiteral("disk I/O error"));
             });
         },
         failed + QStringLiteral("卡片已销卡, 但会员资料删除失败!"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh card and row for number 1. The bytes are kept to compare
        // the card after restoring.
        const QString path = issued(1, 0, 0);
        const QByteArray before = dump(path).bytes();
        c.spoil();
        program.dialogs.clear();
        window->lst1->clear();
        program.dialogs.answer(true);
        feed(QStringLiteral("KillCard"), {path});
        window->btn2->click();
        // Both spoilers are undone right after the batch so the checks and the next case run
        // against a normal database.
        PendingCardChange::setBeforeCommit(nullptr);
        Db::exec(QStringLiteral("drop trigger if exists Busy"));

        EXPECT_EQ(lines(), QStringList{c.line});
        EXPECT_TRUE(member(QStringLiteral("1")));
        // Either way the note names the member and the database's reason.
        for (const QString &part : {QStringLiteral("会员编号: 1\n"), QStringLiteral("原因: ")})
            EXPECT_TRUE(program.dialogs.texts().last().contains(part)) << program.dialogs.texts().last().toStdString();
        if (c.cardBackAtOnce) {
            // A refused delete with the card still present puts the original bytes back and leaves
            // no pending change.
            EXPECT_EQ(dump(path).bytes(), before);
            EXPECT_EQ(pendingChanges(), 0);
        } else {
            EXPECT_TRUE(program.dialogs.texts().last().contains(PendingCardChange::settledAtNextRead()))
                << program.dialogs.texts().last().toStdString();
            // The card is still wiped until it is read again. settleCard then restores the
            // original bytes and ends the pending change.
            EXPECT_EQ(dump(path).block(1), QByteArray(16, '\0'));
            lay(path);
            EXPECT_TRUE(PendingCardChangeWindow::settleCard(window.get()));
            EXPECT_EQ(dump(path).bytes(), before);
            EXPECT_EQ(pendingChanges(), 0);
        }
        // The card on the reader at the end is the member card with serial 1, whichever branch
        // ran.
        EXPECT_EQ(QXKVU::HexToDec(QXKVU::ReadUID()), QStringLiteral("1"));
        // The row is removed so the next case's issued(1, ...) can insert number 1 again.
        Db::exec(QStringLiteral("delete from CustomerInfo"));
    }
}

// The database will not record the wipe: the card is not touched, the
// window says so with the reason, and what was recorded before the refusal
// ends.
TEST_F(BatchADMemberTest, WipeTheDatabaseWillNotRecordLeavesTheCardAndSaysWhy)
{
    const QString path = issued(1, 0, 0);
    const QByteArray before = dump(path).bytes();
    // The trigger lets the first three records of the wipe through (counts 0, 1 and 2) and aborts
    // the fourth, so the refusal comes partway through recording.
    Db::exec(QStringLiteral("create trigger Busy before insert on PendingCardChange "
                            "when (select count(*) from PendingCardChange) >= 3 "
                            "begin select raise(abort, 'database is locked'); end"));
    program.dialogs.answer(true);
    feed(QStringLiteral("KillCard"), {path});
    window->btn2->click();

    EXPECT_EQ(lines(), QStringList{QStringLiteral("第 1 个会员销卡失败! 会员编号: 1, 数据库保存失败, 卡片未改动, "
                                                  "会员资料未删除!")});
    const QString note = program.dialogs.texts().last();
    EXPECT_TRUE(note.startsWith(QStringLiteral("对不起, 数据库保存失败, 卡片未改动, 本次销卡未记录!\n会员编号: 1\n原因: ")))
        << note.toStdString();
    // The card is unchanged byte for byte and the row kept. No pending change is left, so the
    // three earlier records were ended too.
    EXPECT_EQ(dump(path).bytes(), before);
    EXPECT_TRUE(member(QStringLiteral("1")));
    EXPECT_EQ(pendingChanges(), 0);
}

} // namespace
