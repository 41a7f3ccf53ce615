/*
 * Simulates a reader with files. Each card is a dump file, loaded through MifareCard anew on every
 * call. OnReader.txt in the card folder names the file on the reader and carries a random token.
 * Every operation goes through present, which rereads that file and drops the granted sector
 * whenever the token changes, so a card laid down again must be authenticated anew. authenticate
 * grants one sector when the configured key is its key A or key B. Reads need that grant; writes
 * also refuse block 0 and trailers, and each successful change saves the whole card back to its
 * file at once.
 */
#include "SimulatedReader.h"

#include "foundation/FunctionLibrary.h"
#include "foundation/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>


namespace {

const QString kSection = QStringLiteral("UserConfiguration");
// The file in the card folder that names the card on the reader: its path
// (relative to the folder when it lies inside) and a token that is new each
// time a card is laid down.
const QString kReaderFile = QStringLiteral("OnReader.txt");

// Shared by all reader objects, so beeps() counts across the whole process.
int beepCount = 0;

struct OnReader
{
    QString path;
    QString token;
};

OnReader onReader(const QString &folder)
{
    QFile file(QDir(folder).filePath(kReaderFile));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The first line is the card path and the second the token. A missing second line gives an
    // empty token, and an empty first line means no card.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const QString path = lines.value(0).trimmed();
    if (path.isEmpty())
        return {};
    return {QDir(folder).absoluteFilePath(path), lines.value(1).trimmed()};
}

} // namespace

QString SimulatedReader::cardFolder()
{
    const QString folder = FunctionLibrary::SysconfigRun()->readString(kSection, QStringLiteral("CardFolder"),
                                                                      QStringLiteral("Cards"));
    // A relative CardFolder is resolved against the program folder, not the working folder:
    // "Cards" becomes ProgramFolder::file("Cards").
    return QDir::isRelativePath(folder) ? ProgramFolder::file(folder) : folder;
}

QString SimulatedReader::cardFile(const QString &folder, const QString &name)
{
    // A name with "/" is resolved against the working folder, not the card folder.
    if (name.contains(QLatin1Char('/')))
        return QFileInfo(name).absoluteFilePath();
    // "alice" becomes alice.mfd, while "alice.mfd" is kept as it is.
    const QString file = name.endsWith(QStringLiteral(".mfd")) ? name : name + QStringLiteral(".mfd");
    return QDir(folder).absoluteFilePath(file);
}

