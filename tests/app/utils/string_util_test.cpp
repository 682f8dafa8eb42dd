/*
 * Tables of inputs and expected texts pin down how numbers and amounts become display text, and
 * how a template takes its values. numToStr groups digits by thousands, numToPlainStr leaves them
 * ungrouped, i64ToStr groups amounts held as two 32-bit halves, and int64ForShort cuts a
 * hexadecimal amount text down to a k, m or b figure. A number that is not finite, or an amount
 * text that cannot be read, gives "0" and one log line, which LogCapture counts.
 */
#include "app/utils/string_util.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "app/utils/support/log_capture.h"

using testing_support::LogCapture;

namespace {

struct NumberCase {
    double number;
    const char* text;
};

// An amount is written as {high half, low half}, so {1, 0} stands for 4,294,967,296.
struct AmountCase {
    int64::Int64 amount;
    const char* text;
};

}  // namespace

TEST(StringUtilTest, GroupsPlainNumbers) {
    const std::vector<NumberCase> cases = {
        {0, "0"},
        {7, "7"},
        {100, "100"},
        {999, "999"},
        {1000, "1,000"},
        {1007, "1,007"},
        {100045, "100,045"},
        {1000000, "1,000,000"},
        {1001001, "1,001,001"},
        {1234567, "1,234,567"},
        {2113135, "2,113,135"},
        {9007199254740991.0, "9,007,199,254,740,991"},  // every whole number a real number holds exactly
    };
    for (const auto& c : cases) EXPECT_EQ(string_util::numToStr(c.number), c.text) << c.number;
}

TEST(StringUtilTest, FractionStaysInTheLowestGroup) {
    const std::vector<NumberCase> cases = {
        {0.5, "0.5"},          {1234.5, "1,234.5"},  {1009.5, "1,009.5"}, {1099.5, "1,099.5"},
        {1000.25, "1,000.25"}, {100 * 1.1, "110"},    // slightly above 110: 14 significant digits hide the error
        {4.99 * 1.1, "5.489"}, {0.00001, "0.00001"},  // never an exponent
    };
    for (const auto& c : cases) EXPECT_EQ(string_util::numToStr(c.number), c.text) << c.number;
}

TEST(StringUtilTest, NegativeAndNonFiniteNumbers) {
    EXPECT_EQ(string_util::numToStr(-5), "-5");
    EXPECT_EQ(string_util::numToStr(-1234567), "-1,234,567");
    for (double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        // A new capture for each value, so that the single line counted belongs to this value and
        // not to the one before.
        LogCapture log;
        EXPECT_EQ(string_util::numToStr(bad), "0");
        EXPECT_EQ(log.lines.size(), 1u);
    }
}

TEST(StringUtilTest, GroupsAmountsWithoutChangingThem) {
    const std::vector<AmountCase> cases = {
        {{0, 0}, "0"},
        {{0, 999}, "999"},
        {{0, 1000}, "1,000"},
        {{0, 123456}, "123,456"},
        {{0, 1234567}, "1,234,567"},
        {{1, 0}, "4,294,967,296"},
        {{0xFFFFFFFF, 0xFFFFFFFF}, "18,446,744,073,709,551,615"},
    };
    for (const auto& c : cases) {
        // The function gets a copy, so that comparing it with c.amount afterwards would reveal a
        // changed argument.
        int64::Int64 amount = c.amount;
        EXPECT_EQ(string_util::i64ToStr(amount), c.text);
        EXPECT_TRUE(int64::i64_eq(amount, c.amount));
    }
    // Whole numbers give the same text either way.
    for (std::uint32_t v : {0u, 5u, 1000u, 999999u, 1000000u, 4294967295u})
        EXPECT_EQ(string_util::i64ToStr(int64::i64(v)), string_util::numToStr(v));
}

TEST(StringUtilTest, ShortAmountAtEachThreshold) {
    // Each unit starts exactly at 1,000, 1,000,000 and 1,000,000,000, and the rest is cut off, not
    // rounded: 1,999 gives 1k and 999,999 gives 999k. There is no unit above b, so larger figures
    // get separators instead, as in 1,234b.
    const std::vector<AmountCase> cases = {
        {{0, 0}, "0"},
        {{0, 999}, "999"},
        {{0, 1000}, "1k"},
        {{0, 1999}, "1k"},
        {{0, 999999}, "999k"},
        {{0, 1000000}, "1m"},
        {{0, 1999999}, "1m"},
        {{0, 999999999}, "999m"},
        {{0, 1000000000}, "1b"},
        {{2, 3755744309u}, "12b"},       // 12,345,678,901
        {{287, 1912276171u}, "1,234b"},  // 1,234,567,890,123
        {{0xFFFFFFFF, 0xFFFFFFFF}, "18,446,744,073b"},
    };
    for (const auto& c : cases) EXPECT_EQ(string_util::int64ForShort(int64::i64_toString(c.amount)), c.text);
    // The text is read as hexadecimal: 0x3e8 is 1,000, the first amount shown with a k.
    EXPECT_EQ(string_util::int64ForShort("0x00000000000003e8"), "1k");
}

TEST(StringUtilTest, ShortAmountOfGarbledTextIsZero) {
    LogCapture log;
    // Plain decimal digits are not taken as an amount, although they would make a valid number.
    EXPECT_EQ(string_util::int64ForShort("12345"), "0");
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(StringUtilFillTemplate, PlaceholdersTakeValuesLiterallyAndNothingElseIsRead) {
    struct Case {
        const char* format;
        std::vector<std::string> values;
        const char* expected;
    };
    const Case cases[] = {
        {"%s won %s coins", {"Ann", "1,000"}, "Ann won 1,000 coins"},
        {"%s hit %s on %s", {"I"}, "I hit  on "},               // no value left: empty
        {"%s", {"100%s %d %n"}, "100%s %d %n"},                 // values are not read as formats
        {"50% off %d %x %n %%", {"x"}, "50% off %d %x %n %%"},  // any other % stays
        {"trailing %", {}, "trailing %"},
        {"no placeholders", {"unused"}, "no placeholders"},
        {"", {"a"}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(string_util::fillTemplate(c.format, c.values), c.expected) << c.format;
}

TEST(StringUtilTest, PlainNumbersHaveNoSeparatorsAndAtMostFourteenSignificantDigits) {
    // The limit of 14 digits applies to values with a fraction: 1.13666... rounds to
    // 1.1366666666667, and 123456789012345.5 has 15 digits before the point, so its last one is
    // rounded away to give ...350. The whole number 9007199254740991 keeps all 16.
    const std::vector<NumberCase> cases = {
        {0, "0"},
        {3600, "3600"},
        {1800000, "1800000"},
        {9007199254740991.0, "9007199254740991"},  // whole values keep every digit
        {19.99, "19.99"},
        {1, "1"},
        {100 * 1.1, "110"},
        {320000 + 0.4 * 320000, "448000"},
        {1.1 + 1.1 * (10.0 / 3) / 100, "1.1366666666667"},
        {123456789012345.5, "123456789012350"},  // a fraction past 14 digits: no exponent
        {0.00001, "0.00001"},
        {-2.5, "-2.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(string_util::numToPlainStr(c.number), c.text) << c.number;
    // The capture starts after the table, so the one line counted can only come from infinity.
    LogCapture log;
    EXPECT_EQ(string_util::numToPlainStr(std::numeric_limits<double>::infinity()), "0");
    EXPECT_EQ(log.lines.size(), 1u);
}
