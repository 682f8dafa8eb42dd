/*
 * Checks the game's tables as GameData reads them: the experience curve, the level bar, the
 * machines, the bet lookups and what happens when a table is broken or absent. The fixture points
 * the file lookup at the shipped assets, and a default-built GameData loads from there. Tests of
 * the rules alone pass small JSON tables to the constructor instead. Patches and the root must be
 * set before the GameData under test is built, because it loads its tables, and logs rejected
 * ones, during construction.
 */
#include "app/world/module/game/GameData.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/Global.h"
#include "support/app_fixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Reads straight from disk, past the search paths and GameData, so expected values do not come
// from the code under test. A missing or malformed file gives a discarded value, not an exception.
json readJson(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str(), nullptr, false);
}

class GameDataTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        useRoot(LUMATIDE_TEST_ASSET_DIR);
    }
    // Replaces the whole list of search paths, so a patch folder added earlier is no longer
    // searched.
    void useRoot(const fs::path& root) {
        engine::FileUtils::instance().setDefaultResourceRootPath(root.string());
        engine::FileUtils::instance().setSearchPaths({""});
    }
    // A patch folder searched before the resource root, holding `file` with `text`.
    void patch(const std::string& file, const std::string& text) {
        // The file name may contain folders, so these are created first. The temporary stream
        // closes at the end of its statement, which puts the text on disk before the folder joins
        // the search. Patching the same name again overwrites it.
        fs::create_directories((writable / "patch" / file).parent_path());
        std::ofstream(writable / "patch" / file) << text;
        engine::FileUtils::instance().addSearchPath((writable / "patch").string(), true);
    }
    // A table set of one machine, for the lookup rules.
    static GameData small(json theme, json bet = json::array(), json betLevel = json::array()) {
        // The level table is always empty here, so these sets suit the machine and bet rules, not
        // the table part of the curve.
        return GameData(std::move(theme), json::object(), std::move(bet), std::move(betLevel));
    }
};

TEST_F(GameDataTest, TheCurveAddsTheRulesIncrementsAboveTheLevelTable) {
    GameData data;
    const json levels = readJson(fs::path(LUMATIDE_TEST_ASSET_DIR) / "data/game_level.json");
    // Totals up to level 29 come from the table as they are; from level 30 on, each level adds
    // curveIncrement to the total before it.
    EXPECT_EQ(data.getRoleExp(29), levels["29"]["exp"].get<std::uint64_t>());
    EXPECT_EQ(data.getRoleExp(1), levels["1"]["exp"].get<std::uint64_t>());
    EXPECT_EQ(data.getRoleExp(0), 0u);
    struct Step {
        int level;
        std::uint64_t increment;
    };
    // The increments work out to 200000, 250000, 550000, 1200000, 1500000 and 2150000.
    for (Step step : {Step{30, 150000 + 50000}, Step{35, 150000 + 50000 * 2}, Step{60, 150000 + 150000 * 2 + 50000 * 2},
                      Step{90, 150000 + 150000 * 6 + 50000 * 3}, Step{100, 150000 + 150000 * 6 + 50000 * 3 * 3},
                      Step{120, 150000 + 150000 * 12 + 50000 * 4}}) {
        // The same increment is checked twice: as the difference of two running totals, and from
        // the static rule that needs no table.
        EXPECT_EQ(data.getRoleExp(step.level) - data.getRoleExp(step.level - 1), step.increment) << step.level;
        EXPECT_EQ(GameData::curveIncrement(step.level), step.increment) << step.level;
    }
    // The cache gives the same values asked in any order, and a fresh instance agrees.
    GameData other;
    // The new instance is asked for level 300 first, while the old one has already answered lower
    // levels, so a cache that depends on the order of questions would show up.
    EXPECT_EQ(other.getRoleExp(300), data.getRoleExp(300));
    std::uint64_t sum = data.getRoleExp(29);
    // Levels 30 to 300 add 271 increments to the total of level 29.
    for (int i = 30; i <= 300; ++i) sum += GameData::curveIncrement(i);
    EXPECT_EQ(data.getRoleExp(300), sum);
    // A level past the highest gets the highest level's total, and the log notes it.
    EXPECT_EQ(data.getRoleExp(GameData::kHighestLevel + 5), data.getRoleExp(GameData::kHighestLevel));
    EXPECT_TRUE(logged("beyond the curve"));
}

