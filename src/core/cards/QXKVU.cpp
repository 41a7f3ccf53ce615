/*
 * Drives the card reader for member and staff cards: opening the device, selecting a card and
 * checking its issuer id, and reading and writing its 16-byte text and value blocks. Every block
 * access first authenticates the block's sector, so callers open a sector before touching its
 * blocks. The device handle and the scratch buffers below are shared by all calls, and each read
 * overwrites sWriteData. readIssuerId leaves the issuer id's hex text in sWriteData1 for ReadUID
 * to compare. Helpers also turn a serial into a decimal member number, yuan into cents, and text
 * into GBK blocks.
 */
#include "QXKVU.h"

#include "MifareCard.h"
#include "ReaderLibrary.h"
#include "foundation/Decimal.h"
#include "foundation/TextCodec.h"
#include "foundation/Session.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace QXKVU {

// Reader handle set by OpenDvr; every rf_ call and the beep go through it, and a value at or below
// zero means the device did not open.
qint32 icdev = 0;
qint16 st = 0;
// Scratch buffer that rf_card and rf_read fill, so a caller must use its contents before the next
// reader call.
QByteArray sWriteData;
QString sWriteData1;
QByteArray sWriteData2;
QString sdata;
// Receives the value from rf_readval; readValue copies it out at once.
qint32 val = 0;

const QString InUseText = QStringLiteral("True");
const QString StoppedText = QStringLiteral("False");
const QString StaffCardName = QStringLiteral("系统登录卡");
const QString NotForUse = QStringLiteral("不可使用");
const QString KeyMismatchText = QStringLiteral("该卡片的密钥与本机设置的卡片密钥不符, 无法读取!");

// 32 '0' characters, compared by writeStaffCard against the hex text of the IssuerId block to take
// a card as blank.
const QString BlankIssuerId = QString(32, QLatin1Char('0'));

namespace {

// How many leading serial bytes make the member number: the CardUID setting,
// kept within 1 and the serial's own length.
int memberBytes(const QByteArray &serial)
{
    // Clamps CardUID to the serial's length: CardUID 8 on a 4-byte serial gives 4, and CardUID 0
    // gives 1. The inner max keeps the upper bound at 1 or more for an empty serial, as std::clamp
    // requires.
    return std::clamp(Session::CardUID, 1, std::max<int>(1, static_cast<int>(serial.size())));
}

// The card whose refusal of the key was logged last; empty once the reader
// was found without a card or with a card that takes the key, and at each
// open.
QByteArray refusedSerial;

// Space and control characters, which HexToDec trims from both ends.
bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

bool zeroBlock(int block)
{
    // True only when the read succeeds and all 16 bytes are zero; blankCard authenticates sector 0
    // before calling it.
    return rf_read(icdev, static_cast<quint8>(block), sWriteData) == 0 && sWriteData == QByteArray(16, '\0');
}

} // namespace

// Selects the card and sets `serial` to the hex of its leading memberBytes bytes, then
// authenticates sector 0 and reads the issuer id. When it returns true, sWriteData1 holds the
// issuer id's hex text. When it fails after selecting the card, `serial` is already set.
bool readIssuerId(QString &serial, QByteArray *serialBytes)
{
    // No card: clearing refusedSerial lets the same card's key refusal be logged again when it
    // returns.
    if (rf_card(icdev, 0, sWriteData) != 0) {
        refusedSerial.clear();
        return false;
    }
    if (serialBytes)
        *serialBytes = sWriteData;
    sWriteData1 = hex_asc(sWriteData, memberBytes(sWriteData));
    serial = sWriteData1;
    if (rf_authentication(icdev, 0) != 0) {
        keyRefused(sWriteData);
        beep();
        return false;
    }
    refusedSerial.clear();
    if (rf_read(icdev, MemberCard::IssuerId, sWriteData) != 0)
        return false;
    sWriteData1 = hex_asc(sWriteData, 16);
    return true;
}

// Logs a key refusal once per card in a row, so a reader that keeps polling a refused card does
// not repeat the warning.
void keyRefused(const QByteArray &serial)
{
    if (serial == refusedSerial)
        return;
    refusedSerial = serial;
    qWarning().noquote() << QStringLiteral("card reader: card %1: %2")
                                .arg(hex_asc(serial, static_cast<int>(serial.size())), KeyMismatchText);
}

