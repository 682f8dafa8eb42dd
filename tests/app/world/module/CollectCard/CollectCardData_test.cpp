// The card model: its lookups, the owned list with its per-set index, and the shipped card tables.
#include "app/world/module/CollectCard/CollectCardData.h"

#include <gtest/gtest.h>

#include "app/data/json_table.h"
#include "support/app_fixture.h"

namespace {

using nlohmann::json;

class CardDataTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        engine::FileUtils::instance().setDefaultResourceRootPath(LUMATIDE_TEST_ASSET_DIR);
        Global::beginRun();
    }
    static CollectCardData small() {
        const json groups = json::array({{{"groupID", 1001}, {"isOpen", 1}, {"limit", 10}, {"gold", 100000}},
                                         {{"groupID", 1002}, {"isOpen", 0}, {"limit", 10}, {"gold", 200000}},
                                         {{"groupID", 1003}, {"isOpen", 1}, {"limit", 10}, {"gold", 300000}}});
        const json cards = json::array({{{"cardID", 100201}, {"groupID", 1002}, {"name", "a"}},
                                        {{"cardID", 100101}, {"groupID", 1001}, {"name", "b"}},
                                        {{"cardID", 100202}, {"groupID", "1002"}, {"name", "c"}}});
        const json qualities = json::array({{{"quality", "3"}, {"color_frame", "q3.png"}}});
        return CollectCardData(groups, cards, qualities);
    }
};

TEST_F(CardDataTest, LookupsCompareAsTheyStandOrAsNumbersAndTakeTheFirstMatch) {
    const CollectCardData data = small();
    const auto groupOf = [](const json* row) { return row ? (*row)["groupID"] : json(); };
    struct Case {
        const char* what;
        json id;
        json group;                // getGroupInfoByGroupID's row id (null: none)
        int open;                  // isCardsOpen
        long long gold;            // getCardGroupAwardsByGroupID
        std::optional<int> cards;  // getOneCardGroupNum
    };
    const Case cases[] = {
        {"a number", 1002, 1002, 0, 200000, 2},
        {"the same id as text", "1002", 1002, 0, 200000, 2},
        {"an open set", 1003, 1003, 1, 300000, 0},
        {"an unknown set: the first row, but no awards and no cards", 1099, 1001, 0, 0, 0},
        {"no id", json(), json(), 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(groupOf(data.getGroupInfoByGroupID(c.id)), c.group);
        EXPECT_EQ(data.isCardsOpen(c.id), c.id.is_string() ? 0 : c.open);
        EXPECT_EQ(data.getCardGroupAwardsByGroupID(c.id), c.gold);
        EXPECT_EQ(data.getOneCardGroupNum(c.id), c.cards);
    }
    EXPECT_EQ(data.isCardsOpen("1003"), 0) << "isCardsOpen compares as it stands";
    EXPECT_EQ(data.getCardGroupNum(), 2);
    ASSERT_TRUE(data.getCardInfoByCardID("100101"));
    EXPECT_EQ((*data.getCardInfoByCardID("100101"))["name"], "b");
    EXPECT_FALSE(data.getCardInfoByCardID(100199));
    EXPECT_EQ(data.getCardQuKPicByQu(3), "q3.png");
    EXPECT_FALSE(data.getCardQuKPicByQu(4));
    EXPECT_EQ(CollectCardData::cardNumberText(100210), "#110");
    EXPECT_EQ(CollectCardData::cardNumberText(100101), "#1");
}

TEST_F(CardDataTest, TheOwnedListAndItsPerSetIndexFollowListOrder) {
    CollectCardData data = small();
    EXPECT_TRUE(data.getAllCardsInfo().empty());
    EXPECT_EQ(data.getCardCount(100101), 0);
    EXPECT_EQ(data.getGroupCardCount(1001), 0);

    data.updateAllCardsInfo({{100305, 1, 1003}, {100101, 4, 1001}, {100101, 9, 1001}, {100302, 2, 1003}});
    EXPECT_EQ(data.getCardCount(100101), 4) << "the first of two records";
    EXPECT_EQ(data.getGroupCardCount(1001), 2) << "both records count";
    EXPECT_EQ(data.getGroupCardCount("1001"), 0) << "compared as it stands";
    ASSERT_EQ(data.groupInfos().size(), 2u);
    EXPECT_EQ(data.groupInfos()[0].first, 1003) << "in the order each set is first met";
    EXPECT_EQ(data.groupInfos()[0].second.size(), 2u);
    EXPECT_EQ(data.groupInfos()[0].second[1].cardid, 100302);
    data.updateAllCardsInfo({});
    EXPECT_TRUE(data.groupInfos().empty());
}

TEST_F(CardDataTest, ABrokenTableIsLoggedAndEmpty) {
    const CollectCardData data(json("not a list"), json::array({1, {{"cardID", 100101}, {"groupID", 1001}}}),
                               json::object());
    EXPECT_TRUE(data.m_configGroupInfo().empty());
    EXPECT_EQ(data.m_configcardInfo().size(), 1u) << "the row that is a record stays";
    EXPECT_FALSE(data.getGroupInfoByGroupID(1001));
}

TEST_F(CardDataTest, TheShippedTablesHoldTwelveSetsOfTenCards) {
    const CollectCardData data;
    ASSERT_EQ(data.m_configGroupInfo().size(), 12u);
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        const int id = 1000 + n;
        const json& row = *data.getGroupInfoByGroupID(id);
        EXPECT_EQ(row["groupID"], id);
        EXPECT_EQ(row["limit"], 10);
        EXPECT_EQ(data.isCardsOpen(id), n <= 8 ? 1 : 0);
        EXPECT_EQ(data.getCardGroupAwardsByGroupID(id), n <= 4 ? 100000 : n <= 8 ? 200000 : 500000);
        EXPECT_EQ(row["pic"], "CardTheme_" + std::to_string(n) + ".png");
        const auto cards = data.getCardGroupInfoByGroupID(id);
        ASSERT_EQ(cards->size(), 10u);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ((*cards)[i]["cardID"], id * 100 + i + 1);
            const auto quality = json_table::wholeField((*cards)[i], "quality");
            EXPECT_TRUE(quality >= 1 && quality <= 5);
        }
    }
    EXPECT_EQ(data.getCardGroupNum(), 8);
}

}  // namespace
