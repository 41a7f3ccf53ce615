#include "CardEdit.h"

#include "MifareCard.h"
#include "PendingCardChange.h"
#include "ReaderLibrary.h"
#include "foundation/Database.h"
#include "foundation/Session.h"

#include <QStringList>

namespace QXKVU {

namespace {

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
        || (sWriteData != QByteArray(16, '\0') && sWriteData != textBlock(InUseText)))
        return false;
    if (authenticate(sectorOf(Name)) && readText(Name) == StaffCardName)
        return false;
    if (authenticate(sectorOf(StaffCard::UserName)) && !readText(StaffCard::UserName).value_or(QString()).isEmpty())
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
    const bool open = authenticate(sectorOf(Balance));
    QStringList held;
    bool something = false;
    for (int block : {Balance, Times, Points}) {
        QByteArray bytes;
        if (!open || rf_read(icdev, static_cast<quint8>(block), bytes) != 0) {
            held << blockName(block) + QStringLiteral(" 未能读取");
            something = true;
        } else if (const std::optional<qint32> value = MifareCard::valueOf(bytes)) {
            held << blockName(block) + QLatin1Char(' ') + blockFigure(block, bytes);
            something = something || *value != 0;
        }
    }
    return something ? held.join(QStringLiteral(", ")) : QString();
}

} // namespace

QString WriteDogID(Binding &binding)
{
    binding.serial.clear();
    binding.change.clear();
    binding.refusal.clear();
    QString serial;
    if (!readIssuerId(serial, &binding.serial))
        return QString();
    const QByteArray before = sWriteData.left(16);
    if (sWriteData1 != BlankIssuerId) {
        if (sWriteData1 != Session::SDID || !unfinishedIssue(serial)) {
            beep();
            return QString();
        }
        // Without a record of its issue, a card holding money may be one
        // whose member row was lost (an older backup restored): never wiped
        // without the operator's word.
        if (!PendingCardChange::bindingOpen(binding.serial)) {
            const QString held = heldValues();
            if (!held.isEmpty()) {
                if (!binding.bindOver) {
                    beep();
                    return QString();
                }
                QByteArray now;
                if (!binding.bindOver(held) || rf_card(icdev, 0, now) != 0 || now != binding.serial)
                    return QString();
            }
        }
        if (!authenticate(0)) {
            beep();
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
    if (!writeText(MemberCard::InUse, sdata))
        return QString();
    return serial;
}

QString WriteDogID()
{
    Binding binding;
    return WriteDogID(binding);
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
    return !m_serial.isEmpty() && authenticate(sectorOf(block));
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
    const std::optional<BlockData> read = readBlock(block);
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
    for (int block : blankedBlocks()) {
        const bool valueBlock = block == Points || block == Times || block == Balance;
        if (kept(block)
            && !announce(block, valueBlock ? MifareCard::valueBlock(0, quint8(block)) : QByteArray(16, '\0')))
            return false;
    }
    const bool blanked = blankCard();
    bool known = true;
    for (int block : blankedBlocks()) {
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
    const bool stepped = amount > 0 ? increment(block, amount) : decrement(block, -amount);
    return readBack(block) && value(block) && qint64(*value(block)) == qint64(*before) + amount && stepped;
}

bool CardEdit::setValue(int block, qint32 v)
{
    if (!keep(block) || !announce(block, MifareCard::valueBlock(v, quint8(block))))
        return false;
    const bool written = initValue(block, v);
    return readBack(block) && value(block) == v && written;
}

bool CardEdit::writeText(int block, const QString &text)
{
    if (!keep(block) || !announce(block, textBlock(text)))
        return false;
    const bool written = QXKVU::writeText(block, text);
    return readBack(block) && m_bytes.value(block) == textBlock(text) && written;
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
    if (!authenticate(sectorOf(k.block)) || !reread(k.block))
        return false;
    sendBack(k.block, {m_bytes.value(k.block), value(k.block)}, {k.bytes, k.value});
    return readBack(k.block) && (k.value ? value(k.block) == k.value : m_bytes.value(k.block) == k.bytes);
}

QString CardEdit::describe(const Kept &k) const
{
    const bool hidden = blockHidden(k.block);
    const QString name = blockName(k.block);
    if (k.value) {
        const std::optional<qint32> now = value(k.block);
        return name + QLatin1Char(' ') + (now ? valueText(k.block, *now) : QStringLiteral("(无法读取)"))
               + QStringLiteral(" (原 ") + valueText(k.block, *k.value) + QLatin1Char(')');
    }
    const QString was = hidden ? QString() : QStringLiteral(" (原 ") + blockText(k.bytes) + QLatin1Char(')');
    const auto now = m_bytes.constFind(k.block);
    if (now == m_bytes.constEnd())
        return name + QStringLiteral(" (无法读取)") + was;
    if (hidden)
        return name + QStringLiteral(" (已改写)");
    return name + QLatin1Char(' ') + blockText(*now) + was;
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
               + member + QStringLiteral("\n卡片现有:\n")
               + m_notRestored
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
    return QStringLiteral("对不起, 数据库保存失败, 卡片未能恢复原状, 本次") + what
           + QStringLiteral("未记录!\n会员编号: ") + member
           + (figures.isEmpty() ? QString() : QLatin1Char('\n') + figures)
           + (reason.isEmpty() ? QString() : QStringLiteral("\n原因: ") + reason) + QStringLiteral("\n卡片现有:\n")
           + m_notRestored + QStringLiteral("\n请重新读卡后再") + what + QLatin1Char('.');
}

} // namespace QXKVU
