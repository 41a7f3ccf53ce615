#include "CNYear.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace CNYear {

namespace {

const QString OutOfRange = QStringLiteral("输入越界");

// ICU's Chinese calendar counts its extended years from 2637 BC.
constexpr int ExtendedYearOffset = 2637;
// Julian day of 1970-01-01, ICU's time origin.
constexpr qint64 UnixEpochJulianDay = 2440588;

struct LunarDay
{
    int year = 0;
    int month = 0;
    bool leap = false;
    int day = 0;
};

// One lunar month: its first day (Julian day) and its name.
struct LunarMonth
{
    qint64 start;
    int year;
    int month;
    bool leap;
};

// The lunar months of the range, worked out once with ICU's Chinese calendar
// (the astronomical rules of the official calendar, China time): a month has
// 29 days when the 30th day after its first is already the next month's first.
std::vector<LunarMonth> buildMonths()
{
    std::vector<LunarMonth> months;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
        icu::TimeZone::getGMT()->clone(), icu::Locale("zh_CN@calendar=chinese"), status));
    if (U_FAILURE(status))
        return months;
    auto lunar = [&](qint64 julianDay) {
        calendar->setTime(double(julianDay - UnixEpochJulianDay) * U_MILLIS_PER_DAY, status);
        LunarDay d;
        d.year = calendar->get(UCAL_EXTENDED_YEAR, status) - ExtendedYearOffset;
        d.month = calendar->get(UCAL_MONTH, status) + 1;
        d.leap = calendar->get(UCAL_IS_LEAP_MONTH, status) != 0;
        d.day = calendar->get(UCAL_DATE, status);
        return d;
    };
    const qint64 last = lastDay().toJulianDay();
    qint64 start = firstDay().toJulianDay();
    LunarDay first = lunar(start);
    while (start <= last && U_SUCCESS(status) && first.day == 1) {
        months.push_back({start, first.year, first.month, first.leap});
        LunarDay next = lunar(start + 29);
        if (next.day == 1) {
            start += 29;
        } else {
            start += 30;
            next = lunar(start);
        }
        first = next;
    }
    if (U_FAILURE(status) || months.empty() || start <= last)
        months.clear(); // no calendar at all rather than a wrong one
    return months;
}

const std::vector<LunarMonth> &months()
{
    static const std::vector<LunarMonth> table = buildMonths();
    return table;
}

} // namespace

const QStringList hzNumber = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                              QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10")};

QDate firstDay()
{
    return QDate(1990, 1, 27);
}

QDate lastDay()
{
    return QDate(2051, 2, 10);
}

quint32 DecodeGregToCNDate(const QDate &date)
{
    if (!date.isValid() || date < firstDay() || date > lastDay())
        return 0;
    const std::vector<LunarMonth> &table = months();
    const qint64 day = date.toJulianDay();
    auto after = std::upper_bound(table.begin(), table.end(), day,
                                  [](qint64 d, const LunarMonth &m) { return d < m.start; });
    if (after == table.begin())
        return 0;
    const LunarMonth &month = *(after - 1);
    quint32 packed = quint32(month.year) * 512 + quint32(month.month) * 32 + quint32(day - month.start + 1);
    if (month.leap)
        packed |= 1u << 21;
    return packed;
}

QString GregDateToCNStr(const QDate &date)
{
    const quint32 packed = DecodeGregToCNDate(date);
    if (packed == 0)
        return OutOfRange;
    return ConvertYMD(yearOf(packed), 1) + QLatin1Char('/') + ConvertYMD(monthOf(packed), 2) + QLatin1Char('/') +
           ConvertYMD(dayOf(packed), 3);
}

QString ConvertYMD(int value, int part)
{
    switch (part) {
    case 1: {
        QString text;
        for (int rest = value; rest > 0; rest /= 10)
            text.prepend(hzNumber.at(rest % 10));
        return text;
    }
    case 2:
    case 3:
        return QString::number(value);
    default:
        return QString();
    }
}

} // namespace CNYear
