/*
 * Drives the member card replacement window against a simulated reader and a test database, from
 * reading the old card through stopping it to writing the new one. Scripted dialog answers and
 * `onShow` hooks stand in for the operator, and `lay()` changes which card sits on the reader at
 * the moment a given box appears. Each test then checks the dialog texts, the card dumps block by
 * block and the database rows, including the `ChangingCardRecord` history and `pendingChanges()`.
 * Failures are staged by swapping the reader driver, adding SQLite triggers or changing a sector's
 * keys, and each failure case expects nothing to be left half done.
 */
#include "MemberWindowFixture.h"
#include "DatabaseLock.h"
#include "SqliteHandle.h"

#include "cards/ReaderLibrary.h"
#include "cards/SimulatedReader.h"
#include "cards/WriteCard.h"
#include "members/MemberCardSet.h"

#include <sqlite3.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

namespace {

// A reader whose write of the in-use marker (the stop) is reported as failed:
// refused, gone through with the answer lost, with the card taken away, or
// with another member card in its place that the reader still holds sector 0
// of (the old card's dump becomes that card's).
class StopFailingReader : public SimulatedReader
{
public:
    // The four ways the stop can go wrong; in every mode `write()` reports false for the in-use
    // block.
    enum Mode { Refused, AnswerLost, CardGone, OtherCard };
    explicit StopFailingReader(Mode mode) : m_mode(mode) {}
    // Only the write of the in-use block is intercepted. Every other block goes to the simulated
    // reader unchanged, so the old card is read normally and the new card's blocks can still be
    // written.
    bool write(int block, const QByteArray &data) override
    {
        if (block != QXKVU::MemberCard::InUse)
            return SimulatedReader::write(block, data);
        // Only this mode really writes the marker before reporting failure, so the card ends up
        // stopped although the window is told the write failed.
        if (m_mode == AnswerLost)
            SimulatedReader::write(block, data);
        // The card folder is emptied, so a read after the failed write finds no card.
        if (m_mode == CardGone)
            SimulatedReader::takeAway(SimulatedReader::cardFolder());
        // Saves a fresh card with serial 0000CCCC over the card on the reader. It carries the
        // issuer block and an in-use marker, so any read after the failed write finds a live
        // member card that is not the old one.
        if (m_mode == OtherCard) {
            MifareCard other = MifareCard::blank(QByteArray::fromHex("0000CCCC"));
            other.setBlock(QXKVU::MemberCard::IssuerId, QByteArray::fromHex(Session::SDID.toLatin1()));
            other.setBlock(QXKVU::MemberCard::InUse, QXKVU::textBlock(QXKVU::InUseText));
            other.save(SimulatedReader::cardOnReader(SimulatedReader::cardFolder()));
        }
        // Failure is reported in all four modes, whether or not the marker was written.
        return false;
    }

private:
    Mode m_mode;
};

class MemberCardSetTest : public MemberWindowTest
{
protected:
    // Issues the old card with balance 2510, times 3 and points 120, makes a blank new card and
    // lays the old card on the reader. The tests find these figures again in blocks 50, 49 and 48
    // of whichever card holds the member.
    void SetUp() override
    {
        MemberWindowTest::SetUp();
        auto content = sampleMember();
        content.balance = 2510;
        content.times = 3;
        content.points = 120;
        oldCard = issue(content);
        newCard = make(QStringLiteral("new"), QByteArray::fromHex("0000BBBB"));
        lay(oldCard);
    }
    // The member number the tests expect the new card to get. It is checked against
    // `MemberCardSet::NewCardID` and against the renumbered rows.
    static QString newNumber() { return QStringLiteral("48059"); }
    // Stores the StopCard key under UserConfiguration as "1" or "0". With it on, a card that is
    // already stopped can be replaced without a stop step, as the later tests show.
    void stopCardSetting(bool on)
    {
        program.setting(QStringLiteral("UserConfiguration"), QStringLiteral("StopCard"), on ? "1" : "0");
    }
    // Lays the new card down when the box with `text` shows.
    void layNewCardAt(const QString &text)
    {
        // Replaces any earlier hook. The match is on the start of the box text, and the new card
        // goes down while that box is up, before the window goes on to write.
        program.dialogs.onShow = [this, text](const Dialogs::Record &r) {
            if (r.text.startsWith(text))
                lay(newCard);
        };
    }
    // Writes "False" into block 2, the block the tests read as the in-use marker ("True" while the
    // card is live).
    void stop(const QString &path)
    {
        edit(path, [](MifareCard &c) { c.setBlock(2, QXKVU::textBlock(QStringLiteral("False"))); });
    }
    // A replacement of the stopped old card with the setting on: no stop
    // step, the new card laid down after the first question.
    void replaceStopped(MemberCardSet &w)
    {
        // The order matters. The card is stopped and the setting is on before the read, so the
        // window accepts the stopped card. The hook goes in before `btn1`, and the single yes
        // answers the only question asked before the new card is written.
        stop(oldCard);
        stopCardSetting(true);
        w.show();
        w.btnReadCard->click();
        layNewCardAt(QStringLiteral("您正在为会员"));
        program.dialogs.answer(true);
        w.btn1->click();
    }
    // Reads a block of the card's saved dump as text, e.g. "True" or "False" for block 2.
    static QString blockText(const QString &path, int block) { return QXKVU::blockText(dump(path).block(block)); }
    // First value of a query, as a string.
    static QString column(const QString &sql) { return Db::scalar(sql).toString(); }

