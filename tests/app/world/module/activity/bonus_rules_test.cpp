// The bonuses' arithmetic: the wheel's motion onto its segment, the payouts of both bonuses with the
// table-number traps, the reel digits, and the checks of the server's result and the wheel table.
#include "app/world/module/activity/bonus_rules.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using namespace bonus_rules;

// Carries what one simulated spin leaves for the tests to check. spinToRest() drives a WheelMotion
// step by step and fills the fields, and restAngle() reduces the total turn to a position on the
// wheel, where a segment is 24 degrees wide and fifteen make a turn.
struct SpinRun {
    double degrees = 0;  // turned since Spin
    // Counts only steps below full speed, which gives 44 for a delta of zero or less and 45 for a
    // positive one.
    int decelerationSteps = 0;
    // Read after the wheel rests: the full-speed steps that still followed the stop decision, 1 to
    // 15 in the cases below.
    int stepsToGo = 0;
};

// Spins, requests the stop after `fullStepsBeforeStop` full-speed steps, and runs to rest.
SpinRun spinToRest(int groupId, int delta, int fullStepsBeforeStop) {
    // The motion draws its offset within the segment from this callback, so a fixed value makes
    // each run repeatable.
    WheelMotion motion([delta] { return delta; });
    motion.start();
    SpinRun run;
    int steps = 0;
    while (motion.moving()) {
        // The equality makes the request exactly once, before that step turns the wheel. With 0 it
        // comes ahead of the first step.
        if (steps == fullStepsBeforeStop) motion.requestStop(groupId);
        // Both conditions matter: a step still at full speed is left out even if decelerating()
        // already holds.
        if (motion.decelerating() && motion.speed() < WheelMotion::kFullSpeed) ++run.decelerationSteps;
        run.degrees += motion.stepDegrees();
        motion.completeStep();
        ++steps;
        // Ends a run that never comes to rest, so a broken stop fails the expectations instead of
        // hanging the test.
        if (steps > 1000) break;
    }
    run.stepsToGo = motion.stepsToGo();
    return run;
}

// The rest angle within the opening orientation's turn, 0 to 360.
double restAngle(const SpinRun& run) { return std::fmod(run.degrees, 360.0); }

TEST(WheelMotionTest, EveryGroupRestsWithinItsSegmentAndDeltaZeroIsExact) {
    for (int group = 0; group <= 15; ++group) {
        // Group 0 shares segment 15, whose target of 360 degrees is the opening orientation.
        const double target = 24.0 * (group == 0 ? 15 : group);
        const SpinRun exact = spinToRest(group, 0, 3);
        EXPECT_EQ(exact.decelerationSteps, 44) << group;
        EXPECT_NEAR(std::fmod(restAngle(exact) - std::fmod(target, 360.0) + 360.0, 360.0), 0, 1e-6) << group;
        for (int delta : {-9, -1, 1, 10}) {
            const SpinRun run = spinToRest(group, delta, 7);
            // The remainder is signed, so a rest just short of the target gives a small negative
            // offset rather than one near 360. Below 12 degrees, half a segment, the wheel is
            // still on the right group.
            const double off = std::remainder(run.degrees - target, 360.0);
            EXPECT_LT(std::abs(off), 12.0) << "group " << group << " delta " << delta;
            EXPECT_EQ(run.decelerationSteps, delta <= 0 ? 44 : 45) << delta;
        }
    }
}

TEST(WheelMotionTest, DeltaZeroDeceleratesOverExactly528Degrees) {
    // Stop requested at once: the decision comes at the first full-speed step, m more follow.
    const SpinRun run = spinToRest(5, 0, 0);
    // Group 5 traced: the decision falls after 1 step and 12 more follow, so 13 x 24 = 312 degrees
    // pass at full speed. With 528 of deceleration that makes 840, which is two turns and 120
    // degrees, or 5 x 24.
    EXPECT_NEAR(run.degrees - 24.0 * (1 + run.stepsToGo), 528, 1e-9);
}

