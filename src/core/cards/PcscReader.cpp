#include "PcscReader.h"

#include "MifareCard.h"
#include "foundation/FunctionLibrary.h"

#include <QDebug>

#include <winscard.h>
#include <reader.h>

#include <type_traits>

static_assert(std::is_same_v<SCARDCONTEXT, long> && std::is_same_v<SCARDHANDLE, long>);
static_assert(std::is_same_v<DWORD, unsigned long>);

namespace {

const QString kSection = QStringLiteral("UserConfiguration");
// The control code of a CCID reader's escape command (its own commands).
constexpr DWORD kEscape = SCARD_CTL_CODE(3500);
constexpr quint8 kKeySlot = 0x00;
constexpr quint8 kKeyA = 0x60;

QByteArray bytes(std::initializer_list<quint8> list)
{
    QByteArray out;
    for (quint8 b : list)
        out.append(static_cast<char>(b));
    return out;
}

QString why(LONG rv)
{
    return QString::fromUtf8(pcsc_stringify_error(rv));
}

// Answers of the daemon that only say there is no usable card in the field.
bool noCard(LONG rv)
{
    return rv == SCARD_E_NO_SMARTCARD || rv == SCARD_W_REMOVED_CARD || rv == SCARD_W_UNRESPONSIVE_CARD
           || rv == SCARD_W_UNPOWERED_CARD || rv == SCARD_E_SHARING_VIOLATION || rv == SCARD_W_UNSUPPORTED_CARD;
}

// Answers that say the daemon went away, or came back and no longer knows
// the context or the card handle made before.
bool serviceGone(LONG rv)
{
    return rv == SCARD_E_NO_SERVICE || rv == SCARD_E_SERVICE_STOPPED || rv == SCARD_E_INVALID_HANDLE
           || rv == SCARD_F_COMM_ERROR;
}

bool validBlock(int block)
{
    return block >= 0 && block < MifareCard::BlockCount;
}

} // namespace

PcscReader::PcscReader() = default;

PcscReader::~PcscReader()
{
    close();
}

bool PcscReader::open(int /*port*/, int /*baud*/)
{
    close();
    const auto key = ReaderLibrary::cardKey();
    if (!key) {
        m_error = QStringLiteral("CardKey is not a key of 12 hexadecimal digits");
        return false;
    }
    m_key = *key;
    auto ini = FunctionLibrary::SysconfigRun();
    m_wanted = ini->readString(kSection, QStringLiteral("CardReaderName"), QString());
    const QString beep = ini->readString(kSection, QStringLiteral("ReaderBeep"), QString()).remove(QLatin1Char(' '));
    m_beepCommand = QByteArray::fromHex(beep.toLatin1());
    if (m_beepCommand.toHex().compare(beep.toLatin1(), Qt::CaseInsensitive) != 0) {
        qWarning().noquote() << QStringLiteral("card reader: ReaderBeep=%1 is no hexadecimal command; the computer beeps")
                                    .arg(beep);
        m_beepCommand.clear();
    }
    if (!establish() || !findReader()) {
        qWarning().noquote() << QStringLiteral("card reader: %1").arg(m_error);
        release();
        return false;
    }
    m_open = true;
    return true;
}

void PcscReader::close()
{
    disconnect();
    release();
    m_open = false;
}

bool PcscReader::establish()
{
    if (m_context)
        return true;
    SCARDCONTEXT context = 0;
    const LONG rv = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context);
    if (rv != SCARD_S_SUCCESS) {
        m_error = QStringLiteral("no PC/SC service (is pcscd running?): ") + why(rv);
        if (m_open)
            ReaderLibrary::serviceSeen(false);
        return false;
    }
    m_context = context;
    if (m_open)
        ReaderLibrary::serviceSeen(true);
    return true;
}

void PcscReader::lost(LONG rv)
{
    // A daemon restarted since knows nothing of the old context: the next
    // call makes a fresh one.
    if (serviceGone(rv)) {
        release();
        if (m_open)
            ReaderLibrary::serviceSeen(false);
    }
}

