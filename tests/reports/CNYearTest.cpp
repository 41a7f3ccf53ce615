/*
 * Checks the two Gregorian-to-lunar converters side by side. CNYear gives "year/month/day" with no
 * leap mark, and CNYearP gives the display text with 农历, 初 before days up to 10 and (闰) on leap
 * months. Dates outside the range give 输入越界. Both decode to a packed number: year*512 + month*32 +
 * day, with bit 21 marking a leap month and 0 meaning out of range. The range tests walk every day
 * from firstDay() to lastDay() through that packing.
 */
#include "reports/CNYear.h"
#include "reports/CNYearP.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct Example
{
    QDate date;
    const char *numeric;
    const char *display;
};

TEST(CNYearTest, ExamplesInBothForms)
{
    // The first two pairs bound the range: 1990-01-27 is lunar 1990/1/1 and 2051-02-10 is
    // 2050/12/29. The day on either side of them, and an invalid QDate, are out of range. "初10"
    // against "11" shows where the 初 prefix stops.
    const Example examples[] = {
        {QDate(1990, 1, 27), "1990/1/1", "农历 1990年1月初1"},
        {QDate(1990, 1, 26), "输入越界", "输入越界"},
        {QDate(2051, 2, 10), "2050/12/29", "农历 2050年12月29"},
        {QDate(2051, 2, 11), "输入越界", "输入越界"},
        {QDate(2024, 2, 9), "2023/12/30", "农历 2023年12月30"},
        {QDate(2024, 2, 10), "2024/1/1", "农历 2024年1月初1"},
        {QDate(2024, 2, 19), "2024/1/10", "农历 2024年1月初10"},
        {QDate(2024, 2, 20), "2024/1/11", "农历 2024年1月11"},
        // the 30-day leap sixth month of 2017: no leap mark in the numeric form
        {QDate(2017, 7, 23), "2017/6/1", "农历 2017年6月(闰)初1"},
        {QDate(2017, 8, 21), "2017/6/30", "农历 2017年6月(闰)30"},
        {QDate(2017, 8, 22), "2017/7/1", "农历 2017年7月初1"},
        {QDate(2020, 5, 23), "2020/4/1", "农历 2020年4月(闰)初1"},
        {QDate(2033, 12, 22), "2033/11/1", "农历 2033年11月(闰)初1"},
        // the seventh month of 2022 began on 07-29; the Qixi fell on 08-04
        {QDate(2022, 7, 28), "2022/6/30", "农历 2022年6月30"},
        {QDate(2022, 8, 4), "2022/7/7", "农历 2022年7月初7"},
        {QDate(), "输入越界", "输入越界"},
    };
    for (const Example &e : examples) {
        SCOPED_TRACE(e.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(CNYear::GregDateToCNStr(e.date), QString::fromUtf8(e.numeric));
        EXPECT_EQ(CNYearP::GregDateToCNStr(e.date), QString::fromUtf8(e.display));
    }
    // only the day counts
    EXPECT_EQ(CNYear::GregDateToCNStr(QDateTime(QDate(1990, 1, 26), QTime(23, 59))), "输入越界");
    EXPECT_EQ(CNYearP::GregDateToCNStr(QDateTime(QDate(2024, 2, 10), QTime(23, 59, 59))), "农历 2024年1月初1");

    const quint32 leap = CNYearP::DecodeGregToCNDate(QDate(2017, 7, 23));
    // Worked number: 2017*512 = 1032704, plus 6*32 = 192, plus day 1 gives 1032897. Setting bit 21
    // (2097152) makes 3130049. The year field stays below bit 21 up to 2050, since 2050*512 =
    // 1049600.
    EXPECT_EQ(leap, (2017u * 512 + 6 * 32 + 1) | (1u << 21));
    EXPECT_TRUE(CNYearP::isCNLeap(leap));
    EXPECT_FALSE(CNYearP::isCNLeap(CNYear::DecodeGregToCNDate(QDate(2017, 8, 22))));
    // Zero is the out-of-range result, which the range walk relies on to tell a missing day from a
    // real one.
    EXPECT_EQ(CNYear::DecodeGregToCNDate(QDate(2051, 2, 11)), 0u);
}

TEST(CNYearTest, PartsAsText)
{
    // The second argument picks the part. A year of 0 gives empty text. In CNYearP, part 3 adds 初
    // up to 10, as days do in the display form.
    EXPECT_EQ(CNYear::ConvertYMD(2024, 1), "2024");
    EXPECT_EQ(CNYear::ConvertYMD(0, 1), "");
    EXPECT_EQ(CNYear::ConvertYMD(7, 3), "7");
    EXPECT_EQ(CNYearP::ConvertYMD(10, 2), "10");
    EXPECT_EQ(CNYearP::ConvertYMD(12, 2), "12");
    EXPECT_EQ(CNYearP::ConvertYMD(10, 3), "初10");
    EXPECT_EQ(CNYearP::ConvertYMD(11, 3), "11");
}

// First days of months whose new moon falls within hours of midnight in
// China time, where a calendar worked out from approximate moon orbits slips
// by a day (the official calendar's days; the day before each is the last of
// the month before).
TEST(CNYearTest, MonthsBeginOnTheDayOfTheirNewMoonInChinaTime)
{
    const Example firsts[] = {
        {QDate(1999, 1, 17), "1998/12/1", "农历 1998年12月初1"},
        {QDate(2012, 8, 17), "2012/7/1", "农历 2012年7月初1"},
        {QDate(2018, 11, 8), "2018/10/1", "农历 2018年10月初1"},
        {QDate(2022, 7, 29), "2022/7/1", "农历 2022年7月初1"},
        {QDate(2027, 2, 6), "2027/1/1", "农历 2027年1月初1"},
        {QDate(2030, 2, 3), "2030/1/1", "农历 2030年1月初1"},
        {QDate(2032, 3, 12), "2032/2/1", "农历 2032年2月初1"},
        {QDate(2032, 5, 9), "2032/4/1", "农历 2032年4月初1"},
        {QDate(2032, 7, 7), "2032/6/1", "农历 2032年6月初1"},
    };
    for (const Example &e : firsts) {
        SCOPED_TRACE(e.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(CNYear::GregDateToCNStr(e.date), QString::fromUtf8(e.numeric));
        EXPECT_EQ(CNYearP::GregDateToCNStr(e.date), QString::fromUtf8(e.display));
        // The day before a first day must end a month, so its day number is 29 or 30.
        const quint32 before = CNYear::DecodeGregToCNDate(e.date.addDays(-1));
        EXPECT_GE(CNYear::dayOf(before), 29);
    }
}

// The days run on without a gap, the months have 29 or 30 days, and the leap
// months are those of the official calendar.
TEST(CNYearTest, EveryDayOfTheRangeFollowsOnAndTheLeapMonthsAreTheOfficialOnes)
{
    // Keyed by lunar year. The length stays 0 until the day after the leap month's last day is
    // seen.
    std::map<int, std::pair<int, int>> leapMonths; // year -> (month, length)
    // Zero is safe as "no day yet" because every decoded day is asserted non-zero.
    quint32 previous = 0;
    int days = 0;
    for (QDate date = CNYear::firstDay(); date <= CNYear::lastDay(); date = date.addDays(1), ++days) {
        const quint32 packed = CNYear::DecodeGregToCNDate(date);
        ASSERT_NE(packed, 0u) << date.toString(Qt::ISODate).toStdString();
        if (previous != 0) {
            // On a first day, the day before must be a 29th or 30th. If that day was in a leap
            // month, its day number is that month's length, as with 30 for 2017's leap sixth
            // month.
            if (CNYear::dayOf(packed) == 1) {
                ASSERT_GE(CNYear::dayOf(previous), 29) << date.toString(Qt::ISODate).toStdString();
                if (CNYear::leapOf(previous))
                    leapMonths[CNYear::yearOf(previous)].second = CNYear::dayOf(previous);
                // Only the first day of a non-leap first month starts a new lunar year.
                if (!CNYear::leapOf(packed) && CNYear::monthOf(packed) == 1) {
                    ASSERT_EQ(CNYear::yearOf(packed), CNYear::yearOf(previous) + 1);
                }
            } else {
                // Inside a month the day sits in the low five bits and never exceeds 30, so the
                // next day is exactly one more.
                ASSERT_EQ(packed, previous + 1) << date.toString(Qt::ISODate).toStdString();
            }
        }
        if (CNYear::leapOf(packed) && CNYear::dayOf(packed) == 1)
            leapMonths[CNYear::yearOf(packed)] = {CNYear::monthOf(packed), 0};
        previous = packed;
    }
    // The loop counts firstDay() and lastDay() both, so days is the number of dates in the range.
    EXPECT_EQ(days, 22295);
    const std::map<int, std::pair<int, int>> expected = {
        {1990, {5, 29}}, {1993, {3, 29}}, {1995, {8, 29}}, {1998, {5, 29}},  {2001, {4, 29}}, {2004, {2, 29}},
        {2006, {7, 29}}, {2009, {5, 29}}, {2012, {4, 29}}, {2014, {9, 29}},  {2017, {6, 30}}, {2020, {4, 29}},
        {2023, {2, 29}}, {2025, {6, 29}}, {2028, {5, 29}}, {2031, {3, 29}},  {2033, {11, 29}}, {2036, {6, 30}},
        {2039, {5, 29}}, {2042, {2, 29}}, {2044, {7, 29}}, {2047, {5, 30}},  {2050, {3, 29}}};
    EXPECT_EQ(leapMonths, expected);
    EXPECT_EQ(CNYear::GregDateToCNStr(CNYear::firstDay().addDays(-1)), "输入越界");
    EXPECT_EQ(CNYear::GregDateToCNStr(CNYear::lastDay().addDays(1)), "输入越界");
}

} // namespace