// Deceleration covers 528 degrees, 22 segments, so it has to begin 22 segments ahead of the
// target, which is position group + 8 modulo 15. Already standing there at the decision gives 15
// further steps, not 0: for group 15, (8 + 15) x 24 + 528 = 1080, exactly three turns.
TEST(WheelMotionTest, StopDecisionAtPreGivesAFullTurnAndGroupsZeroAndFifteenAgree) {
    // The decision comes at k = 8 (eight full-speed steps): cur = 8 = pre of group 15 or 0.
    EXPECT_EQ(spinToRest(15, 0, 7).stepsToGo, 15);
    EXPECT_EQ(spinToRest(0, 0, 7).stepsToGo, 15);
    EXPECT_EQ(spinToRest(1, 0, 7).stepsToGo, 1);  // pre 9, cur 8: m = 1 arms at once
    EXPECT_DOUBLE_EQ(restAngle(spinToRest(0, 0, 2)), restAngle(spinToRest(15, 0, 2)));
    // A stop pressed at once and one requested later rest alike.
    EXPECT_NEAR(restAngle(spinToRest(9, 3, 0)), restAngle(spinToRest(9, 3, 61)), 1e-6);
}

TEST(BonusRulesTest, SpecialBonusByLevel) {
    // Both edges of the first two bands are tried, then the first level of each later one. Level 0
    // gets the lowest value.
    const std::pair<int, int> cases[] = {{1, 100},  {5, 100},  {6, 130},  {10, 130},
                                         {11, 190}, {16, 280}, {21, 400}, {0, 100}};
    for (auto [lv, special] : cases) EXPECT_EQ(specialBonus(lv), special) << lv;
}

TEST(BonusRulesTest, WheelPayout) {
    EXPECT_DOUBLE_EQ(wheelBonus(130, 5), 6.5);
    // 130 + 6.5 = 136.5 is paid as 137, so the fraction goes in the player's favour.
    EXPECT_EQ(wheelFinal(130, wheelBonus(130, 5)), 137);
    EXPECT_EQ(wheelFinal(130, wheelBonus(130, 0)), 130);
    EXPECT_EQ(wheelFinal(100.5, 0), 101);
    std::string problem;
    nlohmann::json table = nlohmann::json::array();
    // In floating point 1.1 x 100 is slightly above 110, so this first row shows whether that
    // noise reaches the rounding.
    for (int i = 0; i < 15; ++i) table.push_back({{"weights", i == 0 ? 1.1 : 1}});
    const auto values = wheelValues(table, 100, &problem);
    ASSERT_TRUE(values) << problem;
    EXPECT_EQ(wheelFinal((*values)[0], 0), 110) << "1.1 x 100 pays 110, not 111";
    EXPECT_EQ(paidSegment(0), 15);
    EXPECT_EQ(paidSegment(15), 15);
    EXPECT_EQ(paidSegment(3), 3);
}

TEST(BonusRulesTest, TreasurePrize) {
    struct Case {
        double number;
        int special;
        double slot;
        std::int64_t total, prize;
    };
    // The second row traced: 6.81 x 130 = 885.3 becomes 886, and 886 x 1.5 = 1329. The slot bonus
    // applies to the rounded total, not to 885.3.
    const Case cases[] = {
        {6.81, 130, 1, 886, 886},     // 885.3
        {6.81, 130, 1.5, 886, 1329},  // the example: shown as 1,329
        {6.81, 100, 1, 681, 681},     // no fraction
        {1.1, 100, 1, 110, 110},      // 110.00000000000001 is 110
        {0.0101, 100, 1, 1, 1},       // a fraction of exactly 0.01 pays the integer part
        {0.0102, 100, 1.2, 2, 3},     // 1.02 pays 2; 2 x 1.2 = 2.4 pays 3
    };
    for (const Case& c : cases) {
        // Rounding to six decimals comes first, so that noise in the product cannot count as a
        // fraction and lift the total.
        const double real = round6(treasureReal(c.number, c.special));
        EXPECT_EQ(machineRound(real), c.total) << c.number;
        // Takes the total from the table rather than from machineRound(), so a failure in one step
        // does not show up as a failure in the other.
        EXPECT_EQ(treasurePrize(c.total, c.slot), c.prize) << c.number;
    }
    EXPECT_DOUBLE_EQ(round6(treasureReal(6.81, 130)), 885.3);
}

