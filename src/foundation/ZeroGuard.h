#pragma once

class QLineEdit;

// Amount boxes that start at "0": while the box holds exactly "0" and nothing
// is selected, every key but the decimal point and Backspace is refused, so
// that "05" cannot be typed. Goes with the numeric key filter.
void AttachZeroGuard(QLineEdit *edit);
