#pragma once
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

class QIODevice;

// Password cipher. Passwords are kept in the database (AdminInfo.PW,
// CustomerInfo.pass1) in an enciphered text form made by EncryptString; stored
// values are compared in that form. DecryptString gives the plain password back
// where it is needed again (the staff login card).
//
// The block cipher is AES (FIPS-197) with 128-, 192- and 256-bit keys; the
// blocks are worked by OpenSSL (EVP, ECB without padding), the key schedules
// of this interface are made here. The way
// the key is made from the pass phrase, the zero fill of the last block and the
// text form (Base64 written again as upper-case hexadecimal) are fixed by the
// values already stored in shop databases: do not change them.
namespace AES {

enum TKeyBit : int { kb128 = 0, kb192 = 1, kb256 = 2 };

using TAESBuffer = std::array<std::uint8_t, 16>;

using TAESKey128 = std::array<std::uint8_t, 16>;
using TAESKey192 = std::array<std::uint8_t, 24>;
using TAESKey256 = std::array<std::uint8_t, 32>;

// Key schedules as in FIPS-197: word i holds the bytes 4i..4i+3 of the schedule
// with the first byte in the most significant position (w[0] of the key
// 2b7e1516... is 0x2b7e1516). A decryption schedule is an encryption schedule
// whose round keys 1..Nr-1 have been put through InvMixColumns (the equivalent
// inverse cipher); it has the same type.
using TAESExpandedKey128 = std::array<std::uint32_t, 44>;
using TAESExpandedKey192 = std::array<std::uint32_t, 52>;
using TAESExpandedKey256 = std::array<std::uint32_t, 60>;

// A ciphertext whose length is not a whole number of blocks.
class EAESError : public std::runtime_error
{
public:
    EAESError();
    explicit EAESError(const std::string &message);
};

// A stream that gives fewer bytes than a block needs ("读流错误") or takes
// fewer than a block ("写入流错误").
class EStreamError : public std::runtime_error
{
public:
    explicit EStreamError(const std::string &message);
};

// A pair of characters in a stored form that is no hexadecimal number.
class EConvertError : public std::invalid_argument
{
public:
    explicit EConvertError(const std::string &message);
};

// Single blocks.
void ExpandAESKeyForEncryption(const TAESKey128 &key, TAESExpandedKey128 &expandedKey);
void ExpandAESKeyForEncryption(const TAESKey192 &key, TAESExpandedKey192 &expandedKey);
void ExpandAESKeyForEncryption(const TAESKey256 &key, TAESExpandedKey256 &expandedKey);

void EncryptAES(const TAESBuffer &inBuf, const TAESExpandedKey128 &key, TAESBuffer &outBuf);
void EncryptAES(const TAESBuffer &inBuf, const TAESExpandedKey192 &key, TAESBuffer &outBuf);
void EncryptAES(const TAESBuffer &inBuf, const TAESExpandedKey256 &key, TAESBuffer &outBuf);

// In place: an encryption schedule becomes the decryption schedule.
void ExpandAESKeyForDecryption(TAESExpandedKey128 &expandedKey);
void ExpandAESKeyForDecryption(TAESExpandedKey192 &expandedKey);
void ExpandAESKeyForDecryption(TAESExpandedKey256 &expandedKey);
// From the raw key: expands it and turns it into the decryption schedule.
void ExpandAESKeyForDecryption(const TAESKey128 &key, TAESExpandedKey128 &expandedKey);
void ExpandAESKeyForDecryption(const TAESKey192 &key, TAESExpandedKey192 &expandedKey);
void ExpandAESKeyForDecryption(const TAESKey256 &key, TAESExpandedKey256 &expandedKey);

void DecryptAES(const TAESBuffer &inBuf, const TAESExpandedKey128 &key, TAESBuffer &outBuf);
void DecryptAES(const TAESBuffer &inBuf, const TAESExpandedKey192 &key, TAESBuffer &outBuf);
void DecryptAES(const TAESBuffer &inBuf, const TAESExpandedKey256 &key, TAESBuffer &outBuf);

// ECB over streams. Count 0 rewinds the source and takes all of it; otherwise
// the smaller of count and what is left from the source's position is taken.
// Encryption fills a last partial block with zero bytes, so the output is the
// input length rounded up to whole blocks. Decryption throws EAESError, before
// writing anything, when the length is not a whole number of blocks; the zero
// fill stays in its output. Both throw EStreamError on short reads or writes.
void EncryptAESStreamECB(QIODevice &source, quint32 count, const TAESKey128 &key, QIODevice &dest);
void EncryptAESStreamECB(QIODevice &source, quint32 count, const TAESKey192 &key, QIODevice &dest);
void EncryptAESStreamECB(QIODevice &source, quint32 count, const TAESKey256 &key, QIODevice &dest);
void EncryptAESStreamECB(QIODevice &source, quint32 count, const TAESExpandedKey128 &key,
                         QIODevice &dest);
void EncryptAESStreamECB(QIODevice &source, quint32 count, const TAESExpandedKey192 &key,
                         QIODevice &dest);
void EncryptAESStreamECB(QIODevice &source, quint32 count, const TAESExpandedKey256 &key,
                         QIODevice &dest);

void DecryptAESStreamECB(QIODevice &source, quint32 count, const TAESKey128 &key, QIODevice &dest);
void DecryptAESStreamECB(QIODevice &source, quint32 count, const TAESKey192 &key, QIODevice &dest);
void DecryptAESStreamECB(QIODevice &source, quint32 count, const TAESKey256 &key, QIODevice &dest);
// The expanded-key forms take a decryption schedule.
void DecryptAESStreamECB(QIODevice &source, quint32 count, const TAESExpandedKey128 &key,
                         QIODevice &dest);
void DecryptAESStreamECB(QIODevice &source, quint32 count, const TAESExpandedKey192 &key,
                         QIODevice &dest);
void DecryptAESStreamECB(QIODevice &source, quint32 count, const TAESExpandedKey256 &key,
                         QIODevice &dest);

// Every UTF-16 unit as (at least) two upper-case hexadecimal digits of its code.
QString StrToHex(const QString &text);
// Every pair of hexadecimal digits (either case) as the character with that
// code; a single digit left at the end is read alone. Throws EConvertError on
// a pair that is no hexadecimal number.
QString HexToStr(const QString &hex);

// The stored form of a password: the text without the characters up to U+0020
// at both ends, in GBK, enciphered with the key made from the pass phrase,
// written as Base64 (CR LF after every 76 characters) and then as upper-case
// hexadecimal. An empty or blank text gives the empty text.
QString EncryptString(const QString &text, const QString &passPhrase, TKeyBit keyBit);
// The password back from its stored form, without the characters up to U+0020
// at both ends (the zero fill goes with them). Throws EAESError when the
// ciphertext is no whole number of blocks and EConvertError on a bad
// hexadecimal pair. An empty stored form gives the empty text.
QString DecryptString(const QString &stored, const QString &passPhrase, TKeyBit keyBit);

} // namespace AES
