#include "MemberRow.h"

#include "foundation/Database.h"

#include <QStringList>

namespace MemberRow {

namespace {

// Every column of the row but the photo, in the row's order.
const QString kColumns = QStringLiteral(
    "CardsName1, pass1, CardsType1, Levels, CName1, sex1, IDNumber1, TEL1, Email1, Add1, Description1, Birthday1, "
    "ActivationDate1, Validity1, Balance, Budget1, Discount, Points1, Operator1");

// The figures of the row, each with the value block it follows and the
// field an issue writes that block from.
struct Figure
{
    int block;
    const char *column;
    qint32 QXKVU::MemberCardContent::*written;
};
constexpr Figure kFigures[] = {
    {QXKVU::MemberCard::Balance, "Balance", &QXKVU::MemberCardContent::balance},
    {QXKVU::MemberCard::Times, "Budget1", &QXKVU::MemberCardContent::times},
    {QXKVU::MemberCard::Points, "Points1", &QXKVU::MemberCardContent::points},
};

// A figure as the row holds it, as the windows show the card's: the balance
// in yuan (cents as the shortest decimal), times and points as whole numbers.
QString figureText(int block, qint32 value)
{
    return block == QXKVU::MemberCard::Balance ? QXKVU::centsText(value) : QString::number(value);
}

// The figures a card was written with, as the row holds them.
void appendWritten(QStringList &names, QVariantList &values, const QXKVU::MemberCardContent &card)
{
    for (const Figure &figure : kFigures) {
        names << QLatin1String(figure.column);
        values << figureText(figure.block, card.*figure.written);
    }
}

// Sets the columns named of the member's row.
void updateRow(const QString &member, const QStringList &names, QVariantList values)
{
    Db::exec(QStringLiteral("update CustomerInfo set ") + names.join(QStringLiteral("=?,"))
                 + QStringLiteral("=? where CardsName1=?"),
             values << member);
}

} // namespace

std::optional<QVariantMap> read(const QString &member, Photo photo)
{
    return Db::row(QStringLiteral("select ") + kColumns
                       + (photo == Photo::With ? QStringLiteral(", MPhoto") : QString())
                       + QStringLiteral(" from CustomerInfo where CardsName1=?"),
                   {member});
}

std::optional<QVariantMap> figures(const QString &member)
{
    return Db::row(QStringLiteral("select Balance,Budget1,Points1 from CustomerInfo where CardsName1=?"), {member});
}

void recordFigures(const QString &member, QXKVU::CardEdit &card)
{
    QStringList names;
    QVariantList values;
    for (const Figure &figure : kFigures) {
        if (const std::optional<qint32> value = card.value(figure.block)) {
            names << QLatin1String(figure.column);
            values << figureText(figure.block, *value);
        }
    }
    if (!names.isEmpty())
        updateRow(member, names, values);
    card.recorded();
}

void saveIssued(const QString &member, const QList<QPair<QString, QVariant>> &columns,
                const QXKVU::MemberCardContent &card)
{
    QStringList names;
    QVariantList values;
    for (const auto &[name, value] : columns) {
        names << name;
        values << value;
    }
    appendWritten(names, values, card);
    if (Db::exists(QStringLiteral("select 1 from CustomerInfo where CardsName1=?"), {member})) {
        updateRow(member, names, values);
    } else {
        Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,") + names.join(QLatin1Char(','))
                     + QStringLiteral(") values(?") + QStringLiteral(",?").repeated(names.size()) + QStringLiteral(")"),
                 QVariantList{member} + values);
    }
}

void recordWritten(const QString &member, const QXKVU::MemberCardContent &card)
{
    QStringList names;
    QVariantList values;
    appendWritten(names, values, card);
    updateRow(member, names, values);
}

Result change(QXKVU::CardEdit &card, const Change &change)
{
    if (change.writeCard) {
        const bool written = change.writeCard(card);
        QXKVU::beep();
        if (!written) {
            // Nothing is recorded for a card that was not written. Unless the
            // database refused the change before the card was touched, what
            // was read before may no longer be what the card holds.
            Result result;
            result.outcome = Outcome::CardFailed;
            result.asItWas = card.undo() && card.unrecorded();
            result.note = card.failedNote(change.member, change.what);
            if (result.note.isEmpty())
                result.note = change.writeFailed;
            return result;
        }
    }
    return commit(card, change);
}

Result commit(QXKVU::CardEdit &card, const Change &change)
{
    try {
        Db::Transaction transaction;
        if (change.statements)
            change.statements();
        recordFigures(change.member, card);
        transaction.commit();
    } catch (const Db::Error &e) {
        // Nothing was recorded. The card goes back to what the books still
        // hold while it is on the reader, or else at its next read (unless
        // it was put back at another terminal while this transaction
        // waited).
        Result result;
        result.outcome = Outcome::DatabaseFailed;
        result.putBack = card.undo();
        result.note = result.putBack ? card.undoneNote(change.member, change.what, e.reason())
                                     : card.notPutBackNote(change.member, change.what, e.reason(), change.figures);
        return result;
    }
    return {};
}

} // namespace MemberRow
