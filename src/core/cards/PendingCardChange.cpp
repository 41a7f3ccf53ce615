#include "PendingCardChange.h"

#include "MemberRow.h"
#include "MifareCard.h"
#include "QXKVU.h"
#include "ReaderLibrary.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/TextMessage.h"

#include <QStringList>
#include <QUuid>

#include <cmath>
#include <limits>
#include <optional>

namespace PendingCardChange {

const QString KeptState = QStringLiteral("保留");
int BriefWaitMs = 100;

namespace {

std::function<void()> g_beforeCommit;

QString serialText(const QByteArray &serial)
{
    return QString::fromLatin1(serial.toHex().toUpper());
}

// Whether the block holds `bytes`: the same value for a value block, the
// same 16 bytes otherwise.
bool holds(const QByteArray &now, const QByteArray &bytes)
{
    const std::optional<qint32> value = MifareCard::valueOf(bytes);
    return value ? MifareCard::valueOf(now) == value : now.left(16) == bytes.left(16);
}

bool cardThere(const QByteArray &serial)
{
    QByteArray now;
    return rf_card(QXKVU::icdev, 0, now) == 0 && now == serial;
}

// What the books hold for the member when a change is recorded: the row's
// balance, times and points as stored, or "-" without a row. A settlement
// compares it with the row as it is then: a row that moved was changed by an
// operation recorded since.
QString memberData(const QString &member)
{
    const std::optional<QVariantMap> row = MemberRow::figures(member);
    if (!row)
        return QStringLiteral("-");
    return QStringList{row->value(QStringLiteral("Balance")).toString(), row->value(QStringLiteral("Budget1")).toString(),
                       row->value(QStringLiteral("Points1")).toString()}
        .join(QLatin1Char('|'));
}

// A member row's figures as the note shows them.
QString memberDataText(const QString &data)
{
    if (data == QLatin1String("-"))
        return QStringLiteral("无会员资料");
    const QStringList figures = data.split(QLatin1Char('|'));
    auto figure = [&](int i) {
        const QString f = figures.value(i);
        return f.isEmpty() ? QStringLiteral("(空)") : f;
    };
    return QStringLiteral("余额 ") + figure(0) + QStringLiteral(" 元, 余次 ") + figure(1) + QStringLiteral(", 积分 ")
           + figure(2);
}

// A member row's stored figure of a value block as the card counts it (the
// balance in cents, times and points whole); none for a figure the card
// cannot hold.
std::optional<qint32> storedFigure(const QString &stored, int block)
{
    const double number = Decimal::value(stored);
    if (block == QXKVU::MemberCard::Balance)
        return QXKVU::cents(number);
    if (number != std::floor(number) || std::fabs(number) > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(number);
}

// The figure the member row held for a value block (memberData), as the card
// counts it; none for a block the row does not keep or an empty figure.
std::optional<qint32> booksFigure(const QString &data, int block)
{
    using namespace QXKVU::MemberCard;
    const int index = block == Balance ? 0 : block == Times ? 1 : block == Points ? 2 : -1;
    if (index < 0 || data == QLatin1String("-"))
        return std::nullopt;
    const QString stored = data.split(QLatin1Char('|')).value(index);
    return stored.isEmpty() ? std::nullopt : storedFigure(stored, block);
}

// One change (one operation) as the note tells it.
struct Told
{
    QString change, member, operation;
    QStringList lines;
};

// What a settlement found and did, change by change.
struct Settling
{
    QList<Told> changes;
    QList<qint64> ended, kept;
    QList<QPair<int, QByteArray>> putBack; // each block put back, with the change it held
    bool conflict = false, unsettled = false, left = false;
};

// The member row of a change, looked at once at its first block.
struct Books
{
    bool lookedUp = false; // the member row of the change was read
    QString now;           // the member row now (memberData)
    bool moved = false;    // it is no longer what it was when the change was recorded
};

// The books may have moved since the change was recorded (an operation
// recorded on a terminal of an older version, a backup restored): then
// nothing of the record is put back. `recorded` is the record's MemberData;
// the note of the change says what was found.
Books lookAtBooks(const QVariant &recorded, Told &told)
{
    Books books;
    try {
        Db::BriefWait brief(BriefWaitMs);
        books.now = memberData(told.member);
        books.lookedUp = true;
    } catch (const Db::Error &e) {
        told.lines << QStringLiteral("未能查询会员资料: ") + e.reason();
        return books;
    }
    books.moved = !recorded.isNull() && books.now != recorded.toString();
    if (books.moved)
        told.lines << QStringLiteral("会员资料在此后已有变动 (记录时: ") + memberDataText(recorded.toString())
                          + QStringLiteral("; 现在: ") + memberDataText(books.now) + QStringLiteral("), 卡片未作改动");
    return books;
}

// Settles the block of one row of the record on the card `serial`, the last
// change of `done` being the row's: false when the card left the reader.
bool settleBlock(const QByteArray &serial, const QVariantMap &row, const Books &books, Settling &done)
{
    using namespace QXKVU;
    const qint64 id = row.value(QStringLiteral("ID")).toLongLong();
    const int block = row.value(QStringLiteral("BlockNO")).toInt();
    const QByteArray before = QByteArray::fromHex(row.value(QStringLiteral("OldData")).toByteArray());
    const QByteArray after = QByteArray::fromHex(row.value(QStringLiteral("NewData")).toByteArray());
    QStringList &lines = done.changes.last().lines;
    const QString name = blockName(block) + QStringLiteral(": ");
    const QString was = blockFigure(block, before);
    const QString meant = blockFigure(block, after);

    // Only the card the record is for: a card laid in its place is
    // neither read nor written.
    QByteArray now;
    if (!cardThere(serial))
        return false;
    if (!authenticate(sectorOf(block)) || rf_read(icdev, static_cast<quint8>(block), now) != 0) {
        if (!cardThere(serial))
            return false;
        lines << name + QStringLiteral("未能读取, 未能处理");
        done.unsettled = true;
        return true;
    }
    const QString held = blockFigure(block, now);
    // A record from before the member's figures were kept beside it: the
    // member row must still hold what the block held before.
    std::optional<qint32> figure;
    if (row.value(QStringLiteral("MemberData")).isNull())
        figure = booksFigure(books.now, block);
    switch (blockAction(before, after, now, figure)) {
    case BlockAction::EndRecord:
        // The change never reached the card.
        lines << name + (was.isEmpty() ? QStringLiteral("未改动") : QStringLiteral("卡上仍为 ") + was)
                     + QStringLiteral(", 无需恢复");
        done.ended << id;
        break;
    case BlockAction::KeepBooksMoved:
        lines << name + QStringLiteral("原为 ") + was + QStringLiteral(", 应写入 ") + meant
                     + QStringLiteral(", 卡上现为 ") + (held.isEmpty() ? QStringLiteral("其他") : held)
                     + QStringLiteral(", 会员资料中现为 ")
                     + blockFigure(block, MifareCard::valueBlock(*figure, quint8(block)))
                     + QStringLiteral(", 卡片未作改动");
        done.kept << id;
        done.conflict = true;
        break;
    case BlockAction::PutBack:
        if (cardThere(serial) && putBack(block, before)) {
            lines << name
                         + (was.isEmpty() ? QStringLiteral("已恢复")
                                          : QStringLiteral("已由 ") + meant + QStringLiteral(" 恢复为 ") + was);
            done.ended << id;
            done.putBack.append({block, after});
        } else {
            if (!cardThere(serial))
                return false;
            lines << name + QStringLiteral("未能恢复") + (was.isEmpty() ? QString() : QStringLiteral("为 ") + was);
            done.unsettled = true;
        }
        break;
    case BlockAction::KeepCardChanged:
        // Neither figure: the card was changed in another way since.
        if (was.isEmpty())
            lines << name + QStringLiteral("卡上既非原值, 也非应写入的值");
        else
            lines << name + QStringLiteral("原为 ") + was + QStringLiteral(", 应写入 ") + meant
                         + QStringLiteral(", 卡上现为 ") + (held.isEmpty() ? QStringLiteral("其他") : held);
        done.kept << id;
        done.conflict = true;
        break;
    }
    return true;
}

// What was settled ends and what stays for the administrator never drives a
// card write again, committed together with the blocks put back (also those
// put back before the card left). The database's refusal, in its words; the
// empty text when it took them.
QString commitSettled(Db::Transaction &transaction, const Settling &done)
{
    try {
        for (qint64 id : std::as_const(done.ended))
            Db::exec(QStringLiteral("delete from PendingCardChange where ID=?"), {id});
        for (qint64 id : std::as_const(done.kept))
            Db::exec(QStringLiteral("update PendingCardChange set State=? where ID=?"), {KeptState, id});
        transaction.commit();
    } catch (const Db::Error &e) {
        return e.reason();
    }
    return QString();
}

// The note of a settlement: each change with what was found and done, then
// what it comes to.
QString settledNote(const Settling &done, const QString &refused)
{
    QStringList note;
    for (const Told &told : std::as_const(done.changes)) {
        note << QStringLiteral("会员 ") + told.member + QStringLiteral(" 的上次操作 \"") + told.operation
                    + QStringLiteral("\" 未完成, 未记入账目:");
        note += told.lines;
    }
    if (done.conflict)
        note << (refused.isEmpty() ? QStringLiteral("以上数值无法自动处理, 记录已保留, 请记下以上信息并联系管理员.")
                                   : QStringLiteral("以上数值无法自动处理, 请记下以上信息并联系管理员."));
    else if (done.unsettled)
        note << QStringLiteral("此卡暂不能使用. 请重新读卡; 如仍不能处理, 请联系管理员.");
    else
        note << QStringLiteral("卡片与账目现已一致.");
    if (!refused.isEmpty())
        note << QStringLiteral("未能更新未完成操作的记录: ") + refused + QStringLiteral("\n下次读卡时将再次核对.");
    return note.join(QLatin1Char('\n'));
}

} // namespace

bool write(QString &change, const QByteArray &serial, const QString &operation, int block, const QByteArray &before,
           const QByteArray &after, QString &refusal)
{
    try {
        const QString next = QString::fromLatin1(after.toHex());
        if (!change.isEmpty()
            && Db::exec(QStringLiteral("update PendingCardChange set NewData=? where ChangeID=? and BlockNO=?"),
                        {next, change, block})
                       .numRowsAffected()
                   > 0)
            return true;
        // The key is the edit's only once a row holds it: a record the
        // database refused leaves nothing to delete afterwards.
        const QString key = change.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : change;
        const QString member = QXKVU::memberNumber(serial);
        Db::exec(QStringLiteral("insert into PendingCardChange(ChangeID,CardSerial,MemberNO,Operation,BlockNO,OldData,"
                                "NewData,AddDatetime,MemberData) values(?,?,?,?,?,?,?,?,?)"),
                 {key, serialText(serial), member, operation, block, QString::fromLatin1(before.toHex()), next,
                  Clock::nowText(), memberData(member)});
        change = key;
        return true;
    } catch (const Db::Error &error) {
        refusal = error.reason();
        return false;
    }
}

void end(const QString &change)
{
    if (!change.isEmpty())
        Db::exec(QStringLiteral("delete from PendingCardChange where ChangeID=?"), {change});
}

void endCard(const QByteArray &serial)
{
    if (!serial.isEmpty())
        Db::exec(QStringLiteral("delete from PendingCardChange where CardSerial=? and coalesce(State,'')=''"),
                 {serialText(serial)});
}

SettledElsewhere::SettledElsewhere()
    : Db::Error(QStringLiteral("card change put back at another terminal before its operation was recorded"),
                QStringLiteral("此卡已在另一终端恢复原状"))
{
}

void recorded(const QString &change, int blocks, const QByteArray &serial)
{
    // A row the delete does not find was ended by a settlement at another
    // terminal, which put its block back: the operation must not be
    // recorded over a card that no longer holds it.
    if (!change.isEmpty()
        && Db::exec(QStringLiteral("delete from PendingCardChange where ChangeID=?"), {change}).numRowsAffected()
               < blocks)
        throw SettledElsewhere();
    endCard(serial);
}

QString settledAtNextRead()
{
    return QStringLiteral("此卡下次读卡时将自动恢复原状.");
}

void setBeforeCommit(std::function<void()> seam)
{
    g_beforeCommit = std::move(seam);
}

void beforeCommit()
{
    if (g_beforeCommit)
        g_beforeCommit();
}

BlockAction blockAction(const QByteArray &before, const QByteArray &after, const QByteArray &now,
                        std::optional<qint32> books)
{
    if (holds(now, before))
        return BlockAction::EndRecord;
    const std::optional<qint32> beforeValue = MifareCard::valueOf(before);
    if (books && beforeValue && *books != *beforeValue)
        return BlockAction::KeepBooksMoved;
    if (holds(now, after))
        return BlockAction::PutBack;
    return BlockAction::KeepCardChanged;
}

Settlement settle()
{
    using namespace QXKVU;
    QByteArray serial;
    if (!Db::isOpen() || rf_card(icdev, 0, serial) != 0)
        return {};
    const auto unread = [](const QString &what, const QString &reason) {
        return Settlement{Outcome::Unread, QStringLiteral("对不起, ") + what + reason
                                               + QStringLiteral("\n此卡暂不能使用, 请稍后重新读卡.")};
    };
    // A look without the write lock first: most reads find nothing left.
    try {
        Db::BriefWait brief(BriefWaitMs);
        if (!Db::exists(QStringLiteral("select 1 from PendingCardChange where CardSerial=? and coalesce(State,'')=''"),
                        {serialText(serial)}))
            return {};
    } catch (const Db::Error &e) {
        return unread(QStringLiteral("未能查询卡片是否有未完成的操作: "), e.reason());
    }
    // The card is put back only under the write lock, the record read again
    // there and ended in the same transaction: an operation at another
    // terminal still waiting to record the change then finds its record gone
    // and records nothing, and one that recorded first has ended it.
    std::optional<Db::Transaction> transaction;
    QList<QVariantMap> rows;
    try {
        Db::BriefWait brief(BriefWaitMs);
        transaction.emplace();
        rows = Db::rows(QStringLiteral("select ID,ChangeID,MemberNO,Operation,BlockNO,OldData,NewData,MemberData "
                                       "from PendingCardChange where CardSerial=? and coalesce(State,'')='' "
                                       "order by ID desc"),
                        {serialText(serial)});
    } catch (const Db::Error &e) {
        return unread(QStringLiteral("未能处理卡片上未完成的操作: "), e.reason());
    }
    if (rows.isEmpty())
        return {};

    Settling done;
    Books books;
    for (const QVariantMap &row : std::as_const(rows)) {
        const QString change = row.value(QStringLiteral("ChangeID")).toString();
        if (done.changes.isEmpty() || done.changes.last().change != change) {
            done.changes.append({change,
                                 row.value(QStringLiteral("MemberNO")).toString(),
                                 row.value(QStringLiteral("Operation")).toString(),
                                 {}});
            books = lookAtBooks(row.value(QStringLiteral("MemberData")), done.changes.last());
            if (!books.lookedUp)
                done.unsettled = true;
        }
        if (!books.lookedUp)
            continue; // the row stays for the next read
        if (books.moved) {
            done.kept << row.value(QStringLiteral("ID")).toLongLong();
            done.conflict = true;
            continue;
        }
        if (!settleBlock(serial, row, books, done)) {
            done.left = true;
            break;
        }
    }
    const QString refused = commitSettled(*transaction, done);
    if (!refused.isEmpty()) {
        // The record stands as it was: an operation still waiting to record
        // the change would record it. The change goes back onto the card, so
        // that card and record agree again, and the card waits for a read
        // the database takes.
        bool forward = true;
        for (auto it = done.putBack.crbegin(); it != done.putBack.crend(); ++it)
            forward = cardThere(serial) && putBack(it->first, it->second) && forward;
        transaction.reset();
        if (forward && !done.left)
            return unread(QStringLiteral("未能处理卡片上未完成的操作: "), refused);
        // A block left as it held before: the next read only ends its record.
        done.unsettled = true;
    }
    if (done.left)
        return {Outcome::CardLeft, QString()};
    const Outcome outcome = done.unsettled ? Outcome::Unsettled : done.conflict ? Outcome::Kept : Outcome::Clear;
    return {outcome, settledNote(done, refused)};
}

QString difference(const QString &member, const QXKVU::MemberCardData &card)
{
    using namespace QXKVU;
    std::optional<QVariantMap> row;
    try {
        row = MemberRow::figures(member);
    } catch (const Db::Error &) {
        return QString(); // the window says a refused read of the row itself
    }
    if (!row)
        return QString();
    struct Figure
    {
        int block;
        std::optional<qint32> onCard;
        const char *column;
    };
    const Figure figures[] = {{MemberCard::Balance, card.balance, "Balance"},
                              {MemberCard::Times, card.times, "Budget1"},
                              {MemberCard::Points, card.points, "Points1"}};
    QStringList lines;
    for (const Figure &f : figures) {
        if (!f.onCard)
            continue;
        const QString stored = row->value(QLatin1String(f.column)).toString();
        if (storedFigure(stored, f.block) == f.onCard)
            continue;
        const QByteArray onCard = MifareCard::valueBlock(*f.onCard, quint8(f.block));
        lines << blockName(f.block) + QStringLiteral(": 卡上 ") + blockFigure(f.block, onCard)
                     + QStringLiteral(", 会员资料中 ") + (stored.isEmpty() ? QStringLiteral("(空)") : stored)
                     + (f.block == MemberCard::Balance && !stored.isEmpty() ? QStringLiteral(" 元") : QString());
    }
    if (lines.isEmpty())
        return QString();
    lines.prepend(QStringLiteral("会员 ") + member + QStringLiteral(" 的卡片与会员资料不一致, 以卡片为准:"));
    lines << QStringLiteral("请联系管理员核对.");
    return lines.join(QLatin1Char('\n'));
}

bool bindingOpen(const QByteArray &serial)
{
    try {
        return Db::exists(QStringLiteral("select 1 from PendingCardChange where CardSerial=? and BlockNO=? and "
                                         "NewData=? and coalesce(State,'')=''"),
                          {serialText(serial), QXKVU::MemberCard::IssuerId, Session::SDID});
    } catch (const Db::Error &) {
        return false;
    }
}

} // namespace PendingCardChange
