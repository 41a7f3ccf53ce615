#pragma once
#include "CardEdit.h"
#include "QXKVU.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

// The member's row (table CustomerInfo) as the card operations read and
// record it. The balance, counted times and points of a row (Balance, Budget1,
// Points1) are written here and nowhere else: after a card change they are
// what the card holds after the write, recorded in the transaction that ends
// the record of the change, so that card and row move together; at an issue
// or a replacement they are what the new card was written with.
//
// change() is the one way a card operation changes card and books together:
// the card steps, checked; then one transaction with the operation's
// statements, the row's figures and the end of the record of the change; and
// when anything fails, the card put back and the note that says what was and
// was not recorded. It shows nothing itself: the window says the note.
namespace MemberRow {

enum class Photo { Without, With };
// The member's row, every column (the photo only when asked: it is read only
// where one member's photo is shown); none when the member has no row.
// Throws Db::Error.
std::optional<QVariantMap> read(const QString &member, Photo photo = Photo::Without);
// The balance, times and points the row holds (Balance, Budget1, Points1),
// as stored; none when the member has no row. Throws Db::Error.
std::optional<QVariantMap> figures(const QString &member);

// Inside the transaction that records a card operation: writes into the
// member's row the balance, times and points the card holds after the change,
// each as the edit read it back (a value block the change never read leaves
// its figure as the row holds it), then ends the record of the change
// (CardEdit::recorded()). Throws Db::Error, and
// PendingCardChange::SettledElsewhere when the change was put back at
// another terminal meanwhile.
void recordFigures(const QString &member, QXKVU::CardEdit &card);

// The row of a member whose card was just issued with `card`: the columns
// given (the key excepted) and the card's starting balance, times and points.
// A row left under the number by an earlier member is written over (columns
// not given keep what it holds); otherwise the row is added. Throws
// Db::Error.
void saveIssued(const QString &member, const QList<QPair<QString, QVariant>> &columns,
                const QXKVU::MemberCardContent &card);

// Inside the transaction that records a card written whole with `card`
// (writeMemberCard, which reads every value back, without a failed sector):
// writes into the member's existing row the balance, times and points the
// card now holds. A replacement records the new card's figures so. Throws
// Db::Error.
void recordWritten(const QString &member, const QXKVU::MemberCardContent &card);

// A change of the member card on the reader and of the books together.
struct Change
{
    QString member; // the member number of the card
    QString what;   // how the notes name the operation ("操作", "结算", "消费")
    // The card steps, through the edit; true when all succeeded. Empty: the
    // card is not changed (the record of changes left open on it still ends).
    std::function<bool(QXKVU::CardEdit &card)> writeCard;
    // The operation's own statements, in the transaction that records the
    // row's figures (a Db::Error rolls everything back).
    std::function<void()> statements;
    // The note after a card step failed with the card back as it was and
    // nothing else to say.
    QString writeFailed;
    // What the operation would have done, on one line ("提现金额: 5 元"),
    // named when the database refused and the card could not be put back;
    // empty when the card's own blocks say it all.
    QString figures;
};

enum class Outcome {
    Done,           // the card written and everything recorded
    CardFailed,     // a card step failed: nothing recorded, the card put back (now or at its next read)
    DatabaseFailed, // the database refused: nothing recorded, the card put back (now or at its next read)
};
struct Result
{
    Outcome outcome = Outcome::Done;
    QString note; // for the operator, after a failure
    // After CardFailed: the database refused to record the change before the
    // card was touched, so card and books are as the window read them.
    bool asItWas = false;
    // After DatabaseFailed: the card is back as it was now, not only at its
    // next read.
    bool putBack = false;
};

// Runs the card steps (one beep after them, when there are any), and when
// they succeeded, commit(). A failed step puts the card back and records
// nothing.
Result change(QXKVU::CardEdit &card, const Change &change);
// The books' side of a change whose card steps succeeded: the statements,
// the row's figures (recordFigures()) and the end of the record in one
// transaction. When the database refuses (or the change was put back at
// another terminal meanwhile), nothing is recorded and the card goes back
// while it is on the reader, or at its next read: the note says which.
Result commit(QXKVU::CardEdit &card, const Change &change);

} // namespace MemberRow
