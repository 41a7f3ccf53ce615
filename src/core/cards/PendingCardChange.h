#pragma once
#include "QXKVU.h"
#include "foundation/Database.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The record, in table PendingCardChange, of a member card change under way:
// for each block the card edit is about to change, what it held and what it
// is about to hold, under the card's serial, its member number and the
// operation. The edit writes it (committed) before the card is touched; the
// operation deletes it in the transaction that records the operation, or the
// edit after a checked undo. A record that outlives its operation (the
// program stopped between the card write and the commit, the card left the
// reader before the undo, the answer to a write was lost) is settled the next
// time the card is read: the books never recorded the change, so the card
// goes back to what the record says it held, as long as no operation on the
// card has been recorded since (any recorded operation ends every open
// record of its card, and a member row that moved since keeps the card as
// it is). Settlement and operation each end the record under the database's
// write lock: whichever comes second finds it gone, and neither puts back a
// change the other recorded nor records one the other put back.
namespace PendingCardChange {

// Records that `block` of the card `serial` is about to go from `before` to
// `after` for `operation`. `change` is the key of the edit's record, made on
// its first block; a block recorded before keeps its first `before`. False
// when the database does not take it (then nothing may be written), with the
// operator's words for the refusal in `refusal`.
bool write(QString &change, const QByteArray &serial, const QString &operation, int block, const QByteArray &before,
           const QByteArray &after, QString &refusal);
// Deletes the record (nothing for an empty key). Throws Db::Error.
void end(const QString &change);
// Ends every open record of the card `serial`. Records kept for the
// administrator stay as they are (they never drive a card write). Throws
// Db::Error.
void endCard(const QByteArray &serial);

// Thrown inside an operation's transaction when the record of its card
// change no longer stands: the card was read at another terminal meanwhile,
// which put it back and ended the record. The operation records nothing; the
// card stays as that terminal left it.
class SettledElsewhere : public Db::Error
{
public:
    SettledElsewhere();
};
// Called inside the transaction that records an operation on the card
// `serial` (member operations, issue, cancel, replacement): ends the record
// of its change `change` (`blocks` rows, one per block it changed), and
// every other record left open on the card, so that nothing recorded before
// can put the card back once the books have moved on. Throws SettledElsewhere
// when a row of the change is gone, Db::Error as any statement.
void recorded(const QString &change, int blocks, const QByteArray &serial);

// What a window adds after saying that a card could not be put back.
QString settledAtNextRead();

// Test seam: runs when an operation has ended its record inside its
// transaction, just before the commit: the card is written, the books are
// not yet.
void setBeforeCommit(std::function<void()> seam);
void beforeCommit();

enum class Outcome {
    Clear,     // nothing was left, or everything was settled: read the card on
    Kept,      // some of it stays for the administrator (said in the note); the
               // card counts as it is
    Unsettled, // a block could not be read or put back: the card still holds
               // what the books never recorded and may not be used yet
    Unread,    // the record could not be read or settled (the database refused
               // it): the card is untouched and may not be used yet
    CardLeft,  // the card left during the settlement: wait for it again
};
struct Settlement
{
    Outcome outcome = Outcome::Clear;
    QString note; // what was done, for the operator; empty when nothing was left
};
// What a settlement does with one block of a record, by what the card holds
// now (`now`) against what the record says the block held before the change
// (`before`) and was about to hold (`after`); a value block is compared by
// its value alone. `books` is the member row's figure for the block as the
// card counts it, given for a record from before the member's figures were
// kept beside it (none otherwise, and for a block the row does not keep):
// the row must still hold what the block held before.
enum class BlockAction {
    EndRecord,       // the card holds what the block held before: the change
                     // never reached it, the record only ends
    KeepBooksMoved,  // the member row holds another figure than the block held
                     // before: kept for the administrator, the card as it is
    PutBack,         // the card holds the change: the block goes back to what
                     // it held before, and the record ends
    KeepCardChanged, // the card holds neither figure, changed in another way
                     // since: kept for the administrator, the card as it is
};
BlockAction blockAction(const QByteArray &before, const QByteArray &after, const QByteArray &now,
                        std::optional<qint32> books);

// The State of a record kept for the administrator: it stays in the table
// and never drives a card write again.
extern const QString KeptState;
// How long a look at the record waits for another program that holds the
// database (ms): a window that polls for a card answers at once.
extern int BriefWaitMs;
// Settles what is left recorded for the card on the reader, newest first,
// under the database's write lock (taken within the brief wait, or the card
// is not touched: Unread): the record is read again there, and the blocks
// put back and the record ended or kept are committed together, so that an
// operation still waiting at another terminal to record the change finds its
// record gone. When the database refuses that commit, what was put back gets
// the change again: card and record are as they were before the read.
// A change whose member row moved since it was recorded (an operation
// recorded on a terminal of an older version, a backup restored) changes
// no card: it is kept, and the note says what was found. Otherwise, block by
// block, on the card the record is for only (its serial checked before each
// read and each put-back): a block that holds the value it was about to hold
// is put back to the one it held before (checked by reading it back); a
// block that still holds that value only ends its record; a block that
// holds anything else is kept and the note names all three figures. A
// window says the note (PendingCardChangeWindow::settleCard).
Settlement settle();

// With nothing left to settle, the card is what the customer holds and
// counts; but a card whose balance, remaining times or points differ from
// the member's row (another terminal of an older version, an older backup
// restored) is never taken silently. The note naming both figures of each
// that differs, or the empty text when they agree (or there is no row). A
// window says it (PendingCardChangeWindow::tellDifference).
QString difference(const QString &member, const QXKVU::MemberCardData &card);

// Whether the binding of the card `serial` to this installation (its issuer
// id about to be written) was recorded and is still open: an issue of the
// card stopped before its member row was recorded. False when the database
// cannot say.
bool bindingOpen(const QByteArray &serial);

} // namespace PendingCardChange
