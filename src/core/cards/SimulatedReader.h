#pragma once
#include "MifareCard.h"
#include "ReaderLibrary.h"

#include <QString>

#include <optional>

// A reader without hardware. Cards are dump files (MifareCard) in the card
// folder, [UserConfiguration] CardFolder of Sysconfig.ini ("Cards" of the
// program folder when missing). Which card lies on the reader is kept in that
// folder too, so another program (tools/cardsim) can lay a card down or take
// it away while the program polls. Sectors open with the key the reader
// holds, [UserConfiguration] CardKey (12 hexadecimal digits, FFFFFFFFFFFF when
// missing), when it is the sector's key A or key B. Every change is written
// to the dump file at once.
class SimulatedReader : public ReaderDriver
{
public:
    static QString cardFolder();
    // A card name ("alice" is alice.mfd in the folder), or a path to a dump
    // file (any name with a "/", taken from the working folder).
    static QString cardFile(const QString &folder, const QString &name);
    // Lays the card of the dump file on the reader, in place of any card there.
    static bool layDown(const QString &folder, const QString &cardPath, QString *error = nullptr);
    static void takeAway(const QString &folder);
    // The dump file of the card on the reader; empty when there is none.
    static QString cardOnReader(const QString &folder);

    // How many beeps the reader gave in this process.
    static int beeps();
    static void resetBeeps();

    bool open(int port, int baud) override;
    void close() override;
    bool card(QByteArray &serial) override;
    bool authenticate(int sector) override;
    bool read(int block, QByteArray &data) override;
    bool write(int block, const QByteArray &data) override;
    bool initValue(int block, qint32 value) override;
    bool readValue(int block, qint32 &value) override;
    bool increment(int block, qint32 amount) override;
    bool decrement(int block, qint32 amount) override;
    void beep() override;

private:
    // The card on the reader. Taking it away or laying another one (or the
    // same one again) ends the grant.
    std::optional<MifareCard> present();
    // The card on the reader when the sector of `block` is granted.
    std::optional<MifareCard> granted(int block);
    // The same, and the block is one the reader may change (not the
    // manufacturer's block 0, not a trailer).
    std::optional<MifareCard> writable(int block);
    bool store(const MifareCard &card);
    bool addValue(int block, qint64 amount);

    bool m_open = false;
    QString m_folder;
    QByteArray m_key;
    QString m_cardPath;
    QString m_layToken;
    int m_sector = -1;
};
