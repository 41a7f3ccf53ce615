#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

// The contactless card reader library. The program calls only the functions
// below; each card operation goes rf_card (where the serial is needed), then
// rf_authentication of one sector, then reads, writes and value operations on
// that sector's blocks, then the next sector, and last dev_beep. A status of
// 0 means success. The work is done by a driver, so that a driver for real
// readers can be put in without touching any caller.

// What a reader does. Blocks are numbered 0 to 63 across the card; a block
// may be used only after its sector has been authenticated, and the grant
// lasts until another sector is authenticated or the card leaves the reader.
class ReaderDriver
{
public:
    virtual ~ReaderDriver() = default;
    virtual bool open(int port, int baud) = 0;
    virtual void close() = 0;
    // The serial of the card in the field (4 or 7 bytes).
    virtual bool card(QByteArray &serial) = 0;
    // With the keys the reader holds.
    virtual bool authenticate(int sector) = 0;
    virtual bool read(int block, QByteArray &data) = 0;
    virtual bool write(int block, const QByteArray &data) = 0;
    virtual bool initValue(int block, qint32 value) = 0;
    virtual bool readValue(int block, qint32 &value) = 0;
    virtual bool increment(int block, qint32 amount) = 0;
    virtual bool decrement(int block, qint32 amount) = 0;
    virtual void beep() = 0;
    // Whether the service behind the reader (the PC/SC daemon) answers, asked
    // now; a driver without such a service always answers. Only while open.
    virtual bool serviceAnswers() { return true; }
};

namespace ReaderLibrary {
// The driver behind the functions. Each open takes the one the settings
// choose, [UserConfiguration] CardReader: "Simulated" (also when the key is
// missing) or "PCSC"; any other value opens no reader. A driver put in with
// setDriver is used instead until nullptr is put in. Putting one in closes
// any open handle.
void setDriver(std::unique_ptr<ReaderDriver> driver);
// The value of a hexadecimal digit (either case), -1 for any other character.
int hexDigit(QChar c);
// The key the reader opens sectors with, [UserConfiguration] CardKey (12
// hexadecimal digits, FFFFFFFFFFFF when missing); nothing when it is no key.
std::optional<QByteArray> cardKey();
// A value block with `amount` added, keeping its address byte; nothing when
// `block` is no value block or the sum leaves the signed 32-bit range.
std::optional<QByteArray> addToValueBlock(const QByteArray &block, qint64 amount);
// The computer's own beep, for a reader without a buzzer of its own.
void programBeep();
// The service of the open reader: the watcher hears when it is found gone,
// and when it answers again (each change logged too). A new open starts
// from a service that answers.
void setServiceWatcher(std::function<void(bool answers)> watcher);
// Asks the open reader's service now (the main window does, every few
// seconds); nothing while no reader is open.
void checkService();
// What a driver found out of its service on the way.
void serviceSeen(bool answers);
}

// A handle greater than 0 when the reader is open; every later call passes
// it first and fails with any other handle.
qint32 open_device_kv(qint16 port, qint32 baud);
qint16 close_device(qint32 icdev);
// `serial` receives the card's serial bytes.
qint16 rf_card(qint32 icdev, quint8 mode, QByteArray &serial);
qint16 rf_authentication(qint32 icdev, quint8 sector);
// `data` receives the block's 16 bytes.
qint16 rf_read(qint32 icdev, quint8 block, QByteArray &data);
// Writes 16 bytes: a text is cut at 16 bytes or zero filled up to 16.
qint16 rf_write(qint32 icdev, quint8 block, const QByteArray &data);
qint16 rf_initval(qint32 icdev, quint8 block, qint32 value);
qint16 rf_readval(qint32 icdev, quint8 block, qint32 &value);
qint16 rf_increment(qint32 icdev, quint8 block, qint32 amount);
qint16 rf_decrement(qint32 icdev, quint8 block, qint32 amount);
qint16 dev_beep(qint32 icdev, quint8 msec, quint8 interval, quint8 times);
// 2n upper-case hexadecimal digits of the first n bytes (missing bytes count
// as zero).
QString hex_asc(const QByteArray &bytes, int n);
// n / 2 bytes from the first n hexadecimal digits of `text` (either case); a
// missing or foreign digit counts as 0.
QByteArray asc_hex(const QString &text, int n);
