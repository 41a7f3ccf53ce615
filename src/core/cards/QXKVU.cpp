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

qint32 icdev = 0;
qint16 st = 0;
QByteArray sWriteData;
QString sWriteData1;
QByteArray sWriteData2;
QString sdata;
qint32 val = 0;

const QString InUseText = QStringLiteral("True");
const QString StoppedText = QStringLiteral("False");
const QString StaffCardName = QStringLiteral("系统登录卡");
const QString NotForUse = QStringLiteral("不可使用");
const QString KeyMismatchText = QStringLiteral("该卡片的密钥与本机设置的卡片密钥不符, 无法读取!");

const QString BlankIssuerId = QString(32, QLatin1Char('0'));

namespace {

// How many leading serial bytes make the member number: the CardUID setting,
// kept within 1 and the serial's own length.
int memberBytes(const QByteArray &serial)
{
    return std::clamp(Session::CardUID, 1, std::max<int>(1, static_cast<int>(serial.size())));
}

// The card whose refusal of the key was logged last; empty once the reader
// was found without a card or with a card that takes the key, and at each
// open.
QByteArray refusedSerial;

bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

bool zeroBlock(int block)
{
    return rf_read(icdev, static_cast<quint8>(block), sWriteData) == 0 && sWriteData == QByteArray(16, '\0');
}

} // namespace

bool ReadIssuerId(QString &serial, QByteArray *serialBytes)
{
    if (rf_card(icdev, 0, sWriteData) != 0) {
        refusedSerial.clear();
        return false;
    }
    if (serialBytes)
        *serialBytes = sWriteData;
    sWriteData1 = hex_asc(sWriteData, memberBytes(sWriteData));
    serial = sWriteData1;
    if (rf_authentication(icdev, 0) != 0) {
        KeyRefused(sWriteData);
        Beep();
        return false;
    }
    refusedSerial.clear();
    if (rf_read(icdev, MemberCard::IssuerId, sWriteData) != 0)
        return false;
    sWriteData1 = hex_asc(sWriteData, 16);
    return true;
}

void KeyRefused(const QByteArray &serial)
{
    if (serial == refusedSerial)
        return;
    refusedSerial = serial;
    qWarning().noquote() << QStringLiteral("card reader: card %1: %2")
                                .arg(hex_asc(serial, static_cast<int>(serial.size())), KeyMismatchText);
}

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

QString ReadUID()
{
    QString serial;
    if (!ReadIssuerId(serial))
        return QString();
    if (sWriteData1 != Session::SDID) {
        Beep();
        return QString();
    }
    if (rf_read(icdev, MemberCard::InUse, sWriteData) != 0 || BlockText(sWriteData) != InUseText) {
        Beep();
        return QString();
    }
    return serial;
}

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
    while (digits.size() > 1 && digits.back() == 0)
        digits.pop_back();
    QString out;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
        out += QChar(u'0' + *it);
    return out;
}

QString MemberNumber(const QByteArray &serial)
{
    return HexToDec(hex_asc(serial, memberBytes(serial)));
}

// The largest amount the program takes is what the balance block holds.
static_assert(Decimal::MaxAmount * 100 == double(std::numeric_limits<qint32>::max()));

std::optional<qint32> Cents(double yuan)
{
    if (!std::isfinite(yuan))
        return std::nullopt;
    const double cents = Decimal::round2(yuan) * 100.0;
    if ( cents > double(std::numeric_limits<qint32>::max())
        || cents < double(std::numeric_limits<qint32>::min()))
        return std::nullopt;
    return static_cast<qint32>(std::llround(cents));
}

QString CentsText(qint32 cents)
{
    return Decimal::text(cents / 100.0);
}

QByteArray TextBlock(const QString &text)
{
    return TextCodec::toGbk(text).left(16).leftJustified(16, '\0');
}

BlockFit TextFit(const QString &text)
{
    const QByteArray bytes = TextCodec::toGbk(text);
    if (text.contains(QChar(0)) || TextCodec::fromGbk(bytes) != text)
        return BlockFit::Unwritable;
    return bytes.size() > 16 ? BlockFit::TooLong : BlockFit::Fits;
}

QString BlockText(const QByteArray &block)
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

bool Authenticate(int sector)
{
    return rf_authentication(icdev, static_cast<quint8>(sector)) == 0;
}

std::optional<QString> ReadText(int block)
{
    if (rf_read(icdev, static_cast<quint8>(block), sWriteData) != 0)
        return std::nullopt;
    return BlockText(sWriteData);
}

