#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

// One MIFARE Classic 1K card as a dump file in the common .mfd layout: 64
// blocks of 16 bytes, four blocks a sector. Block 0 holds the serial (4 bytes
// with their check byte, or 7 bytes) and the manufacturer's data; the last
// block of each sector is its trailer: key A, access bits, key B. Value blocks
// hold a signed 32-bit number as value, inverted value, value, then address,
// inverted address, address, inverted address.
class MifareCard
{
public:
    static constexpr int BlockSize = 16;
    static constexpr int BlockCount = 64;
    static constexpr int Size = BlockSize * BlockCount;
    static constexpr int KeySize = 6;

    // A blank card as it leaves the factory: the serial (4 or 7 bytes) in
    // block 0, every data block zero, transport keys FFFFFFFFFFFF and the
    // transport access bits in every trailer.
    static MifareCard blank(const QByteArray &serial);

    // The card in a dump file; nothing and `error` set when the file is
    // missing, of another size or no card dump (see check()).
    static std::optional<MifareCard> load(const QString &path, QString *error = nullptr);
    // Replaces the file as a whole, so a reader in another program sees the
    // card before or after the change, never half of it.
    bool save(const QString &path, QString *error = nullptr) const;

    // Why these bytes are no card dump, or the empty text when they are one.
    static QString check(const QByteArray &dump);

    static int sectorOf(int block) { return block / 4; }
    static int trailerOf(int sector) { return sector * 4 + 3; }
    static bool isTrailer(int block) { return block % 4 == 3; }

    QByteArray serial() const;
    QByteArray block(int number) const;
    // Writes 16 bytes: a shorter `data` is zero filled, a longer one cut.
    void setBlock(int number, const QByteArray &data);
    QByteArray keyA(int sector) const;
    QByteArray keyB(int sector) const;
    void setKeys(int sector, const QByteArray &keyA, const QByteArray &keyB);

    static QByteArray valueBlock(qint32 value, quint8 address);
    // The value of a well-formed value block; nothing for any other block.
    static std::optional<qint32> valueOf(const QByteArray &block);

    const QByteArray &bytes() const { return m_bytes; }

private:
    explicit MifareCard(const QByteArray &bytes) : m_bytes(bytes) {}
    QByteArray m_bytes;
};