// Closes a handle left open before reopening, and returns whether the new handle is positive.
bool OpenDvr()
{
    refusedSerial.clear();
    if (icdev > 1)
        st = close_device(icdev);
    icdev = open_device_kv(0, 115200);
    return icdev > 0;
}

void CloseDvr()
{
    if (icdev > 1)
        st = close_device(icdev);
}

// Returns the serial text only for a card whose issuer id equals Session::SDID and whose InUse
// block reads "True". It beeps on a foreign or stopped card and returns the empty text on every
// failure. InUse is read under the sector 0 authentication done by readIssuerId.
QString ReadUID()
{
    QString serial;
    if (!readIssuerId(serial))
        return QString();
    if (sWriteData1 != Session::SDID) {
        beep();
        return QString();
    }
    if (rf_read(icdev, MemberCard::InUse, sWriteData) != 0 || blockText(sWriteData) != InUseText) {
        beep();
        return QString();
    }
    return serial;
}

// Converts hex text of any length to decimal by multiplying a little-endian decimal digit list by
// 16 and adding each hex digit. For example, "1F" gives [1] and then 1*16+15=31, which becomes
// [1,3] and so "31". A character for which hexDigit is negative counts as 0. Empty or blank input
// gives "0".
QString HexToDec(const QString &hex)
{
    qsizetype from = 0;
    qsizetype to = hex.size();
    while (from < to && isBlank(hex.at(from)))
        ++from;
    while (to > from && isBlank(hex.at(to - 1)))
        --to;
    std::vector<int> digits{0}; // decimal digits, least significant first
    for (qsizetype i = from; i < to; ++i) {
        int carry = std::max(ReaderLibrary::hexDigit(hex.at(i)), 0);
        for (int &d : digits) {
            const int v = d * 16 + carry;
            d = v % 10;
            carry = v / 10;
        }
        for (; carry > 0; carry /= 10)
            digits.push_back(carry % 10);
    }
    // Drops leading zeros but keeps one digit, so an all-zero input still yields "0".
    while (digits.size() > 1 && digits.back() == 0)
        digits.pop_back();
    QString out;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
        out += QChar(u'0' + *it);
    return out;
}

// The decimal of the same leading serial bytes that readIssuerId shows as hex.
QString memberNumber(const QByteArray &serial)
{
    return HexToDec(hex_asc(serial, memberBytes(serial)));
}

// The largest amount the program takes is what the balance block holds.
static_assert(Decimal::MaxAmount * 100 == double(std::numeric_limits<qint32>::max()));

// Rounds to two decimals before scaling, and llround absorbs the binary error, so 0.29 gives 29
// rather than 28. NaN, infinity and results outside qint32 give nullopt.
std::optional<qint32> cents(double yuan)
{
    if (!std::isfinite(yuan))
        return std::nullopt;
    const double cents = Decimal::round2(yuan) * 100.0;
    if ( cents > double(std::numeric_limits<qint32>::max())
        || cents < double(std::numeric_limits<qint32>::min()))
        return std::nullopt;
    return static_cast<qint32>(std::llround(cents));
}

// Cents back to yuan text, for example 1250 as the text of 12.5.
QString centsText(qint32 cents)
{
    return Decimal::text(cents / 100.0);
}

// GBK bytes cut to 16 and zero-padded. A cut through a two-byte character leaves a lone lead byte,
// which blockText drops on reading.
QByteArray textBlock(const QString &text)
{
    return TextCodec::toGbk(text).left(16).leftJustified(16, '\0');
}

// Unwritable when the text holds a NUL, which would end it on reading, or does not survive a GBK
// round trip. TooLong when it needs more than 16 bytes.
BlockFit textFit(const QString &text)
{
    const QByteArray bytes = TextCodec::toGbk(text);
    if (text.contains(QChar(0)) || TextCodec::fromGbk(bytes) != text)
        return BlockFit::Unwritable;
    return bytes.size() > 16 ? BlockFit::TooLong : BlockFit::Fits;
}

// Stops at the first zero byte, then walks GBK characters. For example, bytes 'A',0xB0 step i from
// 0 to 1 to 3, past the length of 2, so the half character is chopped and "A" remains.
QString blockText(const QByteArray &block)
{
    QByteArray text = block.left(16);
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    // A GBK character is one byte below 0x81, otherwise two.
    qsizetype i = 0;
    while (i < text.size())
        i += static_cast<quint8>(text.at(i)) >= 0x81 ? 2 : 1;
    if (i > text.size())
        text.chop(1);
    return TextCodec::fromGbk(text);
}

