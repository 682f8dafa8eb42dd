/*
 * Exercises a 64-bit amount kept as two halves, where the value is h * 2^32 + l. The low half is a
 * plain 32-bit number, while the high half is a signed 64-bit field, so it can go negative after a
 * subtraction or grow past 32 bits after an addition. Tables of operands and exact expected halves
 * cover arithmetic, comparison, bit work and shifts, and others cover the hexadecimal and decimal
 * texts. Refused input follows one pattern: the amount stays as it was, or no value comes back,
 * and one line is logged, which LogCapture counts.
 */
#include "app/utils/int64.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/utils/support/log_capture.h"

using namespace int64;
using testing_support::LogCapture;

namespace {

constexpr std::uint32_t kMaxLow = 0xFFFFFFFFu;
// The high half holds 0xFFFFFFFF as a positive number. It is not the same pair as {-1, kMaxLow},
// which is the difference 0 - 1.
const Int64 kMax{kMaxLow, kMaxLow};  // 2^64 - 1

// Exact halves, with both printed on failure.
::testing::AssertionResult HalvesAre(const Int64& actual, std::int64_t h, std::uint32_t l) {
    // Comparing the fields directly keeps this check independent of i64_eq, which is itself under
    // test, and shows a high half that was left unreduced.
    if (actual.h == h && actual.l == l) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got {" << actual.h << ", " << actual.l << "}, want {" << h << ", " << l
                                         << "}";
}

// Two operands and the halves expected from combining them; shared by the addition and subtraction
// tables.
struct BinaryCase {
    Int64 a, b;
    std::int64_t h;
    std::uint32_t l;
};

}  // namespace

TEST(Int64Test, AdditionCarriesOnlyPastTheLowHalf) {
    // For the maximum plus 1, the low half wraps to 0 and the carry makes the high half 0xFFFFFFFF
    // + 1 = 0x100000000. In the last row 0xFFFFFFFE + 2 wraps to 0 and the carry lifts the high
    // half from -1 to 0.
    const std::vector<BinaryCase> cases = {
        {{0, kMaxLow}, {0, 1}, 1, 0},                    // the carry
        {{0, 0x7FFFFFFF}, {0, 0x80000000}, 0, kMaxLow},  // a low sum of exactly 2^32 - 1 carries nothing
        {{0, kMaxLow}, {0, kMaxLow}, 1, kMaxLow - 1},
        {{1, 5}, {2, 7}, 3, 12},
        {kMax, {0, 1}, 0x100000000LL, 0},   // reaching 2^64 keeps the carry in an unreduced high half
        {{-1, kMaxLow - 1}, {0, 2}, 0, 0},  // a negative difference plus what it lacked is zero
    };
    for (const auto& c : cases) EXPECT_TRUE(HalvesAre(i64_add(c.a, c.b), c.h, c.l)) << c.a.h << "," << c.a.l;
}

TEST(Int64Test, SubtractionBorrowsFromTheHighHalf) {
    // For 5 - 7 the low half borrows: 5 + 2^32 - 7 = 4294967294, and the high half becomes 0 - 0 -
    // 1 = -1.
    const std::vector<BinaryCase> cases = {
        {{1, 0}, {0, 1}, 0, kMaxLow},  // the borrow
        {{5, 3}, {2, 3}, 3, 0},
        {{1, 0}, {1, 0}, 0, 0},
        {kMax, kMax, 0, 0},
        {{2, 1}, {0, kMaxLow}, 1, 2},
        {i64(5), i64(7), -1, kMaxLow - 1},  // below zero: negative high half
        {i64(0), i64(1), -1, kMaxLow},
    };
    for (const auto& c : cases) EXPECT_TRUE(HalvesAre(i64_sub(c.a, c.b), c.h, c.l)) << c.a.h << "," << c.a.l;
}

TEST(Int64Test, NegativeDifferenceComparesBelowEveryAmount) {
    // The sign lives in the high half alone; the low half of this value is 4294967294, larger than
    // most amounts it is compared with. Ordering must therefore treat the high half as signed.
    Int64 shortfall = i64_sub(i64(5), i64(7));
    for (const Int64& amount : {i64(0), i64(1), Int64{1, 0}, kMax}) {
        EXPECT_TRUE(i64_lt(shortfall, amount));
        EXPECT_TRUE(i64_le(shortfall, amount));
        EXPECT_FALSE(i64_ge(shortfall, amount));
        EXPECT_FALSE(i64_gt(shortfall, amount));
        EXPECT_TRUE(i64_ne(shortfall, amount));
    }
    // The halves recombine as -1 * 2^32 + 4294967294 = -2.
    EXPECT_EQ(i64_toInt(shortfall), -2.0);
}

TEST(Int64Test, ComparesHighHalfFirstThenLowHalf) {
    struct Case {
        Int64 a, b;
        bool lt, eq;
    };
    const std::vector<Case> cases = {
        {{0, kMaxLow}, {1, 0}, true, false},  // a larger low half loses to a larger high half
        {{1, 0}, {0, kMaxLow}, false, false}, {{3, 4}, {3, 5}, true, false},
        {{3, 5}, {3, 5}, false, true},        {{-1, kMaxLow}, {0, 0}, true, false},
    };
    for (const auto& c : cases) {
        // Exactly one of less, equal and greater holds for a pair, so the table lists two and the
        // third follows.
        bool gt = !c.lt && !c.eq;
        EXPECT_EQ(i64_lt(c.a, c.b), c.lt);
        EXPECT_EQ(i64_le(c.a, c.b), c.lt || c.eq);
        EXPECT_EQ(i64_gt(c.a, c.b), gt);
        EXPECT_EQ(i64_ge(c.a, c.b), gt || c.eq);
        EXPECT_EQ(i64_eq(c.a, c.b), c.eq);
        EXPECT_EQ(i64_ne(c.a, c.b), !c.eq);
    }
}

TEST(Int64Test, WireFormIsEighteenCharactersUpperCase) {
    struct Case {
        Int64 value;
        const char* text;
    };
    // Eighteen characters are the prefix plus eight padded digits for each half. Without the
    // padding, {1, 0xABC} would lose the zeros that separate its halves.
    const std::vector<Case> cases = {
        {i64(1000), "0x00000000000003E8"},
        {{1, 0xABC}, "0x0000000100000ABC"},
        {i64(0), "0x0000000000000000"},
        {kMax, "0xFFFFFFFFFFFFFFFF"},
        {{0xDEADBEEF, 0x0000CAFE}, "0xDEADBEEF0000CAFE"},
        {i64_sub(i64(5), i64(7)), "0xFFFFFFFFFFFFFFFE"},  // outside the range: the value modulo 2^64
    };
    for (const auto& c : cases) {
        EXPECT_EQ(i64_toString(c.value), c.text);
        // A negative amount does not survive the round trip: the text for -2 starts with FFFFFFFF,
        // which reads back as a high half of 4294967295 rather than -1.
        if (c.value.h >= 0) {
            EXPECT_TRUE(i64_eq(*i64_hexStringToi64(c.text), c.value)) << c.text;
        }
    }
}

TEST(Int64Test, ReadsWireFormInEitherCase) {
    EXPECT_TRUE(HalvesAre(*i64_hexStringToi64("0x00000001000000ff"), 1, 255));
    EXPECT_TRUE(HalvesAre(*i64_hexStringToi64("0x00000001000000FF"), 1, 255));
    EXPECT_TRUE(HalvesAre(*i64_hexStringToi64("0xabcdef01AbCdEf01"), 0xABCDEF01, 0xABCDEF01));
    EXPECT_TRUE(HalvesAre(*i64_hexStringToi64("0xffffffffffffffff"), kMaxLow, kMaxLow));
}

TEST(Int64Test, RefusesTextThatIsNotTheWireForm) {
    // The last entry is 18 characters long with a zero byte in the middle, so the length check
    // alone cannot refuse it. Its literal is split because the digits after \0 would otherwise be
    // taken into the octal escape.
    const std::vector<std::string> garbled = {
        "",
        "0x",
        "0x00000000000003E",    // 15 digits
        "0x00000000000003E80",  // 17 digits
        "0x00000000000003G8",   // not a hexadecimal digit
        "0x0000000 000003E8",   // blank inside
        "0x-0000000000003E8",   // sign
        "1x00000000000003E8",   // wrong prefix
        "0X00000000000003E8",   // the wire writes a lower-case x
        "00000000000003E8",     // no prefix
        "1000",                 // a decimal text
        std::string("0x00000000\0"
                    "00003E8",
                    18),
    };
    for (const auto& text : garbled) {
        // A fresh capture for each text makes the count below mean one line per refusal, not a
        // running total.
        LogCapture log;
        EXPECT_FALSE(i64_hexStringToi64(text).has_value()) << text;
        EXPECT_EQ(log.lines.size(), 1u) << text;
    }
}

TEST(Int64Test, GarbledWireTextLeavesTheBalanceAsItWas) {
    LogCapture log;
    Int64 gold = i64(12345);
    // The caller's pattern: the balance is assigned only when parsing yields a value, so a refusal
    // cannot turn it into zero.
    if (auto parsed = i64_hexStringToi64("0x12")) gold = *parsed;
    EXPECT_TRUE(HalvesAre(gold, 0, 12345));
    ASSERT_EQ(log.lines.size(), 1u);
    // The logged line quotes the refused text.
    EXPECT_NE(log.lines[0].find("\"0x12\""), std::string::npos);
}

TEST(Int64Test, DecimalText) {
    struct Case {
        Int64 value;
        const char* text;
    };
    // The row {2, 3755744309} is 2 * 4294967296 + 3755744309 = 12345678901, so digits have to be
    // drawn from both halves together.
    const std::vector<Case> cases = {
        {i64(0), "0"},
        {i64(7), "7"},
        {i64(10), "10"},
        {i64(kMaxLow), "4294967295"},
        {{1, 0}, "4294967296"},
        {{2, 3755744309u}, "12345678901"},
        {kMax, "18446744073709551615"},
    };
    for (const auto& c : cases) EXPECT_EQ(i64_toString10(c.value), c.text);
}

TEST(Int64Test, DivisionOverwritesItsArgumentAndReturnsTheRemainder) {
    struct Case {
        Int64 value;
        std::int64_t divisor;
        std::int64_t h;
        std::uint32_t l;
        std::int64_t remainder;
    };
    // Long division by halves: the remainder of the high half is carried into the low one. For {1,
    // 0} by 10 the high half gives 0 with remainder 1, then 2^32 / 10 = 429496729 with remainder
    // 6. With the divisor 5000000000 the carried remainder is the entire high half, and the
    // combined number reaches 2^64 - 1, more than a signed 64-bit integer holds.
    const std::vector<Case> cases = {
        {{1, 0}, 10, 0, 429496729, 6},
        {{1, 0}, 1000, 0, 4294967, 296},
        {kMax, 1, kMaxLow, kMaxLow, 0},
        {kMax, 10, 0x19999999, 0x99999999, 5},
        {kMax, 1000000000, 4, 1266874889, 709551615},        // t * 2^32 + l far above 2^53
        {kMax, 5000000000LL, 0, 3689348814u, 3709551615LL},  // a divisor above 32 bits
        {kMax, kMaxLow, 1, 1, 0},
        {i64(999), 1000, 0, 0, 999},
        {i64(0), 7, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The quotient replaces the argument, so the division runs on a copy and the table row
        // keeps the original.
        Int64 value = c.value;
        EXPECT_EQ(div(value, c.divisor), c.remainder) << c.divisor;
        EXPECT_TRUE(HalvesAre(value, c.h, c.l)) << c.divisor;
    }
}

TEST(Int64Test, DivisionByLessThanOneIsRefused) {
    for (std::int64_t divisor : {0LL, -1LL, -1000LL}) {
        LogCapture log;
        Int64 value{3, 77};
        // A return of 0 is also what an exact division gives; the unchanged halves and the log
        // line are what mark a refusal.
        EXPECT_EQ(div(value, divisor), 0);
        EXPECT_TRUE(HalvesAre(value, 3, 77));
        EXPECT_EQ(log.lines.size(), 1u);
    }
}

TEST(Int64Test, MultiplicationCarriesLikeRepeatedAddition) {
    EXPECT_TRUE(HalvesAre(i64_by(Int64{5, 9}, 1), 5, 9));
    // 69 * 4294967296 + 3647256576 = 300000000000, so the carry out of the low half is far more
    // than 1 here.
    EXPECT_TRUE(HalvesAre(i64_by(i64(3000000000u), 100), 69, 3647256576u));               // 3 * 10^11
    EXPECT_TRUE(HalvesAre(i64_by(kMax, 2), 0x1FFFFFFFFLL, kMaxLow - 1));                  // past 2^64, unreduced
    // (2^32 - 1) * (2^32 + 1) = 2^64 - 1, which fills both halves.
    EXPECT_TRUE(HalvesAre(i64_by(i64(kMaxLow), 0x100000001LL), 0xFFFFFFFF, 0xFFFFFFFF));  // a count above 32 bits

    for (const Int64& a : {i64(3000000000u), Int64{7, kMaxLow}, Int64{0, 0x80000000}}) {
        // The sum starts at one times the amount and grows after the comparison, so at step n it
        // holds exactly n additions' worth. Later steps pass 2^64 for the larger amounts, where
        // both ways must leave the same unreduced high half.
        Int64 sum = a;
        for (int n = 1; n <= 120; ++n) {
            EXPECT_TRUE(i64_eq(i64_by(a, n), sum)) << n;
            sum = i64_add(sum, a);
        }
    }
}

TEST(Int64Test, MultiplicationByLessThanOneIsRefused) {
    for (std::int64_t count : {0LL, -1LL, -100LL}) {
        LogCapture log;
        EXPECT_TRUE(HalvesAre(i64_by(Int64{3, 77}, count), 3, 77));
        EXPECT_EQ(log.lines.size(), 1u);
    }
}

TEST(Int64Test, BitOperationsWorkOnEachHalfModulo32Bits) {
    const Int64 a{0xF0F0F0F0, 0x12345678};
    const Int64 b{0x0FF00FF0, 0xFFFF0000};
    EXPECT_TRUE(HalvesAre(i64_and(a, b), 0x00F000F0, 0x12340000));
    EXPECT_TRUE(HalvesAre(i64_or(a, b), 0xFFF0FFF0, 0xFFFF5678));
    EXPECT_TRUE(HalvesAre(i64_xor(a, b), 0xFF00FF00, 0xEDCB5678));
    EXPECT_TRUE(HalvesAre(i64_not(a), 0x0F0F0F0F, 0xEDCBA987));
    // A negative high half counts as its 32-bit pattern.
    EXPECT_TRUE(HalvesAre(i64_and(Int64{-1, 0}, Int64{0xF0, 0}), 0xF0, 0));
    // The pattern of -1 is 32 set bits, so inverting it leaves 0 rather than a wider number.
    EXPECT_TRUE(HalvesAre(i64_not(Int64{-1, 0}), 0, kMaxLow));

    // Negation inverts both halves and adds 1. For 0 the inverse is all ones, and the added 1
    // carries out of both halves, as the next case shows.
    EXPECT_TRUE(HalvesAre(i64_neg(i64(1)), kMaxLow, kMaxLow));
    EXPECT_TRUE(HalvesAre(i64_neg(i64(0)), 0x100000000LL, 0));  // the sum is not wrapped
    EXPECT_EQ(i64u(-1), kMaxLow);
    EXPECT_EQ(i64u(0x100000005LL), 5u);
}

TEST(Int64Test, Shifts) {
    struct Case {
        Int64 value;
        int n;
        bool left;
        std::int64_t h;
        std::uint32_t l;
    };
    // Counts of 32 and more move one half entirely into the other: the maximum shifted left by 36
    // has an empty low half, and its high half is the old low half shifted by 4 and cut to 32
    // bits. A count of 0 is listed for both directions because nothing may cross between the
    // halves then.
    const std::vector<Case> cases = {
        {i64(1), 32, true, 1, 0},
        {{0, 0x80000001}, 1, true, 1, 2},  // the top bit of the low half moves up
        {i64(1), 63, true, 0x80000000, 0},
        {kMax, 4, true, kMaxLow, 0xFFFFFFF0},
        {kMax, 36, true, 0xFFFFFFF0, 0},
        {{5, 6}, 0, true, 5, 6},
        {{0x80000000, 0}, 32, false, 0, 0x80000000},
        {{1, 0}, 1, false, 0, 0x80000000},  // the bottom bit of the high half moves down
        {kMax, 63, false, 0, 1},
        {kMax, 4, false, 0x0FFFFFFF, kMaxLow},
        {{0xABCD0000, 0}, 48, false, 0, 0xABCD},
        {{5, 6}, 0, false, 5, 6},
    };
    for (const auto& c : cases) {
        Int64 shifted = c.left ? i64_lshift(c.value, c.n) : i64_rshift(c.value, c.n);
        EXPECT_TRUE(HalvesAre(shifted, c.h, c.l)) << (c.left ? "<<" : ">>") << c.n;
    }
}

TEST(Int64Test, ShiftOutsideItsRangeIsRefused) {
    // The nearest values on either side of the accepted counts 0 to 63.
    for (int n : {-1, 64}) {
        LogCapture log;
        EXPECT_TRUE(HalvesAre(i64_lshift(Int64{5, 6}, n), 5, 6));
        EXPECT_TRUE(HalvesAre(i64_rshift(Int64{5, 6}, n), 5, 6));
        // One line for each direction.
        EXPECT_EQ(log.lines.size(), 2u);
    }
}

TEST(Int64Test, ConversionToNumber) {
    EXPECT_EQ(i64_toInt(Int64{1, 1}), 4294967297.0);
    EXPECT_EQ(i64_toInt(i64(0)), 0.0);
    EXPECT_EQ(i64_toInt(Int64{0x200000, 1}), std::ldexp(1.0, 53));  // 2^53 + 1 rounds to its neighbour
    // Copying and building from halves keep a negative high half as it is, without reducing it to
    // 32 bits.
    EXPECT_TRUE(HalvesAre(i64_clone(Int64{-3, 9}), -3, 9));
    EXPECT_TRUE(HalvesAre(i64_ax(-3, 9), -3, 9));
}
