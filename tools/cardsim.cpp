// The simulated card reader from the outside: makes blank cards, lays one on
// the reader or takes it away, lists the cards and shows what a card holds,
// while the program runs and polls the same card folder.
//
//   cardsim [--folder DIR] new [--uid HEX] NAME
//   cardsim [--folder DIR] put NAME
//   cardsim [--folder DIR] take
//   cardsim [--folder DIR] list
//   cardsim [--folder DIR] show NAME
//
// NAME is a card of the card folder (NAME.mfd) or a path to a dump file.
#include "cards/MifareCard.h"
#include "cards/QXKVU.h"
#include "cards/SimulatedReader.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/ProgramFolder.h"
#include "foundation/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextStream>

namespace {

// Both streams are shared by every command; Qt::endl flushes each line as it is written.
QTextStream out(stdout);
QTextStream err(stderr);

// Returns the exit code that main passes on, so any failure exits with 1.
int fail(const QString &message)
{
    err << "cardsim: " << message << Qt::endl;
    return 1;
}

int usage()
{
    return fail(QStringLiteral("usage: cardsim [--folder DIR] new [--uid HEX] NAME | put NAME | take | list | show NAME"));
}

QString serialText(const QByteArray &serial)
{
    // Upper-case hex with no separators: bytes 0A B1 give "0AB1".
    return QString::fromLatin1(serial.toHex().toUpper());
}

// The card files of the folder, by name.
QFileInfoList cardFiles(const QString &folder)
{
    // Files only, sorted by name with case ignored, so the listing and the serial search take the
    // same order.
    return QDir(folder).entryInfoList({QStringLiteral("*.mfd")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

// Which card of the folder has this serial already, or the empty text.
QString cardWithSerial(const QString &folder, const QByteArray &serial)
{
    for (const QFileInfo &file : cardFiles(folder)) {
        // A card file that does not load is skipped, and the first card in name order with the
        // serial is the one named.
        const auto card = MifareCard::load(file.absoluteFilePath());
        if (card && card->serial() == serial)
            return file.completeBaseName();
    }
    return QString();
}

int newCard(const QString &folder, QStringList args)
{
    QByteArray serial;
    if (args.value(0) == QLatin1String("--uid")) {
        const QString hex = args.value(1);
        serial = QByteArray::fromHex(hex.toLatin1());
        // The length must be 8 or 14; the two checks after it turn away any text that does not
        // read back as exactly those hex digits.
        if ((hex.size() != 8 && hex.size() != 14) || serial.size() * 2 != hex.size()
            || serialText(serial) != hex.toUpper())
            return fail(QStringLiteral("--uid takes a serial of 4 or 7 bytes: 8 or 14 hexadecimal digits"));
        args = args.mid(2);
    } else {
        // a random serial that no card of the folder has
        for (int attempt = 0; attempt < 100 && (serial.isEmpty() || !cardWithSerial(folder, serial).isEmpty());
             ++attempt) {
            serial.clear();
            // The four bytes of one random number, lowest first: 0x11223344 gives the serial 44 33
            // 22 11. After 100 attempts the serial is kept even if it is in use, and the serial
            // check below then refuses it.
            const quint32 random = QRandomGenerator::system()->generate();
            for (int i = 0; i < 4; ++i)
                serial.append(static_cast<char>((random >> (8 * i)) & 0xFF));
        }
    }
    // Counted after --uid and its value are removed, so "new --uid 0A1B2C3D" with no NAME gives
    // the usage.
    if (args.size() != 1)
        return usage();
    // Two cards with one serial would share one member number.
    if (const QString other = cardWithSerial(folder, serial); !other.isEmpty())
        return fail(QStringLiteral("card %1 has the serial %2 already").arg(other, serialText(serial)));
    const QString path = SimulatedReader::cardFile(folder, args.at(0));
    if (QFileInfo::exists(path))
        return fail(QStringLiteral("%1 exists already").arg(path));
    // The parent folder is made first, so a path into a folder that does not exist yet still
    // works.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (!MifareCard::blank(serial).save(path, &error))
        return fail(error);
    out << "made blank card " << path << " with serial " << serialText(serial) << Qt::endl;
    return 0;
}

int putCard(const QString &folder, const QString &name)
{
    const QString path = SimulatedReader::cardFile(folder, name);
    QString error;
    // Loaded first, so a missing or broken dump fails before anything is laid on the reader.
    if (!MifareCard::load(path, &error))
        return fail(error);
    if (!SimulatedReader::layDown(folder, path, &error))
        return fail(error);
    out << path << " lies on the reader" << Qt::endl;
    return 0;
}

int list(const QString &folder)
{
    const QString onReader = QFileInfo(SimulatedReader::cardOnReader(folder)).absoluteFilePath();
    const QFileInfoList files = cardFiles(folder);
    if (files.isEmpty())
        out << "no cards in " << folder << Qt::endl;
    for (const QFileInfo &file : files) {
        QString error;
        const auto card = MifareCard::load(file.absoluteFilePath(), &error);
        // A star marks the card on the reader; a file that does not load shows its load error
        // where the serial would be.
        out << (file.absoluteFilePath() == onReader ? "* " : "  ") << file.completeBaseName() << "  "
            << (card ? serialText(card->serial()) : error) << Qt::endl;
    }
    // A card laid down from a path outside the folder is not in the listing, so it is named on a
    // line of its own.
    if (!SimulatedReader::cardOnReader(folder).isEmpty() && QFileInfo(onReader).absolutePath() != QDir(folder).absolutePath())
        out << "* on the reader: " << onReader << Qt::endl;
    return 0;
}

void field(const QString &label, const QString &value)
{
    // Labels are padded to 12 characters, so the values line up in one column.
    out << label.leftJustified(12) << value << Qt::endl;
}

QString text(const MifareCard &card, int block)
{
    return QXKVU::blockText(card.block(block));
}

QString value(const MifareCard &card, int block, bool cents = false)
{
    const auto v = MifareCard::valueOf(card.block(block));
    if (!v)
        return QStringLiteral("(no value block)");
    // With cents the amount goes through centsText and gets " yuan" after it; otherwise it is the
    // plain number.
    return cents ? QXKVU::centsText(*v) + QStringLiteral(" yuan") : QString::number(*v);
}

int show(const QString &folder, const QString &name)
{
    using namespace QXKVU::MemberCard;
    QString error;
    const auto card = MifareCard::load(SimulatedReader::cardFile(folder, name), &error);
    if (!card)
        return fail(error);
    // The installation this cardsim belongs to, read only to decode.
    const FunctionLibrary::SysconfigFile ini(ProgramFolder::file(QStringLiteral("Sysconfig.ini")));
    // Taken from the installation's Sysconfig.ini, with 4 when the key is not there.
    Session::CardUID = ini.readInteger(QStringLiteral("UserConfiguration"), QStringLiteral("CardUID"), 4);
    const QString sdid =
        ini.readString(QStringLiteral("BasicConfiguration"), QStringLiteral("SDID"), QString()).toUpper();

    const QString issuer = serialText(card->block(IssuerId));
    QString owner = QStringLiteral("another installation");
    // An issuer block of 16 zero bytes prints as 32 zeros and counts as blank; it can only be this
    // installation's when it equals the upper-cased SDID.
    if (issuer == QString(32, QLatin1Char('0')))
        owner = QStringLiteral("blank");
    else if (issuer == sdid)
        owner = QStringLiteral("this installation");
    field(QStringLiteral("serial"), serialText(card->serial()));
    field(QStringLiteral("member no."), QXKVU::memberNumber(card->serial()));
    field(QStringLiteral("issuer id"), issuer + QStringLiteral(" (") + owner + QLatin1Char(')'));
    field(QStringLiteral("in use"), text(*card, InUse));
    // A staff card is told apart by its name block, and only its user name is shown after the
    // common fields.
    if (text(*card, Name) == QXKVU::StaffCardName) {
        field(QStringLiteral("kind"), QStringLiteral("staff login card"));
        field(QStringLiteral("user"), text(*card, QXKVU::StaffCard::UserName));
        return 0;
    }
    field(QStringLiteral("kind"), QStringLiteral("member card"));
    field(QStringLiteral("activated"), text(*card, ActiveDate));
    field(QStringLiteral("valid until"), text(*card, ValidDate));
    // The password counts as none only when all 16 bytes of its block are zero.
    field(QStringLiteral("password"), card->block(Password).count('\0') == 16 ? QStringLiteral("none") : QStringLiteral("set"));
    field(QStringLiteral("name"), text(*card, Name));
    field(QStringLiteral("sex"), text(*card, Sex));
    field(QStringLiteral("card type"), text(*card, CardType));
    field(QStringLiteral("level"), text(*card, Level));
    field(QStringLiteral("points"), value(*card, Points));
    field(QStringLiteral("times"), value(*card, Times));
    field(QStringLiteral("balance"), value(*card, Balance, true));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString folder;
    // --folder is taken only as the first argument and made absolute; without it the reader's own
    // card folder is used.
    if (args.value(0) == QLatin1String("--folder")) {
        if (args.size() < 2)
            return usage();
        folder = QDir(args.at(1)).absolutePath();
        args = args.mid(2);
    } else {
        folder = SimulatedReader::cardFolder();
    }
    const QString command = args.value(0);
    args = args.mid(1);
    // new checks its own arguments; every other command must have the right count or falls through
    // to the usage.
    if (command == QLatin1String("new"))
        return newCard(folder, args);
    if (command == QLatin1String("put") && args.size() == 1)
        return putCard(folder, args.at(0));
    if (command == QLatin1String("take") && args.isEmpty()) {
        // Nothing is checked first, so take reports an empty reader even when no card lay there.
        SimulatedReader::takeAway(folder);
        out << "the reader is empty" << Qt::endl;
        return 0;
    }
    if (command == QLatin1String("list") && args.isEmpty())
        return list(folder);
    if (command == QLatin1String("show") && args.size() == 1)
        return show(folder, args.at(0));
    return usage();
}
