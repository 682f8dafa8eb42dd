/*
 * Checks easing equations that take elapsed time, start value, total change and duration, and
 * return the value at that time. One table drives seven equations through function pointers, then
 * separate tests pin the zero-duration case and the lookup by type number. Results are start plus
 * change, so a start of 10 and a change of 5 end at 15.
 */
#include "app/utils/easefunc_util.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace easefunc_util;

using Equation = double (*)(double, double, double, double);

struct Row {
    double t;
    std::array<double, 7> values;  // in the order of kEquations
};

// The order ties three things together: this array, kNames and the columns of Row::values share
// one index, so a new equation must take the same position in each.
constexpr std::array<Equation, 7> kEquations = {QuadEaseOut, QuadEaseIn, QuadEaseInOut, QuadEaseOutIn,
                                                SineEaseOut, SineEaseIn, SineEaseInOut};
constexpr std::array<const char*, 7> kNames = {"QuadEaseOut", "QuadEaseIn", "QuadEaseInOut", "QuadEaseOutIn",
                                               "SineEaseOut", "SineEaseIn", "SineEaseInOut"};

TEST(EasefuncUtil, EveryEquationFromZeroByAHundredOverOneSecond) {
    // At t = 0.25 QuadEaseOut gives 100 * (1 - 0.75 * 0.75) = 43.75 and QuadEaseIn gives 100 *
    // 0.25 * 0.25 = 6.25. The sine columns are rounded to four decimals, hence the tolerance of
    // 1e-4 below.
    const Row rows[] = {
        {0.25, {43.75, 6.25, 12.5, 37.5, 38.2683, 7.612, 35.3553}},
        {0.5, {75, 25, 50, 50, 70.7107, 29.2893, 50}},
        {1, {100, 100, 100, 100, 100, 100, 100}},
        {2, {100, 100, -100, 100, 0, 200, 100}},  // past the end only the quadratic in and out clamp
    };
    for (const Row& row : rows)
        for (size_t i = 0; i < kEquations.size(); ++i)
            EXPECT_NEAR(kEquations[i](row.t, 0, 100, 1), row.values[i], 1e-4) << kNames[i] << " at t = " << row.t;
}

TEST(EasefuncUtil, TheClampedEquationsGiveTheEndValueForAZeroDuration) {
    EXPECT_EQ(QuadEaseOut(0, 10, 5, 0), 15);
    EXPECT_EQ(QuadEaseIn(0, 10, 5, 0), 15);
    // Exactly the end value at the duration, not a value rounded near it.
    EXPECT_EQ(QuadEaseOut(3, 0, 2400, 3), 2400);
}

TEST(EasefuncUtil, TheSelectorFallsBackToQuadEaseOut) {
    // A quarter of the way the four selectable curves all differ, so a mixed-up selector shows; at
    // t = 1 they would all return 100.
    const double t = 0.25, b = 0, c = 100, d = 1;
    EXPECT_EQ(getCurrentValueByType(SPEEDTYPE::EaseOut, t, b, c, d), QuadEaseOut(t, b, c, d));
    EXPECT_EQ(getCurrentValueByType(SPEEDTYPE::EaseIn, t, b, c, d), QuadEaseIn(t, b, c, d));
    EXPECT_EQ(getCurrentValueByType(SPEEDTYPE::SineEaseOut, t, b, c, d), SineEaseOut(t, b, c, d));
    EXPECT_EQ(getCurrentValueByType(SPEEDTYPE::SineEaseIn, t, b, c, d), SineEaseIn(t, b, c, d));
    EXPECT_EQ(getCurrentValueByType(7, t, b, c, d), QuadEaseOut(t, b, c, d));
    EXPECT_EQ(getCurrentValueByType(0, t, b, c, d), QuadEaseOut(t, b, c, d));
}

}  // namespace
