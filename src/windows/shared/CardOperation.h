#pragma once
#include "cards/MemberRow.h"
#include "foundation/OperatorNote.h"

#include <QString>

#include <functional>

class QWidget;

// One change of a member's card and the books together, as the operator
// goes through it: the question, the wait for the card, the check that it
// is the member's, then card and books through MemberRow::change(), the
// note when that failed, and the outputs (receipt, text message) once it
// was recorded. The member windows (through MemberCardWindow), counted
// times and the counter's member sale all run it, so that the operator meets
// the same steps in the same order everywhere.
namespace CardOperation {

// The window that waits for the card: the write-wait window ("准备写卡"),
// or the cancel-card window ("准备销卡") of a card about to be cancelled
// or stopped.
enum class Wait { Write, Cancel };

struct Steps
{
    // Asked first (Yes goes on); none when empty, as after the counter's own
    // question.
    QString question, questionCaption;
    Wait wait = Wait::Write;
    // The operation as the record of the card change names it (CardEdit).
    QString title;
    // Whether the card must carry change.member: a sale that leaves the
    // card as it is takes any card of the member.
    bool checkNumber = true;
    // Said (after a beep) when another card was presented.
    OperatorNote mismatch;
    // The member's card and books: change.member is the member number.
    MemberRow::Change change;
    // After everything was recorded: the receipt and the text message, from
    // the card as the edit left it (what it holds after the write), never
    // from what was read before.
    std::function<void(const QXKVU::CardEdit &card)> done;
};

enum class Outcome { Declined, Cancelled, Mismatch, CardFailed, DatabaseFailed, Done };
struct Result
{
    Outcome outcome = Outcome::Done;
    // After CardFailed: the card is as the window read it (MemberRow::Result).
    bool asItWas = false;
};

// Runs the steps over `parent`. Nothing is recorded unless the card was
// written; a failure is said as a warning with what was and was not
// recorded (MemberRow's note).
Result run(QWidget *parent, const Steps &steps);

// Waits for the member's card in the window `wait` names; true with the
// member number of the card presented, false when the operator cancelled.
bool waitForCard(QWidget *parent, Wait wait, QString &number);

} // namespace CardOperation