    // Folders of the two simulated cards; `newCard` is remade in tests that run several rounds.
    QString oldCard, newCard;
};

// The stop of the old card fails: nothing more is written, and the note says
// which card the member goes on with, from what the old card's marker holds.
TEST_F(MemberCardSetTest, RefusedStopOfTheOldCardIsSaidWithTheCardThatStaysLive)
{
    // The old card's member number, which appears inside both notes.
    const QString old = number();
    const QString head = QStringLiteral("对不起, 原卡 ''") + old + QStringLiteral("'' 停用失败, 换卡未进行!\n");
    // Each case gives the reader mode, a trace label, the marker text expected in block 2
    // afterwards and the full text of the last box. Only AnswerLost leaves "False", because only
    // it really wrote the marker. Its note therefore says the card is stopped and points to the
    // setting for replacing stopped cards, instead of starting with the common head.
    const std::tuple<StopFailingReader::Mode, const char *, QString, QString> cases[] = {
        {StopFailingReader::Refused, "refused", QStringLiteral("True"),
         head + QStringLiteral("原卡仍在使用中, 会员资料仍在原会员编号下, 会员继续使用原卡。")},
        {StopFailingReader::AnswerLost, "answer lost", QStringLiteral("False"),
         QStringLiteral("读卡器未确认原卡停用, 但原卡已停用, 新卡未写入。\n原卡 ''") + old
             + QStringLiteral("'' 已停用, 会员资料仍在原会员编号下, 换卡未完成。\n请在系统设置中勾选 \"允许停用卡片换卡\", "
                              "再读取原卡重新换卡。")},
        {StopFailingReader::CardGone, "card taken away", QStringLiteral("True"),
         head + QStringLiteral("原卡已离开读卡器, 无法确认是否已停用; 会员资料仍在原会员编号下, 新卡未写入。\n"
                               "请重新读取原卡查看卡片状态: 仍在使用中则会员继续使用原卡。")},
        // Last: the old card's dump is another card's from here on.
        {StopFailingReader::OtherCard, "another member card in its place", QStringLiteral("True"),
         head + QStringLiteral("原卡已离开读卡器, 无法确认是否已停用; 会员资料仍在原会员编号下, 新卡未写入。\n"
                               "请重新读取原卡查看卡片状态: 仍在使用中则会员继续使用原卡。")},
    };
    // A snapshot of every row, compared after each case to show that a failed stop records
    // nothing.
    const QString rows = DatabaseLock::dump();
    for (const auto &[mode, what, marker, note] : cases) {
        SCOPED_TRACE(what);
        // Each round puts the marker back to "True" and lays the old card again. AnswerLost leaves
        // the card stopped, and CardGone takes the card off the reader.
        edit(oldCard, [](MifareCard &c) { c.setBlock(2, QXKVU::textBlock(QStringLiteral("True"))); });
        lay(oldCard);
        MemberCardSet w;
        w.show();
        w.btnReadCard->click();
        // The read must show the card as in use, or the replacement would skip the stop step being
        // tested.
        ASSERT_EQ(w.edtNote->text(), QStringLiteral("使用中"));
        program.dialogs.clear();
        // Two yes answers: the replacement question, then the box asking for the old card to be
        // stopped.
        program.dialogs.answer(true);
        program.dialogs.answer(true);
        // The failing driver goes in only after the read and is swapped out right after `btn1`, so
        // only the replacement's writes meet it. The checks and the next round then read through a
        // normal reader.
        ReaderLibrary::setDriver(std::make_unique<StopFailingReader>(mode));
        QXKVU::OpenDvr();
        w.btn1->click();
        ReaderLibrary::setDriver(std::make_unique<SimulatedReader>());
        QXKVU::OpenDvr();

        ASSERT_FALSE(program.dialogs.records().isEmpty());
        EXPECT_EQ(program.dialogs.records().last().text, note);
        EXPECT_EQ(program.dialogs.records().last().caption, QStringLiteral("更换新卡"));
        EXPECT_EQ(blockText(oldCard, 2), marker);
        // Block 1 of the new card stays all zeros, which shows it was never bound.
        EXPECT_EQ(dump(newCard).block(1), QByteArray(16, '\0')) << "the new card is not touched";
        EXPECT_EQ(DatabaseLock::dump(), rows) << "nothing recorded";
    }
}

// Fills each table that holds the member number, plus rows that must not move: a Deposit row whose
// MemberNO is the number with a suffix, a points cashback row and a renewal entry.
TEST_F(MemberCardSetTest, CardInUseMovesWithItsValuesAndTheMembersRowsIncludingTheBlacklist)
{
    const QString old = number();
    const QVariantList member{old};
    Db::exec(QStringLiteral("insert into ConsumerRecord(SerialNO,MemberCode) values('CP1',?)"), member);
    Db::exec(QStringLiteral("insert into ConsumerTimeRecord(SerialNO,CardName1) values('TCP1',?)"), member);
    Db::exec(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash) values('1',?,'100')"), member);
    Db::exec(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash) values('2',?,'10')"),
             {old + QStringLiteral("开卡费用")});
    Db::exec(QStringLiteral("insert into Prepaid(SerialNO1,MemberNo1) values('3',?)"), member);
    Db::exec(QStringLiteral("insert into MBlackList(CardNo,MName) values(?,'张三')"), member);
    Db::exec(QStringLiteral("insert into PointCashback(MemberTID,Behavior) values(?,'积分返现')"), member);
    Db::exec(QStringLiteral("insert into MembershipRenewalList(MemberNO) values(?)"), member);