TEST_F(GameDataTest, TheLevelBarPercentStaysWithinItsSpan) {
    // E(1) = 1000, E(2) = 3000, E(3) = 3000 (a flat level), E(4) = 3000 + 50.
    GameData data(json::array(),
                  {{"1", {{"exp", 1000}}}, {"2", {{"exp", 3000}}}, {"3", {{"exp", 3000}}}, {"4", {{"exp", 3050}}}},
                  json::array(), json::array());
    // The percent is the experience gained since the previous level's total, over the span between
    // the two totals, rounded down. Level 2 runs from 1000 to 3000, so 2000 gives 1000 / 2000 = 50
    // and 2999 gives 99. Level 1 starts from 0, so 15 of 1000 gives 1. A flat level has no span to
    // divide by: it gives 100 once its total is reached and 0 before.
    struct Case {
        int lv;
        std::uint32_t exp;
        std::uint32_t percent;
    };
    for (Case c : {Case{1, 0, 0}, Case{1, 999, 99}, Case{1, 1000, 100}, Case{1, 5, 0}, Case{1, 15, 1},
                   Case{2, 3000, 100}, Case{2, 2999, 99}, Case{2, 2000, 50}, Case{2, 1000, 0},
                   Case{2, 10, 0},      // below the level's lower bound: no borrow into a huge percent
                   Case{2, 5000, 200},  // above the bound the bar is not capped here
                   Case{3, 3000, 100}, Case{3, 2999, 0}, Case{3, 9000, 100},  // H = L
                   Case{4, 3049, 98}, Case{4, 3050, 100}}) {
        EXPECT_EQ(data.getLevelPercent(c.lv, int64::i64(c.exp)), c.percent) << c.lv << " " << c.exp;
    }
    EXPECT_EQ(data.getLevelPercent(2, int64::i64_sub(int64::i64(0), int64::i64(5))), 0u);  // negative
    // Two halves with all bits set must give the largest 32-bit answer, while 0 minus 5 on the
    // line above must give 0. A change to the 64-bit arithmetic has to keep both.
    EXPECT_EQ(data.getLevelPercent(2, int64::i64_ax(0xFFFFFFFF, 0xFFFFFFFF)), 0xFFFFFFFFu);
}