TEST(BonusRulesTest, LuckyDigitsFromTheShortestText) {
    // Digits are cut, not rounded (6.819 gives 6, 8, 1), missing decimals become 0, and 12.5,
    // which does not fit one integer digit, shows as 9, 9, 9.
    const std::pair<double, std::array<int, 3>> cases[] = {
        {6.81, {6, 8, 1}},  {6.8, {6, 8, 0}},  {6, {6, 0, 0}}, {0.05, {0, 0, 5}},
        {6.819, {6, 8, 1}}, {12.5, {9, 9, 9}}, {0, {0, 0, 0}}, {9.99, {9, 9, 9}},
    };
    for (const auto& [number, digits] : cases) EXPECT_EQ(luckyDigits(number), digits) << number;
}

TEST(BonusRulesTest, SundaysUnitsReelPassesSeven) {
    EXPECT_EQ(unitFaces(7), (std::vector<int>{0, 1, 2, 7}));
    EXPECT_EQ(unitFaces(1), (std::vector<int>{0, 1, 2, 1}));
    // The value depends on the day the test runs, so only its range can be checked.
    const int today = localWeekday();
    EXPECT_GE(today, 1);
    EXPECT_LE(today, 7);
}

TEST(BonusRulesTest, ResultChecks) {
    std::string problem;
    // The result field is JSON carried as text. Refused in turn are a missing field, cut-off text,
    // an array in place of an object, and a gameid that is a string.
    EXPECT_FALSE(decodeResult({{"msgname", "x"}}, &problem));
    EXPECT_FALSE(decodeResult({{"result", "{\"gameid\":"}}, &problem));
    EXPECT_FALSE(decodeResult({{"result", "[1001]"}}, &problem));
    EXPECT_FALSE(decodeResult({{"result", R"({"gameid":"1001"})"}}, &problem));
    EXPECT_TRUE(decodeResult({{"result", R"({"gameid":1001,"group_id":3})"}}, &problem));

    // The first entry is a null value, which has no group_id at all. The others lie just outside 0
    // to 15, are fractional, or are text.
    const nlohmann::json groups[] = {
        {}, {{"group_id", -1}}, {{"group_id", 16}}, {{"group_id", 2.5}}, {{"group_id", "3"}}};
    for (const auto& bad : groups) EXPECT_FALSE(resultGroupId(bad, &problem)) << bad.dump();
    EXPECT_EQ(resultGroupId({{"group_id", 0}}, &problem), 0);
    // A whole number written as 15.0 is accepted, so the check looks at the value and not at the
    // JSON number's type.
    EXPECT_EQ(resultGroupId({{"group_id", 15.0}}, &problem), 15);

    const nlohmann::json numbers[] = {{}, {{"number", -0.5}}, {{"number", "6.81"}}};
    for (const auto& bad : numbers) EXPECT_FALSE(resultNumber(bad, &problem)) << bad.dump();
    EXPECT_EQ(resultNumber({{"number", 6.81}}, &problem), 6.81);
}

TEST(BonusRulesTest, WheelTableChecks) {
    std::string problem;
    nlohmann::json rows = nlohmann::json::array();
    for (int i = 0; i < 15; ++i) rows.push_back({{"weights", 2}});
    EXPECT_TRUE(wheelValues(rows, 130, &problem));
    EXPECT_EQ((*wheelValues(rows, 130, &problem))[4], 260);
    // A table needs exactly fifteen rows, so dropping one is enough to have it refused.
    nlohmann::json short14 = rows;
    short14.erase(short14.begin());
    nlohmann::json negative = rows;
    negative[3]["weights"] = -1;
    nlohmann::json text = rows;
    text[7]["weights"] = "2";
    for (const auto& bad : {short14, negative, text, nlohmann::json::object()}) {
        // Cleared for each table, so that a message left by the previous one cannot satisfy the
        // check below.
        problem.clear();
        EXPECT_FALSE(wheelValues(bad, 100, &problem));
        EXPECT_FALSE(problem.empty());
    }
}

}  // namespace
