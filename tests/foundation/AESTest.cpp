#include "foundation/AES.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

using namespace AES;

namespace {

const QString kPass = QStringLiteral("Q.V");

template <class Bytes>
Bytes bytesFromHex(const char *hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    Bytes out{};
    EXPECT_EQ(static_cast<std::size_t>(raw.size()), out.size()) << hex;
    std::copy(raw.begin(), raw.begin() + std::min<qsizetype>(raw.size(), out.size()), out.begin());
    return out;
}

std::string what(const std::exception &e)
{
    return e.what();
}

// ---- Block cipher ------------------------------------------------------------

// One FIPS-197 Appendix C example: plaintext 00112233...eeff under the key
// 000102...; both ways, and both forms of the decryption schedule.
template <class Key, class Expanded>
void checkAppendixC(const char *keyHex, const char *cipherHex)
{
    const Key key = bytesFromHex<Key>(keyHex);
    const TAESBuffer plain = bytesFromHex<TAESBuffer>("00112233445566778899aabbccddeeff");
    const TAESBuffer cipher = bytesFromHex<TAESBuffer>(cipherHex);

    Expanded enc{};
    ExpandAESKeyForEncryption(key, enc);
    TAESBuffer out{};
    EncryptAES(plain, enc, out);
    EXPECT_EQ(out, cipher);

    Expanded dec = enc;
    ExpandAESKeyForDecryption(dec);
    Expanded decFromKey{};
    ExpandAESKeyForDecryption(key, decFromKey);
    EXPECT_EQ(decFromKey, dec);
    // Equivalent inverse cipher: only the middle round keys change.
    const std::size_t last = enc.size() - 4;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(dec[i], enc[i]);
        EXPECT_EQ(dec[last + i], enc[last + i]);
    }
    EXPECT_NE(dec[4], enc[4]);

    TAESBuffer back{};
    DecryptAES(cipher, dec, back);
    EXPECT_EQ(back, plain);
}

TEST(AESBlock, Fips197AppendixCVectors)
{
    {
        SCOPED_TRACE("128");
        checkAppendixC<TAESKey128, TAESExpandedKey128>("000102030405060708090a0b0c0d0e0f",
                                                       "69c4e0d86a7b0430d8cdb78070b4c55a");
    }
    {
        SCOPED_TRACE("192");
        checkAppendixC<TAESKey192, TAESExpandedKey192>(
            "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191");
    }
    {
        SCOPED_TRACE("256");
        checkAppendixC<TAESKey256, TAESExpandedKey256>(
            "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
            "8ea2b7ca516745bfeafc49904b496089");
    }
}

// FIPS-197 Appendix A: first and last words of the schedule, in FIPS word order.
TEST(AESBlock, KeyScheduleWordsAsInAppendixA)
{
    TAESExpandedKey128 w128{};
    ExpandAESKeyForEncryption(bytesFromHex<TAESKey128>("2b7e151628aed2a6abf7158809cf4f3c"), w128);
    EXPECT_EQ(w128.front(), 0x2b7e1516u);
    EXPECT_EQ(w128.back(), 0xb6630ca6u);

    TAESExpandedKey192 w192{};
    ExpandAESKeyForEncryption(
        bytesFromHex<TAESKey192>("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b"), w192);
    EXPECT_EQ(w192.front(), 0x8e73b0f7u);
    EXPECT_EQ(w192.back(), 0x01002202u);

    TAESExpandedKey256 w256{};
    ExpandAESKeyForEncryption(
        bytesFromHex<TAESKey256>(
            "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"),
        w256);
    EXPECT_EQ(w256.front(), 0x603deb10u);
    EXPECT_EQ(w256.back(), 0x706c631eu);
}

// ---- ECB over streams --------------------------------------------------------

class AESStream : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 40; ++i)
            data.append(static_cast<char>(i + 1));
        ExpandAESKeyForEncryption(bytesFromHex<TAESKey128>("000102030405060708090a0b0c0d0e0f"),
                                  enc);
        dec = enc;
        ExpandAESKeyForDecryption(dec);
    }

    // The slice zero-filled to whole blocks, enciphered block by block.
    QByteArray expectedCipher(QByteArray slice) const
    {
        while (slice.size() % 16 != 0)
            slice.append('\0');
        QByteArray out;
        for (qsizetype i = 0; i < slice.size(); i += 16) {
            TAESBuffer in{};
            TAESBuffer block{};
            std::copy(slice.begin() + i, slice.begin() + i + 16, in.begin());
            EncryptAES(in, enc, block);
            out.append(reinterpret_cast<const char *>(block.data()), 16);
        }
        return out;
    }

    QByteArray data;
    TAESExpandedKey128 enc{};
    TAESExpandedKey128 dec{};
};

