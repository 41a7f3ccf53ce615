/*
 * Checks the QXKVU card layer and its callers on the simulated reader. It covers number
 * conversions (serial to member number, hex text to decimal, yuan to cents) and GBK text packed
 * into 16-byte blocks. It also covers the checks ReadUID and WriteDogID make before accepting a
 * card, member and staff card writing, wiping and stopping, value decrements, and CardEdit's undo.
 * Fixture helpers lay cards as files, edit their bytes directly and dump them for comparison.
 * FlakyReaderScope swaps in a reader that stops taking changes, so partial writes and their undo
 * can be traced.
 */
#include "CardFixture.h"
#include "FlakyReader.h"

#include "cards/CardEdit.h"
#include "cards/ReaderLibrary.h"
#include "foundation/Database.h"
#include "foundation/TextCodec.h"
#include "foundation/Session.h"
#include "shell/ICSystem.h"

#include <QFile>

#include <limits>

using namespace QXKVU;

namespace {

TEST(QXKVUNumbers, MemberNumberFromLeadingSerialBytes)
{
    struct Case
    {
        // How many leading serial bytes make up the member number.
        int cardUid;
        const char *serial, *number;
    };
    // The number is the first cardUid serial bytes read big-endian: two bytes of 12345678 give
    // 0x1234 = 4660, and four bytes of a 7-byte serial give 0x04112233 = 68231731. A setting of 0
    // or -5 takes one byte (0x12 = 18), and 100000 takes all four.
    for (const Case &c : {Case{4, "00000001", "1"}, Case{4, "12345678", "305419896"}, Case{2, "12345678", "4660"},
                          Case{4, "FFFFFFFF", "4294967295"}, Case{4, "04112233445566", "68231731"},
                          Case{7, "04112233445566", "1144738493519206"},
                          // settings outside 1 to the serial's length are kept within it
                          Case{0, "12345678", "18"}, Case{-5, "12345678", "18"},
                          Case{100000, "12345678", "305419896"}}) {
        SCOPED_TRACE(c.serial);
        Session::CardUID = c.cardUid;
        EXPECT_EQ(memberNumber(QByteArray::fromHex(c.serial)), QLatin1String(c.number));
    }
    // Session::CardUID is shared state; resetting it to 4 keeps later tests, which expect
    // 305419896 for serial 12345678, valid.
    Session::CardUID = 4;
}

TEST(QXKVUNumbers, HexToDec)
{
    // Surrounding whitespace is dropped and an empty string gives 0. Eighteen F digits give 2^72 -
    // 1, beyond 64 bits, so the result is not limited by a machine integer.
    const char *cases[][2] = {{"ff", "255"},
                              {"FF", "255"},
                              {"", "0"},
                              {" \t1A\r\n", "26"},
                              {"1G", "16"}, // a foreign character counts 0 but keeps its place
                              {"000000FF", "255"},
                              {"FFFFFFFFFFFFFFFFFF", "4722366482869645213695"}};
    for (const auto &c : cases)
        EXPECT_EQ(HexToDec(QString::fromUtf8(c[0])), QLatin1String(c[1])) << c[0];
}

TEST(QXKVUNumbers, CentsOnTheCard)
{
    // Halves land on the even cent as judged from the written decimal: 0.125 gives 12, 0.135 gives
    // 14, 2.675 gives 268 and 1.005 gives 100, even where the nearest double lies below the half.
    const std::pair<double, qint32> toCents[] = {{0.10, 10}, {12.34, 1234}, {0.125, 12}, {0.135, 14},
                                                  {2.675, 268}, {1.005, 100}, {100, 10000}};
    for (const auto &[yuan, held] : toCents)
        EXPECT_EQ(cents(yuan), std::optional<qint32>(held)) << yuan;
    // What a signed 32-bit value block holds, and no more.
    EXPECT_EQ(cents(21474836.47), std::optional<qint32>(2147483647));
    // The exact qint32 limits are accepted. One cent beyond either limit, huge magnitudes,
    // infinity and NaN all give no value.
    EXPECT_EQ(cents(-21474836.48), std::optional<qint32>(-2147483647 - 1));
    for (double refused : {21474836.48, -21474836.49, 1e300, -1e300, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(cents(refused).has_value()) << refused;
    // centsText drops trailing zeros and keeps the sign: 1250 shows as 12.5, and -50 as -0.5.
    const std::pair<qint32, const char *> shown[] = {{100, "1"}, {1250, "12.5"}, {1, "0.01"}, {0, "0"}, {-50, "-0.5"}};
    for (const auto &[held, text] : shown)
        EXPECT_EQ(centsText(held), QLatin1String(text)) << held;
}

TEST(QXKVUText, BlocksHoldSixteenGbkBytes)
{
    // Nine two-byte GBK characters make 18 bytes; textBlock keeps the first 16, and blockText
    // reads back eight characters.
    const QString nine = QStringLiteral("欧阳明日上官司马燕"); // 18 bytes
    EXPECT_EQ(textBlock(nine), TextCodec::toGbk(nine).left(16));
    EXPECT_EQ(blockText(textBlock(nine)), nine.left(8));

    // Shorter text is padded with zero bytes to 16, and an all-zero block reads back empty.
    EXPECT_EQ(textBlock(QStringLiteral("True")), QByteArray("True").leftJustified(16, '\0'));
    EXPECT_EQ(blockText(textBlock(QStringLiteral("男"))), QStringLiteral("男"));
    EXPECT_EQ(blockText(QByteArray(16, '\0')), QString());

    // One byte first: the cut splits the eighth character, whose half is dropped.
    const QString odd = QStringLiteral("a欧阳明日上官司马");
    // The one-byte 'a' plus seven two-byte characters fill bytes 0 to 14, so byte 15 receives only
    // the first half of 马.
    EXPECT_EQ(textBlock(odd).at(15), TextCodec::toGbk(QStringLiteral("马")).at(0));
    EXPECT_EQ(blockText(textBlock(odd)), QStringLiteral("a欧阳明日上官司"));
}

TEST(QXKVUText, WhetherATextFitsABlockWholeAndReadsBackAsItIs)
{
    struct Case { QString text; BlockFit fit; };
    // TooLong applies to text over 16 GBK bytes, even by a single byte. Unwritable applies to
    // characters with no GBK form and to an embedded NUL. A literal question mark is ordinary,
    // writable text.
    const Case cases[] = {
        {QStringLiteral("欧阳明日上官司马"), BlockFit::Fits}, // 16 bytes
        {QStringLiteral("欧阳明日上官司马燕"), BlockFit::TooLong},
        {QStringLiteral("a欧阳明日上官司马"), BlockFit::TooLong}, // 17 bytes: half a character would be cut
        {QStringLiteral("Zhang San 123456"), BlockFit::Fits},
        {QStringLiteral("Zhang San 1234567"), BlockFit::TooLong},
        {QString(), BlockFit::Fits},
        {QStringLiteral("张三😀"), BlockFit::Unwritable},
        {QStringLiteral("张") + QChar(0) + QStringLiteral("三"), BlockFit::Unwritable},
        {QStringLiteral("김치"), BlockFit::Unwritable}, // no GBK character
        {QStringLiteral("?"), BlockFit::Fits},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(textFit(c.text), c.fit) << c.text.toStdString();
        // The fit verdict and the round trip agree: only Fits text reads back unchanged.
        EXPECT_EQ(blockText(textBlock(c.text)) == c.text, c.fit == BlockFit::Fits) << c.text.toStdString();
    }
}

class QXKVUCards : public CardTest
{
};

TEST_F(QXKVUCards, CardChecksAcceptOnlyRightCards)
{
    struct Case
    {
        const char *what;
        std::function<void(MifareCard &)> state;
        // The expected verdicts: readUid for ReadUID, which reads a card, and writeDogId for
        // WriteDogID, which issues one.
        bool readUid, writeDogId; // accepted
    };
    // Session::SDID is hex text; block 1 must hold its bytes as the issuer id.
    const QByteArray sdid = QByteArray::fromHex(Session::SDID.toLatin1());
    // Marks a card as issued by this installation and puts the given text in block 2 as the in-use
    // marker.
    const auto issued = [sdid](MifareCard &c, const char *inUse) {
        c.setBlock(1, sdid);
        c.setBlock(2, inUse);
    };
    // A member card has its member row; a card whose issue stopped after the
    // binding has none and may be issued again: at once when its values hold
    // nothing or its binding is recorded, otherwise only when the operator
    // says so (nobody asks here).
    const auto member = [&](MifareCard &c) {
        issued(c, "True");
        // Value blocks 48 to 50, all in sector 12, each hold zero tagged with their own block
        // number.
        for (int block : {48, 49, 50})
            c.setBlock(block, MifareCard::valueBlock(0, static_cast<quint8>(block)));
    };
    const auto withMoney = [&](MifareCard &c) {
        member(c);
        // Block 50 gets 1250 cents, 12.5 yuan.
        c.setBlock(50, MifareCard::valueBlock(1250, 50));
    };
    const Case cases[] = {
        {"blank", [](MifareCard &) {}, false, true},
        {"in use",
         [&](MifareCard &c) {
             member(c);
             // 305419896 is the member number of serial 12345678 with CardUID 4, so this row
             // belongs to the card on the reader.
             Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1) values('305419896')"));
         },
         true, false},
        {"issue stopped before the member row", member, true, true},
        {"issue stopped after the binding", [&](MifareCard &c) { issued(c, "True"); }, true, true},
        {"issue stopped before the in-use marker", [&](MifareCard &c) { issued(c, ""); }, false, true},
        {"issue stopped, one value written",
         [&](MifareCard &c) {
             issued(c, "True");
             c.setBlock(50, MifareCard::valueBlock(0, 50));
         },
         true, true},
        {"issue stopped, value sector locked",
         [&](MifareCard &c) {
             member(c);
             // With foreign keys on sector 12 the values cannot be read, so they cannot be shown
             // to hold nothing, and WriteDogID refuses.
             c.setKeys(12, foreignKey(), foreignKey());
         },
         true, false},
        {"money on it, no member row, no record of its issue", withMoney, true, false},
        {"money on it, its binding recorded",
         [&](MifareCard &c) {
             withMoney(c);
             QString change, refusal;
             // Records a pending change of the issuer id block from sixteen zero bytes to the
             // SDID; this pending change is what counts as the recorded binding.
             ASSERT_TRUE(PendingCardChange::write(change, QByteArray::fromHex("12345678"), QStringLiteral("会员发卡"),
                                                  MemberCard::IssuerId, QByteArray(16, '\0'), sdid, refusal));
         },
         true, true},
        {"staff login card",
         [&](MifareCard &c) {
             issued(c, "True");
             // Block 12 carries the staff card name and block 32 a user name. ReadUID accepts such
             // a card, but WriteDogID will not issue over it.
             c.setBlock(12, textBlock(StaffCardName));
             c.setBlock(32, "admin");
         },
         true, false},
        {"issue stopped, member row kept",
         [&](MifareCard &c) {
             issued(c, "True");
             Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1) values('305419896')"));
         },
         true, false},
        {"stopped", [&](MifareCard &c) { issued(c, "False"); }, false, false},
        {"marker of another case", [&](MifareCard &c) { issued(c, "true"); }, false, false},
        {"another installation", [](MifareCard &c) { c.setBlock(1, QByteArray(16, '\x5A')); c.setBlock(2, "True"); },
         false, false},
        {"sector 0 with foreign keys", [](MifareCard &c) { c.setKeys(0, foreignKey(), foreignKey()); }, false, false},
    };
    // Each case starts from a fresh card file and empties the member and pending-change tables
    // afterwards, so no case sees another's rows.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = make(QStringLiteral("card"));
        edit(path, c.state);
        lay(path);
        // ReadUID runs first and must leave the card byte for byte as it was, so the WriteDogID
        // pass sees the same card.
        for (bool dog : {false, true}) {
            SimulatedReader::resetBeeps();
            const MifareCard before = dump(path);
            const bool accepted = dog ? c.writeDogId : c.readUid;
            EXPECT_EQ(dog ? WriteDogID() : ReadUID(), accepted ? QStringLiteral("12345678") : QString()) << dog;
            // A refused card beeps once; an accepted one never beeps.
            EXPECT_EQ(SimulatedReader::beeps(), accepted ? 0 : 1) << dog;
            // Apart from an accepted WriteDogID, which leaves InUseText in block 2, neither call
            // may change a byte.
            if (!dog || !accepted)
                EXPECT_EQ(dump(path).bytes(), before.bytes()) << dog;
            else
                EXPECT_EQ(blockText(dump(path).block(2)), InUseText);
        }
        QFile::remove(path);
        Db::exec(QStringLiteral("delete from CustomerInfo"));
        Db::exec(QStringLiteral("delete from PendingCardChange"));
    }
}