bool WriteText(int block, const QString &text)
{
    return rf_write(icdev, static_cast<quint8>(block), TextBlock(text)) == 0;
}

bool WriteZeros(int block)
{
    return rf_write(icdev, static_cast<quint8>(block), QByteArray(16, '\0')) == 0;
}

std::optional<qint32> ReadValue(int block)
{
    if (rf_readval(icdev, static_cast<quint8>(block), val) != 0)
        return std::nullopt;
    return val;
}

bool InitValue(int block, qint32 value)
{
    return rf_initval(icdev, static_cast<quint8>(block), value) == 0;
}

bool Increment(int block, qint32 amount)
{
    return rf_increment(icdev, static_cast<quint8>(block), amount) == 0;
}

bool Decrement(int block, qint32 amount)
{
    const std::optional<qint32> held = ReadValue(block);
    if (!held || amount < 0 || amount > *held)
        return false;
    return rf_decrement(icdev, static_cast<quint8>(block), amount) == 0;
}

std::optional<QString> ReadPassword()
{
    return ReadText(MemberCard::Password);
}

bool WritePassword(const QString &password)
{
    return WriteText(MemberCard::Password, password);
}

void Beep()
{
    dev_beep(icdev, 1, 1, 1);
}

std::optional<BlockData> ReadBlock(int block)
{
    QByteArray bytes;
    if (rf_read(icdev, static_cast<quint8>(block), bytes) != 0)
        return std::nullopt;
    return BlockData{bytes.left(16), ReadValue(block)};
}

void SendBack(int block, const BlockData &now, const BlockData &was)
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
        stepped = Increment(block, qint32(back));
    else if (now.value && back < 0 && -back <= std::numeric_limits<qint32>::max())
        stepped = Decrement(block, qint32(-back));
    if (!stepped)
        InitValue(block, *was.value);
}

bool PutBack(int block, const QByteArray &bytes)
{
    const BlockData was{bytes.left(16), MifareCard::valueOf(bytes)};
    if (!Authenticate(SectorOf(block)))
        return false;
    const std::optional<BlockData> now = ReadBlock(block);
    if (!now)
        return false;
    SendBack(block, *now, was);
    const std::optional<BlockData> back = ReadBlock(block);
    return back && (was.value ? back->value == was.value : back->bytes == was.bytes);
}

MemberCardData ReadMemberCard()
{
    using namespace MemberCard;
    MemberCardData card;
    if (Authenticate(SectorOf(ActiveDate))) {
        card.activeDate = ReadText(ActiveDate);
        card.validDate = ReadText(ValidDate);
        card.password = ReadPassword();
    }
    if (Authenticate(SectorOf(Name))) {
        card.name = ReadText(Name);
        card.sex = ReadText(Sex);
    }
    if (Authenticate(SectorOf(CardType))) {
        card.cardType = ReadText(CardType);
        card.level = ReadText(Level);
    }
    if (Authenticate(SectorOf(Points))) {
        card.points = ReadValue(Points);
        card.times = ReadValue(Times);
        card.balance = ReadValue(Balance);
    }
    return card;
}