TEST_F(AESStream, CountAndPositionChooseTheBytes)
{
    struct Case
    {
        qint64 pos;
        quint32 count;
        qsizetype from;
        qsizetype length;
    };
    const Case cases[] = {
        {8, 0, 0, 40},    // count 0 rewinds and takes everything
        {8, 20, 8, 20},   // count from the position
        {30, 100, 30, 10}, // count larger than what is left
        {40, 5, 40, 0},   // nothing left: nothing written
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "pos " << c.pos << " count " << c.count);
        QBuffer source(&data);
        source.open(QIODevice::ReadOnly);
        source.seek(c.pos);
        QByteArray cipher;
        QBuffer dest(&cipher);
        dest.open(QIODevice::WriteOnly);
        EncryptAESStreamECB(source, c.count, enc, dest);
        EXPECT_EQ(cipher, expectedCipher(data.mid(c.from, c.length)));

        // Back again: the zero fill stays.
        QBuffer cipherSource(&cipher);
        cipherSource.open(QIODevice::ReadOnly);
        QByteArray plain;
        QBuffer plainDest(&plain);
        plainDest.open(QIODevice::WriteOnly);
        DecryptAESStreamECB(cipherSource, 0, dec, plainDest);
        QByteArray filled = data.mid(c.from, c.length);
        while (filled.size() % 16 != 0)
            filled.append('\0');
        EXPECT_EQ(plain, filled);
    }
}

TEST_F(AESStream, DecryptionOfPartialBlockFailsBeforeWriting)
{
    QByteArray cipher = expectedCipher(data.left(32)).left(20);
    QBuffer source(&cipher);
    source.open(QIODevice::ReadOnly);
    QByteArray plain;
    QBuffer dest(&plain);
    dest.open(QIODevice::WriteOnly);
    try {
        DecryptAESStreamECB(source, 0, dec, dest);
        FAIL() << "no EAESError";
    } catch (const EAESError &e) {
        EXPECT_EQ(what(e), "密文流与加密时的流,大小不对");
    }
    EXPECT_TRUE(plain.isEmpty());
}

TEST_F(AESStream, ShortReadsAndWritesAreStreamErrors)
{
    {
        QBuffer unreadable(&data);
        unreadable.open(QIODevice::WriteOnly);
        QByteArray out;
        QBuffer dest(&out);
        dest.open(QIODevice::WriteOnly);
        try {
            EncryptAESStreamECB(unreadable, 0, enc, dest);
            FAIL() << "no read error";
        } catch (const EStreamError &e) {
            EXPECT_EQ(what(e), "读流错误");
        }
    }
    {
        QBuffer source(&data);
        source.open(QIODevice::ReadOnly);
        QByteArray out;
        QBuffer unwritable(&out);
        unwritable.open(QIODevice::ReadOnly);
        try {
            EncryptAESStreamECB(source, 0, enc, unwritable);
            FAIL() << "no write error";
        } catch (const EStreamError &e) {
            EXPECT_EQ(what(e), "写入流错误");
        }
    }
}

// ---- Hexadecimal text ----------------------------------------------------------

TEST(AESHex, StrToHexWritesTwoUpperCaseDigitsPerCharacter)
{
    EXPECT_EQ(StrToHex(QStringLiteral("Jz+/=\r\n")), QStringLiteral("4A7A2B2F3D0D0A"));
    EXPECT_EQ(StrToHex(QString()), QString());
}

TEST(AESHex, HexToStrReadsPairsOfEitherCase)
{
    EXPECT_EQ(HexToStr(QStringLiteral("4a4B0D0A")), QStringLiteral("JK\r\n"));
    // A single digit at the end is read alone.
    EXPECT_EQ(HexToStr(QStringLiteral("414")), QStringLiteral("A") + QChar(0x04));
    EXPECT_EQ(HexToStr(QString()), QString());
}