TEST_F(GameDataTest, TheShippedMachinesFollowTheSymbolSchemeAndHaveTheirPaylines) {
    GameData data;
    // Machine id, then the level that unlocks it and its number of paylines.
    const std::map<int, std::pair<int, int>> expected = {
        {1001, {1, 9}}, {1002, {1, 25}}, {1003, {2, 50}}, {1004, {5, 100}}};
    for (const auto& [id, unlockAndLines] : expected) {
        const ThemeRecord* theme = data.getThemeInfoById(id);
        ASSERT_NE(theme, nullptr);
        // A lookup with an unknown id returns the first machine rather than null, so the id itself
        // must be compared to know that this machine was found.
        ASSERT_EQ(theme->themeID, id);
        EXPECT_EQ(theme->opening, 1);
        EXPECT_EQ(theme->unlock_lv, unlockAndLines.first);
        EXPECT_EQ(theme->lines, unlockAndLines.second);
        std::string digits = std::to_string(id);
        // Symbol ids start at the machine id with its digits reversed: 1002 gives 2001, so its
        // twelve symbols run from 2001 to 2012.
        const int reversed = std::stoi(std::string(digits.rbegin(), digits.rend()));
        ASSERT_EQ(theme->symbols.size(), 12u);
        for (int p = 1; p <= 12; ++p) EXPECT_EQ(theme->symbols[p - 1], reversed + p - 1);
        EXPECT_EQ(theme->symbols[0] % 100, 1);  // a wild replacement's id modulo 100 is its position

        const json lines =
            readJson(fs::path(LUMATIDE_TEST_ASSET_DIR) / "themes" / digits / "res/data/game_theme_line.json");
        // Also catches a line file that is missing or does not parse, since readJson then returns
        // a value that is no array.
        ASSERT_TRUE(lines.is_array()) << id;
        EXPECT_EQ(static_cast<int>(lines.size()), theme->lines);
        std::set<std::string> keys;
        std::set<std::vector<int>> paths;
        for (const json& line : lines) {
            ASSERT_TRUE(line["line_id"].is_string());
            keys.insert(line["line_id"].get<std::string>());
            const auto pos = line["line_pos"].get<std::vector<int>>();
            ASSERT_EQ(pos.size(), 5u);
            for (int column = 1; column <= 5; ++column) {
                const int index = pos[column - 1];
                // Cells are numbered 1 to 15 row by row over three rows of five, and a payline
                // names one cell per column from left to right. Cell 8 gives (8 - 1) % 5 + 1 = 3,
                // so it may stand only in third place.
                EXPECT_TRUE(index >= 1 && index <= 15 && (index - 1) % 5 + 1 == column) << id << " " << index;
            }
            paths.insert(pos);
            EXPECT_EQ(line["line_color"].size(), 3u);
            EXPECT_EQ(line["line_color2"].size(), 3u);
        }
        // The sets drop duplicates, so a repeated key or path leaves them smaller than the list.
        EXPECT_EQ(keys.size(), lines.size()) << "line keys repeat in " << id;
        EXPECT_EQ(paths.size(), lines.size()) << "paylines repeat in " << id;
    }
    EXPECT_EQ(data.getRowColumn(1001).row, 3);
    EXPECT_EQ(data.getRowColumn(1001).column, 5);

    // The ladder numbers itself, every level up to several hundred has a range within the ladder, and
    // level 1 ends after a few spins at the lowest bet on every line of the first machine.
    const auto& ladder = data.getConfigBet();
    // A bet's position is its index in the ladder plus one, which lets a position be compared with
    // the ladder's size below.
    for (std::size_t i = 0; i < ladder.size(); ++i) EXPECT_EQ(ladder[i].betpos, static_cast<int>(i + 1));
    for (int lv = 1; lv <= 999; ++lv) {
        // The ranges are checked directly because getMaxBetForLevel also answers for a level in a
        // gap between ranges, which would hide a missing range.
        bool covered = false;
        for (const BetLevelRecord& range : data.getConfigBetLevel())
            covered = covered || (range.minlevel <= lv && lv <= range.maxlevel);
        EXPECT_TRUE(covered) << lv;
        EXPECT_LE(data.getMaxBetForLevel(lv), static_cast<int>(ladder.size()));
    }
    // Nine is the payline count of machine 1001. With a lowest bet of 50, a spin costs 450, and
    // level 1 would have to end between 900 and 2250 experience.
    const std::uint64_t lowestSpin = static_cast<std::uint64_t>(ladder.front().bet) * 9;
    EXPECT_GE(data.getRoleExp(1), 2 * lowestSpin);
    EXPECT_LE(data.getRoleExp(1), 5 * lowestSpin);
    // The totals must rise strictly: a flat level would leave the level bar no span to fill.
    for (int lv = 2; lv <= 300; ++lv) EXPECT_GT(data.getRoleExp(lv), data.getRoleExp(lv - 1)) << lv;
}

