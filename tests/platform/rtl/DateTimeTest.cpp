/*
 * Checks the conversions between TDateTime and calendar parts, text, weekdays and Unix time. A
 * TDateTime counts days from 30 December 1899, with the time of day as its fraction. Most tests
 * build the expected value with the Encode functions and compare it with the function under test,
 * many of them from tables whose input doubles as the failure message. The edge cases sit around
 * midnight, before day 0 and at invalid dates.
 */
#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"

namespace rtl {
namespace {

struct FormatCase {
    const char* pattern;
    const char* expected;
};

// 15 February 2024, 10:30:05.007: month (02) and minutes (30) differ, so a
// pattern that takes one for the other shows.
TEST(FormatDateTime, PatternTable) {
    // The 7 milliseconds show up only where the pattern has zzz; the other patterns drop them.
    const TDateTime v = EncodeDateTime(2024, 2, 15, 10, 30, 5, 7);
    const FormatCase cases[] = {
        {"dd/mm/yyyy hh:nn:ss", "15/02/2024 10:30:05"},
        {"dd/mm/yyyy", "15/02/2024"},
        {"d/m/yy", "15/2/24"},
        {"yyyymmdd\".\"hhnnss", "20240215.103005"},
        {".yyyymmdd.HHmmss", ".20240215.103005"},
        {"_yyyymmdd.HHmmss", "_20240215.103005"},
        {"HH:MM:SS", "10:30:05"},
        {"hh:mm", "10:30"},
        {"hh'h'mm", "10h30"},           // quoted text between hour and minutes
        {"mm hh mm mm", "02 10 30 02"},  // only the m right after the hour is minutes
        {"hh dd mm", "10 15 02"},        // another letter in between: month again
        {"hh:nn:ss.zzz", "10:30:05.007"},
        {"yyyy-mm-dd\"T\"hh:nn:ss", "2024-02-15T10:30:05"},
        {"'dd' dd", "dd 15"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, v), c.expected) << c.pattern;
}

TEST(FormatDateTime, SingleLetterTokensAreNotPadded) {
    const TDateTime v = EncodeDateTime(2024, 3, 5, 9, 7, 4);
    EXPECT_EQ(FormatDateTime("d/m/yyyy h:n:s", v), "5/3/2024 9:7:4");
    // The m after h gives the minutes, 7, where the month would give 3.
    EXPECT_EQ(FormatDateTime("h:m", v), "9:7");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", v), "05/03/2024 09:07:04");
}

TEST(FormatDateTime, StampOfBackupAndDebugFileNames) {
    // The same "mm" stands for the month (02) after yyyy and for the minutes (30) after HH.
    EXPECT_EQ(FormatDateTime(".yyyymmdd.HHmmss", EncodeDateTime(2024, 2, 15, 10, 30, 0)), ".20240215.103000");
}

TEST(DecodeDateTime, FractionJustBelowMidnightIsTheNextDay) {
    // The fraction is about 8.6 microseconds short of midnight, less than the milliseconds can
    // show, so it rounds up. The carry must reach the date too: otherwise the result would be the
    // 28th at 00:00, a whole day early.
    const DateParts p = DecodeDateTime(EncodeDate(2024, 2, 28) + 0.9999999999);
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(p.hour, 0);
    EXPECT_EQ(p.minute, 0);
}

TEST(DecodeDateTime, BeforeTheEpochTheFractionIsTheTime) {
    const TDateTime v = EncodeDateTime(1899, 12, 29, 6, 0, 0);
    // The day is -1 and 06:00 is 0.25, but the fraction counts away from zero: -1 - 0.25 = -1.25,
    // not -0.75.
    EXPECT_DOUBLE_EQ(v, -1.25);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", v), "29/12/1899 06:00");
}

TEST(DayOfWeek, Table) {
    // Day 0 is a Saturday, 7. Before it the day comes from cutting the fraction off: -1.25 is day
    // -1, Friday, while rounding down to -2 would say Thursday. Day -6 must wrap round to 1, not
    // give a negative weekday.
    struct Case {
        TDateTime value;
        int expected;  // 1 = Sunday .. 7 = Saturday
    };
    const Case cases[] = {
        {EncodeDate(2024, 2, 15), 5},                   // Thursday
        {EncodeDateTime(2024, 2, 18, 23, 59, 59), 1},   // Sunday, late
        {EncodeDate(2000, 1, 1), 7},                    // Saturday
        {0, 7},                                         // 1899-12-30, Saturday
        {EncodeDateTime(1899, 12, 29, 6, 0, 0), 6},     // Friday, with a time before the epoch
        {EncodeDate(1899, 12, 24), 1},                  // Sunday
        {EncodeDate(2024, 2, 28) + 0.9999999999, 5},    // reads as Thursday 29th midnight
    };
    for (const auto& c : cases) EXPECT_EQ(DayOfWeek(c.value), c.expected) << FormatDateTime("dd/mm/yyyy hh:nn", c.value);
}

TEST(TryStrToDateTime, AcceptedForms) {
    struct Case {
        const char* text;
        TDateTime expected;
    };
    // Slashes mean day first, dashes mean year first. The seconds' fraction is decimal, so .25 is
    // 250 ms, and a closing Z is accepted without shifting the time.
    const Case cases[] = {
        {"15/02/2024", EncodeDate(2024, 2, 15)},
        {"5/2/2024", EncodeDate(2024, 2, 5)},
        {" 15/02/2024", EncodeDate(2024, 2, 15)},
        {"15/02/2024 10:30", EncodeDateTime(2024, 2, 15, 10, 30, 0)},
        {"15/02/2024 9:05:07", EncodeDateTime(2024, 2, 15, 9, 5, 7)},
        {"15/02/2024 10:30:05.25", EncodeDateTime(2024, 2, 15, 10, 30, 5, 250)},
        {"2024-02-15", EncodeDate(2024, 2, 15)},
        {"2024-02-15 10:30:05", EncodeDateTime(2024, 2, 15, 10, 30, 5)},
        {"2024-02-15T10:30:05", EncodeDateTime(2024, 2, 15, 10, 30, 5)},
        {"2024-02-15T10:30:05Z", EncodeDateTime(2024, 2, 15, 10, 30, 5)},
        {"29/02/2024", EncodeDate(2024, 2, 29)},
    };
    for (const auto& c : cases) {
        TDateTime v = -1;
        EXPECT_TRUE(TryStrToDateTime(c.text, v)) << c.text;
        // 1e-9 of a day is about 0.09 ms, so a result one millisecond off would fail.
        EXPECT_NEAR(v, c.expected, 1e-9) << c.text;
    }
}

TEST(TryStrToDateTime, RejectedForms) {
    // Besides impossible dates and times, these cover a missing year, mixed separators, and text
    // left over after a valid date or time.
    const char* cases[] = {
        "",           "hoy",         "15/02",            "29/02/2023",          "31/04/2024",
        "15/13/2024", "15-02/2024",  "2024/02/15",       "15/02/2024 24:00",    "15/02/2024 10:60",
        "15/02/2024 10:30:61",       "15/02/2024 abc",   "15/02/2024 10:30 x",  "0/1/2024",
    };
    for (const char* text : cases) {
        // A sentinel: a failed conversion must leave the caller's variable as it was.
        TDateTime v = 123;
        EXPECT_FALSE(TryStrToDateTime(text, v)) << text;
        EXPECT_EQ(v, 123) << text;
    }
    EXPECT_THROW(StrToDateTime("31/02/2024"), ConvertError);
}

TEST(DateTime, EncodeRejectsInvalidParts) {
    EXPECT_THROW(EncodeDate(2023, 2, 29), ConvertError);
    EXPECT_THROW(EncodeDate(2024, 0, 1), ConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), ConvertError);
    // 1000 is the first value past the valid milliseconds, 0 to 999; it is refused, not carried
    // into the seconds.
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), ConvertError);
}

TEST(DateTime, UnixTimeRoundTrip) {
    EXPECT_DOUBLE_EQ(UnixToDateTime(0), EncodeDate(1970, 1, 1));
    const TDateTime v = EncodeDateTime(2024, 2, 15, 10, 30, 5);
    // 19768 days x 86400 + 37805 seconds for 10:30:05 = 1707993005, so no time zone offset is
    // applied.
    EXPECT_EQ(DateTimeToUnix(v), 1707993005);
    EXPECT_NEAR(UnixToDateTime(1707993005), v, 1e-9);
}

}  // namespace
}  // namespace rtl