TEST_F(QXKVUCards, MarkedBlankCardIsThisInstallationsCardInUse)
{
    // WriteDogID on a blank card writes the SDID bytes to block 1 and True, zero-padded, to block
    // 2; ReadUID then accepts the card without a beep.
    const QString path = layBlank();
    ASSERT_EQ(WriteDogID(), QStringLiteral("12345678"));
    EXPECT_EQ(hex_asc(dump(path).block(1), 16), Session::SDID);
    EXPECT_EQ(dump(path).block(2), QByteArray("True").leftJustified(16, '\0'));
    EXPECT_EQ(ReadUID(), QStringLiteral("12345678"));
    EXPECT_EQ(SimulatedReader::beeps(), 0);

    Session::CardUID = 100000;
    EXPECT_EQ(ReadUID(), QStringLiteral("12345678")) << "a CardUID beyond the serial takes the whole serial";
    Session::CardUID = 4;

    // takeAway empties the reader; both calls then return an empty string.
    SimulatedReader::takeAway(folder);
    EXPECT_EQ(ReadUID(), QString());
    EXPECT_EQ(WriteDogID(), QString());
    EXPECT_EQ(SimulatedReader::beeps(), 0) << "no card is silent";
}

TEST_F(QXKVUCards, MemberCardRoundTrip)
{
    const QString path = layIssued();
    // writeMemberCard returns the sectors it could not write, so an empty list means every field
    // landed.
    EXPECT_EQ(writeMemberCard(sampleMember()), QList<int>());
    const MemberCardData card = readMemberCard();
    EXPECT_EQ(card.activeDate, QStringLiteral("2024/03/01"));
    EXPECT_EQ(card.validDate, QStringLiteral("2026/02/28"));
    EXPECT_EQ(card.password, QStringLiteral("4321"));
    EXPECT_EQ(card.name, QStringLiteral("张三"));
    EXPECT_EQ(card.sex, QStringLiteral("男"));
    EXPECT_EQ(card.cardType, QStringLiteral("储值/折扣/计次卡"));
    EXPECT_EQ(card.level, QStringLiteral("金卡"));
    EXPECT_EQ(card.points, 120);
    EXPECT_EQ(card.times, 5);
    // Values come back as numbers, with the balance in cents.
    EXPECT_EQ(card.balance, 1250);

    // The password is plain text, as every terminal reading these cards expects.
    EXPECT_EQ(dump(path).block(MemberCard::Password), QByteArray("4321").leftJustified(16, '\0'));

    // A cleared password is written as sixteen zero bytes and reads back empty.
    MemberCardContent without = sampleMember();
    without.password.clear();
    writeMemberCard(without);
    EXPECT_EQ(dump(path).block(MemberCard::Password), QByteArray(16, '\0'));
    EXPECT_EQ(readMemberCard().password, QString());
}