    MemberCardSet w;
    w.show();
    w.btnReadCard->click();
    EXPECT_EQ(w.edtTID->text(), old);
    EXPECT_EQ(w.edtNote->text(), QStringLiteral("使用中"));
    // The balance of 2510 on the card shows as "25.1".
    EXPECT_EQ(w.edtMoney->text(), QStringLiteral("25.1"));
    EXPECT_EQ(w.edtPW->text(), QStringLiteral("有"));
    // The new card goes down only once the "停用成功" box appears, that is after the old card was
    // stopped and while the old card's data is already held by the window.
    layNewCardAt(QStringLiteral("停用成功"));
    // Answers the replacement question and the box asking for the old card to be stopped.
    for (int i = 0; i < 2; ++i)
        program.dialogs.answer(true);
    w.btn1->click();

    EXPECT_EQ(program.dialogs.texts(),
              (QStringList{QStringLiteral("您正在为会员: ''") + old + QStringLiteral("'' 更换新卡, 确定更换吗?"),
                           QStringLiteral("准备进行换卡, 请准备好新卡。本操作流程不能中断, 请按提示操作！\n现在请放入原卡：")
                               + old + QStringLiteral(" 进行停用..."),
                           QStringLiteral("停用成功, 请现在放入新卡以完成操作流程！"),
                           QStringLiteral("恭喜您! 会员换卡成功!")}));
    EXPECT_EQ(MemberCardSet::NewCardID, newNumber());
    // The new card: bound, in use, with the old card's data and values.
    EXPECT_EQ(blockText(newCard, 2), QStringLiteral("True"));
    EXPECT_EQ(value(newCard, 50), 2510);
    EXPECT_EQ(value(newCard, 49), 3);
    EXPECT_EQ(value(newCard, 48), 120);
    // The blocks the replacement copies from the old card to the new one.
    for (int block : {4, 5, 6, 12, 13, 21, 22})
        EXPECT_EQ(blockText(newCard, block), blockText(oldCard, block)) << block;
    // The old card: stopped, its values kept.
    EXPECT_EQ(blockText(oldCard, 2), QStringLiteral("False"));
    EXPECT_EQ(value(oldCard, 50), 2510);
    EXPECT_EQ(value(oldCard, 49), 3);

