#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// The one clock of the program: every date, time and serial number comes
// from now(), which tests can set.
namespace Clock {

QDateTime now();
QDate today();
// Freezes the clock at `moment` (tests).
void setNow(const QDateTime &moment);
// Moves a frozen clock on.
void advance(int seconds);
// Back to the system clock.
void reset();

// The program's own formats, forced at start.
extern QString ShortDateFormat; // yyyy/MM/dd
extern QString LongDateFormat;  // yyyy'年'M'月'd'日'
extern QString TimeFormat;      // HH:mm:ss

QString dateText(const QDate &date);
QString timeText(const QTime &time);
// The date, one blank, the time.
QString dateTimeText(const QDateTime &moment);
QString nowText();
QString todayText();
// Reads a yyyy/MM/dd date (an invalid QDate when it is none).
QDate parseDate(const QString &text);
QDateTime parseDateTime(const QString &text);

// Serial numbers: prefix + yyyyMMddhhmmss of now(), or yyMMddhhmmss for goods
// records.
extern const QString SerialFormat;      // yyyyMMddHHmmss
extern const QString ShortSerialFormat; // yyMMddHHmmss
QString serial(const QString &prefix = QString());
QString shortSerial(const QString &prefix);

} // namespace Clock