TEST_F(QXKVUCards, PasswordWrittenByAnotherTerminalReadsBack)
{
    const QString path = layIssued();
    writeMemberCard(sampleMember());
    // The password block is overwritten directly in the file, as another terminal would do.
    edit(path, [](MifareCard &c) { c.setBlock(MemberCard::Password, "1234"); });
    EXPECT_EQ(readMemberCard().password, QStringLiteral("1234"));
    // readPassword and writePassword need the password's sector authenticated first.
    ASSERT_TRUE(authenticate(sectorOf(MemberCard::Password)));
    EXPECT_EQ(readPassword(), QStringLiteral("1234"));
    ASSERT_TRUE(writePassword(QString()));
    EXPECT_EQ(dump(path).block(MemberCard::Password), QByteArray(16, '\0'));
    EXPECT_EQ(readPassword(), QString());
}

TEST_F(QXKVUCards, SectorWithForeignKeysIsSkipped)
{
    const QString path = layIssued();
    writeMemberCard(sampleMember());
    // Sector 3 holds the name and sex blocks; with foreign keys it opens neither for writing nor
    // for reading.
    edit(path, [](MifareCard &c) { c.setKeys(3, foreignKey(), foreignKey()); });
    MemberCardContent changed = sampleMember();
    changed.name = QStringLiteral("李四");
    changed.level = QStringLiteral("银卡");
    EXPECT_EQ(writeMemberCard(changed), QList<int>{3}) << "the sector that did not open is reported";

    const MemberCardData card = readMemberCard();
    // Fields in an unreadable sector come back with no value, not as empty text.
    EXPECT_FALSE(card.name.has_value());
    EXPECT_FALSE(card.sex.has_value());
    EXPECT_EQ(card.level, QStringLiteral("银卡")) << "the next sectors are still written";
    EXPECT_EQ(card.balance, 1250);
    // The file still holds the old name, so nothing reached sector 3.
    EXPECT_EQ(blockText(dump(path).block(MemberCard::Name)), QStringLiteral("张三"));

    SimulatedReader::takeAway(folder);
    // Without a card, each of sectors 1, 3, 5 and 12 is reported, in the order they are written.
    EXPECT_EQ(writeMemberCard(changed), QList<int>({1, 3, 5, 12})) << "no card, nothing written";
}