TEST(AESHex, PairThatIsNoHexNumberIsAConversionError)
{
    for (const char *bad : {"4G", "ZZ", "-1", " 4", "41x", "\xE5\xBA\x97"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(HexToStr(QString::fromUtf8(bad)), EConvertError);
        EXPECT_THROW(DecryptString(QString::fromUtf8(bad), kPass, kb256), EConvertError);
    }
}

// ---- Stored form -----------------------------------------------------------------

// Stored forms made outside this program, so that any change to the key made
// from the pass phrase, the code page, the zero fill or the text form shows.
// Each was made with the shell from the plain text and the pass phrase:
//   key:    printf %s "$pass" | iconv -t UTF-16LE | head -c <characters, at most key size>,
//           then zero bytes up to 16/24/32
//   plain:  printf %s "$text" | iconv -t GBK, then zero bytes up to a multiple of 16
//   cipher: openssl enc -aes-<128|192|256>-ecb -K <key hex> -nopad
//   text:   base64 -w0 | fold -w 76, CR LF after each full line of 76
//   stored: xxd -p | tr a-f A-F
TEST(AESStoredForm, MatchesFormsMadeWithOpenSsl)
{
    struct Case
    {
        const char *text;
        const char *pass;
        TKeyBit keyBit;
        const char *stored;
    };
    const Case cases[] = {
        // The default password of a reset, key 51 00 2E 00 ... 00.
        {"580917", "Q.V", kb256, "4863597734515A4D4E506F512B5963473332767637513D3D"},
        {"580917", "Q.V", kb192, "55574E53444962773964767A746E4364326A303559413D3D"},
        // 52 GBK bytes: four blocks, a line break after 76 Base64 characters.
        {"会员卡密码：欢迎光临本店，祝您购物愉快！ABC123456789", "Q.V", kb256,
         "304A575A663932744B6E31745831304D66512B783569444C6C695543576F5A507A782B46646D6F4A4D30"
         "5866476F44717661367167616D777A774E34384C446C7254656141632B5951554D5A0D0A655A42703954"
         "6A2B31513D3D"},
        // Pass phrase longer than the key: its first 16 bytes of UTF-16LE,
        // key 36 65 F6 94 51 00 2E 00 56 00 2D 00 30 00 31 00.
        {"admin", "收银Q.V-0123456789abcdef", kb128,
         "7037637145324B7363495732624C79536979755A7A773D3D"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const QString pass = QString::fromUtf8(c.pass);
        const QString stored = QString::fromLatin1(c.stored);
        EXPECT_EQ(EncryptString(text, pass, c.keyBit), stored);
        EXPECT_EQ(DecryptString(stored, pass, c.keyBit), text);
    }
}

// Length of the stored form by the number of GBK bytes of the text, and where
// the line breaks (0D0A) of the Base64 text fall, as 1-based digit positions.
TEST(AESStoredForm, LengthAndLineBreaksFollowTheByteLength)
{
    struct Case
    {
        QString text;
        int digits;
        std::vector<int> breaks;
    };
    const auto ascii = [](int n) { return QString(n, QLatin1Char('7')); };
    const Case cases[] = {
        {ascii(1), 48, {}},
        {ascii(16), 48, {}},
        {ascii(17), 88, {}},
        {ascii(32), 88, {}},
        {ascii(33), 128, {}},
        {ascii(48), 128, {}},
        {ascii(49), 180, {153}},
        {ascii(64), 180, {153}},
        // Seven blocks: 152 Base64 characters, two full lines, each ends with CR LF.
        {ascii(100), 312, {153, 309}},
        // 12 characters, 24 GBK bytes (36 in UTF-8).
        {QStringLiteral("欢迎光临本店会员积分系统"), 88, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString stored = EncryptString(c.text, kPass, kb256);
        ASSERT_EQ(stored.size(), c.digits);
        std::vector<int> breaks;
        for (int i = 0; i < stored.size(); i += 2) {
            const QChar a = stored.at(i), b = stored.at(i + 1);
            EXPECT_TRUE((a >= u'0' && a <= u'9') || (a >= u'A' && a <= u'F')) << i;
            EXPECT_TRUE((b >= u'0' && b <= u'9') || (b >= u'A' && b <= u'F')) << i;
            if (stored.mid(i, 4) == QLatin1String("0D0A"))
                breaks.push_back(i + 1);
        }
        EXPECT_EQ(breaks, c.breaks);
    }
}

TEST(AESStoredForm, EmptyTextAndEmptyStoredForm)
{
    EXPECT_EQ(EncryptString(QString(), kPass, kb256), QString());
    EXPECT_EQ(EncryptString(QStringLiteral(" \t\r\n "), kPass, kb256), QString());
    EXPECT_EQ(DecryptString(QString(), kPass, kb256), QString());
    EXPECT_EQ(DecryptString(QStringLiteral(""), kPass, kb256), QString());
    EXPECT_EQ(DecryptString(QStringLiteral("0D0A"), kPass, kb256), QString());
}

TEST(AESStoredForm, OnlyControlsAndBlanksAtTheEndsAreDropped)
{
    const QString plain = EncryptString(QStringLiteral("580917"), kPass, kb256);
    for (const QString &same : {QStringLiteral("  580917"), QStringLiteral("580917\t"),
                                QStringLiteral("\r\n 580917 \x01")}) {
        EXPECT_EQ(EncryptString(same, kPass, kb256), plain) << same.toStdString();
    }
    // The ideographic space of Chinese input is part of the password, as is an inner blank.
    EXPECT_NE(EncryptString(QStringLiteral("580917\u3000"), kPass, kb256), plain);
    EXPECT_NE(EncryptString(QStringLiteral("5809 17"), kPass, kb256),
              EncryptString(QStringLiteral("580917"), kPass, kb256));
}

TEST(AESStoredForm, DecryptGivesTheTrimmedTextBack)
{
    const QString nulTail = QStringLiteral("abc") + QString(3, QChar(0));
    struct Case
    {
        QString text;
        QString back;
    };
    const Case cases[] = {
        {QStringLiteral("580917"), QStringLiteral("580917")},
        {QStringLiteral("  店长 密码\t"), QStringLiteral("店长 密码")},
        {nulTail, QStringLiteral("abc")},
        {QString(16, QLatin1Char('x')), QString(16, QLatin1Char('x'))},
        {QStringLiteral("会员卡密码：欢迎光临本店，祝您购物愉快！ABC123456789 "),
         QStringLiteral("会员卡密码：欢迎光临本店，祝您购物愉快！ABC123456789")},
        {QString(100, QLatin1Char('9')), QString(100, QLatin1Char('9'))},
    };
    const QString passes[] = {kPass, QStringLiteral("收银Q.V-0123456789abcdef")};
    for (TKeyBit keyBit : {kb128, kb192, kb256}) {
        for (const QString &pass : passes) {
            for (const Case &c : cases) {
                SCOPED_TRACE(testing::Message() << "key " << keyBit << " pass "
                                                << pass.toStdString() << " text "
                                                << c.text.toStdString());
                EXPECT_EQ(DecryptString(EncryptString(c.text, pass, keyBit), pass, keyBit), c.back);
            }
        }
    }
}

TEST(AESStoredForm, BlocksAreEncipheredEachByItself)
{
    const QString a = EncryptString(QStringLiteral("ABCDEFGHIJKLMNOP-1"), kPass, kb256);
    const QString b = EncryptString(QStringLiteral("ABCDEFGHIJKLMNOP-2"), kPass, kb256);
    const QString firstBlock = EncryptString(QStringLiteral("ABCDEFGHIJKLMNOP"), kPass, kb256);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.left(40), b.left(40));
    EXPECT_EQ(a.left(40), firstBlock.left(40));
}

TEST(AESStoredForm, CiphertextOfNoWholeBlocksIsAnAESError)
{
    // Base64 of 20 bytes.
    const QString stored = StrToHex(QString::fromLatin1(QByteArray(20, 'x').toBase64()));
    try {
        DecryptString(stored, kPass, kb256);
        FAIL() << "no EAESError";
    } catch (const EAESError &e) {
        EXPECT_EQ(what(e), "密文流与加密时的流,大小不对");
    }
    // Characters outside the Base64 alphabet are skipped: a genuine stored form
    // with a few of them thrown in still deciphers.
    const QString genuine = EncryptString(QStringLiteral("580917"), kPass, kb256);
    EXPECT_EQ(DecryptString(StrToHex(QStringLiteral(" \r\n*")) + genuine, kPass, kb256),
              QStringLiteral("580917"));
}

} // namespace
