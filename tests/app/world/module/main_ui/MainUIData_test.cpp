/*
 * Checks the lobby's lookup tables for themes, share texts, rewards and status tiers against small
 * JSON tables built in the fixture. The lookups combine a table row with the player's role in the
 * global state, so a test first sets level, owned themes, tier or points there and then asks the
 * same tables again. Raising the status tier goes the other way and writes to that role. The last
 * test loads the tables that ship with the game instead.
 */
#include "app/world/module/main_ui/MainUIData.h"

#include <gtest/gtest.h>

#include "app/Global.h"
#include "support/app_fixture.h"

namespace {

using nlohmann::json;

class MainUIDataTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Global::beginRun();
    }
    // Each row differs in one rule: 1001 is free at level 1, 1002 needs level 5, 1003 costs money
    // and 1004 is not open.
    static json themes() {
        return json::parse(R"([
            {"themeID": 1001, "lines": 9, "unlock_lv": 1, "opening": 1, "needmoney": 0},
            {"themeID": 1002, "lines": 25, "unlock_lv": 5, "opening": 1, "needmoney": 0},
            {"themeID": 1003, "lines": 50, "unlock_lv": 1, "opening": 1, "needmoney": 300},
            {"themeID": 1004, "lines": 100, "unlock_lv": 1, "opening": 0, "needmoney": 0}])");
    }
    // Every tier gets its own values, so a result shows which row was read: a slot bonus of 12.0
    // can come from tier 8 alone (8 * 1.5).
    static json rewards() {
        json rows = json::array();
        for (int i = 1; i <= 8; ++i)
            rows.push_back({{"name", "tier number " + std::to_string(i)},
                            {"pic", "vip_icon_" + std::to_string(i) + ".png"},
                            {"vip_lv", i},
                            {"bet_slotbonus", i * 1.5},
                            {"bet_storecoins", i},
                            {"bet_freecoin", 1},
                            {"extra_loginbonus", 10 * i}});
        return rows;
    }
    // Row n - 1 holds the points that lift a player out of tier n, so tier 3 ends at 300.
    static json vip() {
        json rows = json::array();
        for (int threshold : {100, 200, 300, 400, 500, 600, 700, 800}) rows.push_back({{"vip_exp", threshold}});
        return rows;
    }
    // The ids start at 3 and leave a gap, so an id taken for a row index would give a wrong title.
    static json shares() {
        return json::parse(R"([{"id": 3, "title": "three", "desc": "%s on %s"}, {"id": 5, "title": "five"}])");
    }
    MainUIData tables{themes(), shares(), rewards(), vip()};
    Role& role() { return global().role; }
};

TEST_F(MainUIDataTest, PlayableRuleCoversOwnedPaidLevelAndUnknownIds) {
    role().lv = 5;
    role().themeids = {1003};
    struct Case {
        ThemeId id;
        bool playable, paid;
        const char* why;
    };
    // The player is level 5 and owns 1003. The text forms must resolve to the same rows as the
    // numbers, and "10x2" must be refused as a whole, not read as 10.
    const Case cases[] = {
        {1001, true, false, "free, unlocked below the level"},
        {1002, true, false, "free, unlock level equal to the player's"},
        {1003, true, true, "owned and paid"},
        {9999, false, false, "unknown id"},
        {ThemeId::fromText("1002"), true, false, "id as decimal text"},
        {ThemeId::fromText("10x2"), false, false, "text that is no id"},
        {ThemeId::fromJson(json("1003")), true, true, "JSON text of an owned id"},
        {ThemeId(std::nullopt), false, false, "no id"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tables.getThemeStateByID(c.id), c.playable) << c.why;
        EXPECT_EQ(tables.isThemeOpenNeedMoneyByID(c.id), c.paid) << c.why;
    }
    // The role changes after the tables were built, and the next lookup must already see it: 1002
    // needs 5, so level 4 is too low.
    role().lv = 4;
    EXPECT_FALSE(tables.getThemeStateByID(1002)) << "one level below the unlock level";
    role().themeids.clear();
    EXPECT_FALSE(tables.getThemeStateByID(1003)) << "paid and not owned";
    EXPECT_EQ(tables.getThemeDataByID(9999), nullptr);
    EXPECT_FALSE(tables.getGameLineByID(9999));
    EXPECT_EQ(tables.getGameLineByID(ThemeId::fromText("1002")), 25);
    EXPECT_FALSE(tables.isThemeOpening(1004));
    EXPECT_TRUE(tables.isThemeOpening(1001));
}