// A card that leaves right after the last write of a sector took every write
// the reader acknowledged, yet nothing read it back: the sector counts as failed.
TEST_F(QXKVUCards, MemberCardWritesAreReadBack)
{
    const QString path = layIssued();
    FlakyReaderScope flaky;
    struct Case
    {
        int changes; // the card leaves right after these went through
        QList<int> failed;
    };
    // The counts 3, 5, 7 and 10 each stop the card just after a sector's last write. That sector
    // was never read back, so it fails along with every later one.
    const Case cases[] = {{3, {1, 3, 5, 12}}, {5, {3, 5, 12}}, {7, {5, 12}}, {10, {12}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.changes);
        // Laying the file again puts the card back on the reader for the next case.
        lay(path);
        flaky.reader->leaveAfter = c.changes;
        EXPECT_EQ(writeMemberCard(sampleMember()), c.failed);
    }
    lay(path);
    // A value of -1 means no limit, and the full write then succeeds.
    flaky.reader->leaveAfter = -1;
    EXPECT_EQ(writeMemberCard(sampleMember()), QList<int>());
}

TEST_F(QXKVUCards, CancelledCardIsBlankAgainAndStoppedCardKeepsItsData)
{
    const QString path = layIssued();
    writeMemberCard(sampleMember());
    ASSERT_FALSE(ReadUID().isEmpty());
    // blankCard zeroes the listed text blocks and sets each value block to zero.
    EXPECT_TRUE(blankCard());
    const MifareCard blank = dump(path);
    for (int block : {1, 2, 4, 5, 6, 12, 13, 20, 21, 22})
        EXPECT_EQ(blank.block(block), QByteArray(16, '\0')) << block;
    for (int block : {48, 49, 50})
        EXPECT_EQ(MifareCard::valueOf(blank.block(block)), 0) << block;
    EXPECT_EQ(ReadUID(), QString());
    // The wiped card counts as blank again, so WriteDogID accepts and re-marks it, and ReadUID
    // accepts it afterwards.
    EXPECT_EQ(WriteDogID(), QStringLiteral("12345678")) << "can be issued anew";

    // A card taken away before the wipe is not blank, and says so.
    ASSERT_FALSE(ReadUID().isEmpty());
    SimulatedReader::takeAway(folder);
    // The card is taken away after being re-marked, so blankCard reports failure and the file
    // keeps its data.
    EXPECT_FALSE(blankCard());
    lay(path);
    EXPECT_FALSE(ReadUID().isEmpty());

    writeMemberCard(sampleMember());
    ASSERT_FALSE(ReadUID().isEmpty());
    // StopCard replaces the in-use marker with StoppedText and leaves the values in place.
    ASSERT_TRUE(StopCard());
    EXPECT_EQ(blockText(dump(path).block(MemberCard::InUse)), StoppedText);
    SimulatedReader::resetBeeps();
    EXPECT_EQ(ReadUID(), QString());
    EXPECT_EQ(WriteDogID(), QString());
    // Each of the two checks refuses the stopped card with one beep.
    EXPECT_EQ(SimulatedReader::beeps(), 2);
    EXPECT_EQ(readMemberCard().balance, 1250);
}