    // Tables whose member number follows the member to the new number, then three rows that keep
    // their text: the Deposit row with the suffixed number, the PointCashback row and the
    // MembershipRenewalList row.
    const std::pair<const char *, QString> renumbered[] = {
        {"select CardsName1 from CustomerInfo", newNumber()},
        {"select MemberCode from ConsumerRecord", newNumber()},
        {"select CardName1 from ConsumerTimeRecord", newNumber()},
        {"select MemberNO from Deposit where SerialNO='1'", newNumber()},
        {"select MemberNo1 from Prepaid", newNumber()},
        {"select CardNo from MBlackList", newNumber()},
        {"select MemberNO from Deposit where SerialNO='2'", old + QStringLiteral("开卡费用")},
        {"select MemberTID from PointCashback", old},
        {"select MemberNO from MembershipRenewalList", old},
    };
    for (const auto &[sql, expected] : renumbered)
        EXPECT_EQ(column(QString::fromLatin1(sql)), expected) << sql;
    // Exactly one history row is expected, naming both numbers and the operator.
    const auto history = Db::row(QStringLiteral("select * from ChangingCardRecord"));
    ASSERT_TRUE(history);
    EXPECT_EQ(history->value(QStringLiteral("OriginalCard")).toString(), old);
    EXPECT_EQ(history->value(QStringLiteral("NewCard")).toString(), newNumber());
    EXPECT_EQ(history->value(QStringLiteral("Operator")).toString(), QStringLiteral("admin"));
    EXPECT_EQ(history->value(QStringLiteral("QueryDate")).toString(), QStringLiteral("2024/05/06"));
    EXPECT_EQ(history->value(QStringLiteral("SETDate")).toString(), QStringLiteral("2024/05/06 10:20:30"));
    // Writing the new card opens a record of its binding; a completed replacement must close it.
    EXPECT_EQ(pendingChanges(), 0) << "the replacement ended the record of the new card's binding";
    // With the default auto-close the window closes after success.
    EXPECT_FALSE(w.isVisible());
}