TEST_F(MainUIDataTest, StatusPointsRaiseTheTierByOneAtMostAndStopAtTheTop) {
    role().vip = 1;
    role().vipexp = 50;
    // 50 + 300 = 350 is above the thresholds 100, 200 and 300, yet one call moves the tier by a
    // single step, from 1 to 2.
    tables.modifyVip(300);  // past the thresholds of tiers 1 and 2
    EXPECT_EQ(role().vipexp, 350);
    EXPECT_EQ(role().vip, 2);
    // Adding nothing still runs the tier check, so the surplus points count now.
    tables.modifyVip(0);
    EXPECT_EQ(role().vip, 3) << "the next call raises it again";
    tables.modifyVip(10);
    EXPECT_EQ(role().vip, 4) << "360 passes tier 3's 300 as well";
}

TEST_F(MainUIDataTest, TopTierKeepsGrowingPointsOnly) {
    role().vip = 8;
    role().vipexp = 5000;
    tables.modifyVip(1000);
    EXPECT_EQ(role().vip, 8);
    EXPECT_EQ(role().vipexp, 6000);
    // There is no row after tier 8, so the next name is an empty optional. Names come back in
    // upper case although the table holds them in lower case.
    EXPECT_FALSE(tables.getNextRewardsName());
    EXPECT_EQ(tables.getCurRewardsName(), "TIER NUMBER 8");
    role().vip = 7;
    EXPECT_EQ(tables.getNextRewardsName(), "TIER NUMBER 8");
}

TEST_F(MainUIDataTest, TierOutsideTheTableReadsTheNearestRowWithALogLine) {
    role().vip = 0;
    EXPECT_EQ(tables.getCurRewardsPic(), "vip_icon_1.png");
    EXPECT_TRUE(logged("status tier 0"));
    role().vip = 12;
    EXPECT_EQ(tables.getCurRewardsPic(), "vip_icon_8.png");
    // Tier 12 reads row 8: 8 * 1.5 = 12.0, and the last threshold is 800.
    EXPECT_DOUBLE_EQ(tables.getRewardsSlot(), 12.0);
    EXPECT_EQ(tables.getVipNextExp(), 800);
}

TEST_F(MainUIDataTest, UnknownShareIdFallsBackToTheFirstTemplate) {
    EXPECT_EQ(tables.getShareInfoById(5)->title, "five");
    EXPECT_EQ(tables.getShareInfoById(42)->title, "three");
    // With no rows there is no nearest one to fall back to: the share lookup gives null and the
    // picture an empty string.
    MainUIData empty{themes(), json::array(), json::array(), json::array()};
    EXPECT_EQ(empty.getShareInfoById(1), nullptr);
    EXPECT_EQ(empty.getCurRewardsPic(), "");
    role().vipexp = 0;
    empty.modifyVip(10);
    EXPECT_EQ(role().vip, 1) << "no thresholds: no rise";
}

TEST_F(MainUIDataTest, ShippedTablesHoldEightTiersAndSevenTemplates) {
    auto& files = engine::FileUtils::instance();
    // The resource root and search path come before the default constructor, which takes no tables
    // and has to find them through these paths.
    files.setDefaultResourceRootPath(LUMATIDE_TEST_ASSET_DIR);
    files.setSearchPaths({""});
    MainUIData shipped;
    ASSERT_EQ(shipped.m_ConfigRewards.size(), 8u);
    ASSERT_EQ(shipped.m_configVip.size(), 8u);
    // An unknown id would return the first template, so a non-null result proves nothing; the
    // returned id has to match.
    for (int id = 1; id <= 7; ++id) EXPECT_EQ(shipped.getShareInfoById(id)->id, id);
    for (const RewardsRecord& row : shipped.m_ConfigRewards) {
        // Counts spaces and adds one, so "a b c" gives 3, the longest name allowed.
        const auto words = std::count(row.name.begin(), row.name.end(), ' ') + 1;
        EXPECT_GE(words, 1);
        EXPECT_LE(words, 3) << row.name;
    }
    EXPECT_FALSE(shipped.m_ConfigDataInfo.empty());
}

}  // namespace