TEST_F(QXKVUCards, DecrementNeverTakesAValueBlockBelowZero)
{
    layIssued();
    ASSERT_TRUE(writeMemberCard(sampleMember()).isEmpty()); // 5 times
    // Sector 12 holds the value blocks and must be authenticated before any decrement.
    ASSERT_TRUE(authenticate(12));
    struct Case
    {
        qint32 amount;
        bool done;
        qint32 left;
    };
    // The cases run in order on one block: 6 from 5, a negative amount and the qint32 maximum are
    // refused and leave 5. Then 2 leaves 3, 3 leaves 0, and 1 more is refused.
    for (const Case &c : {Case{6, false, 5}, Case{-1, false, 5}, Case{std::numeric_limits<qint32>::max(), false, 5},
                          Case{2, true, 3}, Case{3, true, 0}, Case{1, false, 0}}) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(decrement(MemberCard::Times, c.amount), c.done);
        EXPECT_EQ(readValue(MemberCard::Times), c.left);
    }
    // The reader itself would go below zero; the card layer does not let it.
    EXPECT_EQ(rf_decrement(icdev, MemberCard::Times, 1), 0);
    EXPECT_EQ(readValue(MemberCard::Times), -1);
    // decrement also refuses a block that already holds a negative value.
    EXPECT_FALSE(decrement(MemberCard::Times, 1));
    ASSERT_TRUE(authenticate(3));
    // Sector 3 is authenticated, so the refusal comes from the block holding no value, not from a
    // locked sector.
    EXPECT_FALSE(decrement(MemberCard::Name, 0)) << "a text block holds no value";
}

