/*
 * Checks the conversions between numbers and text in both directions: the shortest plain form, a
 * fixed number of decimals, and the parsing of floats and integers. Written text has a decimal
 * point and no exponent, while parsing also takes a comma and an exponent. The Try forms return an
 * empty result for bad text, the Def forms a given default, and the plain forms throw
 * ConvertError. The last test repeats some cases under a locale with a decimal comma.
 */
#include "platform/rtl/Number.h"

#include <cmath>

#include <gtest/gtest.h>

#include "CommaLocale.h"
#include "platform/rtl/Exception.h"

namespace rtl {
namespace {

TEST(FloatToStr, Table) {
    struct Case {
        double value;
        const char* expected;
    };
    // Negative zero loses its sign, and 1e21 is written out in full, with no exponent.
    const Case cases[] = {
        {0.0, "0"},       {-0.0, "0"},      {3.0, "3"},         {12.1, "12.1"},
        {-0.05, "-0.05"}, {1234.5, "1234.5"}, {1e-7, "0.0000001"}, {1e21, "1000000000000000000000"},
        {-2.5, "-2.5"},   {0.1, "0.1"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.expected) << c.expected;
}

TEST(FloatToStr, FifteenSignificantDigits) {
    // Sums of amounts read as a person writes them, not as their binary
    // remainder; values of up to fifteen digits read back unchanged.
    EXPECT_EQ(FloatToStr(0.1 + 0.2), "0.3");
    EXPECT_EQ(FloatToStr(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(FloatToStr(12.1 * 3), "36.3");
    // Very small and very large values keep the rule: no more than fifteen
    // significant digits, laid out without an exponent.
    struct Case {
        double value;
        const char* expected;
    };
    // The digits are rounded, not cut: sixteen nines rounded to fifteen digits carry all the way
    // up, which gives a one followed by 23 zeros.
    const Case cases[] = {
        {3.0000000000000005e-6, "0.000003"},
        {-1.2345678901234567e-10, "-0.000000000123456789012346"},
        {1.2345678901234567e25, "12345678901234600000000000"},
        {9.999999999999999e22, "100000000000000000000000"},
        {0.1 * 3e-8, "0.000000003"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.expected) << c.expected;
    for (double v : {123456.789e-3, -9.87654321e10, 19.99, 1234567890123.45, 1e-300, -1.7e308, 5e-324}) {
        auto back = TryStrToFloat(FloatToStr(v));
        ASSERT_TRUE(back) << FloatToStr(v);
        EXPECT_DOUBLE_EQ(*back, v) << FloatToStr(v);
    }
}

TEST(FloatToStrF, HalfAwayFromZeroOnTheDecimalForm) {
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    // 1.005 is stored as a binary value slightly below it, so rounding that value would give 1.00;
    // rounding the decimal form gives 1.01. A result that rounds to zero has no minus sign, as
    // with -0.004, and -1 decimals gives the same text as none.
    const Case cases[] = {
        {1.005, 2, "1.01"},   {2.675, 2, "2.68"},     {0.125, 2, "0.13"},   {1.25, 1, "1.3"},
        {-1.25, 1, "-1.3"},   {-1.005, 2, "-1.01"},   {0.5, 0, "1"},        {1.5, 0, "2"},
        {2.5, 0, "3"},        {-0.5, 0, "-1"},        {-2.5, 0, "-3"},      {9.995, 2, "10.00"},
        {99.5, 0, "100"},     {-0.004, 2, "0.00"},    {-0.005, 2, "-0.01"}, {3.0, 2, "3.00"},
        {0.0, 2, "0.00"},     {1234.5678, 3, "1234.568"}, {1.4999, 0, "1"}, {7.0, -1, "7"},
        {0.1 + 0.2, 2, "0.30"}, {1e-7, 3, "0.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.decimals), c.expected) << c.value << " with " << c.decimals;
}

TEST(StrToFloat, AcceptedTexts) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"1.5", 1.5},  {"1,5", 1.5},   {" -2.25 ", -2.25}, {"+3", 3.0}, {".5", 0.5}, {",5", 0.5},
        {"-.5", -0.5}, {"1e3", 1000.0}, {"12", 12.0},      {"0", 0.0},  {"5.", 5.0},
    };
    for (const auto& c : cases) {
        auto v = TryStrToFloat(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_DOUBLE_EQ(*v, c.expected) << c.text;
    }
}

TEST(StrToFloat, RejectedTexts) {
    // A comma is a decimal mark and not a thousands separator, so 1,234.5 has two marks and is
    // refused. 1e400 is well formed but too large for a double.
    for (const char* text : {"", "  ", "abc", "1.2.3", "1,234.5", "nan", "inf", "-inf", "infinity", "+-5", "--5",
                             "-+5", "1e", "12a", ".", "-", "1e400", "0x10"}) {
        EXPECT_FALSE(TryStrToFloat(text)) << text;
    }
    EXPECT_THROW(StrToFloat("nan"), ConvertError);
    EXPECT_DOUBLE_EQ(StrToFloatDef("x", 4.5), 4.5);
}

TEST(StrToInt, AcceptedAndRejected) {
    EXPECT_EQ(TryStrToInt("42"), 42);
    EXPECT_EQ(TryStrToInt(" -7 "), -7);
    EXPECT_EQ(TryStrToInt("+8"), 8);
    EXPECT_EQ(TryStrToInt("2147483647"), 2147483647);
    EXPECT_EQ(TryStrToInt64("-9223372036854775808"), INT64_MIN);
    // 2147483648 is one more than a 32-bit int holds, and is refused instead of wrapping round.
    // 4.2 is not cut down to 4.
    for (const char* text : {"", "4.2", "+-5", "--5", "-+5", "2147483648", "0x10", "1 2", "abc", "+", "-"})
        EXPECT_FALSE(TryStrToInt(text)) << text;
    EXPECT_THROW(StrToInt("4.2"), ConvertError);
    EXPECT_EQ(StrToIntDef("x", -1), -1);
}

TEST(Number, TextIsTheSameWhateverTheLocale) {
    testing::CommaLocale comma;
    // Stops here if the locale is not in force, since the checks below would then prove nothing.
    ASSERT_TRUE(comma.active()) << testing::CommaLocale::kMissing;
    EXPECT_EQ(FloatToStr(1234.5), "1234.5");
    EXPECT_EQ(FloatToStrF(2.675, 2), "2.68");
    EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloat("1,5"), 1.5);
}

}  // namespace
}  // namespace rtl
