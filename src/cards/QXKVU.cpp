#include "QXKVU.h"

#include "MifareCard.h"
#include "PendingCardChange.h"
#include "ReaderLibrary.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/TextCodec.h"
#include "foundation/Session.h"

#include <QDebug>
#include <QStringList>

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

namespace {

const QString kBlankId = QString(32, QLatin1Char('0'));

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

// The first steps of both card checks: `serial` := the serial text of the
// card in the field, then sWriteData1 := the hexadecimal text of its block 1.
// False when there is no card or block 1 cannot be read (silent) or sector 0
// does not open (one beep).
bool readIssuerId(QString &serial, QByteArray *serialBytes = nullptr)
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

bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

// A card of this installation (sector 0 granted) that may be issued again:
// in use (or its marker not yet written), not a staff login card and no
// member row under its number. Nothing of it is in the books: its issue
// stopped after the card was bound and before its member row was recorded
// (the issue may have stopped anywhere among its blocks), or its row was lost.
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
    try {
        return !Db::exists(QStringLiteral("select 1 from CustomerInfo where CardsName1=?"), {HexToDec(serial)});
    } catch (const Db::Error &) {
        return false;
    }
}

// What the value blocks of the card hold, as the operator reads it ("余额
// 12.5 元, 余次 3, 积分 20"); the empty text when they hold nothing: each
// holds 0 or no value at all (a block never written). A block that cannot be
// read may hold anything.
QString heldValues()
{
    using namespace MemberCard;
    const bool open = Authenticate(SectorOf(Balance));
    QStringList held;
    bool something = false;
    for (int block : {Balance, Times, Points}) {
        QByteArray bytes;
        if (!open || rf_read(icdev, static_cast<quint8>(block), bytes) != 0) {
            held << BlockName(block) + QStringLiteral(" 未能读取");
            something = true;
        } else if (const std::optional<qint32> value = MifareCard::valueOf(bytes)) {
            held << BlockName(block) + QLatin1Char(' ') + BlockFigure(block, bytes);
            something = something || *value != 0;
        }
    }
    return something ? held.join(QStringLiteral(", ")) : QString();
}

bool zeroBlock(int block)
{
    return rf_read(icdev, static_cast<quint8>(block), sWriteData) == 0 && sWriteData == QByteArray(16, '\0');
}

} // namespace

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

QString WriteDogID(Binding &binding)
{
    binding.serial.clear();
    binding.change.clear();
    binding.refusal.clear();
    QString serial;
    if (!readIssuerId(serial, &binding.serial))
        return QString();
    const QByteArray before = sWriteData.left(16);
    if (sWriteData1 != kBlankId) {
        if (sWriteData1 != Session::SDID || !unfinishedIssue(serial)) {
            Beep();
            return QString();
        }
        // Without a record of its issue, a card holding money may be one
        // whose member row was lost (an older backup restored): never wiped
        // without the operator's word.
        if (!PendingCardChange::bindingOpen(binding.serial)) {
            const QString held = heldValues();
            if (!held.isEmpty()) {
                if (!binding.bindOver) {
                    Beep();
                    return QString();
                }
                QByteArray now;
                if (!binding.bindOver(held) || rf_card(icdev, 0, now) != 0 || now != binding.serial)
                    return QString();
            }
        }
        if (!Authenticate(0)) {
            Beep();
            return QString();
        }
    }
    sdata = Session::SDID;
    sWriteData2 = asc_hex(sdata, 32);
    if (!PendingCardChange::write(binding.change, binding.serial, binding.operation, MemberCard::IssuerId, before,
                                  sWriteData2, binding.refusal))
        return QString();
    if (rf_write(icdev, MemberCard::IssuerId, sWriteData2) != 0)
        return QString();
    // Without its in-use mark the card would be refused wherever it is read:
    // the binding is done when the mark is written (a card of this shop
    // without the mark is bound again at the next look).
    sdata = InUseText;
    if (!WriteText(MemberCard::InUse, sdata))
        return QString();
    return serial;
}

QString WriteDogID()
{
    Binding binding;
    return WriteDogID(binding);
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

QString valueText(int block, qint32 value)
{
    return block == MemberCard::Balance ? CentsText(value) + QStringLiteral(" 元") : QString::number(value);
}

} // namespace

QString BlockName(int block)
{
    return blockName(block);
}

QString BlockFigure(int block, const QByteArray &bytes)
{
    bool hidden = false;
    blockName(block, &hidden);
    if (const std::optional<qint32> v = MifareCard::valueOf(bytes))
        return valueText(block, *v);
    return hidden ? QString() : QLatin1Char('"') + BlockText(bytes) + QLatin1Char('"');
}

CardEdit::CardEdit(const QString &operation) : m_operation(operation)
{
    if (rf_card(icdev, 0, m_serial) != 0)
        m_serial.clear();
}

