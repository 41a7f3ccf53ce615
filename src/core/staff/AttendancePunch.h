#pragma once
#include <QString>
#include <QDateTime>
#include <QTime>
#include <QVariantMap>

#include <optional>

// What a punch at the clock terminal does, decided from the staff member's
// state, the punch time and the shift, and the writes that carry it out.
//
// A shift runs from its start to its end time of day; a night shift (end
// before start, e.g. 22:00:00 to 06:00:00) runs across midnight. A clock-in
// after the start (at the start second itself is on time) is late; a
// clock-out up to and including the end second is early. For a night shift
// "after the start" and "up to the end" both mean inside the shift: after
// the start in the evening or up to the end in the morning.
namespace AttendancePunch {

inline const QString Late = QStringLiteral("上班迟到");
inline const QString Early = QStringLiteral("下班早退");

struct Shift
{
    QString name;
    QTime start;
    QTime end;
    QString fine; // the fine in yuan as entered
};

// The staff member's open record (the row of AttendanceDetailsTemp).
struct ClockedIn
{
    QString serial;              // SNOCODE of the record
    QTime end;                   // the shift end stored at clock-in
    std::optional<QTime> start;  // the start of that shift, when it still exists
    QString remark;              // the clock-in remark
};

enum class Kind { ClockIn, ClockOut };

struct Decision
{
    Kind kind = Kind::ClockIn;
    QString remark;      // this punch's remark: "上班迟到;", "下班早退;" or empty
    QString fineStatus;  // Status of the fine row to book, empty when none
    bool askEarlyLeave = false; // the early-leave question comes before anything is written
    QString recordStatus;       // the record's Status after the punch
};

bool isNightShift(const QTime &start, const QTime &end);
// Clock-in after the start of the shift.
bool isLate(const QTime &t, const QTime &start, const QTime &end);
// Clock-out not after the end of the shift; without a known start the shift
// counts as a day shift.
bool isEarly(const QTime &t, const QTime &end, const std::optional<QTime> &start);

// The punch of a staff member who is clocked in (`clocked` set) or not, at
// time of day `t`, with `selected` the shift chosen on the terminal.
Decision decide(const std::optional<ClockedIn> &clocked, const QTime &t, const Shift &selected);

// --- database side (every write of one punch in one transaction; Db::Error on failure)

// The staff member with this number: the one on duty when there is one,
// else any (who has then left); none when nobody has the number.
std::optional<QVariantMap> findStaff(const QString &staffId);
// The open record of a staff number, with the start of its shift looked up.
std::optional<ClockedIn> openRecord(const QString &staffId);
// The serial of a punch begun at `moment`, moved on by whole seconds until no
// attendance record has it.
QString uniqueSerial(const QDateTime &moment);

struct Punch
{
    QString staffId;
    QString staffName;
    QString time;     // the punch time HH:mm:ss
    QString date;     // today yyyy/MM/dd
    QString operatorName;
    QString fine;     // the fine of the selected shift
};

// Books the fine (when the decision says so) and the open record and the
// attendance record.
void clockIn(const Punch &punch, const Decision &decision, const Shift &selected, const QString &serial);
// Books the fine (when the decision says so), closes the record and removes
// the open record.
void clockOut(const Punch &punch, const Decision &decision, const ClockedIn &clocked);

} // namespace AttendancePunch
