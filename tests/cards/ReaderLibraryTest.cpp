/*
 * Exercises the reader library's C-style calls (rf_card, rf_authentication, rf_read, rf_write, the
 * value-block calls, dev_beep) and its hex helpers against a simulated reader whose cards are dump
 * files laid in a folder. Each test lays a card and works through the global handle icdev that
 * QXKVU::OpenDvr sets. It checks both the return codes, where 0 means success, and the dump left
 * on disk. Sector grants from rf_authentication are the state that the read, write and value calls
 * depend on; they end on a failed authentication, a card leaving or another card laid down. The
 * last test puts in a driver of its own through ReaderLibrary::setDriver and then hands the choice
 * back to the settings.
 */
#include "CardFixture.h"

#include "cards/ReaderLibrary.h"
#include "foundation/Session.h"

#include <QFile>

#include <vector>

using QXKVU::icdev;

namespace {

class ReaderLibrary : public CardTest
{
};

TEST_F(ReaderLibrary, HandleWorksUntilClosedOrReplaced)
{
    layBlank();
    QByteArray serial;
    // The first handle is kept so the test can show that it stops working once OpenDvr hands out a
    // new one.
    const qint32 first = icdev;
    ASSERT_EQ(rf_card(first, 0, serial), 0);
    EXPECT_EQ(serial, QByteArray::fromHex("12345678"));

    ASSERT_TRUE(QXKVU::OpenDvr()); // closes the open handle first
    EXPECT_NE(icdev, first);
    // The replaced handle is refused even though the same card still lies on the reader.
    EXPECT_NE(rf_card(first, 0, serial), 0);
    EXPECT_EQ(rf_card(icdev, 0, serial), 0);

    QXKVU::CloseDvr();
    EXPECT_NE(rf_card(icdev, 0, serial), 0);
    // A beep on a closed handle fails and, as the last check shows, is not counted by the
    // simulated reader.
    EXPECT_NE(dev_beep(icdev, 1, 1, 1), 0);
    // Handle 0 is refused as well, even right after closing.
    EXPECT_NE(rf_card(0, 0, serial), 0);
    EXPECT_EQ(SimulatedReader::beeps(), 0);
}

TEST_F(ReaderLibrary, ReaderDoesNotOpenWithoutCardFolderOrWithBadKey)
{
    // This creates a plain file where a folder is expected, so pointing CardFolder at it gives a
    // path that exists but is no folder.
    QFile blocker(program.file(QStringLiteral("NotAFolder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    layIssued();
    // Beeps from laying the issued card are cleared, so the check after the loop counts only what
    // the failed opens did.
    SimulatedReader::resetBeeps();
    struct Case
    {
        const char *key, *value, *good;
    };
    // There are three bad settings: the card folder pointed at the file, a key of 10 hex digits (5
    // bytes instead of 6), and a 12-digit key containing a non-hex G. Each is set back to its good
    // value at the end of its round, so only one setting is bad at a time.
    for (const Case &c : {Case{"CardFolder", "NotAFolder", "Cards"}, Case{"CardKey", "FFFFFFFFFF", "FFFFFFFFFFFF"},
                          Case{"CardKey", "FFFFFFFFFFFG", "FFFFFFFFFFFF"}}) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        program.setting(QStringLiteral("UserConfiguration"), QLatin1String(c.key), QLatin1String(c.value));
        EXPECT_FALSE(QXKVU::OpenDvr());
        // A failed open leaves no usable handle: icdev is zero or negative.
        EXPECT_LE(icdev, 0);
        EXPECT_EQ(QXKVU::ReadUID(), QString());
        program.setting(QStringLiteral("UserConfiguration"), QLatin1String(c.key), QLatin1String(c.good));
    }
    EXPECT_EQ(SimulatedReader::beeps(), 0);
    // With every setting good again, the same issued card reads, so the loop left nothing behind.
    ASSERT_TRUE(QXKVU::OpenDvr());
    EXPECT_EQ(QXKVU::ReadUID(), QStringLiteral("12345678"));
}

TEST_F(ReaderLibrary, HexTextConversions)
{
    const QByteArray bytes = QByteArray::fromHex("00ab10ff");
    // hex_asc takes a byte count: 4 bytes give 8 upper-case digits, 2 bytes stop early, 6 bytes
    // pad the two missing bytes with 00, and 0 gives an empty string.
    EXPECT_EQ(hex_asc(bytes, 4), QStringLiteral("00AB10FF"));
    EXPECT_EQ(hex_asc(bytes, 2), QStringLiteral("00AB"));
    EXPECT_EQ(hex_asc(bytes, 6), QStringLiteral("00AB10FF0000"));
    EXPECT_EQ(hex_asc(bytes, 0), QString());

    const QString id = QStringLiteral("0123456789abcdefFEDCBA9876543210");
    // asc_hex takes a digit count: 32 mixed-case digits give 16 bytes, and converting back yields
    // the same digits in upper case.
    const QByteArray raw = asc_hex(id, 32);
    EXPECT_EQ(raw, QByteArray::fromHex(id.toLatin1()));
    EXPECT_EQ(hex_asc(raw, 16), id.toUpper());
    // A digit count beyond the text pads on the right with zeros, so "1" with 4 digits reads as
    // "1000", the two bytes 0x10 0x00.
    EXPECT_EQ(asc_hex(QStringLiteral("1"), 4), QByteArray::fromHex("1000"));
}

TEST_F(ReaderLibrary, SectorOpensOnlyWithHeldKeyAndGrantCoversOnlyItsBlocks)
{
    const QString path = layBlank();
    // Sector 3 gets keys the reader does not hold and sector 5 gets a held key B only. Blocks 4
    // and 12 are marked so that a successful read can be told apart.
    edit(path, [](MifareCard &c) {
        c.setKeys(3, foreignKey(), foreignKey());
        c.setKeys(5, foreignKey(), QByteArray::fromHex("FFFFFFFFFFFF")); // key B is the held key
        c.setBlock(4, "four");
        c.setBlock(12, "twelve");
    });
    QByteArray data;
    // Reads need a grant for the block's sector; block 4 lies in sector 1, which holds blocks 4 to
    // 7.
    EXPECT_NE(rf_read(icdev, 4, data), 0) << "no sector granted yet";
    ASSERT_EQ(rf_authentication(icdev, 1), 0);
    ASSERT_EQ(rf_read(icdev, 4, data), 0);
    EXPECT_EQ(data, QByteArray("four").leftJustified(16, '\0'));
    // Block 8 is the first block of sector 2, so the sector 1 grant does not reach it.
    EXPECT_NE(rf_read(icdev, 8, data), 0) << "block of another sector";

    // Sector 3 holds blocks 12 to 15 and opens with neither of its keys.
    EXPECT_NE(rf_authentication(icdev, 3), 0);
    EXPECT_NE(rf_read(icdev, 4, data), 0) << "a failed authentication ends the earlier grant";
    EXPECT_NE(rf_read(icdev, 12, data), 0);
    // Authentication succeeds when the held key matches either key A or key B.
    EXPECT_EQ(rf_authentication(icdev, 5), 0);

    // The reader holding the foreign key opens sector 3 and no longer sector 1.
    program.setting(QStringLiteral("UserConfiguration"), QStringLiteral("CardKey"), QStringLiteral("a0a1a2a3a4a5"));
    // Reopening makes the reader pick up the new CardKey setting.
    ASSERT_TRUE(QXKVU::OpenDvr());
    EXPECT_NE(rf_authentication(icdev, 1), 0);
    ASSERT_EQ(rf_authentication(icdev, 3), 0);
    ASSERT_EQ(rf_read(icdev, 12, data), 0);
    EXPECT_EQ(data, QByteArray("twelve").leftJustified(16, '\0'));
}

TEST_F(ReaderLibrary, GrantEndsWhenTheCardLeaves)
{
    const QString path = layBlank();
    QByteArray data;
    ASSERT_EQ(rf_authentication(icdev, 1), 0);
    // Taking the card off ends the grant and the card query alike.
    SimulatedReader::takeAway(folder);
    EXPECT_NE(rf_read(icdev, 4, data), 0);
    QByteArray serial;
    EXPECT_NE(rf_card(icdev, 0, serial), 0);

    // Laying the same dump again counts as a new tap: the old grant does not come back until the
    // sector is authenticated again.
    lay(path); // the same card again
    EXPECT_NE(rf_read(icdev, 4, data), 0);
    ASSERT_EQ(rf_authentication(icdev, 1), 0);
    EXPECT_EQ(rf_read(icdev, 4, data), 0);
    lay(make(QStringLiteral("other"), QByteArray::fromHex("0A0B0C0D")));
    EXPECT_NE(rf_read(icdev, 4, data), 0) << "another card was laid down";
}

TEST_F(ReaderLibrary, WritesReachTheDumpAtOnceAndOutsideChangesAreSeen)
{
    const QString path = layBlank();
    ASSERT_EQ(rf_authentication(icdev, 1), 0);
    // Short data is padded with zero bytes to 16, and longer data keeps only its first 16 bytes,
    // as the dump checks below show.
    EXPECT_EQ(rf_write(icdev, 4, QByteArray("short")), 0);
    EXPECT_EQ(rf_write(icdev, 5, QByteArray("0123456789abcdefXYZ")), 0);
    EXPECT_EQ(dump(path).block(4), QByteArray("short").leftJustified(16, '\0'));
    EXPECT_EQ(dump(path).block(5), QByteArray("0123456789abcdef"));

    // The dump is changed on disk behind the reader, and the next read returns the new block, so
    // no block is cached between calls.
    edit(path, [](MifareCard &c) { c.setBlock(6, "from outside"); });
    QByteArray data;
    ASSERT_EQ(rf_read(icdev, 6, data), 0);
    EXPECT_EQ(data, QByteArray("from outside").leftJustified(16, '\0'));

    // The manufacturer's block and the trailers are out of reach.
    EXPECT_NE(rf_write(icdev, 7, QByteArray(16, '\0')), 0);
    // Sector 0 is granted so that the refusals below come from the block being block 0 or a
    // trailer (block 3), not from a missing grant.
    ASSERT_EQ(rf_authentication(icdev, 0), 0);
    EXPECT_NE(rf_write(icdev, 0, QByteArray(16, '\0')), 0);
    EXPECT_NE(rf_initval(icdev, 3, 0), 0);
    // Block 0 and key A of sector 0 still match a blank card of this serial, so the refused calls
    // wrote nothing.
    EXPECT_EQ(dump(path).bytes().left(16), MifareCard::blank(QByteArray::fromHex("12345678")).bytes().left(16));
    EXPECT_EQ(dump(path).keyA(0), QByteArray::fromHex("FFFFFFFFFFFF"));
}

TEST_F(ReaderLibrary, ValueBlocks)
{
    const QString path = layBlank();
    // Sector 12 covers blocks 48 to 51.
    ASSERT_EQ(rf_authentication(icdev, 12), 0);
    qint32 v = 99;
    // A failed readval leaves its output untouched, as the later check that v is still 99 shows.
    EXPECT_NE(rf_readval(icdev, 48, v), 0) << "a zero block is no value block";
    EXPECT_NE(rf_increment(icdev, 48, 1), 0);
    EXPECT_EQ(v, 99);

    ASSERT_EQ(rf_initval(icdev, 49, 1250), 0);
    // value, inverted value, value, address, inverted address, address, inverted address
    EXPECT_EQ(dump(path).block(49), QByteArray::fromHex("E2040000 1DFBFFFF E2040000 31CE31CE"));
    EXPECT_EQ(rf_increment(icdev, 49, 50), 0);
    EXPECT_EQ(rf_decrement(icdev, 49, 1400), 0);
    ASSERT_EQ(rf_readval(icdev, 49, v), 0);
    // 1250 + 50 - 1400 = -100, so values are signed and may go below zero.
    EXPECT_EQ(v, -100);

    ASSERT_EQ(rf_initval(icdev, 50, 2147483600), 0);
    // 2147483600 + 100 exceeds the signed 32-bit maximum of 2147483647, so the increment is
    // refused and the stored value stays as it was.
    EXPECT_NE(rf_increment(icdev, 50, 100), 0) << "overflow";
    ASSERT_EQ(rf_readval(icdev, 50, v), 0);
    EXPECT_EQ(v, 2147483600);

    edit(path, [](MifareCard &c) {
        QByteArray b = c.block(49);
        // Byte 8 is the first byte of the third copy of the value.
        b[8] = static_cast<char>(b[8] ^ 1); // the copies disagree
        c.setBlock(49, b);
    });
    EXPECT_NE(rf_readval(icdev, 49, v), 0);
    EXPECT_NE(rf_decrement(icdev, 49, 1), 0);
}

TEST_F(ReaderLibrary, BadDumpsAreNoCard)
{
    // The damages are applied one at a time to a copy of the sound dump, which is written back to
    // the file and laid again in each round.
    const QString path = make(QStringLiteral("card"));
    const std::vector<std::function<void(QByteArray &)>> damages = {
        [](QByteArray &b) { b.truncate(1000); },
        [](QByteArray &b) { b[4] = static_cast<char>(b[4] ^ 0xFF); }, // serial check byte
        [](QByteArray &b) { b[7 * 16 + 7] = 0; },                      // access bits of sector 1
    };
    const QByteArray good = dump(path).bytes();
    // Truncating to 1000 bytes leaves less than 64 blocks of 16 bytes (1024). Byte 4 follows the
    // four serial bytes, and 7 * 16 + 7 is byte 7 of block 7, the trailer of sector 1.
    for (const auto &damage : damages) {
        QByteArray bytes = good;
        damage(bytes);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        lay(path);
        QByteArray serial;
        EXPECT_NE(rf_card(icdev, 0, serial), 0);
        EXPECT_NE(rf_authentication(icdev, 0), 0);
        EXPECT_EQ(QXKVU::ReadUID(), QString());
    }
    EXPECT_EQ(SimulatedReader::beeps(), 0) << "an unreadable card is no card";
}

TEST_F(ReaderLibrary, SevenByteSerialAndBeeps)
{
    // A seven-byte serial is returned whole, not cut to four bytes.
    layBlank(QStringLiteral("long"), QByteArray::fromHex("04112233445566"));
    QByteArray serial;
    ASSERT_EQ(rf_card(icdev, 0, serial), 0);
    EXPECT_EQ(serial, QByteArray::fromHex("04112233445566"));
    EXPECT_EQ(dev_beep(icdev, 1, 1, 1), 0);
    EXPECT_EQ(dev_beep(icdev, 1, 1, 1), 0);
    EXPECT_EQ(SimulatedReader::beeps(), 2);
}


// Another driver put in serves every caller unchanged.
class OneCardDriver : public ReaderDriver
{
public:
    // Records the sectors in the order they were authenticated, for the test to check.
    QList<int> authenticated;
    int beeps = 0;
    // Opens only on port 0 at 115200 baud, so the successful OpenDvr in the test shows that these
    // are the values passed to the driver.
    bool open(int port, int baud) override { return port == 0 && baud == 115200; }
    void close() override {}
    bool card(QByteArray &serial) override
    {
        serial = QByteArray::fromHex("CAFE0001");
        return true;
    }
    bool authenticate(int sector) override
    {
        authenticated << sector;
        return true;
    }
    bool read(int block, QByteArray &data) override
    {
        // Block 1 answers with the installation's SDID as bytes, and every other block answers
        // with "True" padded to 16 bytes.
        data = block == 1 ? QByteArray::fromHex(Session::SDID.toLatin1()) : QByteArray("True").leftJustified(16, '\0');
        return true;
    }
    // Every write and value call fails, so ReadUID succeeding with this driver shows that it uses
    // none of them.
    bool write(int, const QByteArray &) override { return false; }
    bool initValue(int, qint32) override { return false; }
    bool readValue(int, qint32 &) override { return false; }
    bool increment(int, qint32) override { return false; }
    bool decrement(int, qint32) override { return false; }
    void beep() override { ++beeps; }
};

TEST_F(ReaderLibrary, AnotherDriverServesTheSameCalls)
{
    auto owned = std::make_unique<OneCardDriver>();
    OneCardDriver *fake = owned.get();
    ::ReaderLibrary::setDriver(std::move(owned));
    ASSERT_TRUE(QXKVU::OpenDvr());
    EXPECT_EQ(QXKVU::ReadUID(), QStringLiteral("CAFE0001"));
    QXKVU::beep();
    // ReadUID authenticated sector 0 and no other sector.
    EXPECT_EQ(fake->authenticated, QList<int>{0});
    EXPECT_EQ(fake->beeps, 1);
    ::ReaderLibrary::setDriver(nullptr); // the settings choose again
    // With the driver reset, ReadUID no longer reaches the fake card.
    EXPECT_NE(QXKVU::ReadUID(), QStringLiteral("CAFE0001")) << "the old handle is closed";
}

} // namespace