bool CardEdit::announce(int block, const QByteArray &after)
{
    if (m_unrecorded)
        return false;
    const Kept *k = kept(block);
    if (k && PendingCardChange::write(m_change, m_serial, m_operation, block, k->bytes, after, m_unrecordedReason)) {
        if (!m_recorded.contains(block))
            m_recorded << block;
        return true;
    }
    m_unrecorded = true;
    return false;
}

void CardEdit::recorded()
{
    try {
        PendingCardChange::recorded(m_change, int(m_recorded.size()), m_serial);
    } catch (const PendingCardChange::SettledElsewhere &) {
        m_settledElsewhere = true;
        throw;
    }
    PendingCardChange::beforeCommit();
}

void CardEdit::forgetRecord()
{
    try {
        // After a refusal that has waited out the busy time-out once, the
        // clean-up does not wait the whole time again.
        Db::BriefWait brief(PendingCardChange::BriefWaitMs);
        PendingCardChange::end(m_change);
    } catch (const Db::Error &) {
        // Left for the next read of the card, which finds every block as it
        // was and only ends the record.
    }
}

bool CardEdit::open(int block)
{
    return !m_serial.isEmpty() && Authenticate(SectorOf(block));
}

const CardEdit::Kept *CardEdit::kept(int block) const
{
    for (const Kept &k : m_kept)
        if (k.block == block)
            return &k;
    return nullptr;
}

bool CardEdit::reread(int block)
{
    const std::optional<BlockData> read = ReadBlock(block);
    if (!read)
        return false;
    m_bytes.insert(block, read->bytes);
    if (read->value)
        m_values.insert(block, *read->value);
    else
        m_values.remove(block);
    return true;
}

bool CardEdit::readBack(int block)
{
    if (reread(block))
        return true;
    // A change went to the block and nothing tells whether the card took
    // it: its content is unknown from here on, never the figure read before.
    forget(block);
    return false;
}

void CardEdit::forget(int block)
{
    m_bytes.remove(block);
    m_values.remove(block);
}

bool CardEdit::blank()
{
    using namespace MemberCard;
    for (int block : BlankedBlocks()) {
        const bool valueBlock = block == Points || block == Times || block == Balance;
        if (kept(block)
            && !announce(block, valueBlock ? MifareCard::valueBlock(0, quint8(block)) : QByteArray(16, '\0')))
            return false;
    }
    const bool blanked = BlankCard();
    bool known = true;
    for (int block : BlankedBlocks()) {
        if (!kept(block))
            continue;
        if (open(block)) {
            known = readBack(block) && known;
        } else {
            forget(block);
            known = false;
        }
    }
    return blanked && known;
}

bool CardEdit::keep(int block)
{
    if (!open(block))
        return false;
    if (kept(block))
        return reread(block);
    if (!reread(block))
        return false;
    m_kept.append({block, m_bytes.value(block), value(block)});
    return true;
}

bool CardEdit::add(int block, qint32 amount)
{
    if (!keep(block))
        return false;
    const std::optional<qint32> before = value(block);
    if (!before)
        return false;
    if (amount < 0 && -qint64(amount) > *before) {
        m_short = block;
        return false;
    }
    if (amount == 0)
        return true;
    if (!announce(block, MifareCard::valueBlock(*before + amount, quint8(block))))
        return false;
    const bool stepped = amount > 0 ? Increment(block, amount) : Decrement(block, -amount);
    return readBack(block) && value(block) && qint64(*value(block)) == qint64(*before) + amount && stepped;
}

bool CardEdit::setValue(int block, qint32 v)
{
    if (!keep(block) || !announce(block, MifareCard::valueBlock(v, quint8(block))))
        return false;
    const bool written = InitValue(block, v);
    return readBack(block) && value(block) == v && written;
}

bool CardEdit::writeText(int block, const QString &text)
{
    if (!keep(block) || !announce(block, TextBlock(text)))
        return false;
    const bool written = WriteText(block, text);
    return readBack(block) && m_bytes.value(block) == TextBlock(text) && written;
}

void CardEdit::refuse(const QString &note)
{
    m_refusal = note;
}

std::optional<qint32> CardEdit::value(int block) const
{
    const auto it = m_values.constFind(block);
    return it == m_values.constEnd() ? std::nullopt : std::optional<qint32>(*it);
}

bool CardEdit::restore(const Kept &k)
{
    if (!Authenticate(SectorOf(k.block)) || !reread(k.block))
        return false;
    SendBack(k.block, {m_bytes.value(k.block), value(k.block)}, {k.bytes, k.value});
    return readBack(k.block) && (k.value ? value(k.block) == k.value : m_bytes.value(k.block) == k.bytes);
}