bool PcscReader::serviceAnswers()
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!establish())
            return false;
        DWORD size = 0;
        const LONG rv = SCardListReaders(m_context, nullptr, nullptr, &size);
        if (!serviceGone(rv))
            return true;
        lost(rv);
    }
    return false;
}

void PcscReader::release()
{
    disconnect();
    if (m_context)
        SCardReleaseContext(m_context);
    m_context = 0;
    m_reader.clear();
}

bool PcscReader::findReader()
{
    m_reader.clear();
    DWORD size = 0;
    LONG rv = SCardListReaders(m_context, nullptr, nullptr, &size);
    QByteArray names;
    if (rv == SCARD_S_SUCCESS) {
        names.resize(static_cast<qsizetype>(size));
        rv = SCardListReaders(m_context, nullptr, names.data(), &size);
    }
    if (rv != SCARD_S_SUCCESS) {
        m_error = QStringLiteral("no card reader: ") + why(rv);
        lost(rv);
        return false;
    }
    // One name after the other, each ending in a zero byte.
    for (const QByteArray &name : names.split('\0')) {
        if (!name.isEmpty() && QString::fromUtf8(name).startsWith(m_wanted, Qt::CaseInsensitive)) {
            m_reader = name;
            return true;
        }
    }
    m_error = QStringLiteral("no card reader named %1…; readers: %2")
                  .arg(m_wanted, QString::fromUtf8(names).split(QChar(0), Qt::SkipEmptyParts).join(QStringLiteral(", ")));
    return false;
}

bool PcscReader::connect()
{
    disconnect();
    // A second try for a reader plugged in again, or for a daemon restarted
    // since the last call: the card on the reader is found in this very call.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!establish())
            return false;
        if (m_reader.isEmpty() && !findReader()) {
            if (m_context)
                return false; // the daemon answered: no such reader
            continue;
        }
        SCARDHANDLE card = 0;
        DWORD protocol = 0;
        const LONG rv = SCardConnect(m_context, m_reader.constData(), SCARD_SHARE_SHARED,
                                     SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card, &protocol);
        if (rv == SCARD_S_SUCCESS) {
            m_card = card;
            m_protocol = protocol;
            return true;
        }
        if (noCard(rv))
            return false;
        if (rv == SCARD_E_UNKNOWN_READER || rv == SCARD_E_READER_UNAVAILABLE) {
            m_reader.clear(); // unplugged: look for it again
            continue;
        }
        // The daemon went away or forgot us: once more with a fresh context.
        if (serviceGone(rv))
            lost(rv);
        else
            release();
    }
    return false;
}

void PcscReader::disconnect()
{
    if (m_card)
        SCardDisconnect(m_card, SCARD_LEAVE_CARD);
    m_card = 0;
    m_keyLoaded = false;
    m_sector = -1;
}

PcscReader::Answer PcscReader::transmit(const QByteArray &command)
{
    Answer answer;
    if (!m_card)
        return answer;
    const SCARD_IO_REQUEST *pci = m_protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
    BYTE received[258];
    DWORD length = sizeof received;
    const LONG rv = SCardTransmit(m_card, pci, reinterpret_cast<const BYTE *>(command.constData()),
                                  static_cast<DWORD>(command.size()), nullptr, received, &length);
    if (rv != SCARD_S_SUCCESS || length < 2) {
        // The card left (or the reader, or the daemon did): whatever was
        // granted is gone.
        disconnect();
        lost(rv);
        return answer;
    }
    answer.sent = true;
    answer.status = static_cast<quint16>(received[length - 2] << 8 | received[length - 1]);
    answer.data = QByteArray(reinterpret_cast<const char *>(received), static_cast<qsizetype>(length - 2));
    if (!answer.ok() && command.at(1) != char(0xCA)) {
        // A MIFARE card that refuses a command stops answering until it is
        // selected again: have the reader wake it up, with no sector granted.
        DWORD protocol = 0;
        if (SCardReconnect(m_card, SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, SCARD_RESET_CARD,
                           &protocol)
            == SCARD_S_SUCCESS) {
            m_protocol = protocol;
            m_keyLoaded = false;
            m_sector = -1;
        } else {
            disconnect();
        }
    }
    return answer;
}