// The member's row records what the new card holds, also where the row had
// drifted from the old card.
TEST_F(MemberCardSetTest, RowTakesTheFiguresTheNewCardHolds)
{
    // One round per kind of row. The values are put into the member row before the replacement, so
    // the test can show that they are replaced.
    struct Case
    {
        const char *what;
        QVariant balance, times, points; // in the row before the replacement
    };
    const Case cases[] = {
        {"row holds other figures", 30.5, 7, QStringLiteral("999")},
        {"row holds no figures", QVariant(), QVariant(), QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the history left by the previous round.
        Db::exec(QStringLiteral("delete from ChangingCardRecord"));
        // Gives the row the old number again, since the previous round renumbered it to 48059,
        // along with the case's figures (or NULLs).
        Db::exec(QStringLiteral("update CustomerInfo set CardsName1=?,Balance=?,Budget1=?,Points1=?"),
                 {number(), c.balance, c.times, c.points});
        // A fresh blank new card for each round, because the previous round bound the last one.
        newCard = make(QStringLiteral("new"), QByteArray::fromHex("0000BBBB"));
        lay(oldCard);
        program.dialogs.clear();
        MemberCardSet w;
        replaceStopped(w);

        ASSERT_EQ(program.dialogs.texts().last(), QStringLiteral("恭喜您! 会员换卡成功!"));
        const QVariantMap row = member(newNumber());
        // The row's Balance is the card's cents divided by 100: 2510 gives 25.1, whatever the row
        // held before.
        EXPECT_DOUBLE_EQ(row.value(QStringLiteral("Balance")).toDouble(), value(newCard, 50) / 100.0);
        EXPECT_EQ(row.value(QStringLiteral("Budget1")).toInt(), value(newCard, 49));
        // Points1 is compared as text, e.g. "120", and not as the "999" that the row held before.
        EXPECT_EQ(row.value(QStringLiteral("Points1")).toString(), QString::number(value(newCard, 48)));
        EXPECT_EQ(value(newCard, 50), 2510);
        EXPECT_EQ(value(newCard, 49), 3);
        EXPECT_EQ(value(newCard, 48), 120);
    }
}

// One window checks both settings. The first half refuses the stopped card and records nothing;
// the second half, with the setting on, replaces it without a stop step.
TEST_F(MemberCardSetTest, StoppedCardIsRefusedWithTheSettingOffAndReplacedWithoutAStopWithItOn)
{
    stop(oldCard);
    stopCardSetting(false);
    MemberCardSet w;
    w.show();
    // Auto-close is off, so the window stays open after the second half and its cleared boxes can
    // be checked.
    w.chk1->setChecked(false);
    w.btnReadCard->click();
    EXPECT_EQ(w.edtNote->text(), QStringLiteral("注意！已停用。"));
    program.dialogs.clear();
    w.btn1->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 该卡片已停用, 不能进行换卡！")});
    // The refusal box closes itself after a 5000 ms countdown.
    EXPECT_EQ(program.dialogs.records().first().countdownMs, 5000);
    EXPECT_EQ(count(QStringLiteral("ChangingCardRecord")), 0);

    // No new read: the window still holds the stopped card from the first half, and only the
    // setting changes.
    stopCardSetting(true);
    program.dialogs.clear();
    layNewCardAt(QStringLiteral("您正在为会员"));
    program.dialogs.answer(true);
    w.btn1->click();
    // Only the question and the success box appear, which shows that no stop step ran.
    EXPECT_EQ(program.dialogs.records().size(), 2) << program.dialogs.texts().join(" | ").toStdString();
    EXPECT_EQ(program.dialogs.texts().last(), QStringLiteral("恭喜您! 会员换卡成功!"));
    EXPECT_EQ(value(newCard, 50), 2510);
    EXPECT_EQ(column(QStringLiteral("select CardsName1 from CustomerInfo")), newNumber());
    EXPECT_TRUE(w.edtTID->text().isEmpty()) << "cleared";
}

TEST_F(MemberCardSetTest, CancellingTheNewCardAfterTheStopSaysHowToFinish)
{
    MemberCardSet w;
    w.show();
    w.btnReadCard->click();
    // The operator cancels the new card's dialog once it is up.
    program.dialogs.onShow = [&w](const Dialogs::Record &r) {
        if (!r.text.startsWith(QStringLiteral("停用成功")))
            return;
        // Parented to the window so the timer is deleted with it.
        auto *look = new QTimer(&w);
        look->setInterval(20);
        QObject::connect(look, &QTimer::timeout, [look] {
            if (auto *d = qobject_cast<WriteCard *>(QApplication::activeModalWidget())) {
                look->stop();
                d->reject();
            }
        });
        look->start();
    };
    program.dialogs.answer(true);
    program.dialogs.answer(true);
    w.btn1->click();
    const Dialogs::Record last = program.dialogs.records().last();
    // After the cancel the old card stays stopped and the row keeps the old number, so the warning
    // must say how to finish: by using the setting that allows stopped cards to be replaced.
    EXPECT_EQ(last.kind, Dialogs::Kind::Warning);
    EXPECT_TRUE(last.text.contains(QStringLiteral("已停用"))) << last.text.toStdString();
    EXPECT_TRUE(last.text.contains(QStringLiteral("允许停用卡片换卡")));
    EXPECT_EQ(blockText(oldCard, 2), QStringLiteral("False"));
    EXPECT_EQ(column(QStringLiteral("select CardsName1 from CustomerInfo")), number());
    EXPECT_EQ(count(QStringLiteral("ChangingCardRecord")), 0);

    // A second run with the setting on finishes the replacement.
    stopCardSetting(true);
    // A new read is needed. The stopped card is accepted now because the setting is on.
    w.btnReadCard->click();
    // Removes the cancel hook before `layNewCardAt` installs its own.
    program.dialogs.onShow = nullptr;
    layNewCardAt(QStringLiteral("您正在为会员"));
    program.dialogs.answer(true);
    w.btn1->click();
    EXPECT_EQ(column(QStringLiteral("select CardsName1 from CustomerInfo")), newNumber());
    EXPECT_EQ(value(newCard, 50), 2510);
}

TEST_F(MemberCardSetTest, NewNumberThatAlreadyHasAMemberIsRefusedWithNothingWritten)
{
    // Puts a member on the new card's number first, so binding the new card must be refused.
    Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,CName1) values(?,'李四')"), {newNumber()});
    MemberCardSet w;
    replaceStopped(w);
    const Dialogs::Record last = program.dialogs.records().last();
    EXPECT_EQ(last.kind, Dialogs::Kind::Warning);
    EXPECT_TRUE(last.text.contains(newNumber())) << last.text.toStdString();
    EXPECT_TRUE(last.text.contains(QStringLiteral("已恢复为空白卡"))) << last.text.toStdString();
    // The new card's blocks 1 and 2 are put back to zeros and it holds no balance, as a blank card
    // does.
    EXPECT_EQ(dump(newCard).block(1), QByteArray(16, '\0')) << "the new card is blank again";
    EXPECT_EQ(dump(newCard).block(2), QByteArray(16, '\0'));
    EXPECT_EQ(value(newCard, 50), 0) << "no member values: blank as a cancelled card";
    // Both members keep their own rows: the old number still has one row, and 48059 still belongs
    // to the other member.
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from CustomerInfo where CardsName1=?"), {number()}).toInt(), 1);
    EXPECT_EQ(column(QStringLiteral("select CName1 from CustomerInfo where CardsName1='48059'")), QStringLiteral("李四"));
    EXPECT_EQ(count(QStringLiteral("ChangingCardRecord")), 0);
}

