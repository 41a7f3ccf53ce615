#include "QXKVU.h"

#include "ReaderLibrary.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/TextCodec.h"
#include "foundation/Session.h"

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

namespace {

const QString kBlankId = QString(32, QLatin1Char('0'));

// How many leading serial bytes make the member number: the CardUID setting,
// kept within 1 and the serial's own length.
int memberBytes(const QByteArray &serial)
{
    return std::clamp(Session::CardUID, 1, std::max<int>(1, static_cast<int>(serial.size())));
}

// The first steps of both card checks: `serial` := the serial text of the
// card in the field, then sWriteData1 := the hexadecimal text of its block 1.
// False when there is no card or block 1 cannot be read (silent) or sector 0
// does not open (one beep).
bool readIssuerId(QString &serial)
{
    if (rf_card(icdev, 0, sWriteData) != 0)
        return false;
    sWriteData1 = hex_asc(sWriteData, memberBytes(sWriteData));
    serial = sWriteData1;
    if (rf_authentication(icdev, 0) != 0) {
        Beep();
        return false;
    }
    if (rf_read(icdev, MemberCard::IssuerId, sWriteData) != 0)
        return false;
    sWriteData1 = hex_asc(sWriteData, 16);
    return true;
}

bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

// A card of this installation (sector 0 granted) whose issue stopped after
// the card was bound and before its values were written: in use (or its
// marker not yet written), not a staff login card, no value block that reads
// and no member row under its number. It holds nothing of anybody, so it may
// be issued again.
bool unfinishedIssue(const QString &serial)
{
    using namespace MemberCard;
    // The binding writes "True" after the issuer id; a stopped card stays
    // stopped.
    if (rf_read(icdev, InUse, sWriteData) != 0
        || (sWriteData != QByteArray(16, '\0') && sWriteData != TextBlock(InUseText)))
        return false;
    if (Authenticate(SectorOf(Name)) && ReadText(Name) == StaffCardName)
        return false;
    if (Authenticate(SectorOf(StaffCard::UserName)) && !ReadText(StaffCard::UserName).value_or(QString()).isEmpty())
        return false;
    if (Authenticate(SectorOf(Points))) {
        for (int block : {Points, Times, Balance}) {
            if (ReadValue(block))
                return false;
        }
    }
    try {
        return !Db::exists(QStringLiteral("select 1 from CustomerInfo where CardsName1=?"), {HexToDec(serial)});
    } catch (const Db::Error &) {
        return false;
    }
}

bool zeroBlock(int block)
{
    return rf_read(icdev, static_cast<quint8>(block), sWriteData) == 0 && sWriteData == QByteArray(16, '\0');
}

} // namespace

bool OpenDvr()
{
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
    if (!readIssuerId(serial))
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

QString WriteDogID()
{
    QString serial;
    if (!readIssuerId(serial))
        return QString();
    if (sWriteData1 != kBlankId) {
        if (sWriteData1 != Session::SDID || !unfinishedIssue(serial) || !Authenticate(0)) {
            Beep();
            return QString();
        }
    }
    sdata = Session::SDID;
    sWriteData2 = asc_hex(sdata, 32);
    if (rf_write(icdev, MemberCard::IssuerId, sWriteData2) != 0)
        return QString();
    sdata = InUseText;
    WriteText(MemberCard::InUse, sdata);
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
    sector(ActiveDate, [&] {
        return WriteText(ActiveDate, content.activeDate) & WriteText(ValidDate, content.validDate)
               & WritePassword(content.password);
    });
    sector(Name, [&] { return WriteText(Name, content.name) & WriteText(Sex, content.sex); });
    sector(CardType, [&] { return WriteText(CardType, content.cardType) & WriteText(Level, content.level); });
    sector(Points, [&] {
        return InitValue(Points, content.points) & InitValue(Times, content.times)
               & InitValue(Balance, content.balance);
    });
    return failed;
}

bool BlankCard()
{
    using namespace MemberCard;
    WriteZeros(IssuerId);
    WriteZeros(InUse);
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
    return Authenticate(0) && zeroBlock(IssuerId) && zeroBlock(InUse);
}

bool StopCard()
{
    return WriteText(MemberCard::InUse, StoppedText);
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
    if (issuer != kBlankId) {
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
