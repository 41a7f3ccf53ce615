/*
 * Models a MIFARE Classic 1K dump as 1024 bytes held in m_bytes, with helpers for block 0, sector
 * trailers and value blocks. blank() builds a card and load() reads one from a file. Both end in
 * the private constructor, and load() only reaches it after check() accepts the bytes. After that,
 * the accessors and setters slice or overwrite 16-byte blocks at offset number×16.
 */
#include "MifareCard.h"

#include <QFile>
#include <QSaveFile>

namespace {

// SAK and ATQA that follow a 7-byte serial in block 0.
const QByteArray kDoubleSizeMarks = QByteArray::fromHex("084400");
const QByteArray kTransportKey = QByteArray::fromHex("FFFFFFFFFFFF");
const QByteArray kTransportAccess = QByteArray::fromHex("FF078069");

// XOR of the first `count` bytes; for a serial 01 02 04 08 this gives 0F.
quint8 checkByte(const QByteArray &bytes, int count)
{
    quint8 bcc = 0;
    for (int i = 0; i < count; ++i)
        bcc ^= static_cast<quint8>(bytes.at(i));
    return bcc;
}

bool isDoubleSize(const QByteArray &block0)
{
    // A 7-byte serial is recognised only by these three marker bytes at offsets 7–9, so a 4-byte
    // card whose manufacturer data happens to match them is treated as double size.
    return block0.mid(7, 3) == kDoubleSizeMarks;
}

// Access bits are stored twice, once inverted; a trailer whose two copies
// disagree makes its sector unusable on a real card.
bool accessBitsHold(const QByteArray &trailer)
{
    const quint8 b6 = static_cast<quint8>(trailer.at(6));
    const quint8 b7 = static_cast<quint8>(trailer.at(7));
    const quint8 b8 = static_cast<quint8>(trailer.at(8));
    // Each nibble must equal the inverse of its partner nibble; for example, bytes 6–8 of FF 0F 00
    // pass all three comparisons.
    return (b6 & 0x0F) == (~(b7 >> 4) & 0x0F) && (b6 >> 4) == (~b8 & 0x0F) && (b7 & 0x0F) == (~(b8 >> 4) & 0x0F);
}

void putLe(QByteArray &out, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

quint32 getLe(const QByteArray &in, int at)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<quint32>(static_cast<quint8>(in.at(at + i))) << (8 * i);
    return v;
}

} // namespace

MifareCard MifareCard::blank(const QByteArray &serial)
{
    QByteArray bytes(Size, '\0');
    QByteArray block0(BlockSize, '\0');
    // Any serial length other than 7 is cut or zero-padded to 4 bytes and gets its check byte.
    if (serial.size() == 7) {
        block0.replace(0, 7, serial);
        block0.replace(7, 3, kDoubleSizeMarks);
    } else {
        block0.replace(0, 4, serial.left(4).leftJustified(4, '\0'));
        block0[4] = static_cast<char>(checkByte(block0, 4));
        block0.replace(5, 3, QByteArray::fromHex("080400"));
    }
    bytes.replace(0, BlockSize, block0);
    const QByteArray trailer = kTransportKey + kTransportAccess + kTransportKey;
    for (int sector = 0; sector < BlockCount / 4; ++sector)
        bytes.replace(trailerOf(sector) * BlockSize, BlockSize, trailer);
    return MifareCard(bytes);
}

std::optional<MifareCard> MifareCard::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QFile::exists(path) ? QStringLiteral("cannot read %1").arg(path)
                                         : QStringLiteral("no card file %1").arg(path);
        return std::nullopt;
    }
    // Reading one byte past Size lets check() tell an oversized file apart from a short one.
    const QByteArray bytes = file.read(Size + 1);
    const QString why = check(bytes);
    if (!why.isEmpty()) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return std::nullopt;
    }
    return MifareCard(bytes);
}

bool MifareCard::save(const QString &path, QString *error) const
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and only replaces `path` on commit(), and only after
    // all 1024 bytes were written.
    if (file.open(QIODevice::WriteOnly) && file.write(m_bytes) == Size && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
}

QString MifareCard::check(const QByteArray &dump)
{
    if (dump.size() != Size)
        return QStringLiteral("not a card dump: %1 bytes, a MIFARE Classic 1K dump has %2")
            .arg(dump.size() > Size ? QStringLiteral("more than %1").arg(Size) : QString::number(dump.size()))
            .arg(Size);
    const QByteArray block0 = dump.left(BlockSize);
    // The check byte is verified only for 4-byte serials, because block 0 of a 7-byte card holds
    // no check byte.
    if (!isDoubleSize(block0) && static_cast<quint8>(block0.at(4)) != checkByte(block0, 4))
        return QStringLiteral("garbled card dump: block 0 holds no valid serial");
    for (int sector = 0; sector < BlockCount / 4; ++sector) {
        if (!accessBitsHold(dump.mid(trailerOf(sector) * BlockSize, BlockSize)))
            return QStringLiteral("garbled card dump: the access bits of sector %1 are broken").arg(sector);
    }
    return QString();
}

QByteArray MifareCard::serial() const
{
    return m_bytes.left(isDoubleSize(m_bytes.left(BlockSize)) ? 7 : 4);
}

QByteArray MifareCard::block(int number) const
{
    return m_bytes.mid(number * BlockSize, BlockSize);
}

void MifareCard::setBlock(int number, const QByteArray &data)
{
    // Block n starts at byte n×16; for example, block 7 is written at bytes 112–127.
    m_bytes.replace(number * BlockSize, BlockSize, data.left(BlockSize).leftJustified(BlockSize, '\0'));
}

QByteArray MifareCard::keyA(int sector) const
{
    return block(trailerOf(sector)).left(KeySize);
}

QByteArray MifareCard::keyB(int sector) const
{
    // Key B sits at bytes 10–15, after key A (0–5) and the access bits (6–9).
    return block(trailerOf(sector)).mid(10, KeySize);
}

void MifareCard::setKeys(int sector, const QByteArray &keyA, const QByteArray &keyB)
{
    QByteArray trailer = block(trailerOf(sector));
    trailer.replace(0, KeySize, keyA);
    trailer.replace(10, KeySize, keyB);
    // Only the key bytes are replaced; the access bits come from the trailer as read.
    setBlock(trailerOf(sector), trailer);
}

QByteArray MifareCard::valueBlock(qint32 value, quint8 address)
{
    QByteArray out(BlockSize, '\0');
    const quint32 v = static_cast<quint32>(value);
    putLe(out, 0, v);
    // For value −1 and address 5, the block is FF FF FF FF, 00 00 00 00, FF FF FF FF, then 05 FA
    // 05 FA.
    putLe(out, 4, ~v);
    putLe(out, 8, v);
    out[12] = static_cast<char>(address);
    out[13] = static_cast<char>(~address);
    out[14] = static_cast<char>(address);
    out[15] = static_cast<char>(~address);
    return out;
}

std::optional<qint32> MifareCard::valueOf(const QByteArray &block)
{
    if (block.size() != BlockSize)
        return std::nullopt;
    const quint32 v = getLe(block, 0);
    const quint8 a = static_cast<quint8>(block.at(12));
    // Every redundant copy must agree with the first value and the address byte; any single
    // mismatch rejects the whole block.
    if (getLe(block, 4) != ~v || getLe(block, 8) != v || static_cast<quint8>(block.at(13)) != static_cast<quint8>(~a)
        || static_cast<quint8>(block.at(14)) != a || static_cast<quint8>(block.at(15)) != static_cast<quint8>(~a))
        return std::nullopt;
    return static_cast<qint32>(v);
}
