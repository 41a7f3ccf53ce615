#pragma once
#include <QString>

// Amounts as the shop sees them: the shortest decimal text of a number, and
// rounding on decimal digits (not on the binary value).
namespace Decimal {

// Shortest plain decimal text with at most 15 significant digits and no
// trailing zeros or point: 12.5, 10, 80.2, 0.1.
QString text(double value);

// Rounds to `places` decimals, ties to even, on the 15-digit decimal form of
// the value: round(2.675, 2) is 2.68 and round(0.125, 2) is 0.12.
double round(double value, int places);
inline double round2(double value) { return round(value, 2); }
inline double round1(double value) { return round(value, 1); }
// A sum or difference of amounts without the binary error of the operation
// (rounded at 9 decimals): 99.99 - 95 is 4.99, not 4.98999999999999.
inline double exact(double value) { return round(value, 9); }

// The number in a text such as "12.5" or " 3 "; 0 and ok=false for anything
// that is not a number.
double value(const QString &text, bool *ok = nullptr);

} // namespace Decimal