TEST_F(MemberCardSetTest, FailureAfterTheNewCardWasBoundBlanksItAgain)
{
    // Each case spoils one step after the new card was bound and lists the parts its note must
    // contain.
    struct Case
    {
        const char *what;
        std::function<void()> spoil;
        QStringList parts; // of the note
    };
    const Case cases[] = {
        {"a sector of the new card fails",
         [this] { edit(newCard, [](MifareCard &c) { c.setKeys(5, foreignKey(), foreignKey()); }); },
         {QStringLiteral("扇区 5"), QStringLiteral("25.1")}},
        {"the database fails after the new card was written",
         [] {
             // Aborts the history insert, so the database step fails after every card write
             // succeeded.
             Db::exec(QStringLiteral("create trigger NoHistory before insert on ChangingCardRecord "
                                     "begin select raise(abort, 'full'); end"));
         },
         {QStringLiteral("数据库未能更新"), QStringLiteral("25.1")}},
    };
    // A row keyed by the old number, used to show that no table was renumbered.
    Db::exec(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash) values('1',?,'100')"), {number()});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh blank new card and the old card on the reader each round, before the case spoils
        // anything.
        newCard = make(QStringLiteral("new"), QByteArray::fromHex("0000BBBB"));
        lay(oldCard);
        c.spoil();
        program.dialogs.clear();
        MemberCardSet w;
        replaceStopped(w);

        const Dialogs::Record last = program.dialogs.records().last();
        EXPECT_EQ(last.kind, Dialogs::Kind::Warning);
        // Each note also names both numbers, the balance "25.1" and the new card's return to
        // blank.
        for (const QString &part : c.parts + QStringList{number(), newNumber(), QStringLiteral("已恢复为空白卡")})
            EXPECT_TRUE(last.text.contains(part)) << part.toStdString() << " in " << last.text.toStdString();
        EXPECT_FALSE(program.dialogs.shown(QStringLiteral("恭喜您! 会员换卡成功!")));
        // Only the old number holds the member; the new card is no member card.
        EXPECT_EQ(dump(newCard).block(1), QByteArray(16, '\0'));
        EXPECT_EQ(dump(newCard).block(2), QByteArray(16, '\0'));
        EXPECT_NE(value(newCard, 50), 2510);
        // Laid again and read, the new card gives an empty UID string.
        lay(newCard);
        EXPECT_EQ(QXKVU::ReadUID(), QString());
        EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from CustomerInfo where CardsName1=?"), {number()}).toInt(),
                  1);
        EXPECT_EQ(count(QStringLiteral("ChangingCardRecord")), 0);
        EXPECT_EQ(column(QStringLiteral("select MemberNO from Deposit")), number()) << "no half renumbering";
        // Putting the new card back to blank also closes the record of its binding.
        EXPECT_EQ(pendingChanges(), 0) << "blank again: the record of its binding ended";
        // Dropped at the end of each round so later rounds and tests are unaffected; "if exists"
        // covers the round that creates no trigger.
        Db::exec(QStringLiteral("drop trigger if exists NoHistory"));
    }
}

