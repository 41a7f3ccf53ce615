/*
 * Checks the punch decision on its own. Given an optional open clock-in, the punch time and the
 * selected shift, decide says whether the punch is a clock-in or a clock-out and whether to ask
 * about early leave. It also gives the remark, fine status and record status to store.
 * Table-driven cases probe the boundary seconds, including the night shift, whose end falls before
 * its start.
 */
#include "staff/AttendancePunch.h"

#include <gtest/gtest.h>

using namespace AttendancePunch;

namespace {

// Parses a fixed HH:mm:ss literal; a literal that does not match the format gives an invalid
// QTime.
QTime at(const char *text)
{
    return QTime::fromString(QString::fromLatin1(text), QStringLiteral("HH:mm:ss"));
}

// Day runs 09:00 to 17:00; Night starts at 22:00 and ends at 06:00, so its end is earlier than its
// start.
const Shift Day{QStringLiteral("早班"), at("09:00:00"), at("17:00:00"), QStringLiteral("20")};
const Shift Night{QStringLiteral("夜班"), at("22:00:00"), at("06:00:00"), QStringLiteral("30")};

struct InCase
{
    const char *shift;
    const char *time;
    bool late;
};

TEST(AttendancePunchTest, ClockInIsLateOnlyAfterTheStartAcrossMidnightForNightShifts)
{
    // Day: 00:00:00 is on time, because anything up to 09:00:00 is, while 16:00 and 23:59:59 are
    // late. Night: late runs from 22:00:01 through midnight up to and including 06:00:00, and
    // 06:00:01 to 21:59:59 is on time.
    const InCase cases[] = {
        {"day", "08:59:59", false},  {"day", "09:00:00", false}, {"day", "09:00:01", true},
        {"day", "16:00:00", true},   {"day", "23:59:59", true},  {"day", "00:00:00", false},
        {"night", "21:59:59", false}, {"night", "22:00:00", false}, {"night", "22:00:01", true},
        {"night", "23:59:59", true},  {"night", "00:30:00", true},  {"night", "06:00:00", true},
        {"night", "06:00:01", false}, {"night", "12:00:00", false},
    };
    for (const InCase &c : cases) {
        const Shift &shift = QByteArray(c.shift) == "day" ? Day : Night;
        // With no open clock-in, each of these punches is a clock-in and never raises the
        // early-leave question.
        const Decision d = decide(std::nullopt, at(c.time), shift);
        SCOPED_TRACE(std::string(c.shift) + " " + c.time);
        EXPECT_EQ(d.kind, Kind::ClockIn);
        EXPECT_FALSE(d.askEarlyLeave);
        EXPECT_EQ(d.remark, c.late ? QStringLiteral("上班迟到;") : QString());
        EXPECT_EQ(d.fineStatus, c.late ? QStringLiteral("上班迟到") : QString());
        // For a clock-in the record status equals the remark with its trailing semicolon, while
        // the fine status has no semicolon.
        EXPECT_EQ(d.recordStatus, d.remark);
    }
}

struct OutCase
{
    const char *end;
    const char *start; // "" when the shift is no longer known
    const char *remarkIn;
    const char *time;
    bool early;
    const char *record;
};

TEST(AttendancePunchTest, ClockOutAsksAboutEarlyLeaveUpToTheEndAndKeepsTheClockInRemark)
{
    // Early means up to and including the end on a day shift, so 08:00 is early. On the night
    // shift it also means after the start, so 23:00 is early but 12:00 is not. With the start
    // unknown, an end of 06:00 is read as a day shift, so 23:00 is not early.
    const OutCase cases[] = {
        {"17:00:00", "09:00:00", "", "17:00:00", true, "下班早退;"},
        {"17:00:00", "09:00:00", "", "17:00:01", false, ""},
        {"17:00:00", "09:00:00", "", "08:00:00", true, "下班早退;"},
        {"17:00:00", "09:00:00", "上班迟到;", "16:00:00", true, "上班迟到;下班早退;"},
        {"17:00:00", "09:00:00", "上班迟到;", "18:00:00", false, "上班迟到;"},
        // night shift 22:00:00 to 06:00:00
        {"06:00:00", "22:00:00", "", "06:30:00", false, ""},
        {"06:00:00", "22:00:00", "", "05:59:00", true, "下班早退;"},
        {"06:00:00", "22:00:00", "", "06:00:00", true, "下班早退;"},
        {"06:00:00", "22:00:00", "", "23:00:00", true, "下班早退;"},
        {"06:00:00", "22:00:00", "", "12:00:00", false, ""},
        // the shift was deleted since the clock-in: judged as a day shift
        {"06:00:00", "", "", "23:00:00", false, ""},
        {"06:00:00", "", "", "05:00:00", true, "下班早退;"},
    };
    for (const OutCase &c : cases) {
        // The start is filled in only when the case gives one, which models a shift deleted since
        // the clock-in.
        ClockedIn clocked{QStringLiteral("20240501090000"), at(c.end), std::nullopt, QString::fromUtf8(c.remarkIn)};
        if (*c.start)
            clocked.start = at(c.start);
        // The shift selected now plays no part in the early-leave test.
        const Decision d = decide(clocked, at(c.time), Day);
        SCOPED_TRACE(std::string(c.end) + " from " + c.start + " at " + c.time);
        EXPECT_EQ(d.kind, Kind::ClockOut);
        EXPECT_EQ(d.askEarlyLeave, c.early);
        EXPECT_EQ(d.fineStatus, c.early ? QStringLiteral("下班早退") : QString());
        // The record status is the clock-in remark followed by the early-leave remark, so a late
        // arrival who leaves early carries both.
        EXPECT_EQ(d.recordStatus, QString::fromUtf8(c.record));
    }
}

} // namespace
