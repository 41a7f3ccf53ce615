/*
 * Implements AES in ECB mode over single blocks, Qt streams and stored text. Key schedules are
 * built here as FIPS-197 defines them, but every block is worked by OpenSSL's EVP cipher, loaded
 * at run time from libcrypto.so.3. keyOf reads the cipher key back out of a schedule to set that
 * cipher up, first undoing the InvMixColumns that a decryption schedule applied. The stream
 * functions take a whole source or a counted part of it, fill a short last block with zeros, and
 * refuse ciphertext that is not whole blocks. EncryptString and DecryptString add a pass-phrase
 * key, GBK bytes, Base64 lines and a hex form on top, and undo them in reverse order.
 */
#include "AES.h"

#include "SharedLibrary.h"
#include "TextCodec.h"

#include <QBuffer>
#include <QIODevice>

#include <openssl/evp.h>

#include <algorithm>
#include <optional>

namespace AES {

// decryptStream throws this default message when the ciphertext length is not a whole number of
// 16-byte blocks.
EAESError::EAESError() : std::runtime_error("密文流与加密时的流,大小不对") {}
EAESError::EAESError(const std::string &message) : std::runtime_error(message) {}
EStreamError::EStreamError(const std::string &message) : std::runtime_error(message) {}
// Unlike the other three, this one derives from std::invalid_argument; HexToStr throws it for a
// pair that is not hex digits.
EConvertError::EConvertError(const std::string &message) : std::invalid_argument(message) {}

namespace {

// ---- FIPS-197 key schedules; the blocks themselves are OpenSSL's ---------

constexpr std::uint8_t rotl8(std::uint8_t x, int n)
{
    // Callers pass n from 1 to 4, so neither shift reaches the full 8 bits.
    return static_cast<std::uint8_t>((x << n) | (x >> (8 - n)));
}

constexpr std::uint8_t xtime(std::uint8_t b)
{
    // Multiplies by x in GF(2^8): shift left and, when the top bit falls out, reduce by the AES
    // polynomial. 0x57 gives 0xae, and 0xae gives 0x47.
    return static_cast<std::uint8_t>((b << 1) ^ ((b & 0x80) ? 0x1b : 0x00));
}

constexpr std::uint8_t gmul(std::uint8_t a, std::uint8_t b)
{
    // Shift-and-add product: for each set bit of b, lowest first, the matching doubling of a is
    // xored in. For a = 0x57 and b = 0x13 the terms 0x57, 0xae and 0x07 xor to 0xfe.
    std::uint8_t p = 0;
    while (b) {
        if (b & 1)
            p ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return p;
}

struct SBoxes
{
    // Only the forward box is kept, because OpenSSL does the rounds and no inverse box is needed
    // here.
    std::array<std::uint8_t, 256> fwd{};
};

// The S-box from its definition: the multiplicative inverse in GF(2^8)
// followed by the affine map. p runs through the powers of 3 (a generator),
// q through the powers of its inverse, so q is always the inverse of p.
constexpr SBoxes makeSBoxes()
{
    SBoxes s;
    std::uint8_t p = 1;
    std::uint8_t q = 1;
    do {
        // p ^ xtime(p) is p times 3, so p visits all 255 nonzero values once before it comes back
        // to 1 and ends the loop.
        p = static_cast<std::uint8_t>(p ^ xtime(p));
        q = static_cast<std::uint8_t>(q ^ (q << 1));
        q = static_cast<std::uint8_t>(q ^ (q << 2));
        q = static_cast<std::uint8_t>(q ^ (q << 4));
        if (q & 0x80)
            q ^= 0x09;
        // The affine map: q xored with its rotations by 1 to 4 bits and with 0x63.
        const std::uint8_t x = static_cast<std::uint8_t>(q ^ rotl8(q, 1) ^ rotl8(q, 2) ^ rotl8(q, 3)
                                                         ^ rotl8(q, 4) ^ 0x63);
        s.fwd[p] = x;
    } while (p != 1);
    // Zero has no inverse and p never reaches it, so its entry is set directly to the affine map
    // of zero.
    s.fwd[0] = 0x63;
    return s;
}

constexpr SBoxes kBox = makeSBoxes();
// Spot-checks three entries against the standard table, so a wrong construction fails at compile
// time.
static_assert(kBox.fwd[0x00] == 0x63 && kBox.fwd[0x53] == 0xed && kBox.fwd[0xff] == 0x16);

std::uint32_t subWord(std::uint32_t w)
{
    // Substitutes each of the word's four bytes through the S-box and keeps the byte positions.
    return (std::uint32_t(kBox.fwd[(w >> 24) & 0xff]) << 24)
           | (std::uint32_t(kBox.fwd[(w >> 16) & 0xff]) << 16)
           | (std::uint32_t(kBox.fwd[(w >> 8) & 0xff]) << 8) | std::uint32_t(kBox.fwd[w & 0xff]);
}

// Nk key words, Nr = Nk + 6 rounds, 4 (Nr + 1) schedule words.
template <std::size_t KeyBytes, std::size_t Words>
void expandKey(const std::array<std::uint8_t, KeyBytes> &key, std::array<std::uint32_t, Words> &w)
{
    constexpr std::size_t nk = KeyBytes / 4;
    // A 16-byte key gives nk 4, 10 rounds and 44 words; 24 bytes give 52 words and 32 bytes give
    // 60. Any other Words fails to compile.
    static_assert(Words == 4 * (nk + 7));
    // The first nk words are the key itself, packed big-endian, four bytes to a word.
    for (std::size_t i = 0; i < nk; ++i)
        w[i] = (std::uint32_t(key[4 * i]) << 24) | (std::uint32_t(key[4 * i + 1]) << 16)
               | (std::uint32_t(key[4 * i + 2]) << 8) | std::uint32_t(key[4 * i + 3]);
    // The round constant doubles in GF(2^8) at each multiple of nk: 01, 02, 04 … 80, then 1b and
    // 36.
    std::uint8_t rcon = 0x01;
    for (std::size_t i = nk; i < Words; ++i) {
        std::uint32_t temp = w[i - 1];
        if (i % nk == 0) {
            // At each multiple of nk, the previous word is rotated left by one byte, substituted,
            // and xored with the round constant.
            temp = subWord((temp << 8) | (temp >> 24)) ^ (std::uint32_t(rcon) << 24);
            rcon = xtime(rcon);
        } else if (nk > 6 && i % nk == 4) {
            // Only 32-byte keys (nk 8) take this extra substitution, halfway between multiples of
            // nk.
            temp = subWord(temp);
        }
        // Each word is the word nk places back xored with temp, so it depends only on words
        // already computed.
        w[i] = w[i - nk] ^ temp;
    }
}

void mixColumn(std::uint8_t *a)
{
    const std::uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
    // MixColumns on one column uses the circulant 2, 3, 1, 1. The inputs are copied first because
    // every output reads all four of them.
    a[0] = static_cast<std::uint8_t>(gmul(a0, 2) ^ gmul(a1, 3) ^ a2 ^ a3);
    a[1] = static_cast<std::uint8_t>(a0 ^ gmul(a1, 2) ^ gmul(a2, 3) ^ a3);
    a[2] = static_cast<std::uint8_t>(a0 ^ a1 ^ gmul(a2, 2) ^ gmul(a3, 3));
    a[3] = static_cast<std::uint8_t>(gmul(a0, 3) ^ a1 ^ a2 ^ gmul(a3, 2));
}

void invMixColumn(std::uint8_t *a)
{
    const std::uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
    // InvMixColumns uses 14, 11, 13, 9 and is the inverse of mixColumn, so a word passed through
    // both comes back unchanged.
    a[0] = static_cast<std::uint8_t>(gmul(a0, 14) ^ gmul(a1, 11) ^ gmul(a2, 13) ^ gmul(a3, 9));
    a[1] = static_cast<std::uint8_t>(gmul(a0, 9) ^ gmul(a1, 14) ^ gmul(a2, 11) ^ gmul(a3, 13));
    a[2] = static_cast<std::uint8_t>(gmul(a0, 13) ^ gmul(a1, 9) ^ gmul(a2, 14) ^ gmul(a3, 11));
    a[3] = static_cast<std::uint8_t>(gmul(a0, 11) ^ gmul(a1, 13) ^ gmul(a2, 9) ^ gmul(a3, 14));
}

// One schedule word through a column step.
std::uint32_t columnWord(std::uint32_t word, void (*step)(std::uint8_t *))
{
    // Byte 0 is the word's most significant byte, the same order expandKey uses to pack key bytes.
    std::uint8_t col[4] = {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
                           static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
    step(col);
    return (std::uint32_t(col[0]) << 24) | (std::uint32_t(col[1]) << 16) | (std::uint32_t(col[2]) << 8)
           | std::uint32_t(col[3]);
}

// The cipher key a schedule was expanded from: its first Nk words. A
// decryption schedule keeps round key 0 as it was; its words 4 to Nk - 1
// (round key 1) went through InvMixColumns and are turned back.
template <std::size_t Words>
QByteArray keyOf(const std::array<std::uint32_t, Words> &w, bool decryption)
{
    // Inverts Words = 4 (nk + 7): 44 words give nk 4, 52 give 6, and 60 give 8.
    constexpr std::size_t nk = Words / 4 - 7;
    QByteArray key;
    for (std::size_t i = 0; i < nk; ++i) {
        // For 16-byte keys nk is 4 and no word is turned back. For 24- and 32-byte keys, words 4
        // to nk - 1 go through mixColumn to undo toDecryptionSchedule.
        const std::uint32_t word = decryption && i >= 4 ? columnWord(w[i], &mixColumn) : w[i];
        for (int shift = 24; shift >= 0; shift -= 8)
            key.append(static_cast<char>((word >> shift) & 0xff));
    }
    return key;
}

// OpenSSL's cipher library, opened when the first block is worked.
struct CryptoLibrary
{
    // Each pointer has the exact type of the OpenSSL function it is looked up as, so calls through
    // it are checked against the header's signature.
    decltype(&EVP_CIPHER_CTX_new) ctxNew = nullptr;
    decltype(&EVP_CIPHER_CTX_free) ctxFree = nullptr;
    decltype(&EVP_CIPHER_CTX_set_padding) setPadding = nullptr;
    decltype(&EVP_CipherInit_ex) init = nullptr;
    decltype(&EVP_CipherUpdate) update = nullptr;
    decltype(&EVP_aes_128_ecb) aes128 = nullptr;
    decltype(&EVP_aes_192_ecb) aes192 = nullptr;
    decltype(&EVP_aes_256_ecb) aes256 = nullptr;
};

const CryptoLibrary &cryptoLibrary()
{
    // The lambda runs once, on the first call. A failed load is kept as nullopt, so every later
    // call throws again without retrying.
    static const std::optional<CryptoLibrary> loaded = []() -> std::optional<CryptoLibrary> {
        void *handle = SharedLibrary::open("libcrypto.so.3");
        CryptoLibrary c;
        if (handle && SharedLibrary::find(handle, c.ctxNew, "EVP_CIPHER_CTX_new")
            && SharedLibrary::find(handle, c.ctxFree, "EVP_CIPHER_CTX_free")
            && SharedLibrary::find(handle, c.setPadding, "EVP_CIPHER_CTX_set_padding")
            && SharedLibrary::find(handle, c.init, "EVP_CipherInit_ex")
            && SharedLibrary::find(handle, c.update, "EVP_CipherUpdate")
            && SharedLibrary::find(handle, c.aes128, "EVP_aes_128_ecb")
            && SharedLibrary::find(handle, c.aes192, "EVP_aes_192_ecb")
            && SharedLibrary::find(handle, c.aes256, "EVP_aes_256_ecb"))
            return c;
        return std::nullopt;
    }();
    // All eight symbols must be found; otherwise nothing partly filled is handed out, and the call
    // throws.
    if (!loaded)
        throw std::runtime_error("AES: the cipher library libcrypto.so.3 could not be loaded");
    return *loaded;
}

// The block work itself: OpenSSL's AES in ECB mode without padding.
class EvpBlocks
{
public:
    EvpBlocks(const QByteArray &key, bool encrypt) : m_evp(cryptoLibrary()), m_ctx(m_evp.ctxNew())
    {
        // The cipher is chosen by key length: 16 bytes give AES-128, 24 give AES-192, and any
        // other length gives AES-256.
        const EVP_CIPHER *cipher = key.size() == 16 ? m_evp.aes128()
                                   : key.size() == 24 ? m_evp.aes192()
                                                      : m_evp.aes256();
        // If any setup step fails, the context (possibly null) is freed here before throwing,
        // because the destructor does not run when a constructor throws.
        if (!m_ctx
            || m_evp.init(m_ctx, cipher, nullptr, reinterpret_cast<const unsigned char *>(key.constData()), nullptr,
                          encrypt ? 1 : 0)
                   != 1
            || m_evp.setPadding(m_ctx, 0) != 1) {
            m_evp.ctxFree(m_ctx);
            throw std::runtime_error("AES: the cipher could not be set up");
        }
    }
    // The object owns the context and frees it once; copying is deleted so that no second free can
    // occur.
    ~EvpBlocks() { m_evp.ctxFree(m_ctx); }
    EvpBlocks(const EvpBlocks &) = delete;
    EvpBlocks &operator=(const EvpBlocks &) = delete;

    void run(const TAESBuffer &in, TAESBuffer &out)
    {
        // The result goes to a local first, so in and out may be the same buffer. With padding
        // off, a single update must return exactly as many bytes as it was given.
        TAESBuffer result{};
        int len = 0;
        if (m_evp.update(m_ctx, result.data(), &len, in.data(), static_cast<int>(in.size())) != 1
            || len != static_cast<int>(in.size()))
            throw std::runtime_error("AES: a block could not be processed");
        out = result;
    }

private:
    const CryptoLibrary &m_evp;
    EVP_CIPHER_CTX *m_ctx;
};

template <std::size_t Words>
void encryptBlock(const TAESBuffer &in, const std::array<std::uint32_t, Words> &w, TAESBuffer &out)
{
    // A new context is set up for every block, from the key read back out of the schedule. The
    // stream functions set one up once per stream instead.
    EvpBlocks(keyOf(w, false), true).run(in, out);
}

// `dw` is a decryption schedule.
template <std::size_t Words>
void decryptBlock(const TAESBuffer &in, const std::array<std::uint32_t, Words> &dw, TAESBuffer &out)
{
    // dw must have gone through toDecryptionSchedule exactly once, because keyOf undoes exactly
    // one pass.
    EvpBlocks(keyOf(dw, true), false).run(in, out);
}

template <std::size_t Words>
void toDecryptionSchedule(std::array<std::uint32_t, Words> &w)
{
    // rounds is Nr, so words 4 to 4Nr - 1 are round keys 1 to Nr - 1. The first and last round
    // keys are left as they are; for AES-128 that means words 4 to 39 of 44 are changed.
    constexpr std::size_t rounds = Words / 4 - 1;
    for (std::size_t i = 4; i < 4 * rounds; ++i)
        w[i] = columnWord(w[i], &invMixColumn);
}

// ---- ECB over streams ----------------------------------------------------

qint64 bytesToTake(QIODevice &source, quint32 count)
{
    // A count of zero means the whole source: it is rewound and its full size is taken, wherever
    // it stood before.
    if (count == 0) {
        source.seek(0);
        return std::max<qint64>(source.size(), 0);
    }
    // Otherwise at most count bytes are taken from the current position. Size 100, position 90 and
    // count 32 give 10.
    const qint64 left = std::max<qint64>(source.size() - source.pos(), 0);
    return std::min<qint64>(count, left);
}

void readBlock(QIODevice &source, std::uint8_t *buf, qint64 n)
{
    qint64 got = 0;
    // Loops because a device may return fewer bytes than asked. A zero or negative result ends the
    // read with EStreamError instead of looping forever.
    while (got < n) {
        const qint64 r = source.read(reinterpret_cast<char *>(buf) + got, n - got);
        if (r <= 0)
            throw EStreamError("读流错误");
        got += r;
    }
}

void writeBlock(QIODevice &dest, const TAESBuffer &buf)
{
    qint64 put = 0;
    const qint64 n = static_cast<qint64>(buf.size());
    // Writes in a loop for the same reason, since a device may accept part of the block at a time.
    while (put < n) {
        const qint64 r = dest.write(reinterpret_cast<const char *>(buf.data()) + put, n - put);
        if (r <= 0)
            throw EStreamError("写入流错误");
        put += r;
    }
}

template <class ExpandedKey>
void encryptStream(QIODevice &source, quint32 count, const ExpandedKey &key, QIODevice &dest)
{
    qint64 left = bytesToTake(source, count);
    EvpBlocks blocks(keyOf(key, false), true);
    TAESBuffer in{};
    TAESBuffer out{};
    // Whole blocks are done first. A 20-byte input gives one block here and a second block from
    // the 4 bytes left over.
    while (left >= 16) {
        readBlock(source, in.data(), 16);
        blocks.run(in, out);
        writeBlock(dest, out);
        left -= 16;
    }
    if (left > 0) {
        // The short tail is filled out with zeros, so 20 plaintext bytes become 32 cipher bytes.
        // The fill length is not stored; DecryptString removes it by trimming.
        in.fill(0);
        readBlock(source, in.data(), left);
        blocks.run(in, out);
        writeBlock(dest, out);
    }
}

template <class ExpandedKey>
void decryptStream(QIODevice &source, quint32 count, const ExpandedKey &key, QIODevice &dest)
{
    qint64 left = bytesToTake(source, count);
    // An empty input writes nothing and sets up no cipher.
    if (left == 0)
        return;
    // The length is checked before any block is written, so a wrong length leaves dest untouched.
    if (left % 16 != 0)
        throw EAESError();
    EvpBlocks blocks(keyOf(key, true), false);
    TAESBuffer in{};
    TAESBuffer out{};
    while (left > 0) {
        readBlock(source, in.data(), 16);
        blocks.run(in, out);
        writeBlock(dest, out);
        left -= 16;
    }
}

// ---- Text forms ----------------------------------------------------------

// Without the characters U+0000..U+0020 at both ends; other blanks (U+3000,
// U+00A0) belong to the text.
QString trimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every code unit up to U+0020 counts, including NUL, tab and line breaks. This also strips
    // the zero fill that decryption leaves at the end.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// The first n bytes of the pass phrase's UTF-16LE form, n being its number of
// characters (at most the key size), then zeros: "Q.V" gives 51 00 2E 00 ...
template <std::size_t N>
std::array<std::uint8_t, N> keyFromPassPhrase(const QString &passPhrase)
{
    std::array<std::uint8_t, N> key{};
    // n counts characters but indexes bytes. A 20-character phrase fills all 16 bytes of a 128-bit
    // key from its first 8 characters; a 5-character phrase uses bytes from its first 3
    // characters.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(passPhrase.size()), N);
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t unit = passPhrase.at(static_cast<qsizetype>(i / 2)).unicode();
        // Even bytes hold a character's low byte and odd bytes its high byte, as in little-endian
        // UTF-16.
        key[i] = static_cast<std::uint8_t>((i % 2 == 0) ? (unit & 0xff) : (unit >> 8));
    }
    return key;
}

// The 64 characters are in value order, 0 to 63, so each 6-bit group indexes the table directly.
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard Base64 with "=" fill and CR LF after every 76 characters, the last
// line included when it is full.
QByteArray toBase64Lines(const QByteArray &bytes)
{
    QByteArray plain;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; i += 3) {
        const std::uint32_t b0 = static_cast<std::uint8_t>(bytes[i]);
        const std::uint32_t b1 = i + 1 < n ? static_cast<std::uint8_t>(bytes[i + 1]) : 0;
        const std::uint32_t b2 = i + 2 < n ? static_cast<std::uint8_t>(bytes[i + 2]) : 0;
        // Three bytes form one 24-bit group, split into four 6-bit indexes. A missing byte counts
        // as zero and its character becomes "=", so one leftover byte gives two characters and
        // "==".
        const std::uint32_t v = (b0 << 16) | (b1 << 8) | b2;
        plain.append(kBase64Alphabet[(v >> 18) & 0x3f]);
        plain.append(kBase64Alphabet[(v >> 12) & 0x3f]);
        plain.append(i + 1 < n ? kBase64Alphabet[(v >> 6) & 0x3f] : '=');
        plain.append(i + 2 < n ? kBase64Alphabet[v & 0x3f] : '=');
    }
    QByteArray lines;
    // Reserves room for the text plus one CR LF pair for each full line.
    lines.reserve(plain.size() + plain.size() / 76 * 2);
    for (qsizetype i = 0; i < plain.size(); i += 76) {
        lines.append(plain.mid(i, 76));
        // A line ends in CR LF only when it holds all 76 characters. 152 characters give two lines
        // that both end this way; 150 give a break after the first line only.
        if (i + 76 <= plain.size())
            lines.append("\r\n");
    }
    return lines;
}

// Characters outside the alphabet (line breaks, the "=" fill) are skipped;
// bits that do not make a whole byte at the end are dropped.
QByteArray fromBase64Lenient(const QByteArray &text)
{
    QByteArray out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (const char ch : text) {
        int v;
        if (ch >= 'A' && ch <= 'Z')
            v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z')
            v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9')
            v = ch - '0' + 52;
        else if (ch == '+')
            v = 62;
        else if (ch == '/')
            v = 63;
        else
            continue;
        // Keeps the low 24 bits. At most 12 bits are ever waiting to be used, so the mask drops
        // nothing still needed.
        acc = ((acc << 6) | static_cast<std::uint32_t>(v)) & 0xffffff;
        bits += 6;
        // Four characters give three bytes. A lone trailing character adds 6 bits and no byte.
        if (bits >= 8) {
            bits -= 8;
            out.append(static_cast<char>((acc >> bits) & 0xff));
        }
    }
    return out;
}

int hexDigit(QChar c)
{
    // Only ASCII digits and the letters a to f, in either case, are accepted; anything else gives
    // -1.
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

template <std::size_t N>
QByteArray encipherWithPassPhrase(const QByteArray &plain, const QString &passPhrase)
{
    // The input is copied because QBuffer needs a non-const array. A count of 0 makes the stream
    // take all of it.
    QByteArray src = plain;
    QBuffer in(&src);
    in.open(QIODevice::ReadOnly);
    QByteArray dst;
    QBuffer out(&dst);
    out.open(QIODevice::WriteOnly);
    EncryptAESStreamECB(in, 0, keyFromPassPhrase<N>(passPhrase), out);
    return dst;
}

template <std::size_t N>
QByteArray decipherWithPassPhrase(const QByteArray &cipher, const QString &passPhrase)
{
    // A cipher that is not whole blocks makes the stream call throw EAESError, which propagates
    // from here.
    QByteArray src = cipher;
    QBuffer in(&src);
    in.open(QIODevice::ReadOnly);
    QByteArray dst;
    QBuffer out(&dst);
    out.open(QIODevice::WriteOnly);
    DecryptAESStreamECB(in, 0, keyFromPassPhrase<N>(passPhrase), out);
    return dst;
}

[[noreturn]] void unknownKeyBit(TKeyBit keyBit)
{
    // Marked noreturn, so the switch's default needs no break and the result is set on every path
    // that returns.
    throw std::invalid_argument("AES: unknown key size " + std::to_string(static_cast<int>(keyBit)));
}

} // namespace

// ---- Blocks ----------------------------------------------------------------

void ExpandAESKeyForEncryption(const TAESKey128 &key, TAESExpandedKey128 &expandedKey)
{
    // Fills the schedule from the raw key. EncryptAES and the expanded-key stream functions take
    // this schedule as it is.
    expandKey(key, expandedKey);
}
void ExpandAESKeyForEncryption(const TAESKey192 &key, TAESExpandedKey192 &expandedKey)
{
    expandKey(key, expandedKey);
}
void ExpandAESKeyForEncryption(const TAESKey256 &key, TAESExpandedKey256 &expandedKey)
{
    expandKey(key, expandedKey);
}

void EncryptAES(const TAESBuffer &inBuf, const TAESExpandedKey128 &key, TAESBuffer &outBuf)
{
    // Each call sets up and frees its own cipher context.
    encryptBlock(inBuf, key, outBuf);
}
void EncryptAES(const TAESBuffer &inBuf, const TAESExpandedKey192 &key, TAESBuffer &outBuf)
{
    encryptBlock(inBuf, key, outBuf);
}
void EncryptAES(const TAESBuffer &inBuf, const TAESExpandedKey256 &key, TAESBuffer &outBuf)
{
    encryptBlock(inBuf, key, outBuf);
}

void ExpandAESKeyForDecryption(TAESExpandedKey128 &expandedKey)
{
    // Turns an encryption schedule into a decryption schedule in place. It must be given a
    // schedule that has not been turned already, because decryption reads the key back assuming
    // exactly one pass.
    toDecryptionSchedule(expandedKey);
}
void ExpandAESKeyForDecryption(TAESExpandedKey192 &expandedKey)
{
    toDecryptionSchedule(expandedKey);
}
void ExpandAESKeyForDecryption(TAESExpandedKey256 &expandedKey)
{
    toDecryptionSchedule(expandedKey);
}

void ExpandAESKeyForDecryption(const TAESKey128 &key, TAESExpandedKey128 &expandedKey)
{
    // Expands and then turns the schedule, so these overloads produce a schedule that DecryptAES
    // accepts directly.
    expandKey(key, expandedKey);
    toDecryptionSchedule(expandedKey);
}
void ExpandAESKeyForDecryption(const TAESKey192 &key, TAESExpandedKey192 &expandedKey)
{
    expandKey(key, expandedKey);
    toDecryptionSchedule(expandedKey);
}
void ExpandAESKeyForDecryption(const TAESKey256 &key, TAESExpandedKey256 &expandedKey)
{
    expandKey(key, expandedKey);
    toDecryptionSchedule(expandedKey);
}

void DecryptAES(const TAESBuffer &inBuf, const TAESExpandedKey128 &key, TAESBuffer &outBuf)
{
    // Expects a schedule turned for decryption, from one of the overloads above.
    decryptBlock(inBuf, key, outBuf);
}
void DecryptAES(const TAESBuffer &inBuf, const TAESExpandedKey192 &key, TAESBuffer &outBuf)
{
    decryptBlock(inBuf, key, outBuf);
}
void DecryptAES(const TAESBuffer &inBuf, const TAESExpandedKey256 &key, TAESBuffer &outBuf)
{
    decryptBlock(inBuf, key, outBuf);
}

// ---- Streams ---------------------------------------------------------------

void EncryptAESStreamECB(QIODevice &source, quint32 count, const TAESKey128 &key, QIODevice &dest)
{
    // Expands the raw key and passes it to the expanded-key overload below.
    TAESExpandedKey128 expanded;
    ExpandAESKeyForEncryption(key, expanded);
    EncryptAESStreamECB(source, count, expanded, dest);
}
void EncryptAESStreamECB(QIODevice &source, quint32 count, const TAESKey192 &key, QIODevice &dest)
{
    TAESExpandedKey192 expanded;
    ExpandAESKeyForEncryption(key, expanded);
    EncryptAESStreamECB(source, count, expanded, dest);
}
void EncryptAESStreamECB(QIODevice &source, quint32 count, const TAESKey256 &key, QIODevice &dest)
{
    TAESExpandedKey256 expanded;
    ExpandAESKeyForEncryption(key, expanded);
    EncryptAESStreamECB(source, count, expanded, dest);
}
void EncryptAESStreamECB(QIODevice &source, quint32 count, const TAESExpandedKey128 &key,
                         QIODevice &dest)
{
    // The key is read back out of the schedule once, and one context serves the whole stream.
    encryptStream(source, count, key, dest);
}
void EncryptAESStreamECB(QIODevice &source, quint32 count, const TAESExpandedKey192 &key,
                         QIODevice &dest)
{
    encryptStream(source, count, key, dest);
}
void EncryptAESStreamECB(QIODevice &source, quint32 count, const TAESExpandedKey256 &key,
                         QIODevice &dest)
{
    encryptStream(source, count, key, dest);
}

void DecryptAESStreamECB(QIODevice &source, quint32 count, const TAESKey128 &key, QIODevice &dest)
{
    // Expands for decryption; decryptStream then reads the key back out of that turned schedule.
    TAESExpandedKey128 expanded;
    ExpandAESKeyForDecryption(key, expanded);
    DecryptAESStreamECB(source, count, expanded, dest);
}
void DecryptAESStreamECB(QIODevice &source, quint32 count, const TAESKey192 &key, QIODevice &dest)
{
    TAESExpandedKey192 expanded;
    ExpandAESKeyForDecryption(key, expanded);
    DecryptAESStreamECB(source, count, expanded, dest);
}
void DecryptAESStreamECB(QIODevice &source, quint32 count, const TAESKey256 &key, QIODevice &dest)
{
    TAESExpandedKey256 expanded;
    ExpandAESKeyForDecryption(key, expanded);
    DecryptAESStreamECB(source, count, expanded, dest);
}
void DecryptAESStreamECB(QIODevice &source, quint32 count, const TAESExpandedKey128 &key,
                         QIODevice &dest)
{
    decryptStream(source, count, key, dest);
}
void DecryptAESStreamECB(QIODevice &source, quint32 count, const TAESExpandedKey192 &key,
                         QIODevice &dest)
{
    decryptStream(source, count, key, dest);
}
void DecryptAESStreamECB(QIODevice &source, quint32 count, const TAESExpandedKey256 &key,
                         QIODevice &dest)
{
    decryptStream(source, count, key, dest);
}

// ---- Text forms ------------------------------------------------------------

QString StrToHex(const QString &text)
{
    QString hex;
    hex.reserve(text.size() * 2);
    // Each character becomes its code in uppercase hex, at least two digits long. In EncryptString
    // the text is Base64 with CR LF, so every character gives exactly two digits.
    for (const QChar c : text)
        hex += QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
    return hex;
}

QString HexToStr(const QString &hex)
{
    QString text;
    text.reserve(hex.size() / 2 + 1);
    // Reads two digits at a time. An odd length leaves one last digit, which is taken alone: "414"
    // gives "A" and then U+0004.
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const QString pair = hex.mid(i, 2);
        int value = 0;
        for (const QChar c : pair) {
            const int d = hexDigit(c);
            if (d < 0)
                throw EConvertError("'0x" + pair.toStdString() + "' is not a valid integer value");
            value = value * 16 + d;
        }
        // A pair never exceeds 0xFF, so each resulting character lies in U+0000 to U+00FF.
        text += QChar(static_cast<char16_t>(value));
    }
    return text;
}

QString EncryptString(const QString &text, const QString &passPhrase, TKeyBit keyBit)
{
    // Control characters and spaces at both ends are removed first; the text is then turned into
    // GBK bytes, and those bytes are enciphered.
    const QByteArray plain = TextCodec::toGbk(trimControls(text));
    QByteArray cipher;
    switch (keyBit) {
    case kb128:
        cipher = encipherWithPassPhrase<16>(plain, passPhrase);
        break;
    case kb192:
        cipher = encipherWithPassPhrase<24>(plain, passPhrase);
        break;
    case kb256:
        cipher = encipherWithPassPhrase<32>(plain, passPhrase);
        break;
    default:
        unknownKeyBit(keyBit);
    }
    // Every 3 cipher bytes become 4 Base64 characters and then 8 hex digits, so one 16-byte block
    // is stored as 48 digits, with no CR LF because the text is under 76 characters.
    return StrToHex(QString::fromLatin1(toBase64Lines(cipher)));
}

QString DecryptString(const QString &stored, const QString &passPhrase, TKeyBit keyBit)
{
    // Undoes EncryptString in reverse: hex to characters, those ASCII characters to bytes, then
    // Base64 to cipher bytes, skipping line breaks and "=" fill.
    const QByteArray cipher = fromBase64Lenient(TextCodec::toGbk(HexToStr(stored)));
    QByteArray plain;
    switch (keyBit) {
    case kb128:
        plain = decipherWithPassPhrase<16>(cipher, passPhrase);
        break;
    case kb192:
        plain = decipherWithPassPhrase<24>(cipher, passPhrase);
        break;
    case kb256:
        plain = decipherWithPassPhrase<32>(cipher, passPhrase);
        break;
    default:
        unknownKeyBit(keyBit);
    }
    // Trimming removes the zeros that filled the last block, together with any control characters
    // or spaces at the ends of the text itself.
    return trimControls(TextCodec::fromGbk(plain));
}

} // namespace AES
