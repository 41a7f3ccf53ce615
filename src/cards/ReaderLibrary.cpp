/*
 * Implements the reader library's calls over one installed ReaderDriver. If none was set, a
 * SimulatedReader is created on first use. Each card call checks its handle against the single
 * open handle, forwards to the driver and turns its true or false into status 0 or 1.
 * open_device_kv hands out a new handle on each open, so a handle kept from before stops working.
 * hex_asc and asc_hex convert between bytes and uppercase hexadecimal text.
 */
#include "ReaderLibrary.h"

#include "SimulatedReader.h"

#include <algorithm>

namespace {

std::unique_ptr<ReaderDriver> &installed()
{
    static std::unique_ptr<ReaderDriver> driver;
    return driver;
}

// The handle of the open reader, 0 while it is closed. Each open hands out a
// new number, so a handle kept from an earlier open no longer works.
qint32 openHandle = 0;
// The first open gives handle 3 and each later open the next number, so no handle is ever 0 or
// negative.
qint32 lastHandle = 2;

constexpr qint16 kOk = 0;
constexpr qint16 kFailed = 1;

qint16 status(bool ok)
{
    return ok ? kOk : kFailed;
}

bool isOpen(qint32 icdev)
{
    // After close_device or setDriver, openHandle is 0, so every handle fails here until the next
    // open.
    return icdev > 0 && icdev == openHandle;
}

} // namespace

namespace ReaderLibrary {

ReaderDriver &driver()
{
    if (!installed())
        installed() = std::make_unique<SimulatedReader>();
    return *installed();
}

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

// Closes the old driver only when a handle is open, and clears the handle, so calls made with an
// earlier handle fail on the new driver.
void setDriver(std::unique_ptr<ReaderDriver> driver)
{
    if (openHandle > 0 && installed())
        installed()->close();
    openHandle = 0;
    installed() = std::move(driver);
}

} // namespace ReaderLibrary

using ReaderLibrary::driver;
using ReaderLibrary::hexDigit;

qint32 open_device_kv(qint16 port, qint32 baud)
{
    if (openHandle > 0)
        driver().close();
    openHandle = 0;
    // On failure this returns -1 and openHandle stays 0.
    if (!driver().open(port, baud))
        return -1;
    openHandle = ++lastHandle;
    return openHandle;
}

qint16 close_device(qint32 icdev)
{
    if (!isOpen(icdev))
        return kFailed;
    driver().close();
    openHandle = 0;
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
    // The driver always gets exactly 16 bytes: 10 bytes get 6 zero bytes added, and 20 bytes are
    // cut to their first 16.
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
    for (int i = 0; i < times; ++i)
        driver().beep();
    return kOk;
}

QString hex_asc(const QByteArray &bytes, int n)
{
    if (n <= 0)
        return QString();
    // Pads with zero bytes up to n, so bytes 0x0A with n = 2 give "0A00".
    return QString::fromLatin1(bytes.left(n).leftJustified(n, '\0').toHex().toUpper());
}

QByteArray asc_hex(const QString &text, int n)
{
    // Makes n / 2 bytes, so an odd n drops its last digit. Missing or non-hex characters count as
    // 0, so "1G" gives 0x10.
    QByteArray out(n / 2, '\0');
    for (int i = 0; i < out.size(); ++i) {
        const int hi = 2 * i < text.size() ? hexDigit(text.at(2 * i)) : 0;
        const int lo = 2 * i + 1 < text.size() ? hexDigit(text.at(2 * i + 1)) : 0;
        out[i] = static_cast<char>(std::max(hi, 0) * 16 + std::max(lo, 0));
    }
    return out;
}