QList<int> WriteMemberCard(const MemberCardContent &content)
{
    using namespace MemberCard;
    QList<int> failed;
    auto sector = [&failed](int block, const std::function<bool()> &writes) {
        if (!Authenticate(SectorOf(block)) || !writes())
            failed << SectorOf(block);
    };
    // Each block is read back: the reader acknowledging a write does not show
    // that the card holds it.
    auto text = [](int block, const QString &value) {
        const bool written = WriteText(block, value);
        return written && rf_read(icdev, static_cast<quint8>(block), sWriteData) == 0
               && sWriteData.left(16) == TextBlock(value);
    };
    auto number = [](int block, qint32 value) { return InitValue(block, value) && ReadValue(block) == value; };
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

bool BlankCard()
{
    using namespace MemberCard;
    // Sector 0 last: a card that leaves the reader part way still carries
    // this shop's issuer id, so it can be read and cancelled again.
    for (const auto &blocks : {std::vector<int>{ActiveDate, ValidDate, Password}, std::vector<int>{Name, Sex},
                               std::vector<int>{Spare, CardType, Level}}) {
        if (!Authenticate(SectorOf(blocks.front())))
            continue;
        for (int block : blocks)
            WriteZeros(block);
    }
    if (Authenticate(SectorOf(Points))) {
        for (int block : {Points, Times, Balance})
            InitValue(block, 0);
    }
    if (Authenticate(SectorOf(IssuerId))) {
        WriteZeros(IssuerId);
        WriteZeros(InUse);
    }
    return Authenticate(0) && zeroBlock(IssuerId) && zeroBlock(InUse);
}

QList<int> BlankedBlocks()
{
    using namespace MemberCard;
    return {ActiveDate, ValidDate, Password, Name, Sex, Spare, CardType, Level, Points, Times, Balance, IssuerId, InUse};
}

bool StopCard()
{
    return WriteText(MemberCard::InUse, StoppedText);
}

namespace {

// How a block of a member card is named to the operator; `hidden` for the
// blocks whose bytes are not shown (the password and the identifiers).
QString blockName(int block, bool *hidden = nullptr)
{
    using namespace MemberCard;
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

QString BlockName(int block)
{
    return blockName(block);
}

bool BlockHidden(int block)
{
    bool hidden = false;
    blockName(block, &hidden);
    return hidden;
}

QString ValueText(int block, qint32 value)
{
    return block == MemberCard::Balance ? CentsText(value) + QStringLiteral(" 元") : QString::number(value);
}

QString BlockFigure(int block, const QByteArray &bytes)
{
    if (const std::optional<qint32> v = MifareCard::valueOf(bytes))
        return ValueText(block, *v);
    return BlockHidden(block) ? QString() : QLatin1Char('"') + BlockText(bytes) + QLatin1Char('"');
}

StaffCardWrite WriteStaffCard(const QString &userName, const QString &password, QList<int> *failedSectors)
{
    using namespace MemberCard;
    if (rf_card(icdev, 0, sWriteData) != 0)
        return StaffCardWrite::NoCard;
    if (!Authenticate(0))
        return StaffCardWrite::NotIssued;
    if (rf_read(icdev, IssuerId, sWriteData) != 0)
        return StaffCardWrite::NotBlank;
    const QString issuer = hex_asc(sWriteData, 16);
    if (issuer != BlankIssuerId) {
        // Ours, and a staff card already: its name block says so and its
        // value blocks hold no value.
        const bool staffCard = issuer == Session::SDID && Authenticate(SectorOf(Name))
                               && ReadText(Name) == StaffCardName
                               && !(Authenticate(SectorOf(Balance)) && ReadValue(Balance).has_value());
        if (!staffCard)
            return StaffCardWrite::NotBlank;
        if (!Authenticate(0))
            return StaffCardWrite::NotIssued;
    }

    QList<int> failed;
    sdata = Session::SDID;
    sWriteData2 = asc_hex(sdata, 32);
    if (rf_write(icdev, IssuerId, sWriteData2) != 0 || !WriteText(InUse, InUseText)) {
        failed << 0;
        if (failedSectors)
            *failedSectors = failed;
        return StaffCardWrite::Failed;
    }
    // Each sector that opens; one whose writes fail is reported.
    auto sector = [&failed](int block, const std::function<bool()> &writes) {
        if (Authenticate(SectorOf(block)) && !writes())
            failed << SectorOf(block);
    };
    sector(ActiveDate, [] {
        return WriteText(ActiveDate, NotForUse) & WriteText(ValidDate, NotForUse)
               & WriteText(MemberCard::Password, QString(32, QLatin1Char('0')));
    });
    sector(Name, [] { return WriteText(Name, StaffCardName) & WriteText(Sex, NotForUse); });
    sector(CardType, [] { return WriteText(CardType, NotForUse) & WriteText(Level, NotForUse); });
    sector(Points, [] {
        return WriteText(Points, NotForUse) & WriteText(Times, NotForUse) & WriteText(Balance, NotForUse);
    });
    if (!Authenticate(SectorOf(StaffCard::UserName))) {
        if (failedSectors)
            *failedSectors = failed << SectorOf(StaffCard::UserName);
        return StaffCardWrite::NoUserSector;
    }
    if (!(WriteText(StaffCard::UserName, userName) & WriteText(StaffCard::Password, password)))
        failed << SectorOf(StaffCard::UserName);
    if (failedSectors)
        *failedSectors = failed;
    return failed.isEmpty() ? StaffCardWrite::Written : StaffCardWrite::Failed;
}

StaffCardData ReadStaffCard()
{
    StaffCardData card;
    if (!Authenticate(SectorOf(StaffCard::UserName)))
        return card;
    card.userName = ReadText(StaffCard::UserName);
    card.password = ReadText(StaffCard::Password);
    return card;
}

} // namespace QXKVU