TEST_F(GameDataTest, LookupsTakeTheFirstMatchAndAnswerForUnknownIds) {
    // The tables are irregular on purpose: a repeated machine id, a reel size of the wrong length,
    // an entry that is no object, a bet listed twice, and level ranges that overlap and leave a
    // gap.
    GameData data =
        small(json::parse(R"([
        {"themeID": 7, "name": "seven", "symbols": [1, 2, 3, 4]},
        {"themeID": 8, "name": "eight", "symbols": [5, 6], "row_reel": [4, 6]},
        {"themeID": 9, "name": "nine", "symbols": [10, 11, 12], "row_reel": [4]},
        {"themeID": 8, "name": "second eight"}, "not a record"])"),
              json::parse(R"([{"bet": 10, "betpos": 1}, {"bet": 20, "betpos": 2}, {"bet": 20, "betpos": 3}])"),
              json::parse(R"([{"minlevel": 1, "maxlevel": 10, "betpos": 2},
                                          {"minlevel": 5, "maxlevel": 20, "betpos": 3},
                                          {"minlevel": 30, "maxlevel": 40, "betpos": 4}])"));
    // Four of the five entries remain: the string is dropped and logged, while the second machine
    // 8 stays in the list although lookups by id stop at the first.
    EXPECT_EQ(data.getConfigTheme().size(), 4u);
    EXPECT_TRUE(logged("not a record"));
    EXPECT_EQ(data.getThemeInfoById(8)->name, "eight");
    EXPECT_EQ(data.getThemeInfoById(1234)->name, "seven");  // unknown: the first machine
    auto special = data.getBonusScatterWildId(7);
    ASSERT_TRUE(special);
    // The special symbols are taken by place: the second, third and fourth entries are wild,
    // scatter and bonus.
    EXPECT_EQ(special->wild, 2);
    EXPECT_EQ(special->scatter, 3);
    EXPECT_EQ(special->bonus, 4);
    // Unlike the machine lookup, this one does not fall back to the first machine for an unknown
    // id.
    EXPECT_FALSE(data.getBonusScatterWildId(1234));
    EXPECT_FALSE(data.getBonusScatterWildId(8));  // two symbols only
    // The pair is rows first, then columns; without a valid pair the answer is 3 by 5.
    EXPECT_EQ(data.getRowColumn(8).row, 4);
    EXPECT_EQ(data.getRowColumn(8).column, 6);
    EXPECT_EQ(data.getRowColumn(7).row, 3);     // no row_reel, even though another machine has one
    EXPECT_EQ(data.getRowColumn(9).column, 5);  // not exactly two entries
    // Bet 20 is listed at positions 2 and 3 and the first one wins; a bet not in the ladder gives
    // position 1.
    EXPECT_EQ(data.getBetPosition(20), 2);
    EXPECT_EQ(data.getBetPosition(15), 1);
    struct Level {
        int lv;
        int maxBet;
    };
    // Level 7 lies in two ranges and takes the first, 2. Level 25 lies in the gap after 20 and
    // keeps the 3 of the range below, and 500 likewise keeps the last range's 4. Level 0 is below
    // all ranges and gets 1.
    for (Level c : {Level{1, 2}, Level{7, 2}, Level{15, 3}, Level{25, 3}, Level{35, 4}, Level{500, 4}, Level{0, 1}}) {
        EXPECT_EQ(data.getMaxBetForLevel(c.lv), c.maxBet) << c.lv;
    }
    // getMaxBet is the same lookup for the player's current level, read from the global role.
    global().role.lv = 15;
    EXPECT_EQ(data.getMaxBet(), 3);

    GameData empty = small(json::array());
    EXPECT_EQ(empty.getThemeInfoById(1001), nullptr);
    EXPECT_FALSE(empty.getBonusScatterWildId(1001));
    EXPECT_EQ(empty.getBetPosition(50), 1);
    EXPECT_EQ(empty.getMaxBetForLevel(3), 1);
    // Levels 30 to 40 are 11 increments, which add 1650000 + 550000 + 350000 = 2550000 even though
    // the level table is empty.
    EXPECT_EQ(empty.getRoleExp(40), empty.getRoleExp(29) + 150000 * 11 + 50000 * 11 + 50000 * 7);
}

TEST_F(GameDataTest, ABrokenPatchedTableFallsBackToTheBuiltInCopyThenToAnEmptyTable) {
    // The two patches fail differently: this one is cut off and does not parse, the next is valid
    // JSON but an object where a list is needed.
    patch("data/game_theme.json", "[{\"themeID\": 1001, ");
    patch("data/game_bet.json", "{\"bet\": 50}");
    GameData patched;
    EXPECT_TRUE(logged("data/game_theme.json"));
    EXPECT_TRUE(logged("data/game_bet.json"));
    EXPECT_EQ(patched.getConfigTheme().size(), 7u);  // the built-in copy
    EXPECT_EQ(patched.getConfigBet().front().bet, 50);

    // A patched table that parses is taken as it is.
    patch("data/game_bet.json", R"([{"bet": 7, "betpos": 1}])");
    // The patch was rewritten under a name that has already been looked up, so cached entries must
    // go before the new text can be relied on.
    engine::FileUtils::instance().purgeCachedEntries();
    EXPECT_EQ(GameData().getConfigBet().front().bet, 7);

    // No usable copy anywhere: empty tables that every reader answers.
    useRoot(writable / "nowhere");
    // Earlier log lines are cleared so that the check below can match only what this last load
    // reports.
    logLines.clear();
    GameData none;
    EXPECT_TRUE(logged("data/game_level.json: no usable copy"));
    EXPECT_TRUE(none.getConfigTheme().empty());
    EXPECT_EQ(none.getThemeInfoById(1001), nullptr);
    EXPECT_EQ(none.getMaxBetForLevel(1), 1);
    EXPECT_EQ(none.getRoleExp(1), 0u);
    EXPECT_EQ(none.getLevelPercent(2, int64::i64(10)), 100u);  // a flat level, reached
    // The increments above the table come from the rule, so the curve still rises when no table
    // was loaded.
    EXPECT_GT(none.getRoleExp(31), none.getRoleExp(30));
}

}  // namespace