bool authenticate(int sector)
{
    return rf_authentication(icdev, static_cast<quint8>(sector)) == 0;
}

std::optional<QString> readText(int block)
{
    if (rf_read(icdev, static_cast<quint8>(block), sWriteData) != 0)
        return std::nullopt;
    return blockText(sWriteData);
}

bool writeText(int block, const QString &text)
{
    return rf_write(icdev, static_cast<quint8>(block), textBlock(text)) == 0;
}

bool writeZeros(int block)
{
    return rf_write(icdev, static_cast<quint8>(block), QByteArray(16, '\0')) == 0;
}

std::optional<qint32> readValue(int block)
{
    if (rf_readval(icdev, static_cast<quint8>(block), val) != 0)
        return std::nullopt;
    return val;
}

bool initValue(int block, qint32 value)
{
    return rf_initval(icdev, static_cast<quint8>(block), value) == 0;
}

bool increment(int block, qint32 amount)
{
    return rf_increment(icdev, static_cast<quint8>(block), amount) == 0;
}

// Refuses a negative amount, an amount above the held value, or an unreadable block, so a
// decrement never drives the value below zero.
bool decrement(int block, qint32 amount)
{
    const std::optional<qint32> held = readValue(block);
    if (!held || amount < 0 || amount > *held)
        return false;
    return rf_decrement(icdev, static_cast<quint8>(block), amount) == 0;
}

std::optional<QString> readPassword()
{
    return readText(MemberCard::Password);
}

bool writePassword(const QString &password)
{
    return writeText(MemberCard::Password, password);
}

void beep()
{
    dev_beep(icdev, 1, 1, 1);
}

// Raw 16 bytes plus the value read from the same block; the value is nullopt when rf_readval fails
// on it.
std::optional<BlockData> readBlock(int block)
{
    QByteArray bytes;
    if (rf_read(icdev, static_cast<quint8>(block), bytes) != 0)
        return std::nullopt;
    return BlockData{bytes.left(16), readValue(block)};
}

// Expects the block's sector to be open already. Text blocks are rewritten only when they differ.
// A value block is stepped by the difference: with was 500 and now 800, back is -300, so it
// decrements 300. With no current value, back is 0 and the value is written whole.
void sendBack(int block, const BlockData &now, const BlockData &was)
{
    if (!was.value) {
        if (now.bytes != was.bytes)
            rf_write(icdev, static_cast<quint8>(block), was.bytes);
        return;
    }
    if (now.value == was.value)
        return;
    // The reverse value step; a block that no longer holds a value (or a
    // step the card refuses) gets its value written whole.
    const qint64 back = qint64(*was.value) - now.value.value_or(*was.value);
    bool stepped = false;
    if (now.value && back > 0 && back <= std::numeric_limits<qint32>::max())
        stepped = increment(block, qint32(back));
    else if (now.value && back < 0 && -back <= std::numeric_limits<qint32>::max())
        stepped = decrement(block, qint32(-back));
    if (!stepped)
        initValue(block, *was.value);
}

// Restores one recorded block and returns true only when reading it back shows the recorded value,
// or the recorded bytes for a text block. valueOf on the recorded bytes decides which comparison
// applies.
bool putBack(int block, const QByteArray &bytes)
{
    const BlockData was{bytes.left(16), MifareCard::valueOf(bytes)};
    if (!authenticate(sectorOf(block)))
        return false;
    const std::optional<BlockData> now = readBlock(block);
    if (!now)
        return false;
    sendBack(block, *now, was);
    const std::optional<BlockData> back = readBlock(block);
    return back && (was.value ? back->value == was.value : back->bytes == was.bytes);
}

// Authenticates each sector separately: fields of a sector that refuses keep their defaults, while
// the other sectors are still read.
MemberCardData readMemberCard()
{
    using namespace MemberCard;
    MemberCardData card;
    if (authenticate(sectorOf(ActiveDate))) {
        card.activeDate = readText(ActiveDate);
        card.validDate = readText(ValidDate);
        card.password = readPassword();
    }
    if (authenticate(sectorOf(Name))) {
        card.name = readText(Name);
        card.sex = readText(Sex);
    }
    if (authenticate(sectorOf(CardType))) {
        card.cardType = readText(CardType);
        card.level = readText(Level);
    }
    if (authenticate(sectorOf(Points))) {
        card.points = readValue(Points);
        card.times = readValue(Times);
        card.balance = readValue(Balance);
    }
    return card;
}

