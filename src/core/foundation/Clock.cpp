/*
 * Keeps one optional frozen moment that now() returns instead of the system time while it is
 * valid. setNow, advance and reset manage that moment. The text helpers, parsers and serials all
 * read now() and the mutable format strings, so they follow both a frozen clock and the formats.
 */
#include "Clock.h"

namespace Clock {

QString ShortDateFormat = QStringLiteral("yyyy/MM/dd");
QString LongDateFormat = QStringLiteral("yyyy'年'M'月'd'日'");
QString TimeFormat = QStringLiteral("HH:mm:ss");

namespace {
QDateTime &frozen()
{
    // An invalid QDateTime here means the clock is not frozen. A function-local static is built on
    // its first use.
    static QDateTime moment;
    return moment;
}
} // namespace

QDateTime now()
{
    if (frozen().isValid())
        return frozen();
    return QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setNow(const QDateTime &moment)
{
    frozen() = moment;
}

void advance(int seconds)
{
    // On a running clock advance does nothing; only a frozen moment moves.
    if (frozen().isValid())
        frozen() = frozen().addSecs(seconds);
}

void reset()
{
    frozen() = QDateTime();
}

QString dateText(const QDate &date)
{
    return date.toString(ShortDateFormat);
}

QString timeText(const QTime &time)
{
    return time.toString(TimeFormat);
}

QString dateTimeText(const QDateTime &moment)
{
    return dateText(moment.date()) + QLatin1Char(' ') + timeText(moment.time());
}

QString nowText()
{
    return dateTimeText(now());
}

QString todayText()
{
    return dateText(today());
}

QDate parseDate(const QString &text)
{
    QDate d = QDate::fromString(text.trimmed(), ShortDateFormat);
    // Second try for texts whose month or day has a single digit, which the zero-padded format
    // rejects.
    if (!d.isValid())
        d = QDate::fromString(text.trimmed(), QStringLiteral("yyyy/M/d"));
    return d;
}

QDateTime parseDateTime(const QString &text)
{
    return QDateTime::fromString(text.trimmed(), ShortDateFormat + QLatin1Char(' ') + TimeFormat);
}

const QString SerialFormat = QStringLiteral("yyyyMMddHHmmss");
const QString ShortSerialFormat = QStringLiteral("yyMMddHHmmss");

QString serial(const QString &prefix)
{
    // With prefix "XS" the result is "XS" followed by fourteen digits.
    return prefix + now().toString(SerialFormat);
}

QString shortSerial(const QString &prefix)
{
    return prefix + now().toString(ShortSerialFormat);
}

} // namespace Clock
