/*
 * Shows a Gregorian date as lunar display text by reusing CNYear's conversion and packed-date
 * fields. GregDateToCNStr unpacks the date and formats each part through ConvertYMD, putting the
 * leap mark between month and day.
 */
#include "CNYearP.h"

namespace CNYearP {

bool isCNLeap(quint32 packed)
{
    return CNYear::leapOf(packed);
}

QString ConvertYMD(int value, int part)
{
    // Only 0 to 10 index hzNumber's eleven entries; other values fall back to plain digits, so day
    // 3 reads "初3" and day 15 reads "15".
    const bool small = value >= 0 && value <= 10;
    switch (part) {
    case 1:
        return CNYear::ConvertYMD(value, 1);
    case 2:
        return small ? CNYear::hzNumber.at(value) : QString::number(value);
    case 3:
        return small ? QStringLiteral("初") + CNYear::hzNumber.at(value) : QString::number(value);
    default:
        return QString();
    }
}

QString GregDateToCNStr(const QDate &date)
{
    const quint32 packed = DecodeGregToCNDate(date);
    if (packed == 0)
        return QStringLiteral("输入越界");
    return QStringLiteral("农历 ") + ConvertYMD(CNYear::yearOf(packed), 1) + QStringLiteral("年") +
           ConvertYMD(CNYear::monthOf(packed), 2) + QStringLiteral("月") +
           (isCNLeap(packed) ? QStringLiteral("(闰)") : QString()) + ConvertYMD(CNYear::dayOf(packed), 3);
}

} // namespace CNYearP
