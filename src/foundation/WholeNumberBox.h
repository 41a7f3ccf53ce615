#pragma once

class QLineEdit;

// Boxes of whole counts (times, points, gift quantities): only the digits 0
// to 9 and Backspace pass, and a "0" typed into an empty box is dropped, so
// a count never starts with 0.
void AttachWholeNumberBox(QLineEdit *edit);