// Returns the sector numbers whose authentication failed or whose written blocks did not read back
// as written; an empty list means every block is verified. The non-short-circuit `&` tries every
// block of a sector even after one fails.
QList<int> writeMemberCard(const MemberCardContent &content)
{
    using namespace MemberCard;
    QList<int> failed;
    auto sector = [&failed](int block, const std::function<bool()> &writes) {
        if (!authenticate(sectorOf(block)) || !writes())
            failed << sectorOf(block);
    };
    // Each block is read back: the reader acknowledging a write does not show
    // that the card holds it.
    auto text = [](int block, const QString &value) {
        const bool written = writeText(block, value);
        return written && rf_read(icdev, static_cast<quint8>(block), sWriteData) == 0
               && sWriteData.left(16) == textBlock(value);
    };
    auto number = [](int block, qint32 value) { return initValue(block, value) && readValue(block) == value; };
    sector(ActiveDate, [&] {
        return text(ActiveDate, content.activeDate) & text(ValidDate, content.validDate)
               & text(Password, content.password);
    });
    sector(Name, [&] { return text(Name, content.name) & text(Sex, content.sex); });
    sector(CardType, [&] { return text(CardType, content.cardType) & text(Level, content.level); });
    sector(Points, [&] {
        return number(Points, content.points) & number(Times, content.times) & number(Balance, content.balance);
    });
    return failed;
}

// Zeros the text blocks and sets the value blocks to 0, skipping any sector that will not open. It
// returns true only if sector 0's IssuerId and InUse read back as zero, so failures in other
// sectors go unreported.
bool blankCard()
{
    using namespace MemberCard;
    // Sector 0 last: a card that leaves the reader part way still carries
    // this shop's issuer id, so it can be read and cancelled again.
    for (const auto &blocks : {std::vector<int>{ActiveDate, ValidDate, Password}, std::vector<int>{Name, Sex},
                               std::vector<int>{Spare, CardType, Level}}) {
        if (!authenticate(sectorOf(blocks.front())))
            continue;
        for (int block : blocks)
            writeZeros(block);
    }
    if (authenticate(sectorOf(Points))) {
        for (int block : {Points, Times, Balance})
            initValue(block, 0);
    }
    if (authenticate(sectorOf(IssuerId))) {
        writeZeros(IssuerId);
        writeZeros(InUse);
    }
    return authenticate(0) && zeroBlock(IssuerId) && zeroBlock(InUse);
}

// The same blocks blankCard clears.
QList<int> blankedBlocks()
{
    using namespace MemberCard;
    return {ActiveDate, ValidDate, Password, Name, Sex, Spare, CardType, Level, Points, Times, Balance, IssuerId, InUse};
}

// Writes "False" into InUse, which ReadUID then refuses. It authenticates nothing itself, so
// InUse's sector must already be open, as after ReadUID.
bool StopCard()
{
    return writeText(MemberCard::InUse, StoppedText);
}

namespace {

// How a block of a member card is named to the operator; `hidden` for the
// blocks whose bytes are not shown (the password and the identifiers).
QString nameOfBlock(int block, bool *hidden = nullptr)
{
    using namespace MemberCard;
    // Issuer id, password and any unlisted block are marked secret.
    bool secret = false;
    QString name;
    switch (block) {
    case IssuerId: name = QStringLiteral("发卡标识"), secret = true; break;
    case InUse: name = QStringLiteral("使用标记"); break;
    case ActiveDate: name = QStringLiteral("激活日期"); break;
    case ValidDate: name = QStringLiteral("有效期至"); break;
    case Password: name = QStringLiteral("卡片密码"), secret = true; break;
    case Name: name = QStringLiteral("会员姓名"); break;
    case Sex: name = QStringLiteral("会员性别"); break;
    case CardType: name = QStringLiteral("卡片类型"); break;
    case Level: name = QStringLiteral("会员级别"); break;
    case Points: name = QStringLiteral("积分"); break;
    case Times: name = QStringLiteral("余次"); break;
    case Balance: name = QStringLiteral("余额"); break;
    default: name = QStringLiteral("数据块 %1").arg(block), secret = true; break;
    }
    if (hidden)
        *hidden = secret;
    return name;
}

} // namespace