bool SimulatedReader::layDown(const QString &folder, const QString &cardPath, QString *error)
{
    const QDir dir(folder);
    QString path = QDir::cleanPath(dir.absoluteFilePath(cardPath));
    // A card inside the folder is stored relative to it. One outside, whose relative path begins
    // with "..", keeps its absolute path.
    if (!dir.relativeFilePath(path).startsWith(QStringLiteral("..")))
        path = dir.relativeFilePath(path);
    // A new token on every lay, so laying the same card again still ends the grant.
    const QString token = QString::number(QRandomGenerator::global()->generate64(), 16);
    QSaveFile file(dir.filePath(kReaderFile));
    // QSaveFile writes to a temporary file and renames it on commit, so a polling reader never
    // sees half a file.
    if (file.open(QIODevice::WriteOnly) && file.write((path + QLatin1Char('\n') + token + QLatin1Char('\n')).toUtf8()) > 0
        && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
    return false;
}

void SimulatedReader::takeAway(const QString &folder)
{
    QFile::remove(QDir(folder).filePath(kReaderFile));
}

QString SimulatedReader::cardOnReader(const QString &folder)
{
    return onReader(folder).path;
}

int SimulatedReader::beeps()
{
    return beepCount;
}

void SimulatedReader::resetBeeps()
{
    beepCount = 0;
}

bool SimulatedReader::open(int /*port*/, int /*baud*/)
{
    // Clears any state from an earlier open. An invalid CardKey leaves the reader closed.
    close();
    const auto key = ReaderLibrary::cardKey();
    if (!key)
        return false;
    m_key = *key;
    m_folder = cardFolder();
    QDir().mkpath(m_folder);
    // The folder is created if it is missing, and the reader counts as open only when a directory
    // is really there.
    m_open = QFileInfo(m_folder).isDir();
    return m_open;
}

void SimulatedReader::close()
{
    m_open = false;
    m_cardPath.clear();
    m_layToken.clear();
    m_sector = -1;
}

std::optional<MifareCard> SimulatedReader::present()
{
    if (!m_open)
        return std::nullopt;
    const OnReader now = onReader(m_folder);
    // A token different from the one last seen means the card was taken away or laid down again,
    // so the grant ends.
    if (now.token.isEmpty() || now.token != m_layToken) {
        m_layToken = now.token;
        m_sector = -1;
    }
    m_cardPath = now.path;
    if (now.path.isEmpty())
        return std::nullopt;
    return MifareCard::load(now.path);
}

std::optional<MifareCard> SimulatedReader::granted(int block)
{
    auto card = present();
    // Also refuses a block outside the card or one whose sector is not the sector last granted.
    if (!card || block < 0 || block >= MifareCard::BlockCount || MifareCard::sectorOf(block) != m_sector)
        return std::nullopt;
    return card;
}

std::optional<MifareCard> SimulatedReader::writable(int block)
{
    if (block == 0 || MifareCard::isTrailer(block))
        return std::nullopt;
    return granted(block);
}

bool SimulatedReader::store(const MifareCard &card)
{
    return card.save(m_cardPath);
}

bool SimulatedReader::card(QByteArray &serial)
{
    const auto card = present();
    if (!card)
        return false;
    serial = card->serial();
    return true;
}

bool SimulatedReader::authenticate(int sector)
{
    const auto card = present();
    m_sector = -1;
    // The grant is dropped before the checks, so a failed authentication leaves no sector open,
    // not even the earlier one.
    if (!card || sector < 0 || sector >= MifareCard::BlockCount / 4)
        return false;
    if (card->keyA(sector) != m_key && card->keyB(sector) != m_key)
        return false;
    m_sector = sector;
    return true;
}

bool SimulatedReader::read(int block, QByteArray &data)
{
    const auto card = granted(block);
    if (!card)
        return false;
    data = card->block(block);
    return true;
}

bool SimulatedReader::write(int block, const QByteArray &data)
{
    auto card = writable(block);
    if (!card)
        return false;
    card->setBlock(block, data);
    return store(*card);
}

bool SimulatedReader::initValue(int block, qint32 value)
{
    // The block's own number becomes the address byte of the value block.
    return write(block, MifareCard::valueBlock(value, static_cast<quint8>(block)));
}

bool SimulatedReader::readValue(int block, qint32 &value)
{
    const auto card = granted(block);
    const auto v = card ? MifareCard::valueOf(card->block(block)) : std::nullopt;
    if (!v)
        return false;
    value = *v;
    return true;
}

bool SimulatedReader::addValue(int block, qint64 amount)
{
    auto card = writable(block);
    // A block that holds no value block, or a sum outside the 32-bit range, fails here and nothing
    // is saved.
    const auto sum = card ? ReaderLibrary::addToValueBlock(card->block(block), amount) : std::nullopt;
    if (!sum)
        return false;
    card->setBlock(block, *sum);
    return store(*card);
}

bool SimulatedReader::increment(int block, qint32 amount)
{
    return addValue(block, amount);
}

bool SimulatedReader::decrement(int block, qint32 amount)
{
    // Negated in 64 bits, so the smallest qint32 amount cannot overflow.
    return addValue(block, -static_cast<qint64>(amount));
}

void SimulatedReader::beep()
{
    ++beepCount;
    // The simulated reader has no buzzer of its own, so the computer beeps instead.
    ReaderLibrary::programBeep();
}
