/*
 * Turns pending card-change settlement and card differences into user messages, logging each note
 * before showing it.
 */
#include "PendingCardChangeWindow.h"

#include "cards/PendingCardChange.h"
#include "foundation/Dialogs.h"
#include "foundation/TextMessage.h"

namespace PendingCardChangeWindow {

bool settleCard(QWidget *parent, QString *told, bool selfClosing)
{
    using PendingCardChange::Outcome;
    const PendingCardChange::Settlement settled = PendingCardChange::settle();
    // The card was taken away: false with no note, so the caller keeps waiting.
    if (settled.outcome == Outcome::CardLeft)
        return false;
    // With told given, a note equal to the last one is not logged or shown again on later polls;
    // selfClosing chooses a note over a warning.
    if (!settled.note.isEmpty() && !(told && *told == settled.note)) {
        if (told)
            *told = settled.note;
        TextMessage::log(settled.note);
        if (selfClosing)
            Dialogs::note(parent, settled.note);
        else
            Dialogs::warning(parent, settled.note);
    }
    // Any other outcome returns false after its note.
    return settled.outcome == Outcome::Clear || settled.outcome == Outcome::Kept;
}

void tellDifference(QWidget *parent, const QString &member, const QXKVU::MemberCardData &card)
{
    const QString note = PendingCardChange::difference(member, card);
    if (note.isEmpty())
        return;
    TextMessage::log(note);
    Dialogs::warning(parent, note);
}

} // namespace PendingCardChangeWindow
