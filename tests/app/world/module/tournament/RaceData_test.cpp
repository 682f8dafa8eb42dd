// The tournament table's time colour, machine lists and bar size, and the race record check.
#include "app/world/module/tournament/RaceData.h"

#include <gtest/gtest.h>

#include "app/world/module/tournament/race_ui.h"

namespace {

using nlohmann::json;

// Race 1 gives round percentages, race 2 has neither a duration nor machines, and the two rows of
// id 3 differ in both, so a lookup shows which row it used.
RaceData table() {
    return RaceData(json::array({
        {{"id", 1}, {"duration", 1000}, {"themes", {1001, 1002}}},
        {{"id", 2}, {"duration", 0}, {"themes", json::array()}},
        {{"id", 3}, {"duration", 100}, {"themes", {1003}}},
        {{"id", 3}, {"duration", 100000}, {"themes", {1004}}},  // a duplicate: the first row wins
        "not a row",
    }));
}

TEST(RaceData, TimeLevelFollowsTheShareOfTheRaceLeft) {
    const RaceData data = table();
    struct Case {
        std::int64_t id, left;
        const char* level;
    };
    // Green holds down to 30 % of the duration and yellow down to 10 %: 300 of 1000 s is green,
    // 299 yellow, 100 yellow, 99 red. Race 3 at 29 s is yellow only against the first row's 100 s;
    // against 100000 s it would be red. No duration or an unknown id gives green.
    for (const Case& c : {Case{1, 1000, "green"}, Case{1, 300, "green"}, Case{1, 299, "yellow"}, Case{1, 100, "yellow"},
                          Case{1, 99, "red"}, Case{1, 0, "red"}, Case{2, 0, "green"}, Case{2, 5, "green"},
                          Case{9, 0, "green"}, Case{3, 29, "yellow"}, Case{3, 9, "red"}})
        EXPECT_EQ(data.getTimeLevel(c.id, c.left), c.level) << "race " << c.id << " at " << c.left << " s";
}

TEST(RaceData, MachinesComeFromTheFirstRowOfAnIdAndUnknownIdsHaveNone) {
    const RaceData data = table();
    // Five items give four rows: the string is dropped, the duplicate is kept.
    EXPECT_EQ(data.rows().size(), 4u);
    EXPECT_EQ(data.getThemsById(1), (std::vector<int>{1001, 1002}));
    EXPECT_EQ(data.getThemsById(3), (std::vector<int>{1003}));
    EXPECT_TRUE(data.getThemsById(2).empty());
    EXPECT_TRUE(data.getThemsById(42).empty());
}

TEST(RaceData, BarSizeIsTheShareLeftClampedAndFullWithoutADuration) {
    const RaceData data = table();
    // 500 of 1000 s is half of 300, so 150.
    EXPECT_DOUBLE_EQ(data.getBarSize(1, 500, 300), 150);
    EXPECT_DOUBLE_EQ(data.getBarSize(1, 0, 300), 0);
    EXPECT_DOUBLE_EQ(data.getBarSize(1, -5, 300), 0);
    EXPECT_DOUBLE_EQ(data.getBarSize(1, 5000, 300), 300);
    EXPECT_DOUBLE_EQ(data.getBarSize(2, 10, 300), 300);
    EXPECT_DOUBLE_EQ(data.getBarSize(77, 10, 300), 300);
}

TEST(RaceRecord, ReadsTheWireFormAndSkipsWhatIsNot) {
    // The amount is 2^60 + 5, which a double cannot hold exactly, so the last digits show that it
    // stayed an integer.
    const auto race = race_ui::readRace({{"id", 4}, {"rank", 2}, {"gold", "0x1000000000000005"}, {"time", -3}, {"count", 9}});
    ASSERT_TRUE(race);
    EXPECT_EQ(race->id, 4);
    EXPECT_EQ(race->time, 0) << "a negative time counts as 0";
    EXPECT_EQ(int64::i64_toString10(race->gold), "1152921504606846981");
    // Each record fails for one reason: a string id, a numeric gold, a gold with too few digits,
    // no time, a null count, and no object at all. Rank 0 is not among the reasons, as the list
    // below shows.
    for (const json& bad : {json{{"id", "4"}, {"rank", 0}, {"gold", "0x0000000000000001"}, {"time", 1}, {"count", 1}},
                            json{{"id", 4}, {"rank", 0}, {"gold", 12}, {"time", 1}, {"count", 1}},
                            json{{"id", 4}, {"rank", 0}, {"gold", "0x12"}, {"time", 1}, {"count", 1}},
                            json{{"id", 4}, {"rank", 0}, {"gold", "0x0000000000000001"}, {"count", 1}},
                            json{{"id", 4}, {"rank", 0}, {"gold", "0x0000000000000001"}, {"time", 1}, {"count", nullptr}},
                            json("race")})
        EXPECT_FALSE(race_ui::readRace(bad)) << bad.dump();
    EXPECT_EQ(race_ui::readRaces(json::array({json::object(), {{"id", 1}, {"rank", 0}, {"gold", "0x0000000000000001"}, {"time", 1}, {"count", 1}}})).size(), 1u);
}

}  // namespace
