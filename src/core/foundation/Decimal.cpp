#include "Decimal.h"

#include <QtGlobal>

#include <charconv>
#include <cmath>
#include <string>

namespace Decimal {

namespace {

// value = sign × 0.d1d2…d15 × 10^(exponent + 1), i.e. d1 stands at 10^exponent.
struct Digits
{
    bool negative = false;
    QString digits; // 15 digits, or empty for zero
    int exponent = 0;
};

Digits split(double v)
{
    Digits d;
    if (v == 0 || !std::isfinite(v))
        return d;
    d.negative = v < 0;
    const QString e = QString::number(std::fabs(v), 'e', 14); // d.dddddddddddddde±XX
    const int epos = e.indexOf(QLatin1Char('e'));
    d.digits = e.left(1) + e.mid(2, epos - 2);
    d.exponent = e.mid(epos + 1).toInt();
    return d;
}

QString join(const Digits &d)
{
    QString digits = d.digits;
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    if (digits.isEmpty())
        return QStringLiteral("0");
    QString out;
    const int intDigits = d.exponent + 1;
    if (intDigits <= 0) {
        out = QStringLiteral("0.") + QString(-intDigits, QLatin1Char('0')) + digits;
    } else if (intDigits >= digits.size()) {
        out = digits + QString(intDigits - digits.size(), QLatin1Char('0'));
    } else {
        out = digits.left(intDigits) + QLatin1Char('.') + digits.mid(intDigits);
    }
    return d.negative ? QLatin1Char('-') + out : out;
}

} // namespace

QString text(double value)
{
    return join(split(value));
}

double round(double value, int places)
{
    Digits d = split(value);
    if (d.digits.isEmpty())
        return 0;
    const int keep = d.exponent + 1 + places; // digits that stay
    if (keep >= d.digits.size())
        return value;
    if (keep < 0)
        return 0;
    const int next = d.digits.at(keep).digitValue();
    bool restNonZero = false;
    for (int i = keep + 1; i < d.digits.size(); ++i)
        restNonZero = restNonZero || d.digits.at(i) != QLatin1Char('0');
    const int last = keep > 0 ? d.digits.at(keep - 1).digitValue() : 0;
    const bool up = next > 5 || (next == 5 && (restNonZero || last % 2 == 1));

    // Work on the kept digits as a whole number of units of 10^-places.
    QString kept = d.digits.left(keep);
    if (kept.isEmpty())
        kept = QStringLiteral("0");
    long long units = kept.toLongLong();
    if (up)
        ++units;
    double result = static_cast<double>(units) / std::pow(10.0, places);
    // Re-read through text so that the result is the double nearest the decimal.
    result = QString::number(result, 'g', 15).toDouble();
    return d.negative ? -result : result;
}

double leadingNumber(const QString &text)
{
    // As the database reads it: blanks, a sign, digits with a point among
    // them, then an exponent when digits follow its "e".
    const auto at = [&text](qsizetype i) { return i < text.size() ? text.at(i).unicode() : u'\0'; };
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    while (at(i) == u' ' || (at(i) >= u'\t' && at(i) <= u'\r'))
        ++i;
    std::string number;
    if (at(i) == u'-' || at(i) == u'+') {
        if (at(i) == u'-')
            number += '-';
        ++i;
    }
    const auto copyDigits = [&] {
        const qsizetype from = i;
        for (; isDigit(at(i)); ++i)
            number += char(at(i));
        return i > from;
    };
    bool digits = copyDigits();
    if (at(i) == u'.') {
        number += '.';
        ++i;
        digits = copyDigits() || digits;
    }
    if (!digits)
        return 0;
    if (at(i) == u'e' || at(i) == u'E') {
        qsizetype end = i + 1;
        if (at(end) == u'-' || at(end) == u'+')
            ++end;
        if (isDigit(at(end))) {
            number += at(i + 1) == u'-' ? "e-" : "e";
            i = end;
            copyDigits();
        }
    }
    double v = 0;
    // Beyond a double's range it is no amount: the database's infinity counts 0 in a sum too.
    if (std::from_chars(number.data(), number.data() + number.size(), v).ec != std::errc())
        return 0;
    return v;
}

double value(const QString &text, bool *ok)
{
    bool good = false;
    double v = text.trimmed().toDouble(&good);
    if (!good || !std::isfinite(v))
        v = 0;
    if (ok)
        *ok = good && std::isfinite(v);
    return v;
}

bool withinAmountRange(double amount)
{
    // At its decimal value, so that a product such as 3 x 0.1 counts as 0.3.
    return std::isfinite(amount) && std::fabs(round(amount, 6)) <= MaxAmount;
}

QString beyondAmountRange()
{
    return QStringLiteral("对不起, 金额超出范围 (最大为 %1 元)!").arg(text(MaxAmount));
}

QString notAnAmount()
{
    return QStringLiteral("对不起, 金额不是有效的数字, 请重新输入!");
}

namespace {

constexpr qint64 kMillion = 1000000;

// The term at its decimal value, rounded to the millionth, in millionths;
// false when it lies beyond what a Sum holds.
bool toMillionths(double term, qint64 &units)
{
    // Quick for most terms: the binary product differs from the term's
    // 15-digit decimal value in millionths by at most 5.2e-15 of its size;
    // farther than that from a half, it rounds the same way.
    const double scaled = term * kMillion;
    if (std::fabs(scaled - std::floor(scaled) - 0.5) > std::fabs(scaled) * 1e-14 + 1e-9) {
        units = std::llround(scaled);
        return true;
    }
    QString digits = text(round(term, 6));
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QString() : digits.mid(point + 1).leftJustified(6, QLatin1Char('0'));
    bool ok = false;
    const qint64 yuan = whole.toLongLong(&ok);
    if (!ok || __builtin_mul_overflow(yuan, kMillion, &units)
        || __builtin_add_overflow(units, fraction.toLongLong(), &units))
        return false;
    if (negative)
        units = -units;
    return true;
}

} // namespace

Sum &Sum::operator+=(double term)
{
    qint64 units = 0;
    if (!toMillionths(term, units) || !add(units))
        leaveOut();
    return *this;
}

Sum &Sum::operator+=(const Sum &other)
{
    m_overflowed = m_overflowed || other.m_overflowed;
    if (!add(other.m_millionths))
        leaveOut();
    return *this;
}

bool Sum::add(qint64 millionths)
{
    qint64 total = 0;
    if (__builtin_add_overflow(m_millionths, millionths, &total))
        return false;
    m_millionths = total;
    return true;
}

void Sum::leaveOut()
{
    m_overflowed = true;
    qWarning("Decimal::Sum: a term beyond the range of an exact sum was left out");
}

double Sum::value() const
{
    // Through the decimal text: the double nearest the exact value.
    const quint64 units = m_millionths < 0 ? 0 - quint64(m_millionths) : quint64(m_millionths);
    const QString digits = QString::number(units / kMillion) + QLatin1Char('.')
                           + QString::number(units % kMillion).rightJustified(6, QLatin1Char('0'));
    const double v = digits.toDouble();
    return m_millionths < 0 ? -v : v;
}

QString Sum::sql(const QString &expression)
{
    return QStringLiteral("decimal_sum(%1)").arg(expression);
}

QString Sum::sqlValue(const QString &expression)
{
    return QLatin1Char('(') + sql(expression) + QStringLiteral(" / 1000000.0)");
}

Sum Sum::fromSql(const QVariant &millionths)
{
    Sum sum;
    if (millionths.typeId() == QMetaType::LongLong || millionths.typeId() == QMetaType::Int) {
        sum.m_millionths = millionths.toLongLong();
        return sum;
    }
    const double units = millionths.toDouble(); // a whole number (0 for null)
    if (std::fabs(units) < 9e18) {
        sum.m_millionths = qint64(units);
    } else {
        sum.leaveOut();
    }
    return sum;
}

} // namespace Decimal
