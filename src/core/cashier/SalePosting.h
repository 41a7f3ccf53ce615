#pragma once
#include "cards/MemberRow.h"
#include "foundation/OperatorNote.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class QDateTime;

// Posting one sale of the counter's cart, shared by the counter's own
// checkout and the payment window. A member sale writes the card first
// (points added, balance taken off), checks that the write happened, then
// records the member row, the sale and its lines in one transaction. A walk-in
// sale records the sale and its lines in one transaction. The window that
// posts (SalePostingWindow) waits for the card and says the notes. The same
// transaction empties the cart (ConsumerTempTable): a sale that is recorded
// leaves no line on the counter, one that is not keeps the cart whole.
namespace SalePosting {

struct Sale
{
    QString memberNo;   // empty for a walk-in sale
    QString memberName;
    QString total, favourable, paid; // the counter's three amount boxes
    QString points;                  // points the sale earns (member sale)
    QString cash, bankCard, memberCard; // tenders as recorded
    QString walkInFailure; // the window's note when the database refuses a walk-in sale
};

enum class Result {
    Posted,         // card (if any) and database written; or, from check(), the sale may go on
    Cancelled,      // the card dialog was cancelled: nothing written
    Mismatch,       // another card was presented: warned, nothing written
    CardFailed,     // the card could not be written: nothing recorded; said, with what the card
                    // held before when it could not be put back
    Refused,        // a member sale the database refused: nothing recorded, said; the card was put back, or
                    // is put back at its next read
    DatabaseFailed, // a walk-in sale the database refused: nothing recorded, said with the reason
    BeyondRange     // the cart's lines sum beyond the range of amounts: nothing written, said
};

// The total of a cart: the sum of its lines' amounts (Qs * UnitPrice), when
// it is exact and within the range of amounts; none when it is not, as no
// total may leave a line out.
std::optional<double> cartTotal(const QList<double> &amounts);

// The checks before anything is written: a cart whose lines do not sum
// exactly within the range of amounts (BeyondRange), a member sale whose
// card payment or points the card cannot hold (CardFailed); each with its
// self-closing note in `note`. Posted when the sale may go on.
Result check(const Sale &sale, OperatorNote &note);

// The sale's serial is "CP" + yyyymmddhhmmss of `moment`, the moment posting
// began, or of the next second that no other sale holds; a posted sale gives
// it in `serial` (the 14 digits, without "CP") and its lines in `sold` (for
// the receipt: the cart is empty by then). A sale not recorded leaves the
// cart for another try.

// Records a walk-in sale. When the database refuses it: DatabaseFailed,
// with the caller's `walkInFailure` and the reason in `note` (a warning).
Result postWalkIn(const Sale &sale, const QDateTime &moment, QString &serial, QList<QVariantMap> &sold,
                  OperatorNote &note);

// Whether a member sale changes the card: one paid wholly in cash or by bank
// card that earns no points leaves the card, and the member's balance and
// points, as they are, and any card of the member will do.
bool changesCard(const Sale &sale);
// The change of card and books of a member sale, for MemberRow::change()
// on the member's card: points added and the card payment taken off, then
// the sale recorded with the member row holding the balance and points the
// card holds after the write, not the figures the counter read before. Its
// statements give the serial and the lines sold in `serial` and `sold`,
// which must outlive it. When the change fails, its note says what was and
// was not recorded, with the member and the amounts.
MemberRow::Change memberChange(const Sale &sale, const QDateTime &moment, QString &serial, QList<QVariantMap> &sold);

// One use of counted times, as its record keeps it.
struct CountedUse
{
    QString member;   // the member number, "-" for a walk-in use
    QString name;     // the member's name, "非会员制" for a walk-in use
    QString cardType;
    QString times;    // the times taken off
};
// Records a use of counted times (here or at the unattended terminal) inside
// the caller's transaction, which holds the write lock, so no other terminal
// takes its serial meanwhile: "TCP" + yyyymmddhhmmss of `moment`, or of the
// next second that no other use holds; it is returned. The use is stamped
// with `moment` itself, which the shift hand-over counts by.
QString recordCountedUse(const CountedUse &use, const QDateTime &moment);

} // namespace SalePosting
