#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The Chinese lunar calendar for the lunar years 1990 to 2050, as numeric
// text "Y/M/D" (no leap mark), which the birthday reminder reads back.
//
// A packed lunar date (32 bits): bits 0-4 day of the month (1-30), bits 5-8
// month (1-12), bits 9-20 lunar year, bit 21 set when the month is the leap
// month that follows that month number; 0 for a day outside the range.
namespace CNYear {

// The days covered: lunar 1990/1/1 to the last day of lunar 2050.
QDate firstDay(); // 1990-01-27
QDate lastDay();  // 2051-02-10

// "0" to "10": the digits of lunar years and the numbers of months and days.
extern const QStringList hzNumber;

// Only the day counts; the time of day is ignored.
quint32 DecodeGregToCNDate(const QDate &date);
inline quint32 DecodeGregToCNDate(const QDateTime &moment)
{
    return DecodeGregToCNDate(moment.date());
}

// "2017/6/1"; "输入越界" outside the range.
QString GregDateToCNStr(const QDate &date);
inline QString GregDateToCNStr(const QDateTime &moment)
{
    return GregDateToCNStr(moment.date());
}

// One part of a date as text: part 1 the year (digit by digit), 2 the month,
// 3 the day, in plain decimal digits.
QString ConvertYMD(int value, int part);

// The fields of a packed lunar date.
inline int yearOf(quint32 packed) { return int((packed >> 9) & 0xFFF); }
inline int monthOf(quint32 packed) { return int((packed >> 5) & 0xF); }
inline int dayOf(quint32 packed) { return int(packed & 0x1F); }
inline bool leapOf(quint32 packed) { return packed & (1u << 21); }

} // namespace CNYear
