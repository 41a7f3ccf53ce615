#pragma once
#include "cards/QXKVU.h"

#include <QString>

class QWidget;

// What a window says of a card it is about to read or has just read: the
// settlement of a change left on the card (PendingCardChange::settle) and a
// card that differs from the member's row (PendingCardChange::difference).
namespace PendingCardChangeWindow {

// Settles the card on the reader: the note (if any) is shown over `parent`
// as a warning and written to the log, unless it is the same as `*told`,
// the note said last (a window polling the same card). False when the card
// may not be taken now (it left, a block could not be put back, the record
// could not be read): the caller waits for the card again or reads it again
// later. `selfClosing`: the usual self-closing note instead (a terminal
// nobody attends).
bool settleCard(QWidget *parent, QString *told = nullptr, bool selfClosing = false);

// The difference of the card just read from the member's row, said over
// `parent` as a warning and written to the log; nothing when they agree.
void tellDifference(QWidget *parent, const QString &member, const QXKVU::MemberCardData &card);

} // namespace PendingCardChangeWindow
