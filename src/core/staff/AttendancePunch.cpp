/*
 * Decides and books a punch at the clock terminal. decide() takes the open record from
 * openRecord(), or none, and the time of day, and chooses clock-in or clock-out, marked late or
 * early. clockIn or clockOut then writes the fine, the open row and the record in one transaction,
 * both rows sharing the serial from uniqueSerial.
 */
#include "AttendancePunch.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"

#include <QDateTime>

namespace AttendancePunch {

namespace {

const QString kOnDuty = QStringLiteral("在职");

QTime timeOfDay(const QVariant &text)
{
    return QTime::fromString(text.toString().trimmed(), QStringLiteral("HH:mm:ss"));
}

void bookFine(const Punch &punch, const QString &status)
{
    // The fine is stored negated by prefixing "-" to the text as entered, so "50" is booked as
    // "-50".
    Db::exec(QStringLiteral("insert into RewardsAndPunishmentList(SCode,SName,Penalties,Moneys,Status,AddDate,Operator) "
                            "values(?,?,?,?,?,?,?)"),
             {punch.staffId, punch.staffName, QStringLiteral("处罚"), QStringLiteral("-") + punch.fine, status,
              punch.date, punch.operatorName});
}

} // namespace

bool isNightShift(const QTime &start, const QTime &end)
{
    return end < start;
}

bool isLate(const QTime &t, const QTime &start, const QTime &end)
{
    // Shift 22:00:00 to 06:00:00: a punch at 23:10 or 03:00 is late, one at 21:50 or 07:00 is on
    // time.
    if (isNightShift(start, end))
        return t > start || t <= end;
    return t > start;
}

bool isEarly(const QTime &t, const QTime &end, const std::optional<QTime> &start)
{
    // Without a start, a clock-out at 23:00 from a shift ending at 06:00 is not early, since 23:00
    // > 06:00.
    if (start && isNightShift(*start, end))
        return t > *start || t <= end;
    return t <= end;
}

Decision decide(const std::optional<ClockedIn> &clocked, const QTime &t, const Shift &selected)
{
    Decision d;
    if (!clocked) {
        d.kind = Kind::ClockIn;
        if (isLate(t, selected.start, selected.end)) {
            d.remark = Late + QLatin1Char(';');
            d.fineStatus = Late;
        }
        d.recordStatus = d.remark;
        return d;
    }
    d.kind = Kind::ClockOut;
    if (isEarly(t, clocked->end, clocked->start)) {
        d.remark = Early + QLatin1Char(';');
        d.fineStatus = Early;
        d.askEarlyLeave = true;
    }
    // A clock-out appends its remark to the clock-in remark, e.g. "上班迟到;下班早退;".
    d.recordStatus = clocked->remark + d.remark;
    return d;
}

std::optional<QVariantMap> findStaff(const QString &staffId)
{
    // Rows on duty are ordered before the others, each group by rowid.
    return Db::row(QStringLiteral("select * from StaffInfo where StaffID=? order by (Status=?) desc, rowid"),
                   {staffId, kOnDuty});
}

std::optional<ClockedIn> openRecord(const QString &staffId)
{
    const auto row = Db::row(QStringLiteral("select * from AttendanceDetailsTemp where SCode=?"), {staffId});
    if (!row)
        return std::nullopt;
    ClockedIn c;
    c.serial = row->value(QStringLiteral("SNOCODE")).toString();
    c.end = timeOfDay(row->value(QStringLiteral("AfterWork")));
    c.remark = row->value(QStringLiteral("Status")).toString();
    const QVariant start = Db::scalar(QStringLiteral("select StartTime from AttendanceSet where StaffName=?"),
                                      {row->value(QStringLiteral("Shifts"))});
    // When the shift named at clock-in is gone or its StartTime is not HH:mm:ss, start stays
    // empty.
    if (start.isValid() && timeOfDay(start).isValid())
        c.start = timeOfDay(start);
    return c;
}

QString uniqueSerial(const QDateTime &moment)
{
    // The serial must be free in both tables, since clockOut finds the record by the open row's
    // serial.
    return Db::freeSerial({{QStringLiteral("AttendanceDetails"), QStringLiteral("SNOCODE")},
                           {QStringLiteral("AttendanceDetailsTemp"), QStringLiteral("SNOCODE")}},
                          QString(), Clock::SerialFormat, moment);
}

void clockIn(const Punch &punch, const Decision &decision, const Shift &selected, const QString &serial)
{
    Db::Transaction transaction;
    if (!decision.fineStatus.isEmpty())
        bookFine(punch, decision.fineStatus);
    Db::exec(QStringLiteral("insert into AttendanceDetailsTemp(SNOCODE,SCode,SName,Shifts,GoWork,AfterWork,Status) "
                            "values(?,?,?,?,?,?,?)"),
             {serial, punch.staffId, punch.staffName, selected.name, punch.time,
              selected.end.toString(QStringLiteral("HH:mm:ss")), decision.remark});
    Db::exec(QStringLiteral("insert into AttendanceDetails(SNOCODE,SCode,SName,Shifts,GoWork,Status,KPDate) "
                            "values(?,?,?,?,?,?,?)"),
             {serial, punch.staffId, punch.staffName, selected.name, punch.time, decision.recordStatus, punch.date});
    transaction.commit();
}

void clockOut(const Punch &punch, const Decision &decision, const ClockedIn &clocked)
{
    Db::Transaction transaction;
    if (!decision.fineStatus.isEmpty())
        bookFine(punch, decision.fineStatus);
    // Deleting the open row makes this staff member's next punch a clock-in again.
    Db::exec(QStringLiteral("update AttendanceDetails set AfterWork=?, Status=? where SNOCODE=?"),
             {punch.time, decision.recordStatus, clocked.serial});
    Db::exec(QStringLiteral("delete from AttendanceDetailsTemp where SNOCODE=? and SCode=?"),
             {clocked.serial, punch.staffId});
    transaction.commit();
}

} // namespace AttendancePunch
