/*
 * Loads the machine tables from JSON files and checks the level curve, bet positions, symbol pays
 * and paylines read from them. Three tests use the game's own data through shipped(), which also
 * expects a load without problems, so their numbers change with those files. The last test writes
 * faulty files of its own and checks that loading still returns usable tables while the problems
 * list names what was left out.
 */
#include "game_server/lib/machine_tables.h"

#include <gtest/gtest.h>

#include <fstream>

#include "servers/game_server/support/temp_folder.h"

namespace game_server {
namespace {

const std::filesystem::path kSource = LUMATIDE_TEST_SOURCE_DIR;

MachineTables shipped() {
  std::vector<std::string> problems;
  MachineTables tables = MachineTables::load(kSource / "assets/data", kSource / "assets/themes", &problems);
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
  return tables;
}

// The total at level 29 is pinned once; the later checks take the difference between neighbouring
// levels, which is the cost of one level. Level 35 costs 150,000 + 2 x 50,000 = 250,000 and level
// 60 costs 550,000.
TEST(MachineTables, TheCurveGoesOnPastTheLevelTableByItsIncrement) {
  const MachineTables tables = shipped();
  const std::uint64_t e29 = tables.levelEnd(29);
  EXPECT_EQ(e29, 2198600u);
  EXPECT_EQ(tables.levelEnd(30) - e29, 150000u + 50000u);
  EXPECT_EQ(tables.levelEnd(35) - tables.levelEnd(34), 150000u + 50000u * 2);
  EXPECT_EQ(tables.levelEnd(60) - tables.levelEnd(59), 150000u + 150000u * 2 + 50000u * 2);
  EXPECT_EQ(tables.levelEnd(90) - tables.levelEnd(89), 150000u + 150000u * 6 + 50000u * 3);
  EXPECT_EQ(tables.levelEnd(0), 0u);
}

// Level 5000 falls back to the last range, position 12, and level 0, below the ranges, still gets
// position 1. A bet must match exactly: 200 is position 3, the highest that level 5 may use, while
// 75 has no position.
TEST(MachineTables, TheHighestBetOfALevelNoRangeHoldsIsTheLastRangeBelowIt) {
  const MachineTables tables = shipped();
  EXPECT_EQ(tables.maxBetPosition(1), 2);
  EXPECT_EQ(tables.maxBetPosition(5), 3);
  EXPECT_EQ(tables.maxBetPosition(5000), 12);
  EXPECT_EQ(tables.maxBetPosition(0), 1);
  EXPECT_EQ(tables.betPosition(200), 3);
  EXPECT_FALSE(tables.betPosition(75));
}

TEST(MachineTables, PaysComeFromThePayTexts) {
  const MachineTables tables = shipped();
  // The arguments are the symbol's position and the number in a row. A run that pays nothing gives
  // 0 rather than an error, as with two of symbol 4.
  EXPECT_EQ(tables.symbolPay(1, 5), 1000u);
  EXPECT_EQ(tables.symbolPay(1, 2), 5u);
  EXPECT_EQ(tables.symbolPay(4, 2), 0u);
  EXPECT_EQ(tables.symbolPay(9, 3), 4u);
  EXPECT_EQ(tables.wildPay(5), 10000u);
  EXPECT_EQ(tables.wildPay(1), 0u);
  const MachineTheme* theme = tables.theme(1001);
  ASSERT_TRUE(theme);
  EXPECT_EQ(theme->paylines.size(), 9u);
  EXPECT_EQ(theme->wild(), 1010);
  // Symbol 1009 is plain position 9, while 1011 has none, so the result is optional and must be
  // tested before use.
  EXPECT_EQ(theme->plainPosition(1009), 9);
  EXPECT_FALSE(theme->plainPosition(1011));
}

TEST(MachineTables, ABrokenOrMissingFileIsNamedAndLeavesItsTableEmpty) {
  game_server_test::TempFolder folder;
  const auto data = folder.path() / "data";
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(folder.path() / "themes/1001/res/data");
  // Each temporary stream closes at the end of its statement, so the text is on disk before load
  // reads it. The third machine has no symbols and is dropped, which leaves two.
  std::ofstream(data / "game_theme.json") << R"([{"themeID": 1001, "symbols": [1001, 1002, 1003, 1004], "opening": 1},
            {"themeID": 1002, "symbols": [2001, 2002, 2003, 2004], "opening": 1}, {"themeID": 1003}])";
  std::ofstream(data / "game_bet.json") << "[{\"bet\": 50";
  // Only L1 survives: the second line has a number as its id, and L3 has a text id but just the
  // single cell 16.
  std::ofstream(folder.path() / "themes/1001/res/data/game_theme_line.json")
      << R"([{"line_id": "L1", "line_pos": [6, 7, 8, 9, 10]}, {"line_id": 2, "line_pos": [1]}, {"line_id": "L3", "line_pos": [16]}])";
  std::vector<std::string> problems;
  const MachineTables tables = MachineTables::load(data, folder.path() / "themes", &problems);
  auto named = [&](const std::string& text) {
    return std::any_of(problems.begin(), problems.end(),
                       [&](const std::string& p) { return p.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(named("game_bet.json is not a JSON array"));
  EXPECT_TRUE(named("game_level.json cannot be read"));
  EXPECT_TRUE(named("themes/1002/res/data/game_theme_line.json cannot be read"));
  EXPECT_TRUE(named("a machine without an id or four symbols skipped"));
  EXPECT_TRUE(named("a payline without a text line_id and cells skipped"));
  ASSERT_EQ(tables.themes().size(), 2u);
  EXPECT_EQ(tables.theme(1001)->paylines.size(), 1u);
  EXPECT_TRUE(tables.theme(1002)->paylines.empty());
  EXPECT_FALSE(tables.betPosition(50));
  // With no bet table, the highest position is still 1 although betPosition finds nothing.
  EXPECT_EQ(tables.maxBetPosition(3), 1);
  EXPECT_EQ(tables.symbolPay(1, 5), 0u);
}

}  // namespace
}  // namespace game_server
