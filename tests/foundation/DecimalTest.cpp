/*
 * Tests the decimal helpers and the clock by their results. It covers the text a double is shown
 * as, rounding to a number of places with ties going to the even decimal digit, and reading text
 * as a number. It also covers a running Sum that adds at decimal value and marks a term it had to
 * leave out, and the texts and serials of a clock frozen at a set time. Each table test loops over
 * its cases and prints the one that fails.
 */
#include "foundation/Clock.h"
#include "foundation/Decimal.h"

#include <gtest/gtest.h>

TEST(DecimalText, ShortestFormWithoutTrailingZeros)
{
    struct Case { double v; const char *text; };
    const Case cases[] = {
        {12.5, "12.5"}, {10, "10"}, {80.2, "80.2"}, {0.1, "0.1"}, {0, "0"}, {-3.25, "-3.25"},
        {0.1 + 0.2, "0.3"}, {1e15, "1000000000000000"}, {0.00001, "0.00001"}, {123456.789, "123456.789"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Decimal::text(c.v), QString::fromLatin1(c.text)) << c.text;
}

TEST(DecimalRound, TiesToEvenOnDecimalDigits)
{
    struct Case { double v; int places; double expected; };
    const Case cases[] = {
        {2.675, 2, 2.68}, // binary 2.67499999… rounds as the decimal 2.675
        {0.125, 2, 0.12}, {0.135, 2, 0.14}, {1.005, 2, 1.0}, {0.105, 2, 0.1},
        {0.1, 2, 0.1}, {12.3456, 2, 12.35}, {-0.125, 2, -0.12}, {-2.675, 2, -2.68},
        {0.05, 1, 0.0}, {0.15, 1, 0.2}, {0.25, 1, 0.2}, {99.95, 1, 100.0}, {0.004, 2, 0.0},
        {5.0, 0, 5.0}, {2.5, 0, 2.0}, {3.5, 0, 4.0},
    };
    // Both sides go through text, so two doubles that print alike count as equal. On ties, 0.125
    // keeps the even 2 and gives 0.12, 0.135 lifts the odd 3 to 0.14, and 99.95 at one place
    // carries into 100.
    for (const Case &c : cases)
        EXPECT_EQ(Decimal::text(Decimal::round(c.v, c.places)), Decimal::text(c.expected))
            << c.v << " to " << c.places;
}

TEST(DecimalValue, ReadsNumbersAndRefusesOtherText)
{
    bool ok = false;
    // Blanks around the number are allowed. Text that is not a number, empty text included, gives
    // 0 and sets ok to false.
    EXPECT_DOUBLE_EQ(Decimal::value(" 12.5 ", &ok), 12.5);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(Decimal::value("abc", &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(Decimal::value("", &ok), 0);
    EXPECT_FALSE(ok);
}

TEST(DecimalSum, AddsAmountsAtTheirDecimalValue)
{
    struct Case { double term; int times; const char *sum; };
    const Case cases[] = {
        {169.71, 100000, "16971000"}, // binary additions give 16971000.000044
        {0.1, 1000, "100"},
        {-0.01, 3, "-0.03"},
        {0.1 + 0.2, 1, "0.3"},
        {0.000001, 7, "0.000007"},
        {1234567.891, 2, "2469135.782"},
    };
    for (const Case &c : cases) {
        Decimal::Sum sum;
        for (int i = 0; i < c.times; ++i)
            sum += c.term;
        EXPECT_EQ(Decimal::text(sum.value()), QString::fromLatin1(c.sum)) << c.term << " x " << c.times;
    }

    Decimal::Sum mixed;
    mixed += 99.99;
    mixed -= 95;
    // Exact comparison works here because the sum returns the decimal value. Plain double
    // subtraction gives 99.99 - 95 as 4.989999999999995, not the literal 4.99.
    EXPECT_EQ(mixed.value(), 4.99);
    Decimal::Sum more;
    more += 0.01;
    mixed += more;
    EXPECT_EQ(mixed.value(), 5.0);
    EXPECT_EQ(Decimal::plus(0.1, 0.2, 0.3), 0.6);
    EXPECT_EQ(Decimal::Sum().value(), 0.0);
}

// Nine terms of a trillion fit, the tenth would leave the range: it is left
// out and the sum says so, also through a sum it is added to and from the
// database's side.
TEST(DecimalSum, TellsATermLeftOutBeyondItsRange)
{
    Decimal::Sum sum;
    for (int i = 0; i < 9; ++i)
        sum += 1e12;
    EXPECT_FALSE(sum.overflowed());
    EXPECT_EQ(Decimal::text(sum.value()), "9000000000000");
    sum += 1e12;
    EXPECT_TRUE(sum.overflowed());

    Decimal::Sum outer;
    outer += 1;
    outer += sum;
    EXPECT_TRUE(outer.overflowed()) << "a sum of an overflowed sum";
    Decimal::Sum big;
    big += 1e16; // a single term beyond the range
    EXPECT_TRUE(big.overflowed());

    // fromSql reads a database value. 9e18 - 1024 still fits, 1e19 is beyond the range whatever
    // its sign, and a null value gives an empty sum with no overflow.
    EXPECT_FALSE(Decimal::Sum::fromSql(QVariant(9e18 - 1024)).overflowed());
    EXPECT_TRUE(Decimal::Sum::fromSql(QVariant(1e19)).overflowed());
    EXPECT_TRUE(Decimal::Sum::fromSql(QVariant(-1e19)).overflowed());
    EXPECT_FALSE(Decimal::Sum::fromSql(QVariant()).overflowed());
}

TEST(ClockTexts, DatesSerialsAndTheFrozenClock)
{
    Clock::setNow(QDateTime(QDate(2014, 3, 1), QTime(8, 5, 9)));
    EXPECT_EQ(Clock::nowText(), "2014/03/01 08:05:09");
    EXPECT_EQ(Clock::serial("CP"), "CP20140301080509");
    EXPECT_EQ(Clock::serial(), "20140301080509");
    EXPECT_EQ(Clock::shortSerial("RK"), "RK140301080509");
    // Sixteen hours after 08:05:09 on the frozen day is 00:05:09 on the next day. reset hands back
    // the real clock, so the year is no longer 2014.
    Clock::advance(3600 * 16);
    EXPECT_EQ(Clock::todayText(), "2014/03/02");
    EXPECT_EQ(Clock::parseDate("2014/03/31"), QDate(2014, 3, 31));
    EXPECT_FALSE(Clock::parseDate("31.03.2014").isValid());
    Clock::reset();
    EXPECT_NE(Clock::today().year(), 2014);
}
