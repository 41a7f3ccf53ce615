#pragma once
#include "FunctionLibrary.h"

#include <initializer_list>

class QLineEdit;
class QWidget;

// The filters that put FunctionLibrary's rules of what a box takes on the
// edit boxes of the windows.
namespace FunctionLibrary {

// Installs MxFormatKeyPress on an edit box, and makes the box refuse any
// other change (paste, drag and drop, input method) whose result
// NumericTextAllowed refuses. Text set by the program is not checked.
void AttachNumericFilter(QLineEdit *edit, int decimals);
// Boxes that take digits only (Backspace and navigation pass); as above, a
// change by other ways than keys that leaves anything but digits is refused,
// so no sign or point can be pasted in.
void AttachDigitsFilter(QLineEdit *edit);

// The text a typed character leaves in a box: the box's selection replaced
// by it, or it put in at the caret. Key rules judge a key by this text.
QString TextAfterKey(const QLineEdit *edit, const QString &typed);

// Refuses (true) an amount beyond Decimal::MaxAmount in any of the boxes,
// with the note of Decimal::beyondAmountRange(); the first such box gets the
// focus with its text selected. A text that is no number is left to the
// window's own checks.
bool RefuseAmountBeyondRange(QWidget *window, std::initializer_list<QLineEdit *> boxes);

// Makes a box keep TypedText of every change the operator makes, whichever
// way it comes (typing, paste, drag and drop, an input method), so a paste
// is taken as typing would take it. Text set by the program stays as it is.
void AttachTypedForm(QLineEdit *edit, int form = AsTyped);

} // namespace FunctionLibrary
