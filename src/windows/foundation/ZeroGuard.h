#pragma once

class QKeyEvent;
class QLineEdit;

// Amount boxes that start at "0": while the box holds exactly "0" and nothing
// is selected, every typed character but the point is refused (a "5" typed
// before or after the "0"); and a typed character that would leave the box
// starting with a 0 followed by a digit is refused (over the "1" of "10",
// after the 0 of "0.5"), so that "05" cannot be typed. The box's text is
// selected whenever the focus moves into it (Tab, Enter or a blank that
// moves on, a click of a window handing the focus over), so the digits
// typed next replace the "0".
// Goes with the numeric key filter.
void attachZeroGuard(QLineEdit *edit);

// Whether a key changes an edit box's text: a character, Backspace or Delete.
// Enter, Tab, Esc and the function keys do not.
bool typesText(const QKeyEvent *key);
