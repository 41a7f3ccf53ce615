#pragma once

class QLineEdit;

// Boxes of whole counts (times, points, gift quantities): only the digits 0
// to 9 and Backspace pass, and a "0" typed where it would be the first
// character (into an empty box, before the digits, over a selection that
// starts the text) is dropped, so a count never starts with 0. Text pasted,
// dropped or committed by an input method must be digits too, so a count
// never carries a sign, and loses the zeros it starts with.
void attachWholeNumberBox(QLineEdit *edit);
