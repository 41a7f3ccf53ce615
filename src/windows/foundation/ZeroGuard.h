#pragma once

class QKeyEvent;
class QLineEdit;

// Amount boxes that start at "0": a typed character that would leave the box
// starting with a 0 followed by a digit is refused, so that "05" cannot be
// typed (a "5" typed after a lone "0", or over the "1" of "10"). The box's
// text is selected whenever the focus moves into it (Tab, Enter or a blank
// that moves on, a click of a window handing the focus over), so the digits
// typed next replace the "0".
// Goes with the numeric key filter.
void attachZeroGuard(QLineEdit *edit);

// Whether a key changes an edit box's text: a character, Backspace or Delete.
// Enter, Tab, Esc and the function keys do not.
bool typesText(const QKeyEvent *key);
