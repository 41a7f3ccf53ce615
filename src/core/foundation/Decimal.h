#pragma once
#include <QString>
#include <QVariant>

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

// The number the database reads in a text that it takes as a number: the
// longest number at its start, after blanks (12.5 in " 12.5元", 100 in
// "1e2x"); 0 when there is none ("abc", "", ".").
double leadingNumber(const QString &text);

// What a total shows in place of a figure when it is too large to be summed
// exactly (Sum::overflowed()).
inline const QString BeyondRange = QStringLiteral("超出范围");

// The largest amount the program takes or records for one thing (a price, a
// fee, a deposit, a salary, a sale's total): what a member card's balance
// block holds, 2147483647 cents, so every such amount is one a card can carry
// and is exact to the cent in its decimal text.
inline constexpr double MaxAmount = 21474836.47;
// Whether an amount (a product of quantity and price too) lies within
// -MaxAmount to MaxAmount.
bool withinAmountRange(double amount);
// The refusal of an amount beyond that range, naming the largest one.
QString beyondAmountRange();
// The refusal of an amount box whose text is no number ("", ".", "-", "1.2.3").
QString notAnAmount();

// The exact sum of amounts, for every total that is shown, stored or
// exported. Each term counts at its decimal value to the millionth (amounts,
// quantities and points carry fewer decimals), kept as a whole number of
// millionths, so that 100,000 deposits of 169.71 make 16971000 where binary
// additions give 16971000.000044. Exact for totals up to nine trillion
// (9,223,372,036,854.775807, the millionths a 64-bit integer holds, either
// sign); a term or a sum that would take it beyond is left out, and the sum
// says so.
class Sum
{
public:
    Sum() = default;
    Sum &operator+=(double term);
    Sum &operator+=(const Sum &other);
    Sum &operator-=(double term) { return *this += -term; }
    // The sum as the double nearest its decimal value: the sum of the terms
    // that were kept when overflowed().
    double value() const;
    // Whether a term or a sum added to it (or the database's sum it was made
    // from) lay beyond nine trillion and was left out: then value() is not
    // the total and must not be shown as one.
    bool overflowed() const { return m_overflowed; }

    // The database's side of the same sum: an aggregate SQL expression that
    // sums `expression` over the rows as this class does, each term the
    // number the database reads in it (null for no row, an infinite value
    // beyond the range: Db::open gives every connection the aggregate), and
    // the Sum of the value it gave.
    static QString sql(const QString &expression);
    static Sum fromSql(const QVariant &millionths);
    // The sum in whole millionths.
    qint64 millionths() const { return m_millionths; }
    // The same sum as a number inside a statement that stores it: the double
    // nearest its decimal value.
    static QString sqlValue(const QString &expression);

private:
    bool add(qint64 millionths);
    void leaveOut();
    qint64 m_millionths = 0;
    bool m_overflowed = false;
};

// The exact sum of a few amounts: plus(cash, card, bank).
template <typename... Terms>
double plus(Terms... terms)
{
    Sum sum;
    ((sum += double(terms)), ...);
    return sum.value();
}

} // namespace Decimal
