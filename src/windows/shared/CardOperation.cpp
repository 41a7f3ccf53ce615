/*
 * Runs one change of a member's card as a fixed sequence. First an optional yes/no question, then
 * the KillCard or SetCardInfo dialog waiting for a card, then a check that the card's number is
 * the member's. After that, MemberRow::change on a CardEdit, a warning when that failed, and the
 * caller's `done` hook on success. Each early exit returns its own Outcome, so callers can tell
 * declined, cancelled, mismatched and failed runs apart.
 */
#include "CardOperation.h"

#include "cards/KillCard.h"
#include "cards/SetCardInfo.h"
#include "foundation/Dialogs.h"

namespace CardOperation {

bool waitForCard(QWidget *parent, Wait wait, QString &number)
{
    if (wait == Wait::Cancel) {
        KillCard dialog(parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // After the dialog is accepted, the number is read from the dialog class's static.
        number = KillCard::Kill_ICUID;
        return true;
    }
    SetCardInfo dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    number = SetCardInfo::Set_ICUID;
    return true;
}

Result run(QWidget *parent, const Steps &steps)
{
    if (!steps.question.isEmpty() && !Dialogs::question(parent, steps.question, steps.questionCaption))
        return {Outcome::Declined};
    QString number;
    if (!waitForCard(parent, steps.wait, number))
        return {Outcome::Cancelled};
    // Checked before any change, so a wrong card only beeps and tells the operator.
    if (steps.checkNumber && number != steps.change.member) {
        QXKVU::beep();
        Dialogs::tell(parent, steps.mismatch);
        return {Outcome::Mismatch};
    }
    QXKVU::CardEdit card(steps.title);
    const MemberRow::Result result = MemberRow::change(card, steps.change);
    if (result.outcome != MemberRow::Outcome::Done) {
        // Nothing was recorded. A card that cannot be put back now is put
        // back at its next read, which the next try starts with.
        Dialogs::warning(parent, result.note);
        // MemberRow's CardFailed keeps its own outcome. Any other failure is reported as
        // DatabaseFailed, with asItWas passed through.
        return {result.outcome == MemberRow::Outcome::CardFailed ? Outcome::CardFailed : Outcome::DatabaseFailed,
                result.asItWas};
    }
    if (steps.done)
        steps.done(card);
    return {Outcome::Done};
}

} // namespace CardOperation