TEST_F(MemberCardSetTest, ReplacedCardIsNotReplacedAgainWhenStoppedCardsAreAllowed)
{
    MemberCardSet w;
    w.show();
    // Auto-close is off, so the same window is used again after the first replacement.
    w.chk1->setChecked(false);
    w.btnReadCard->click();
    // The first run is an ordinary replacement with a stop step. The second run, with the setting
    // on, tries the stopped old card again.
    layNewCardAt(QStringLiteral("停用成功"));
    for (int i = 0; i < 2; ++i)
        program.dialogs.answer(true);
    w.btn1->click();
    ASSERT_EQ(program.dialogs.texts().last(), QStringLiteral("恭喜您! 会员换卡成功!"));

    // The old card, stopped but still holding its values, with stopped cards
    // allowed to be replaced: a third card is laid down at the first question.
    stopCardSetting(true);
    const QString third = make(QStringLiteral("third"), QByteArray::fromHex("0000CCCC"));
    lay(oldCard);
    w.btnReadCard->click();
    // The old card still carries the old number, which no longer has a member row.
    ASSERT_EQ(w.edtTID->text(), number());
    ASSERT_EQ(w.edtNote->text(), QStringLiteral("注意！已停用。"));
    program.dialogs.clear();
    program.dialogs.onShow = [this, third](const Dialogs::Record &r) {
        if (r.text.startsWith(QStringLiteral("您正在为会员")))
            lay(third);
    };
    program.dialogs.answer(true);
    w.btn1->click();
    program.dialogs.onShow = nullptr;

    // The only box is the refusal. The question before it is never reached, so the third card laid
    // at that question is never written.
    ASSERT_EQ(program.dialogs.texts(),
              QStringList{QStringLiteral("对不起, 会员编号 ''") + number()
                          + QStringLiteral("'' 下没有会员资料, 该卡片可能已换过新卡, 不能进行换卡!")});
    EXPECT_EQ(program.dialogs.records().first().countdownMs, 5000);
    EXPECT_EQ(dump(third).block(1), QByteArray(16, '\0')) << "the third card stays blank";
    EXPECT_NE(value(third, 50), 2510);
    EXPECT_EQ(value(newCard, 50), 2510);
    EXPECT_EQ(column(QStringLiteral("select CardsName1 from CustomerInfo")), newNumber());
    // Only the first replacement is in the history.
    EXPECT_EQ(count(QStringLiteral("ChangingCardRecord")), 1);
}

// Takes the card off the reader when the database runs take_card_away().
QString g_cardFolder;

// Registers a zero-argument SQL function on the test connection, so that a trigger can take the
// card away in the middle of a statement.
void registerTakeCardAway(const QString &folder)
{
    g_cardFolder = folder;
    sqlite3 *db = sqliteHandle();
    ASSERT_NE(db, nullptr) << "the connection's handle is SQLite's (sqlite3*)";
    ASSERT_EQ(sqlite3_create_function(
                  db, "take_card_away", 0, SQLITE_UTF8, nullptr,
                  [](sqlite3_context *context, int, sqlite3_value **) {
                      SimulatedReader::takeAway(g_cardFolder);
                      // The SQL function returns NULL.
                      sqlite3_result_null(context);
                  },
                  nullptr, nullptr),
              SQLITE_OK);
}