QString blockName(int block)
{
    return nameOfBlock(block);
}

bool blockHidden(int block)
{
    bool hidden = false;
    nameOfBlock(block, &hidden);
    return hidden;
}

// Balance is held in cents and shown in yuan with the unit, while other values are shown as plain
// numbers.
QString valueText(int block, qint32 value)
{
    return block == MemberCard::Balance ? centsText(value) + QStringLiteral(" 元") : QString::number(value);
}

// A value block shows its number; a text block shows its quoted text, or the empty text when the
// block is hidden.
QString blockFigure(int block, const QByteArray &bytes)
{
    if (const std::optional<qint32> v = MifareCard::valueOf(bytes))
        return valueText(block, *v);
    return blockHidden(block) ? QString() : QLatin1Char('"') + blockText(bytes) + QLatin1Char('"');
}

// Takes only a blank card or one of this installation's staff cards. It writes sector 0 first and
// stops there on failure. The member sectors are filled with NotForUse text, so their value blocks
// hold no value, which is what the staff-card check below tests. Sectors that do not open are
// skipped unreported, but the user-name sector must open.
StaffCardWrite writeStaffCard(const QString &userName, const QString &password, QList<int> *failedSectors)
{
    using namespace MemberCard;
    if (rf_card(icdev, 0, sWriteData) != 0)
        return StaffCardWrite::NoCard;
    if (!authenticate(0))
        return StaffCardWrite::NotIssued;
    if (rf_read(icdev, IssuerId, sWriteData) != 0)
        return StaffCardWrite::NotBlank;
    const QString issuer = hex_asc(sWriteData, 16);
    if (issuer != BlankIssuerId) {
        // Ours, and a staff card already: its name block says so and its
        // value blocks hold no value.
        const bool staffCard = issuer == Session::SDID && authenticate(sectorOf(Name))
                               && readText(Name) == StaffCardName
                               && !(authenticate(sectorOf(Balance)) && readValue(Balance).has_value());
        if (!staffCard)
            return StaffCardWrite::NotBlank;
        // The check authenticated other sectors, so sector 0 is opened again before its blocks are
        // written.
        if (!authenticate(0))
            return StaffCardWrite::NotIssued;
    }

    QList<int> failed;
    sdata = Session::SDID;
    // The SDID hex text as the 16 bytes of the issuer block.
    sWriteData2 = asc_hex(sdata, 32);
    if (rf_write(icdev, IssuerId, sWriteData2) != 0 || !writeText(InUse, InUseText)) {
        failed << 0;
        if (failedSectors)
            *failedSectors = failed;
        return StaffCardWrite::Failed;
    }
    // Each sector that opens; one whose writes fail is reported.
    auto sector = [&failed](int block, const std::function<bool()> &writes) {
        if (authenticate(sectorOf(block)) && !writes())
            failed << sectorOf(block);
    };
    sector(ActiveDate, [] {
        return writeText(ActiveDate, NotForUse) & writeText(ValidDate, NotForUse)
               & writeText(MemberCard::Password, QString(32, QLatin1Char('0')));
    });
    sector(Name, [] { return writeText(Name, StaffCardName) & writeText(Sex, NotForUse); });
    sector(CardType, [] { return writeText(CardType, NotForUse) & writeText(Level, NotForUse); });
    sector(Points, [] {
        return writeText(Points, NotForUse) & writeText(Times, NotForUse) & writeText(Balance, NotForUse);
    });
    if (!authenticate(sectorOf(StaffCard::UserName))) {
        if (failedSectors)
            *failedSectors = failed << sectorOf(StaffCard::UserName);
        return StaffCardWrite::NoUserSector;
    }
    if (!(writeText(StaffCard::UserName, userName) & writeText(StaffCard::Password, password)))
        failed << sectorOf(StaffCard::UserName);
    if (failedSectors)
        *failedSectors = failed;
    return failed.isEmpty() ? StaffCardWrite::Written : StaffCardWrite::Failed;
}

// Both fields stay empty when the user-name sector refuses the key.
StaffCardData readStaffCard()
{
    StaffCardData card;
    if (!authenticate(sectorOf(StaffCard::UserName)))
        return card;
    card.userName = readText(StaffCard::UserName);
    card.password = readText(StaffCard::Password);
    return card;
}

} // namespace QXKVU
