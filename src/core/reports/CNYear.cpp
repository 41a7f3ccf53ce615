#include "CNYear.h"

#include <array>

namespace CNYear {

namespace {

const QString OutOfRange = QStringLiteral("输入越界");

// The day number (days from 1899-12-30) of 1990-01-27, lunar 1990/1/1.
constexpr qint32 cstDateOrg = 32900;
constexpr qint64 DayNumberOrigin = 2415019; // Julian day of 1899-12-30

// One word per lunar year from 1990 to 2050. Bits 0-11: month m has 30 days
// when bit m-1 is set, else 29. Bits 12-15, the leap code L: 0 no leap
// month; 1-12 a leap month of 29 days follows month L; 13-15 a leap month of
// 30 days follows month L-8, which itself has a day less than its bit says.
// The words of 2022 (0x0AB5) and 2032 (0x0B69) give the month lengths of the
// official calendar: its seventh month of 2022 began on 07-29 (the Qixi fell
// on 08-04), and its second, fourth and sixth months of 2032 begin on 03-12,
// 05-09 and 07-07, the days of the new moons in China time.
constexpr std::array<quint16, 61> cstCNTable = {
    0x5F52, 0x0E92, 0x0D26, 0x352E, 0x0A57, 0x8AD6, 0x035A, 0x06D5, 0x5B69, 0x0749, // 1990-1999
    0x0693, 0x4A9B, 0x052B, 0x0A5B, 0x2AAE, 0x056A, 0x7DD5, 0x0BA4, 0x0B49, 0x5D53, // 2000-2009
    0x0A95, 0x052D, 0x455D, 0x0AB5, 0x9BAA, 0x05D2, 0x0DA5, 0xEEAA, 0x0D4A, 0x0C95, // 2010-2019
    0x4A9E, 0x0556, 0x0AB5, 0x2ADA, 0x06D2, 0x6765, 0x0725, 0x064B, 0x5657, 0x0CAB, // 2020-2029
    0x055A, 0x356E, 0x0B69, 0xBF52, 0x0B52, 0x0B25, 0xED2B, 0x0A4B, 0x04AB, 0x52BB, // 2030-2039
    0x05AD, 0x0B6A, 0x2DAA, 0x0D92, 0x7EA5, 0x0D25, 0x0A55, 0xDA5D, 0x04B6, 0x05B5, // 2040-2049
    0x36D6,                                                                         // 2050
};

// The days the table covers: 1990-01-27 to 2051-02-10.
constexpr qint32 TableDays = 22295;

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
    if (!date.isValid())
        return 0;
    qint64 d = date.toJulianDay() - DayNumberOrigin - cstDateOrg;
    if (d < 0 || d >= TableDays)
        return 0;
    for (int i = 0; i < int(cstCNTable.size()); ++i) {
        const quint32 year = 1990 + quint32(i);
        quint32 w = cstCNTable[i];
        int leapAfter = int(w >> 12);
        int longLeap = 0;
        if (leapAfter > 12) {
            leapAfter -= 8;
            longLeap = 1;
        }
        for (int m = 1; m <= 12; ++m) {
            qint64 length = 29 + (w & 1) - (m == leapAfter ? longLeap : 0);
            if (length > d)
                return year * 512 + quint32(m) * 32 + quint32(d) + 1;
            d -= length;
            if (m == leapAfter) {
                length = 29 + longLeap;
                if (length > d)
                    return (year * 512 + quint32(m) * 32 + quint32(d) + 1) | (1u << 21);
                d -= length;
            }
            w >>= 1;
        }
    }
    return 0;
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
