#pragma once
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class QDateTime;
class QObject;

// Posting one sale of the counter's cart, shared by the counter's own
// checkout and the payment window. A member sale writes the card first
// (points added, balance taken off), checks that the write happened, then
// records the member row, the sale and its lines in one transaction. A walk-in
// sale records the sale and its lines in one transaction. The same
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
    Posted,         // card (if any) and database written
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
std::optional<double> CartTotal(const QList<double> &amounts);

// Posts the sale. A cart whose lines do not sum exactly within the range of
// amounts is refused first, with nothing written. Its serial is "CP" +
// yyyymmddhhmmss of the moment posting begins, or of the next second that no
// other sale holds; a posted sale gives it in `serial` (the 14 digits, without
// "CP"). For a member sale
// it first waits for the member's card in the write-wait dialog; the member
// row then records the balance and points the card holds after the write,
// not the figures the counter read before. A walk-in sale whose database
// write fails shows the caller's `walkInFailure` with the reason; a member
// sale whose database write fails puts the card back and says nothing was
// recorded, or, when the card cannot be put back, says so too, with the
// member, the amounts and what the card holds until its next read puts it
// back. Either way the cart stays for another try. A posted sale gives its
// lines in `sold` (for the receipt: the cart is empty by then).
Result Post(QObject *parent, const Sale &sale, QString &serial, QList<QVariantMap> &sold);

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
QString RecordCountedUse(const CountedUse &use, const QDateTime &moment);

} // namespace SalePosting
