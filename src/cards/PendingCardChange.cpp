#include "PendingCardChange.h"

#include "MifareCard.h"
#include "QXKVU.h"
#include "ReaderLibrary.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"
#include "foundation/TextMessage.h"

#include <QStringList>
#include <QUuid>

#include <cmath>

namespace PendingCardChange {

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

// One change (one operation) as the note tells it.
struct Told
{
    QString change, member, operation;
    QStringList lines;
};

} // namespace

bool write(QString &change, const QByteArray &serial, const QString &operation, int block, const QByteArray &before,
           const QByteArray &after, QString &refusal)
{
    try {
        if (change.isEmpty())
            change = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString next = QString::fromLatin1(after.toHex());
        if (Db::exec(QStringLiteral("update PendingCardChange set NewData=? where ChangeID=? and BlockNO=?"),
                     {next, change, block})
                .numRowsAffected()
            > 0)
            return true;
        Db::exec(QStringLiteral("insert into PendingCardChange(ChangeID,CardSerial,MemberNO,Operation,BlockNO,OldData,"
                                "NewData,AddDatetime) values(?,?,?,?,?,?,?,?)"),
                 {change, serialText(serial), QXKVU::MemberNumber(serial), operation, block,
                  QString::fromLatin1(before.toHex()), next, Clock::nowText()});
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

Settlement Settle()
{
    using namespace QXKVU;
    QByteArray serial;
    if (!Db::isOpen() || rf_card(icdev, 0, serial) != 0)
        return {};
    QList<QVariantMap> rows;
    try {
        rows = Db::rows(QStringLiteral("select ID,ChangeID,MemberNO,Operation,BlockNO,OldData,NewData "
                                       "from PendingCardChange where CardSerial=? order by ID desc"),
                        {serialText(serial)});
    } catch (const Db::Error &e) {
        return {Outcome::Kept, QStringLiteral("对不起, 未能查询卡片是否有未完成的操作: ") + e.reason()
                                   + QStringLiteral("\n请稍后重新读卡.")};
    }
    if (rows.isEmpty())
        return {};

    CardEdit card;
    QList<Told> changes;
    QList<qint64> ended;
    bool conflict = false, unsettled = false;
    for (const QVariantMap &row : std::as_const(rows)) {
        const QString change = row.value(QStringLiteral("ChangeID")).toString();
        const int block = row.value(QStringLiteral("BlockNO")).toInt();
        const QByteArray before = QByteArray::fromHex(row.value(QStringLiteral("OldData")).toByteArray());
        const QByteArray after = QByteArray::fromHex(row.value(QStringLiteral("NewData")).toByteArray());
        if (changes.isEmpty() || changes.last().change != change)
            changes.append({change, row.value(QStringLiteral("MemberNO")).toString(),
                            row.value(QStringLiteral("Operation")).toString(), {}});
        QStringList &lines = changes.last().lines;
        const QString name = BlockName(block) + QStringLiteral(": ");
        const QString was = BlockFigure(block, before);
        const QString meant = BlockFigure(block, after);

        QByteArray now;
        if (!Authenticate(SectorOf(block)) || rf_read(icdev, static_cast<quint8>(block), now) != 0) {
            if (!cardThere(serial))
                return {Outcome::CardLeft, QString()};
            lines << name + QStringLiteral("未能读取, 未能处理");
            unsettled = true;
            continue;
        }
        const QString held = BlockFigure(block, now);
        if (holds(now, before)) {
            // The change never reached the card.
            lines << name + (was.isEmpty() ? QStringLiteral("未改动") : QStringLiteral("卡上仍为 ") + was)
                         + QStringLiteral(", 无需恢复");
            ended << row.value(QStringLiteral("ID")).toLongLong();
        } else if (holds(now, after)) {
            if (card.putBack(block, before)) {
                lines << name
                             + (was.isEmpty() ? QStringLiteral("已恢复")
                                              : QStringLiteral("已由 ") + meant + QStringLiteral(" 恢复为 ") + was);
                ended << row.value(QStringLiteral("ID")).toLongLong();
            } else {
                if (!cardThere(serial))
                    return {Outcome::CardLeft, QString()};
                lines << name + QStringLiteral("未能恢复") + (was.isEmpty() ? QString() : QStringLiteral("为 ") + was);
                unsettled = true;
            }
        } else {
            // Neither figure: the card was changed in another way since.
            if (was.isEmpty())
                lines << name + QStringLiteral("卡上既非原值, 也非应写入的值");
            else
                lines << name + QStringLiteral("原为 ") + was + QStringLiteral(", 应写入 ") + meant
                             + QStringLiteral(", 卡上现为 ") + (held.isEmpty() ? QStringLiteral("其他") : held);
            conflict = true;
        }
    }
    for (qint64 id : std::as_const(ended)) {
        try {
            Db::exec(QStringLiteral("delete from PendingCardChange where ID=?"), {id});
        } catch (const Db::Error &) {
            // Found again at the next read: the card then holds the value
            // the record starts from, which only ends it.
        }
    }

    QStringList note;
    for (const Told &told : std::as_const(changes)) {
        note << QStringLiteral("会员 ") + told.member + QStringLiteral(" 的上次操作 \"") + told.operation
                    + QStringLiteral("\" 未完成, 未记入账目:");
        note += told.lines;
    }
    if (conflict)
        note << QStringLiteral("以上数值无法自动处理, 记录已保留, 请记下以上信息并联系管理员.");
    else if (unsettled)
        note << QStringLiteral("请重新读卡; 如仍不能处理, 请联系管理员.");
    else
        note << QStringLiteral("卡片与账目现已一致.");
    return {conflict || unsettled ? Outcome::Kept : Outcome::Clear, note.join(QLatin1Char('\n'))};
}

bool SettleCard(QWidget *parent, QString *told, bool selfClosing)
{
    const Settlement settled = Settle();
    if (settled.outcome == Outcome::CardLeft)
        return false;
    if (!settled.note.isEmpty() && !(told && *told == settled.note)) {
        if (told)
            *told = settled.note;
        TextMessage::Log(settled.note);
        if (selfClosing)
            Dialogs::note(parent, settled.note);
        else
            Dialogs::warning(parent, settled.note);
    }
    return true;
}

QString Difference(const QString &member, const QXKVU::MemberCardData &card)
{
    using namespace QXKVU;
    std::optional<QVariantMap> row;
    try {
        row = Db::row(QStringLiteral("select Balance,Budget1,Points1 from CustomerInfo where CardsName1=?"), {member});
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
        const double number = Decimal::value(stored);
        const std::optional<qint32> books =
            f.block == MemberCard::Balance ? Cents(number) : std::optional<qint32>(qint32(std::llround(number)));
        if (books == f.onCard && (f.block == MemberCard::Balance || number == std::floor(number)))
            continue;
        const QByteArray onCard = MifareCard::valueBlock(*f.onCard, quint8(f.block));
        lines << BlockName(f.block) + QStringLiteral(": 卡上 ") + BlockFigure(f.block, onCard)
                     + QStringLiteral(", 会员资料中 ") + (stored.isEmpty() ? QStringLiteral("(空)") : stored)
                     + (f.block == MemberCard::Balance && !stored.isEmpty() ? QStringLiteral(" 元") : QString());
    }
    if (lines.isEmpty())
        return QString();
    lines.prepend(QStringLiteral("会员 ") + member + QStringLiteral(" 的卡片与会员资料不一致, 以卡片为准:"));
    lines << QStringLiteral("请联系管理员核对.");
    return lines.join(QLatin1Char('\n'));
}

void TellDifference(QWidget *parent, const QString &member, const QXKVU::MemberCardData &card)
{
    const QString note = Difference(member, card);
    if (note.isEmpty())
        return;
    TextMessage::Log(note);
    Dialogs::warning(parent, note);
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