bool PcscReader::card(QByteArray &serial)
{
    if (!m_open)
        return false;
    // A handle kept from before may belong to a card that has left since;
    // then one fresh connection to whatever card is there now.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_card && !connect())
            return false;
        const Answer answer = transmit(bytes({0xFF, 0xCA, 0x00, 0x00, 0x00}));
        if (answer.ok() && !answer.data.isEmpty()) {
            serial = answer.data;
            return true;
        }
        if (answer.sent)
            return false;
    }
    return false;
}

bool PcscReader::authenticate(int sector)
{
    m_sector = -1;
    if (!m_open || sector < 0 || sector >= MifareCard::BlockCount / 4)
        return false;
    if (!m_card && !connect())
        return false;
    if (!m_keyLoaded) {
        if (!transmit(bytes({0xFF, 0x82, 0x00, kKeySlot, 0x06}) + m_key).ok())
            return false;
        m_keyLoaded = true;
    }
    const quint8 block = static_cast<quint8>(sector * 4);
    if (!transmit(bytes({0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, block, kKeyA, kKeySlot})).ok())
        return false;
    m_sector = sector;
    return true;
}

bool PcscReader::readGranted(int block, QByteArray &data)
{
    if (!m_open || !validBlock(block) || MifareCard::sectorOf(block) != m_sector)
        return false;
    const Answer answer = transmit(bytes({0xFF, 0xB0, 0x00, static_cast<quint8>(block), 0x10}));
    if (!answer.ok() || answer.data.size() != MifareCard::BlockSize)
        return false;
    data = answer.data;
    return true;
}

bool PcscReader::read(int block, QByteArray &data)
{
    return readGranted(block, data);
}

bool PcscReader::write(int block, const QByteArray &data)
{
    // Never block 0 or a trailer: a wrong trailer locks its sector for good.
    if (!m_open || !validBlock(block) || block == 0 || MifareCard::isTrailer(block)
        || MifareCard::sectorOf(block) != m_sector)
        return false;
    const QByteArray payload = data.left(MifareCard::BlockSize).leftJustified(MifareCard::BlockSize, '\0');
    return transmit(bytes({0xFF, 0xD6, 0x00, static_cast<quint8>(block), 0x10}) + payload).ok();
}

bool PcscReader::initValue(int block, qint32 value)
{
    return write(block, MifareCard::valueBlock(value, static_cast<quint8>(block)));
}

bool PcscReader::readValue(int block, qint32 &value)
{
    QByteArray data;
    const auto v = readGranted(block, data) ? MifareCard::valueOf(data) : std::nullopt;
    if (!v)
        return false;
    value = *v;
    return true;
}

bool PcscReader::addValue(int block, qint64 amount)
{
    QByteArray data;
    const auto sum = readGranted(block, data) ? ReaderLibrary::addToValueBlock(data, amount) : std::nullopt;
    return sum && write(block, *sum);
}

bool PcscReader::increment(int block, qint32 amount)
{
    return addValue(block, amount);
}

bool PcscReader::decrement(int block, qint32 amount)
{
    return addValue(block, -static_cast<qint64>(amount));
}

void PcscReader::beep()
{
    if (m_open && !m_beepCommand.isEmpty() && m_context) {
        // The card's handle when there is one, otherwise a direct one to the
        // reader alone.
        SCARDHANDLE handle = m_card;
        DWORD protocol = 0;
        if (!handle && !m_reader.isEmpty()
            && SCardConnect(m_context, m_reader.constData(), SCARD_SHARE_DIRECT, 0, &handle, &protocol)
                   != SCARD_S_SUCCESS)
            handle = 0;
        BYTE answer[64];
        DWORD length = 0;
        const bool done = handle
                          && SCardControl(handle, kEscape, m_beepCommand.constData(),
                                          static_cast<DWORD>(m_beepCommand.size()), answer, sizeof answer, &length)
                                 == SCARD_S_SUCCESS;
        if (handle && handle != m_card)
            SCardDisconnect(handle, SCARD_LEAVE_CARD);
        if (done)
            return;
    }
    ReaderLibrary::programBeep();
}
