#pragma once
#include "CNYear.h"

// The Chinese lunar calendar as display text: "农历 2017年6月(闰)初1".
namespace CNYearP {

// The same conversion as CNYear's.
using CNYear::DecodeGregToCNDate;

// "农历 " + year + "年" + month + "月" + "(闰)" for a leap month + day, the
// days 1 to 10 as "初1" to "初10"; "输入越界" outside the range.
QString GregDateToCNStr(const QDate &date);
inline QString GregDateToCNStr(const QDateTime &moment)
{
    return GregDateToCNStr(moment.date());
}

// Whether a packed lunar date lies in a leap month.
bool isCNLeap(quint32 packed);

// One part of a date as display text: part 1 the year, 2 the month, 3 the day
// ("初" + number up to 10).
QString ConvertYMD(int value, int part);

} // namespace CNYearP