QString CardEdit::describe(const Kept &k) const
{
    bool hidden = false;
    const QString name = blockName(k.block, &hidden);
    if (k.value) {
        const std::optional<qint32> now = value(k.block);
        return name + QLatin1Char(' ') + (now ? valueText(k.block, *now) : QStringLiteral("(无法读取)"))
               + QStringLiteral(" (原 ") + valueText(k.block, *k.value) + QLatin1Char(')');
    }
    const QString was = hidden ? QString() : QStringLiteral(" (原 ") + BlockText(k.bytes) + QLatin1Char(')');
    const auto now = m_bytes.constFind(k.block);
    if (now == m_bytes.constEnd())
        return name + QStringLiteral(" (无法读取)") + was;
    if (hidden)
        return name + QStringLiteral(" (已改写)");
    return name + QLatin1Char(' ') + BlockText(*now) + was;
}

bool CardEdit::undo()
{
    if (m_settledElsewhere) {
        m_notRestored.clear();
        return true;
    }
    QByteArray serial;
    const bool sameCard = !m_serial.isEmpty() && rf_card(icdev, 0, serial) == 0 && serial == m_serial;
    QStringList left;
    for (auto it = m_kept.crbegin(); it != m_kept.crend(); ++it) {
        // Off the reader, a block counts as unchanged only when it was read
        // back as it was; a block whose content is unknown is not.
        if (sameCard ? restore(*it) : (m_bytes.contains(it->block) && m_bytes.value(it->block) == it->bytes))
            continue;
        left << describe(*it);
    }
    if (!left.isEmpty() && !sameCard)
        left.prepend(QStringLiteral("卡片已不在读卡器上, 未能恢复"));
    if (left.isEmpty()) {
        m_notRestored.clear();
        forgetRecord();
        return true;
    }
    // What was recorded before the change is settled when the card is read
    // again.
    m_notRestored = left.join(QLatin1Char('\n'));
    if (!m_change.isEmpty())
        m_notRestored += QLatin1Char('\n') + PendingCardChange::settledAtNextRead();
    return false;
}

QString CardEdit::failedNote(const QString &member, const QString &what) const
{
    // A block written and recorded, then the record of the next one refused
    // by the database: the write did not fail, the database did.
    if (!m_notRestored.isEmpty() && m_unrecorded)
        return notPutBackNote(member, what, m_unrecordedReason);
    if (!m_notRestored.isEmpty())
        return QStringLiteral("对不起, 写卡失败, 卡片未能恢复原状, 本次") + what + QStringLiteral("未记录!\n会员编号: ")
               + member + QStringLiteral("\n卡片现有:\n") + m_notRestored
               // recorded before the write: the card's next read puts it back
               + (m_change.isEmpty() ? QStringLiteral("\n请记下以上信息并联系管理员.")
                                     : QStringLiteral("\n请重新读卡后再") + what + QLatin1Char('.'));
    if (m_unrecorded)
        return QStringLiteral("对不起, 数据库保存失败, 卡片未改动, 本次") + what + QStringLiteral("未记录!\n会员编号: ")
               + member + (m_unrecordedReason.isEmpty() ? QString() : QStringLiteral("\n原因: ") + m_unrecordedReason)
               + QStringLiteral("\n请稍后重新") + what + QLatin1Char('.');
    if (!m_refusal.isEmpty())
        return m_refusal;
    if (m_short >= 0)
        return QStringLiteral("对不起, 卡内") + blockName(m_short) + QStringLiteral("不足 (卡内现有 ")
               + valueText(m_short, value(m_short).value_or(0)) + QStringLiteral("), 本次") + what
               + QStringLiteral("未记录, 请重新读卡后再试!");
    return QString();
}

QString CardEdit::undoneNote(const QString &member, const QString &what, const QString &reason) const
{
    if (m_settledElsewhere)
        return QStringLiteral("对不起, 此卡已在另一终端恢复原状, 本次") + what + QStringLiteral("未记录!\n会员编号: ")
               + member + QStringLiteral("\n卡片现为本次") + what + QStringLiteral("之前的数值.\n请重新读卡后再") + what
               + QLatin1Char('.');
    return QStringLiteral("对不起, 数据库保存失败, 卡片已恢复原状, 本次") + what + QStringLiteral("未记录!\n会员编号: ")
           + member + (reason.isEmpty() ? QString() : QStringLiteral("\n原因: ") + reason)
           + QStringLiteral("\n请稍后重新") + what + QLatin1Char('.');
}

QString CardEdit::notPutBackNote(const QString &member, const QString &what, const QString &reason,
                                 const QString &figures) const
{
    return QStringLiteral("对不起, 数据库保存失败, 卡片未能恢复原状, 本次") + what + QStringLiteral("未记录!\n会员编号: ")
           + member + (figures.isEmpty() ? QString() : QLatin1Char('\n') + figures)
           + (reason.isEmpty() ? QString() : QStringLiteral("\n原因: ") + reason) + QStringLiteral("\n卡片现有:\n")
           + m_notRestored + QStringLiteral("\n请重新读卡后再") + what + QLatin1Char('.');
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
