// A MIFARE Classic 1K card on the virtual reader of vsmartcard-vpcd, so that
// the program can be run against the real pcscd without card hardware.
//
//   virtualcard [--host HOST] [--port PORT] [--leave-after-writes N | --lose-answer-after-writes N] [-v] NAME
//
// NAME is a card of the card folder (NAME.mfd, as with cardsim) or a path to
// a dump file. The card connects to the vpcd reader driver of pcscd
// (127.0.0.1, port 35963 unless told otherwise; it waits until the reader is
// there) and lies on that reader until the program ends or pcscd goes away.
// It answers the PC/SC storage-card commands a contactless reader passes to
// such a card (get data, load key, general authenticate with key A or B,
// read and write a block) from the dump file, and writes every change to the
// file at once. Block 0 and the sector trailers are never written. After a
// refused authentication the card answers nothing until it is reset, as a
// real card does.
//
// --leave-after-writes N takes the card away in the middle of an operation:
// it answers N writes, and at the next one leaves the reader without writing
// or answering.
//
// --lose-answer-after-writes N is the same, except that the card takes the
// write at which it leaves: the change is on the card, and the answer that
// says so never reaches the reader.
//
// vpcd speaks in messages of a two-byte length (big-endian) and the bytes:
// from the reader, one byte 0 (power off), 1 (power on), 2 (reset) or 4 (send
// the ATR), or a command APDU; from the card, the ATR or the response APDU.
#include "cards/MifareCard.h"
#include "cards/SimulatedReader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <optional>

namespace {

QTextStream err(stderr);

int fail(const QString &message)
{
    err << "virtualcard: " << message << Qt::endl;
    return 1;
}

int usage()
{
    return fail(QStringLiteral("usage: virtualcard [--host HOST] [--port PORT] [--leave-after-writes N | "
                               "--lose-answer-after-writes N] [-v] NAME"));
}

QByteArray bytes(std::initializer_list<quint8> list)
{
    QByteArray out;
    for (quint8 b : list)
        out.append(static_cast<char>(b));
    return out;
}

// The answer to reset of a contactless storage card as PC/SC readers report
// it: MIFARE Classic 1K (standard 03, card name 00 01), check byte last.
QByteArray atr()
{
    QByteArray out = bytes({0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00, 0x03, 0x06, 0x03, 0x00, 0x01,
                            0x00, 0x00, 0x00, 0x00});
    quint8 check = 0;
    for (int i = 1; i < out.size(); ++i)
        check ^= static_cast<quint8>(out.at(i));
    out.append(static_cast<char>(check));
    return out;
}

const QByteArray kOk = bytes({0x90, 0x00});
const QByteArray kWrongLength = bytes({0x67, 0x00});
const QByteArray kNotGranted = bytes({0x69, 0x82});
const QByteArray kNotAllowed = bytes({0x69, 0x86});
const QByteArray kBadParameter = bytes({0x6A, 0x81});
const QByteArray kNoAnswer = bytes({0x63, 0x00});
const QByteArray kMemoryFailure = bytes({0x65, 0x81});
const QByteArray kUnknownCommand = bytes({0x6D, 0x00});
const QByteArray kUnknownClass = bytes({0x6E, 0x00});

class Card
{
public:
    Card(MifareCard card, QString path, int leaveAfterWrites, bool takesLastWrite)
        : m_card(std::move(card)), m_path(std::move(path)), m_writesLeft(leaveAfterWrites),
          m_takesLastWrite(takesLastWrite)
    {
    }

    void reset()
    {
        m_sector = -1;
        m_halted = false;
    }
    // The response to a command; nothing when the card leaves instead. A
    // command the card itself refuses halts it until it is reset, as a real
    // card does; the reader's own commands (serial, key slots) do not.
    std::optional<QByteArray> answer(const QByteArray &apdu);

private:
    std::optional<QByteArray> respond(const QByteArray &apdu);
    QByteArray authenticate(const QByteArray &data);

