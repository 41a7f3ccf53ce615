#pragma once
#include "QXKVU.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The changes of the member card on the reader that are recorded before they
// reach the card, in the record of card changes (PendingCardChange), so that
// one cut off between the card and the books is settled at the card's next
// read: the binding of a blank card to this installation, and the edit of a
// member card by an operation. Like the rest of the card access, they run on
// the user-interface thread.
namespace QXKVU {

// How an issue binds its card (WriteDogID): what it names and asks, and what
// it is told back.
struct Binding
{
    // The operation that binds, as the record of card changes names it.
    QString operation = QStringLiteral("会员发卡");
    // Asked before a card of this installation that holds a balance, times
    // or points (or whose value blocks cannot be read) is bound again while
    // nothing says that its issue stopped: `held` names what it holds
    // ("余额 12.5 元, 余次 3, 积分 20"). True binds it; without the question
    // such a card is refused.
    std::function<bool(const QString &held)> bindOver;
    // Out: the serial of the card looked at (empty without a card).
    QByteArray serial;
    // Out: the key of the record of the binding, which the issue's own
    // transaction ends (PendingCardChange::recorded with one block).
    QString change;
    // Out: the database's refusal to record the binding, in the operator's
    // words; the card was not touched.
    QString refusal;
};
// Marks a blank card (block 1 all zero) as this installation's, in use, and
// gives its hexadecimal serial text; the empty text otherwise, with one beep
// for a card that is not blank. Before the card is touched, the binding is
// recorded in the record of card changes (the issue's own transaction ends
// it), so that a card whose issue stops before its member row is recorded is
// known as one. A card of this installation that is not stopped, no staff
// login card and has no member row under its number is bound again: at once
// when its issue was recorded and not ended or when its value blocks hold
// nothing, otherwise only when `bindOver` says so.
QString WriteDogID(Binding &binding);
// WriteDogID with the binding, asking nothing.
QString WriteDogID();
// A change of the member card on the reader that can be taken back. Each
// step opens the sector of its block, keeps what the block held before the
// first change, and is checked by reading the block back. undo() puts every
// kept block back as it was, on the same card only (value blocks by the
// reverse value step) and checks each by reading it back. The values a step
// leaves are what the card holds after the write: the member row records
// those, never a figure shown before. A block that cannot be read back after
// a change was sent to it (the card left the reader) holds what nobody
// knows: undo() without the card counts it as not put back.
//
// Before each change reaches the card, the edit records in the database
// (committed) what the block holds and what it is about to hold, under the
// card's serial, its member number and `operation`. The operation ends that
// record with recorded() inside the transaction that records it; a checked
// undo() ends it too. A record left behind (the program stopped, the card
// left before the undo, the answer to a write was lost) is settled the next
// time the card is read (settleCard). A step whose record cannot be stored
// is refused before the card is touched.
class CardEdit
{
public:
    // Notes the card on the reader: undo() touches that card only.
    // `operation` names the change in the record ("会员存款", "收银结算").
    explicit CardEdit(const QString &operation = QStringLiteral("写卡"));

    // Adds `amount` to a value block, or takes it off when negative; 0 only
    // reads the block. A block that holds less than is taken off is refused
    // (shortBlock() names it) and left as it was.
    bool add(int block, qint32 amount);
    bool setValue(int block, qint32 value);
    bool writeText(int block, const QString &text);
    // Keeps what a block holds before a routine of its own changes it; the
    // value of a value block is then known.
    bool keep(int block);
    // blankCard(), with every kept block read back afterwards (a block that
    // cannot be is unknown, as after any other step); true when the card is
    // blank.
    bool blank();
    // Refuses the change after a look at the card (e.g. a value kept that
    // does not allow it): `note` says why; failedNote() gives it.
    void refuse(const QString &note);

    // What a value block held when last read: after the last step, or as
    // undo() left it.
    std::optional<qint32> value(int block) const;
    // The value block that held less than a step took off; -1 when none.
    int shortBlock() const { return m_short; }

    // Puts every kept block back; true when the card reads back as before
    // (the record of the change then ends). After settledElsewhere() it does
    // nothing and gives true: the card was put back there and may have been
    // used since.
    bool undo();
    // Ends the record of the change, and every other record left open on
    // this card: called inside the transaction that records the operation,
    // so that both are committed together and nothing recorded before can
    // put the card back afterwards. Throws Db::Error as any statement, and
    // PendingCardChange::SettledElsewhere when the card was read at another
    // terminal meanwhile, which put it back and ended the record: the
    // operation then records nothing.
    void recorded();
    // Whether recorded() found the change put back at another terminal.
    bool settledElsewhere() const { return m_settledElsewhere; }
    // After an undo() that failed: each block not back as it was, with what
    // it holds (as far as it could be read) and what it held; then, as the
    // change was recorded, that the card's next read puts it back.
    QString notRestored() const { return m_notRestored; }

    // The operator's note after a step failed and undo() ran: the block short
    // of value, the refusal, or that the card could not be put back (naming
    // the member and what the card holds); the empty text for a plain write
    // failure with the card back as it was (the caller has its own text).
    // `what` names the operation ("操作", "结算", "消费").
    QString failedNote(const QString &member, const QString &what) const;
    // Whether the database refused to record the change before the card was
    // written: the card holds (after undo()) what it held, the books too.
    bool unrecorded() const { return m_unrecorded; }
    // The note after the database failed (`reason`, in the database layer's
    // words) and undo() put the card back, or after the change was put back
    // at another terminal (settledElsewhere()).
    QString undoneNote(const QString &member, const QString &what, const QString &reason = QString()) const;
    // The note after the database failed (`reason`) and undo() could not put
    // the card back: nothing was recorded, `figures` (a line saying what the
    // operation would have done, or empty), what the card holds now and that
    // its next read puts it back (notRestored()); the operator reads the card
    // again before trying again.
    QString notPutBackNote(const QString &member, const QString &what, const QString &reason,
                           const QString &figures = QString()) const;

private:
    struct Kept
    {
        int block;
        QByteArray bytes;
        std::optional<qint32> value; // a value block's value
    };
    bool open(int block);
    // Reads a block's bytes (and value) into what the edit knows of it.
    bool reread(int block);
    // Reads a block back after a change was sent to it; when that fails the
    // edit no longer knows what the block holds.
    bool readBack(int block);
    // What the block holds is unknown from here on.
    void forget(int block);
    const Kept *kept(int block) const;
    bool restore(const Kept &kept);
    QString describe(const Kept &kept) const;
    // Records what the block is about to hold before the change is sent to
    // the card; false (the step refused) when the database does not take it.
    bool announce(int block, const QByteArray &after);
    void forgetRecord();

    QByteArray m_serial;
    QString m_operation;
    QString m_change;                // the key of this edit's record; empty until the first change
    QList<int> m_recorded;           // the blocks that have a row in that record
    bool m_settledElsewhere = false; // put back at another terminal before the operation was recorded
    bool m_unrecorded = false;       // a record could not be stored: nothing further was sent
    QString m_unrecordedReason;      // the database's refusal of that record, in the operator's words
    QList<Kept> m_kept;
    QHash<int, qint32> m_values;
    QHash<int, QByteArray> m_bytes; // what each kept block held when last read
    int m_short = -1;
    QString m_refusal;
    QString m_notRestored;
};

} // namespace QXKVU