TEST_F(QXKVUCards, CardEditReadsBackEachStepAndPutsTheCardBack)
{
    const QString path = layIssued();
    ASSERT_TRUE(writeMemberCard(sampleMember()).isEmpty()); // 120 points, 5 times, 12.5 yuan, 张三
    const QByteArray before = dump(path).bytes();
    {
        // Each step reads back what it wrote, and undo restores every block the edit touched.
        CardEdit card;
        EXPECT_TRUE(card.add(MemberCard::Points, 30));
        EXPECT_TRUE(card.add(MemberCard::Balance, -250));
        EXPECT_TRUE(card.add(MemberCard::Times, 0));
        EXPECT_TRUE(card.writeText(MemberCard::Name, QStringLiteral("李四")));
        EXPECT_EQ(card.value(MemberCard::Points), 150);
        // 1250 - 250 = 1000 cents.
        EXPECT_EQ(card.value(MemberCard::Balance), 1000);
        EXPECT_EQ(card.value(MemberCard::Times), 5);
        EXPECT_NE(dump(path).bytes(), before);
        EXPECT_TRUE(card.undo());
        EXPECT_EQ(dump(path).bytes(), before) << "every block back, byte for byte";
    }
    {
        CardEdit card; // more than the card holds: refused, named, nothing changed
        EXPECT_TRUE(card.add(MemberCard::Points, 10));
        // A change of -1251 would take 12.51 yuan from 12.50; the refused step names Balance as
        // the short block, and undo reverses the earlier points change.
        EXPECT_FALSE(card.add(MemberCard::Balance, -1251));
        EXPECT_EQ(card.shortBlock(), MemberCard::Balance);
        EXPECT_TRUE(card.undo());
        // failedNote turns the short block into the shortage message, quoting the balance on the
        // card.
        EXPECT_EQ(card.failedNote(QStringLiteral("305419896"), QStringLiteral("结算")),
                  QStringLiteral("对不起, 卡内余额不足 (卡内现有 12.5 元), 本次结算未记录, 请重新读卡后再试!"));
        EXPECT_EQ(dump(path).bytes(), before);
    }
    {
        CardEdit card; // another card on the reader at the undo is never touched
        EXPECT_TRUE(card.add(MemberCard::Balance, 100));
        // A second card with serial 0A0B0C0D is issued and filled, and stands on the reader when
        // undo runs.
        const QString other = make(QStringLiteral("other"), QByteArray::fromHex("0A0B0C0D"));
        lay(other);
        ASSERT_TRUE(WriteDogID().size());
        ASSERT_TRUE(writeMemberCard(sampleMember()).isEmpty());
        const QByteArray otherBefore = dump(other).bytes();
        // undo leaves a card with a different serial alone and reports what stays changed: 12.5 +
        // 1.00 = 13.5 yuan.
        EXPECT_FALSE(card.undo());
        EXPECT_EQ(dump(other).bytes(), otherBefore);
        EXPECT_EQ(card.notRestored(), QStringLiteral("卡片已不在读卡器上, 未能恢复\n余额 13.5 元 (原 12.5 元)\n"
                                                     "此卡下次读卡时将自动恢复原状."));
        EXPECT_TRUE(card.failedNote(QStringLiteral("305419896"), QStringLiteral("操作"))
                        .startsWith(QStringLiteral("对不起, 写卡失败, 卡片未能恢复原状, 本次操作未记录!\n会员编号: 305419896")));
        lay(path); // the same card again: it can still be put back
        // undo can be called again, and with the original card back it restores it.
        EXPECT_TRUE(card.undo());
        EXPECT_EQ(dump(path).bytes(), before);
    }
}

TEST_F(QXKVUCards, CardEditUndoIsCheckedOnACardThatStopsTakingChanges)
{
    const QString path = layIssued();
    ASSERT_TRUE(writeMemberCard(sampleMember()).isEmpty());
    const QByteArray before = dump(path).bytes();
    FlakyReaderScope flaky;
    struct Case
    {
        int undoChanges; // changes the card takes for the undo
        bool restored;
        const char *left;
    };
    // points +30 and the name go through, the balance step fails; the undo
    // needs two changes (name, then points)
    for (const Case &c : {Case{2, true, ""}, Case{1, false, "积分 150 (原 120)"},
                          Case{0, false, "会员姓名 李四 (原 张三)\n积分 150 (原 120)"}}) {
        SCOPED_TRACE(c.undoChanges);
        CardEdit card;
        ASSERT_TRUE(card.add(MemberCard::Points, 30));
        ASSERT_TRUE(card.writeText(MemberCard::Name, QStringLiteral("李四")));
        // With changesLeft at 0, the balance write is refused before the card changes.
        flaky.reader->changesLeft = 0;
        EXPECT_FALSE(card.add(MemberCard::Balance, -250));
        EXPECT_EQ(card.value(MemberCard::Balance), 1250) << "the refused step left the block as it was";
        // The undo goes name first, then points: one change restores only the name and leaves
        // points listed, while none leaves both listed.
        flaky.reader->changesLeft = c.undoChanges;
        EXPECT_EQ(card.undo(), c.restored);
        EXPECT_EQ(card.notRestored(),
                  c.restored ? QString() : QString::fromUtf8(c.left) + QStringLiteral("\n此卡下次读卡时将自动恢复原状."));
        // Lifting the limit lets a second undo finish the job.
        flaky.reader->changesLeft = -1;
        EXPECT_TRUE(card.undo());
        EXPECT_EQ(dump(path).bytes(), before);
    }
}

