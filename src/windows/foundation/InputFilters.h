#pragma once
#include "foundation/Decimal.h"
#include "foundation/FunctionLibrary.h"

#include <initializer_list>

class QLineEdit;
class QWidget;

// The filters that put FunctionLibrary's rules of what a box takes on the
// edit boxes of the windows.
namespace FunctionLibrary {

// Installs MxFormatKeyPress on an edit box, and makes the box refuse any
// other change (paste, drag and drop, input method) whose result
// numericTextAllowed refuses. Text set by the program is not checked.
void attachNumericFilter(QLineEdit *edit, int decimals);
// Boxes that take digits only (Backspace and navigation pass); as above, a
// change by other ways than keys that leaves anything but digits is refused,
// so no sign or point can be pasted in.
void attachDigitsFilter(QLineEdit *edit);

// The text a typed character leaves in a box: the box's selection replaced
// by it, or it put in at the caret. Key rules judge a key by this text.
QString textAfterKey(const QLineEdit *edit, const QString &typed);

// Refuses (true) the first of the boxes whose text is not an amount the
// program takes: a text that is no number ("", ".", "-", "1.2.3"), with
// `notANumber`, or an amount beyond Decimal::MaxAmount, with the note of
// Decimal::beyondAmountRange(). That box gets the focus with its text
// selected. A window checks the boxes it lets stay empty, or refuses with a
// note of its own when empty, before it calls this.
bool refuseBadAmount(QWidget *window, std::initializer_list<QLineEdit *> boxes,
                     const QString &notANumber = Decimal::notAnAmount());

// Makes a box keep typedText of every change the operator makes, whichever
// way it comes (typing, paste, drag and drop, an input method), so a paste
// is taken as typing would take it. Text set by the program stays as it is.
void attachTypedForm(QLineEdit *edit, int form = AsTyped);

} // namespace FunctionLibrary
