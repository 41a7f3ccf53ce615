/*
 * Implements the reader functions as thin wrappers over one installed ReaderDriver. open_device_kv
 * takes the driver put in by setDriver, or else the one the settings name, opens it and hands out
 * a fresh handle. Every later call fails with status 1 unless its handle is the open one;
 * otherwise it passes straight to the driver and turns the driver's bool into 0 or 1. The
 * file-scope driver, handle, service state and watcher are shared by all these functions and reset
 * on each open, close and setDriver.
 */
#include "ReaderLibrary.h"

#include "MifareCard.h"
#include "PcscReader.h"
#include "SimulatedReader.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/WindowLink.h"

#include <QDebug>

#include <algorithm>
#include <limits>

namespace {

std::unique_ptr<ReaderDriver> &installed()
{
    // A function-local static, so open_device_kv and setDriver can replace the driver through the
    // returned reference and it lives until the program ends.
    static std::unique_ptr<ReaderDriver> driver;
    return driver;
}
// True while a driver put in by setDriver serves instead of the settings' one.
bool putIn = false;

const QString kSection = QStringLiteral("UserConfiguration");

// The driver [UserConfiguration] CardReader names; nothing for an unknown name.
std::unique_ptr<ReaderDriver> configuredDriver()
{
    const QString name =
        FunctionLibrary::SysconfigRun()->readString(kSection, QStringLiteral("CardReader"), QStringLiteral("Simulated"));
    if (name.compare(QLatin1String("Simulated"), Qt::CaseInsensitive) == 0 || name.isEmpty())
        return std::make_unique<SimulatedReader>();
    if (name.compare(QLatin1String("PCSC"), Qt::CaseInsensitive) == 0)
        return std::make_unique<PcscReader>();
    qWarning().noquote() << QStringLiteral("card reader: unknown CardReader=%1 in Sysconfig.ini (Simulated or PCSC)").arg(name);
    return nullptr;
}

// The driver of the open reader; only called while a handle is open.
ReaderDriver &driver()
{
    return *installed();
}

// The handle of the open reader, 0 while it is closed. Each open hands out a
// new number, so a handle kept from an earlier open no longer works.
qint32 openHandle = 0;
// Starts at 2, so the first open hands out 3 and the next 4; isOpen never accepts 0 or a negative
// handle.
qint32 lastHandle = 2;

// Whether the open reader's service answers, as last found; nothing while no
// reader is open.
std::optional<bool> serviceAnswers;
std::function<void(bool)> &serviceWatcher()
{
    static std::function<void(bool)> watcher;
    return watcher;
}

constexpr qint16 kOk = 0;
constexpr qint16 kFailed = 1;

// Maps a driver's true to 0 and its false to 1, the library's only two statuses.
qint16 status(bool ok)
{
    return ok ? kOk : kFailed;
}

bool isOpen(qint32 icdev)
{
    // After close_device openHandle is 0, and after a reopen it has moved on, so both a closed
    // handle and one from an earlier open fail here.
    return icdev > 0 && icdev == openHandle;
}

} // namespace