TEST_F(QXKVUCards, CardEditForgetsABlockWhenTheCardLeavesBeforeItIsReadBack)
{
    const QString path = layIssued();
    ASSERT_TRUE(writeMemberCard(sampleMember()).isEmpty()); // 120 points, 5 times, 12.5 yuan, 张三
    const QByteArray before = dump(path).bytes();
    FlakyReaderScope flaky;
    struct Case
    {
        const char *what;
        int changes; // the card leaves right after these went through
        std::function<bool(CardEdit &)> steps;
        const char *left;
    };
    const Case cases[] = {
        {"points added, then the balance taken off", 2,
         [](CardEdit &card) { return card.add(MemberCard::Points, 30) && card.add(MemberCard::Balance, -250); },
         "余额 (无法读取) (原 12.5 元)\n积分 150 (原 120)"},
        {"times taken off", 1, [](CardEdit &card) { return card.add(MemberCard::Times, -1); }, "余次 (无法读取) (原 5)"},
        {"value set", 1, [](CardEdit &card) { return card.setValue(MemberCard::Points, 0); }, "积分 (无法读取) (原 120)"},
        {"text written", 1, [](CardEdit &card) { return card.writeText(MemberCard::Name, QStringLiteral("李四")); },
         "会员姓名 (无法读取) (原 张三)"},
        {"password written", 1, [](CardEdit &card) { return card.writeText(MemberCard::Password, QStringLiteral("9999")); },
         "卡片密码 (无法读取)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CardEdit card;
        // The given number of changes reach the card, and then the card leaves before the last one
        // is read back.
        flaky.reader->leaveAfter = c.changes;
        EXPECT_FALSE(c.steps(card));
        EXPECT_NE(dump(path).bytes(), before) << "the card took the change before it left";
        EXPECT_FALSE(card.undo()) << "a block nobody could read back is not taken as unchanged";
        // A block that could not be read back shows as unreadable next to its original; the
        // password shows no original.
        const QString left = QStringLiteral("卡片已不在读卡器上, 未能恢复\n") + QString::fromUtf8(c.left)
                             + QStringLiteral("\n此卡下次读卡时将自动恢复原状.");
        EXPECT_EQ(card.notRestored(), left);
        EXPECT_EQ(card.failedNote(QStringLiteral("305419896"), QStringLiteral("结算")),
                  QStringLiteral("对不起, 写卡失败, 卡片未能恢复原状, 本次结算未记录!\n会员编号: 305419896\n卡片现有:\n")
                      + left + QStringLiteral("\n请重新读卡后再结算."));
        lay(path); // the same card again: it is put back
        EXPECT_TRUE(card.undo());
        EXPECT_EQ(dump(path).bytes(), before);
    }

    // Gone before anything was sent: nothing changed, nothing to say.
    CardEdit card;
    // With the card gone before the first write, nothing changed, so undo succeeds and failedNote
    // is empty.
    SimulatedReader::takeAway(folder);
    EXPECT_FALSE(card.add(MemberCard::Balance, -250));
    EXPECT_TRUE(card.undo());
    EXPECT_TRUE(card.failedNote(QStringLiteral("305419896"), QStringLiteral("结算")).isEmpty());
    EXPECT_EQ(dump(path).bytes(), before);
}

TEST_F(QXKVUCards, StaffLoginCard)
{
    // With no card on the reader the result is NoCard.
    EXPECT_EQ(writeStaffCard(QStringLiteral("小王"), QStringLiteral("580917")), StaffCardWrite::NoCard);
    // A member card is left as it is; so is another installation's card.
    const QString member = layIssued(QStringLiteral("member"), QByteArray::fromHex("0A0B0C0D"));
    writeMemberCard(sampleMember());
    const QByteArray before = dump(member).bytes();
    // An issued member card, and a card whose block 1 holds another issuer id, both give NotBlank
    // and keep their bytes.
    EXPECT_EQ(writeStaffCard(QStringLiteral("小王"), QStringLiteral("580917")), StaffCardWrite::NotBlank);
    EXPECT_EQ(dump(member).bytes(), before);
    edit(member, [](MifareCard &c) { c.setBlock(1, QByteArray(16, '\x5A')); });
    EXPECT_EQ(writeStaffCard(QStringLiteral("小王"), QStringLiteral("580917")), StaffCardWrite::NotBlank);

    const QString path = layBlank();
    ASSERT_EQ(writeStaffCard(QStringLiteral("小王"), QStringLiteral("580917")), StaffCardWrite::Written);
    // A staff card of ours can be written again, for another user.
    ASSERT_EQ(writeStaffCard(QStringLiteral("小王"), QStringLiteral("580917")), StaffCardWrite::Written);

    EXPECT_EQ(ReadUID(), QStringLiteral("12345678")) << "passes the member-card check";
    const StaffCardData staff = readStaffCard();
    EXPECT_EQ(staff.userName, QStringLiteral("小王"));
    EXPECT_EQ(staff.password, QStringLiteral("580917"));
    // The user name is stored as GBK and the password as plain text, both zero-padded to 16 bytes.
    EXPECT_EQ(dump(path).block(StaffCard::UserName), TextCodec::toGbk(QStringLiteral("小王")).leftJustified(16, '\0'));
    EXPECT_EQ(dump(path).block(StaffCard::Password), QByteArray("580917").leftJustified(16, '\0'));

    // Read as a member card it shows its texts and no values.
    const MemberCardData card = readMemberCard();
    // Read as a member card, a staff card shows StaffCardName as its name, NotForUse in its dated
    // and level fields, and no values.
    EXPECT_EQ(card.name, StaffCardName);
    EXPECT_EQ(card.activeDate, NotForUse);
    EXPECT_EQ(card.level, NotForUse);
    EXPECT_FALSE(card.points.has_value());
    EXPECT_FALSE(card.times.has_value());
    EXPECT_FALSE(card.balance.has_value());
    // The member password block reads as sixteen '0' characters.
    EXPECT_EQ(blockText(dump(path).block(MemberCard::Password)), QString(16, QLatin1Char('0')));

    // Sector 8 holds the user name in block 32; foreign keys there give NoUserSector and report
    // sector 8 through failed.
    edit(path, [](MifareCard &c) { c.setKeys(8, foreignKey(), foreignKey()); });
    QList<int> failed;
    EXPECT_EQ(writeStaffCard(QStringLiteral("小李"), QStringLiteral("1"), &failed), StaffCardWrite::NoUserSector);
    EXPECT_EQ(failed, QList<int>({8}));
    EXPECT_FALSE(readStaffCard().userName.has_value());
    edit(path, [](MifareCard &c) { c.setKeys(0, foreignKey(), foreignKey()); });
    // With sector 0 locked the card cannot be shown to be this installation's, so the result is
    // NotIssued.
    EXPECT_EQ(writeStaffCard(QStringLiteral("小李"), QStringLiteral("1")), StaffCardWrite::NotIssued);
}

TEST_F(QXKVUCards, MainWindowOpensAndClosesTheReader)
{
    layIssued();
    struct Case
    {
        const char *readDevice, *cardFolder, *panel;
    };
    // ReadDevice 2 with the Cards folder opens the reader and panel 10 reports success. The same
    // device with Sysconfig.ini as the folder reports failure, and ReadDevice 1 leaves the panel
    // empty.
    for (const Case &c : {Case{"2", "Cards", "IC读写器连接成功"}, Case{"2", "Sysconfig.ini", "IC读写器连接失败"},
                          Case{"1", "Cards", ""}}) {
        SCOPED_TRACE(c.panel);
        program.setting(QStringLiteral("UserConfiguration"), QStringLiteral("ReadDevice"), QLatin1String(c.readDevice));
        program.setting(QStringLiteral("UserConfiguration"), QStringLiteral("CardFolder"), QLatin1String(c.cardFolder));
        ICSystem window;
        window.btnLoadClick();
        EXPECT_EQ(window.panelText(10), QString::fromUtf8(c.panel));
    }

    program.setting(QStringLiteral("UserConfiguration"), QStringLiteral("ReadDevice"), QStringLiteral("2"));
    program.setting(QStringLiteral("UserConfiguration"), QStringLiteral("CardFolder"), QStringLiteral("Cards"));
    ICSystem window;
    window.btnLoadClick();
    ASSERT_EQ(ReadUID(), QStringLiteral("12345678"));
    // Closing the window closes the reader, so rf_card afterwards returns nonzero.
    window.close();
    QByteArray serial;
    EXPECT_NE(rf_card(icdev, 0, serial), 0) << "closed at exit";
}

// A wipe the card leaves part way through: the blocks it could not read
// back are unknown, so undo() without the card does not take them as put
// back; the issuer id, written last, is still on the card.
TEST_F(QXKVUCards, CardEditBlankLeavesWhatItCouldNotReadBackUnknown)
{
    const QString path = layIssued();
    MemberCardContent m = sampleMember();
    m.times = 0;
    m.balance = 0;
    ASSERT_TRUE(writeMemberCard(m).isEmpty());
    const QByteArray before = dump(path).bytes();
    FlakyReaderScope flaky;
    CardEdit card;
    // keep records each block's current content so that undo can write it back.
    for (int b : blankedBlocks())
        ASSERT_TRUE(card.keep(b)) << b;
    // Only the first write of the wipe reaches the card before it leaves.
    flaky.reader->leaveAfter = 1;
    EXPECT_FALSE(card.blank());
    EXPECT_NE(dump(path).bytes(), before) << "the card took the first write";
    // Block 1 occupies bytes 16 to 31 of the dump, and the issuer id there is unchanged.
    EXPECT_EQ(dump(path).block(MemberCard::IssuerId), before.mid(16, 16));
    // Blocks that were never read back count as not restored, so undo reports failure.
    EXPECT_FALSE(card.undo());
    EXPECT_TRUE(card.notRestored().startsWith(QStringLiteral("卡片已不在读卡器上, 未能恢复")));
}

} // namespace
