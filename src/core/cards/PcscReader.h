#pragma once
#include "ReaderLibrary.h"

#include <QByteArray>
#include <QString>

// A real contactless reader through PC/SC (the pcscd daemon and its reader
// drivers), with MIFARE Classic 1K cards. It speaks only the PC/SC storage
// card commands that contactless readers pass to such cards:
//   FF CA 00 00 00          the card's serial ("get data")
//   FF 82 00 00 06 key      load the key into the reader's volatile slot 0
//   FF 86 00 00 05 01 00 block 60 00
//                           general authenticate of the block's sector with
//                           key A from slot 0
//   FF B0 00 block 10       read a block's 16 bytes
//   FF D6 00 block 10 data  write a block's 16 bytes
// Value blocks are read, checked and written whole, in the value block form
// the simulated reader uses, so no reader-specific value command is needed.
//
// Settings of [UserConfiguration]: CardKey, the key (12 hexadecimal digits);
// CardReaderName, the reader to use: the first reader whose name begins with
// it, or the first reader at all when it is empty or missing; ReaderBeep, the
// hexadecimal bytes of the reader's own buzzer command, sent as a control
// command (the CCID escape); without it, or when the reader refuses it, the
// computer beeps.
//
// Every call is one short exchange with the daemon and the reader and never
// waits for a card. A missing daemon, a missing reader or a card taken away
// make the calls fail; the reader is looked for again at the next card poll,
// so one plugged back in works again. A daemon restarted since the last call
// is reached again within the call, through a fresh context.
class PcscReader : public ReaderDriver
{
public:
    PcscReader();
    ~PcscReader() override;

    // Why the last open failed, in words for the log.
    QString lastError() const { return m_error; }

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
    bool serviceAnswers() override;

private:
    // What a command gave: the transmission failed (no card, card gone,
    // reader gone), or the card's answer with its status word.
    struct Answer
    {
        bool sent = false;
        quint16 status = 0;
        QByteArray data;
        bool ok() const { return sent && status == 0x9000; }
    };

    bool establish();
    void release();
    // After a call that failed with `rv`: when the daemon is gone (or no
    // longer knows this context), the context is dropped and that is told.
    void lost(long rv);
    bool findReader();
    bool connect();
    void disconnect();
    Answer transmit(const QByteArray &command);
    // The block's 16 bytes when its sector is the one granted.
    bool readGranted(int block, QByteArray &data);
    bool addValue(int block, qint64 amount);

    bool m_open = false;
    QByteArray m_key;
    QString m_wanted; // CardReaderName
    QByteArray m_beepCommand;
    QString m_error;
    // PC/SC handles (SCARDCONTEXT, SCARDHANDLE), 0 while there is none.
    long m_context = 0;
    long m_card = 0;
    unsigned long m_protocol = 0;
    QByteArray m_reader; // the reader's name as the daemon knows it
    bool m_keyLoaded = false;
    int m_sector = -1;
};