namespace ReaderLibrary {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

void setDriver(std::unique_ptr<ReaderDriver> driver)
{
    // The old driver is closed before it is replaced, and the handle is dropped, so every handle
    // kept by a caller fails from now on.
    if (openHandle > 0 && installed())
        installed()->close();
    openHandle = 0;
    serviceAnswers.reset();
    // Putting in nullptr clears putIn, so the next open goes back to the driver the settings name.
    putIn = driver != nullptr;
    installed() = std::move(driver);
}

std::optional<QByteArray> cardKey()
{
    const QString key =
        FunctionLibrary::SysconfigRun()->readString(kSection, QStringLiteral("CardKey"), QStringLiteral("FFFFFFFFFFFF"));
    const QByteArray bytes = QByteArray::fromHex(key.toLatin1());
    // fromHex skips characters that are not hexadecimal, so the round trip back through toHex is
    // what refuses such text: "FF FF FF FF FF FF" gives six bytes, but "ffffffffffff" differs from
    // it. The case-insensitive compare lets lower-case keys through.
    if (bytes.size() != MifareCard::KeySize || bytes.toHex().compare(key.toLatin1(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> addToValueBlock(const QByteArray &block, qint64 amount)
{
    const auto value = MifareCard::valueOf(block);
    if (!value)
        return std::nullopt;
    // Summed in 64 bits so the range check sees the true sum: 2147483647 plus 1 is 2147483648,
    // which is refused instead of wrapping.
    const qint64 sum = *value + amount;
    if (sum < std::numeric_limits<qint32>::min() || sum > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return MifareCard::valueBlock(static_cast<qint32>(sum), static_cast<quint8>(block.at(12)));
}

void programBeep()
{
    if (WindowLink::platform.beep)
        WindowLink::platform.beep();
}

void setServiceWatcher(std::function<void(bool)> watcher)
{
    serviceWatcher() = std::move(watcher);
}

void checkService()
{
    if (openHandle > 0 && installed())
        serviceSeen(installed()->serviceAnswers());
}

void serviceSeen(bool answers)
{
    // Nothing is reported while no reader is open, or when the answer is unchanged, so the watcher
    // hears only transitions.
    if (!serviceAnswers || *serviceAnswers == answers)
        return;
    serviceAnswers = answers;
    qWarning().noquote() << (answers ? QStringLiteral("card reader: the reader service answers again")
                                     : QStringLiteral("card reader: the reader service is gone"));
    if (serviceWatcher())
        serviceWatcher()(answers);
}

} // namespace ReaderLibrary

using ReaderLibrary::hexDigit;

qint32 open_device_kv(qint16 port, qint32 baud)
{
    if (openHandle > 0 && installed())
        installed()->close();
    openHandle = 0;
    serviceAnswers.reset();
    // Unless a driver was put in, the settings are read again on every open, so a changed
    // CardReader takes effect at the next open.
    if (!putIn)
        installed() = configuredDriver();
    if (!installed() || !installed()->open(port, baud))
        return -1;
    openHandle = ++lastHandle;
    // An open starts from a service that answers, so the first failed check is a change and
    // reaches the watcher.
    serviceAnswers = true;
    return openHandle;
}

qint16 close_device(qint32 icdev)
{
    // A wrong handle leaves the open reader open.
    if (!isOpen(icdev))
        return kFailed;
    installed()->close();
    openHandle = 0;
    serviceAnswers.reset();
    return kOk;
}

qint16 rf_card(qint32 icdev, quint8 /*mode*/, QByteArray &serial)
{
    return status(isOpen(icdev) && driver().card(serial));
}

qint16 rf_authentication(qint32 icdev, quint8 sector)
{
    return status(isOpen(icdev) && driver().authenticate(sector));
}

qint16 rf_read(qint32 icdev, quint8 block, QByteArray &data)
{
    return status(isOpen(icdev) && driver().read(block, data));
}

qint16 rf_write(qint32 icdev, quint8 block, const QByteArray &data)
{
    // The data is always cut or padded to 16 bytes: 5 bytes of text go out with 11 zero bytes
    // after them.
    return status(isOpen(icdev) && driver().write(block, data.left(16).leftJustified(16, '\0')));
}

qint16 rf_initval(qint32 icdev, quint8 block, qint32 value)
{
    return status(isOpen(icdev) && driver().initValue(block, value));
}

qint16 rf_readval(qint32 icdev, quint8 block, qint32 &value)
{
    return status(isOpen(icdev) && driver().readValue(block, value));
}

qint16 rf_increment(qint32 icdev, quint8 block, qint32 amount)
{
    return status(isOpen(icdev) && driver().increment(block, amount));
}

qint16 rf_decrement(qint32 icdev, quint8 block, qint32 amount)
{
    return status(isOpen(icdev) && driver().decrement(block, amount));
}

qint16 dev_beep(qint32 icdev, quint8 /*msec*/, quint8 /*interval*/, quint8 times)
{
    if (!isOpen(icdev))
        return kFailed;
    // The duration and interval are ignored; times 0 gives no beep and still succeeds.
    for (int i = 0; i < times; ++i)
        driver().beep();
    return kOk;
}

QString hex_asc(const QByteArray &bytes, int n)
{
    if (n <= 0)
        return QString();
    // Short input is zero filled first: one byte 0x0A with n 2 gives "0A00".
    return QString::fromLatin1(bytes.left(n).leftJustified(n, '\0').toHex().toUpper());
}

QByteArray asc_hex(const QString &text, int n)
{
    // An odd n drops its last digit: n 5 gives 2 bytes. A foreign digit (-1) is clamped to 0, so
    // "G1" gives 0x01.
    QByteArray out(n / 2, '\0');
    for (int i = 0; i < out.size(); ++i) {
        const int hi = 2 * i < text.size() ? hexDigit(text.at(2 * i)) : 0;
        const int lo = 2 * i + 1 < text.size() ? hexDigit(text.at(2 * i + 1)) : 0;
        out[i] = static_cast<char>(std::max(hi, 0) * 16 + std::max(lo, 0));
    }
    return out;
}