TEST_F(MemberCardSetTest, NewCardThatCannotBeBlankedIsRetriedOrReportedAsUsableUntilItsNextRead)
{
    // The database fails after the new card was written, and the new card is
    // gone from the reader by then.
    registerTakeCardAway(folder);
    // When the history insert fails, the card has already left the reader, so the window's first
    // attempt to put the new card back to blank finds no card.
    Db::exec(QStringLiteral("create trigger NoHistory before insert on ChangingCardRecord "
                            "begin select take_card_away(); select raise(abort, 'full'); end"));
    // The start of the box that offers to retry blanking the new card.
    const QString retryQuestion = QStringLiteral("新卡 ''") + newNumber() + QStringLiteral("'' 未能恢复为空白卡");
    // One round retries with the new card laid down again; the other declines the retry.
    for (bool retry : {true, false}) {
        SCOPED_TRACE(retry);
        lay(oldCard);
        program.dialogs.clear();
        // Lays the new card at the replacement question and, only in the retry round, again when
        // the retry question shows.
        program.dialogs.onShow = [&](const Dialogs::Record &r) {
            if (r.text.startsWith(QStringLiteral("您正在为会员")) || (retry && r.text.startsWith(retryQuestion)))
                lay(newCard);
        };
        stop(oldCard);
        stopCardSetting(true);
        MemberCardSet w;
        w.show();
        w.btnReadCard->click();
        program.dialogs.answer(true); // replace
        // The answer to the retry question.
        program.dialogs.answer(retry);
        w.btn1->click();

        // Three boxes: the replacement question, the retry question and the closing note.
        ASSERT_EQ(program.dialogs.records().size(), 3) << program.dialogs.texts().join(" | ").toStdString();
        EXPECT_TRUE(program.dialogs.records()[1].text.startsWith(retryQuestion));
        const QString note = program.dialogs.records().last().text;
        // Either way the database is unchanged: the row keeps the old number and there is no
        // history.
        EXPECT_EQ(column(QStringLiteral("select CardsName1 from CustomerInfo")), number());
        EXPECT_EQ(count(QStringLiteral("ChangingCardRecord")), 0);
        if (retry) {
            EXPECT_TRUE(note.contains(QStringLiteral("已恢复为空白卡"))) << note.toStdString();
            EXPECT_EQ(dump(newCard).block(1), QByteArray(16, '\0'));
        } else {
            // The note says that the new card still works until its next
            // read puts it back to blank, and what it holds.
            for (const QString &part : {QStringLiteral("仍可使用"), QStringLiteral("下次在本系统读卡时将自动恢复为空白卡"),
                                        newNumber(), number(), QStringLiteral("25.1")})
                EXPECT_TRUE(note.contains(part)) << part.toStdString() << " in " << note.toStdString();
            // Declined, the new card still holds the issuer id in block 1 and the balance of 2510.
            EXPECT_EQ(hex_asc(dump(newCard).block(1), 16), Session::SDID);
            EXPECT_EQ(value(newCard, 50), 2510);
        }
    }
    program.dialogs.onShow = nullptr;

    // Its binding was recorded: laid down again, the new card is put back to
    // blank and an issue takes it at once, without a question about the money
    // left on it.
    Db::exec(QStringLiteral("drop trigger NoHistory"));
    lay(newCard);
    program.dialogs.clear();
    WriteCard issue;
    // A guard: if the issue hangs, the dialog is rejected after 3000 ms and the test fails on the
    // result instead of blocking.
    QTimer::singleShot(3000, &issue, &QDialog::reject);
    EXPECT_EQ(issue.exec(), QDialog::Accepted) << program.dialogs.texts().join(" | ").toStdString();
    // The single box is a warning that names the unfinished replacement. There is no question
    // about the money left on the card.
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_EQ(program.dialogs.records()[0].kind, Dialogs::Kind::Warning);
    EXPECT_TRUE(program.dialogs.records()[0].text.contains(QStringLiteral("\"会员换卡\" 未完成")))
        << program.dialogs.records()[0].text.toStdString();
}

// Three reads that fail, each followed by `btn1`. Then a read whose value sector cannot be read,
// after which the replacement is refused and the old card stays live.
TEST_F(MemberCardSetTest, ReadRefusesMissingUnboundAndForeignCardsAndAnIncompleteRead)
{
    MemberCardSet w;
    w.show();
    const QString foreign = layIssued(QStringLiteral("foreign"), QByteArray::fromHex("0000CCCC"));
    // Block 1 of the issued card is overwritten with a filler pattern, so it no longer reads as
    // this system's card.
    edit(foreign, [](MifareCard &c) { c.setBlock(1, QByteArray(16, '\x5A')); });
    const std::pair<std::function<void()>, QString> cases[] = {
        {[&] { SimulatedReader::takeAway(folder); }, QStringLiteral("未检测到卡片！")},
        {[&] { lay(newCard); }, QStringLiteral("卡片未经发卡！")},
        {[&] { lay(foreign); }, QStringLiteral("卡片异常！")},
    };
    for (const auto &[place, message] : cases) {
        // Each case sets up the reader, then the read's message and the refusal of `btn1` are
        // checked.
        place();
        program.dialogs.clear();
        w.btnReadCard->click();
        EXPECT_EQ(program.dialogs.texts(), QStringList{message});
        EXPECT_EQ(program.dialogs.records().first().kind, Dialogs::Kind::Plain);
        program.dialogs.clear();
        w.btn1->click();
        EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 未查询到原会员信息, 请核查后再操作!")});
    }

    // The values of the old card cannot be read: no replacement from empty boxes.
    lockValues(oldCard);
    lay(oldCard);
    w.btnReadCard->click();
    // The money box stays empty instead of showing an old figure.
    EXPECT_TRUE(w.edtMoney->text().isEmpty());
    program.dialogs.clear();
    w.btn1->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("对不起, 原卡信息未能完整读取, 不能进行换卡, 请重新读卡!")});
    // The old card's marker is still "True": the refused replacement never stopped it.
    EXPECT_EQ(blockText(oldCard, 2), QStringLiteral("True"));
}

} // namespace