    MifareCard m_card;
    QString m_path;
    int m_writesLeft; // -1: never leaves
    bool m_takesLastWrite; // the write at which the card leaves is made, not answered
    std::array<QByteArray, 2> m_keys; // the reader's key slots
    int m_sector = -1;
    bool m_halted = false;
};

std::optional<QByteArray> Card::answer(const QByteArray &apdu)
{
    const auto response = respond(apdu);
    const quint8 ins = apdu.size() > 1 ? static_cast<quint8>(apdu.at(1)) : 0;
    if (response && (ins == 0x86 || ins == 0xB0 || ins == 0xD6) && !response->endsWith(kOk))
        m_halted = true;
    return response;
}

std::optional<QByteArray> Card::respond(const QByteArray &apdu)
{
    if (apdu.size() < 4)
        return kWrongLength;
    const quint8 cla = static_cast<quint8>(apdu.at(0));
    const quint8 ins = static_cast<quint8>(apdu.at(1));
    const quint8 p1 = static_cast<quint8>(apdu.at(2));
    const quint8 p2 = static_cast<quint8>(apdu.at(3));
    const QByteArray body = apdu.mid(5);
    const int lc = apdu.size() > 5 ? static_cast<quint8>(apdu.at(4)) : 0;
    if (cla != 0xFF)
        return kUnknownClass;
    if (body.size() != lc)
        return kWrongLength;
    if (m_halted && (ins == 0x86 || ins == 0xB0 || ins == 0xD6))
        return kNoAnswer;
    switch (ins) {
    case 0xCA: // get data: the serial
        return p1 == 0x00 ? m_card.serial() + kOk : kBadParameter;
    case 0x82: // load key into a slot of the reader
        if (lc != MifareCard::KeySize)
            return kWrongLength;
        if (p2 >= m_keys.size())
            return kBadParameter;
        m_keys[p2] = body;
        return kOk;
    case 0x86: // general authenticate
        return lc == 5 ? authenticate(body) : kWrongLength;
    case 0xB0: { // read binary
        if (p2 >= MifareCard::BlockCount || p1 != 0)
            return kBadParameter;
        if (MifareCard::sectorOf(p2) != m_sector)
            return kNotGranted;
        QByteArray block = m_card.block(p2);
        if (MifareCard::isTrailer(p2))
            block.replace(0, MifareCard::KeySize, QByteArray(MifareCard::KeySize, '\0')); // key A never reads back
        return block + kOk;
    }
    case 0xD6: // update binary
        if (p2 >= MifareCard::BlockCount || p1 != 0)
            return kBadParameter;
        if (lc != MifareCard::BlockSize)
            return kWrongLength;
        if (MifareCard::sectorOf(p2) != m_sector)
            return kNotGranted;
        if (p2 == 0 || MifareCard::isTrailer(p2))
            return kNotAllowed;
        if (m_writesLeft == 0) {
            if (m_takesLastWrite) {
                m_card.setBlock(p2, body);
                m_card.save(m_path);
            }
            return std::nullopt;
        }
        if (m_writesLeft > 0)
            --m_writesLeft;
        m_card.setBlock(p2, body);
        return m_card.save(m_path) ? kOk : kMemoryFailure;
    default:
        return kUnknownCommand;
    }
}

QByteArray Card::authenticate(const QByteArray &data)
{
    const quint8 version = static_cast<quint8>(data.at(0));
    const quint8 block = static_cast<quint8>(data.at(2));
    const quint8 keyType = static_cast<quint8>(data.at(3));
    const quint8 slot = static_cast<quint8>(data.at(4));
    if (version != 0x01 || block >= MifareCard::BlockCount || (keyType != 0x60 && keyType != 0x61)
        || slot >= m_keys.size() || m_keys[slot].isEmpty())
        return kBadParameter;
    const int sector = MifareCard::sectorOf(block);
    const QByteArray key = keyType == 0x60 ? m_card.keyA(sector) : m_card.keyB(sector);
    m_sector = -1;
    if (key != m_keys[slot]) {
        m_halted = true;
        return kNoAnswer;
    }
    m_sector = sector;
    return kOk;
}

bool receiveAll(int socket, char *data, qsizetype size)
{
    for (qsizetype done = 0; done < size;) {
        const ssize_t n = ::recv(socket, data + done, static_cast<size_t>(size - done), 0);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

std::optional<QByteArray> receive(int socket)
{
    unsigned char length[2];
    if (!receiveAll(socket, reinterpret_cast<char *>(length), 2))
        return std::nullopt;
    QByteArray message(length[0] << 8 | length[1], '\0');
    if (!receiveAll(socket, message.data(), message.size()))
        return std::nullopt;
    return message;
}

bool send(int socket, const QByteArray &message)
{
    QByteArray out;
    out.append(static_cast<char>((message.size() >> 8) & 0xFF));
    out.append(static_cast<char>(message.size() & 0xFF));
    out.append(message);
    for (qsizetype done = 0; done < out.size();) {
        const ssize_t n = ::send(socket, out.constData() + done, static_cast<size_t>(out.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

int connectTo(const QString &host, quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr) != 1)
        return -2;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString host = QStringLiteral("127.0.0.1");
    int port = 35963;
    int leaveAfterWrites = -1;
    bool takesLastWrite = false;
    bool verbose = false;
    while (args.size() > 1) {
        const QString option = args.takeFirst();
        bool ok = true;
        if (option == QLatin1String("-v")) {
            verbose = true;
            continue;
        }
        if (args.size() < 2)
            return usage();
        if (option == QLatin1String("--host"))
            host = args.takeFirst();
        else if (option == QLatin1String("--port"))
            port = args.takeFirst().toInt(&ok);
        else if (option == QLatin1String("--leave-after-writes"))
            leaveAfterWrites = args.takeFirst().toInt(&ok);
        else if (option == QLatin1String("--lose-answer-after-writes")) {
            leaveAfterWrites = args.takeFirst().toInt(&ok);
            takesLastWrite = true;
        }
        else
            return usage();
        if (!ok || port <= 0 || port > 65535 || leaveAfterWrites < -1)
            return usage();
    }
    if (args.size() != 1)
        return usage();

    const QString path = SimulatedReader::cardFile(SimulatedReader::cardFolder(), args.at(0));
    QString error;
    auto dump = MifareCard::load(path, &error);
    if (!dump)
        return fail(error);
    Card card(*dump, QFileInfo(path).absoluteFilePath(), leaveAfterWrites, takesLastWrite);

    int socket = -1;
    for (bool told = false; socket < 0; QThread::msleep(200)) {
        socket = connectTo(host, static_cast<quint16>(port));
        if (socket == -2)
            return fail(QStringLiteral("%1 is no IPv4 address").arg(host));
        if (socket < 0 && !told) {
            err << "virtualcard: waiting for the vpcd reader at " << host << ':' << port << Qt::endl;
            told = true;
        }
    }
    err << "virtualcard: " << path << " lies on the reader" << Qt::endl;

    for (;;) {
        const auto message = receive(socket);
        if (!message) {
            err << "virtualcard: the reader went away" << Qt::endl;
            break;
        }
        if (message->size() == 1) {
            const quint8 control = static_cast<quint8>(message->at(0));
            if (control == 4) {
                if (!send(socket, atr()))
                    break;
            } else {
                card.reset(); // power off, power on, reset
            }
            continue;
        }
        const auto response = card.answer(*message);
        if (verbose)
            err << "> " << message->toHex(' ') << "\n< " << (response ? response->toHex(' ') : "(gone)") << Qt::endl;
        if (!response) {
            err << (takesLastWrite ? "virtualcard: wrote, and left before answering"
                                   : "virtualcard: taken away in the middle of a write")
                << Qt::endl;
            break;
        }
        if (!send(socket, *response))
            break;
    }
    ::close(socket);
    return 0;
}
