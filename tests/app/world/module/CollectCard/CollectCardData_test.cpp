// The card model: its lookups, the owned list with its per-set index, and the shipped card tables.
#include "app/world/module/CollectCard/CollectCardData.h"

#include <gtest/gtest.h>

#include "app/data/json_table.h"
#include "support/app_fixture.h"

namespace {

using nlohmann::json;

// Fixture for the card model. Most tests pass hand-made tables to the constructor, so the expected
// rows can be read beside the checks; the shipped-table test uses the default constructor and
// needs the asset root set here.
class CardDataTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        engine::FileUtils::instance().setDefaultResourceRootPath(LUMATIDE_TEST_ASSET_DIR);
        Global::beginRun();
    }
    static CollectCardData small() {
        // The rows are uneven on purpose: set 1002 is closed, set 1003 has no cards, one card
        // names its set as text and the quality is text too. The lookups have to cope with each of
        // these.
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
    // A missing row becomes a null json, so the "no id" case can be compared like the others.
    const auto groupOf = [](const json* row) { return row ? (*row)["groupID"] : json(); };
    struct Case {
        const char* what;
        json id;
        json group;                // getGroupInfoByGroupID's row id (null: none)
        int open;                  // isCardsOpen
        long long gold;            // getCardGroupAwardsByGroupID
        std::optional<int> cards;  // getOneCardGroupNum
    };
    // An unknown id and a missing id differ: 1099 falls back to the first row, 1001, while a null
    // id finds no row at all. The card count also tells them apart, 0 against no value. Set 1002
    // counts 2 because its card with the text id belongs to it as well.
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
    // Set 1003 is open, so this 0 can only come from the text not matching the number. With "1002"
    // the closed flag would give 0 either way.
    EXPECT_EQ(data.isCardsOpen("1003"), 0) << "isCardsOpen compares as it stands";
    // Only open sets are counted, here 1001 and 1003.
    EXPECT_EQ(data.getCardGroupNum(), 2);
    ASSERT_TRUE(data.getCardInfoByCardID("100101"));
    EXPECT_EQ((*data.getCardInfoByCardID("100101"))["name"], "b");
    EXPECT_FALSE(data.getCardInfoByCardID(100199));
    EXPECT_EQ(data.getCardQuKPicByQu(3), "q3.png");
    EXPECT_FALSE(data.getCardQuKPicByQu(4));
    // Both texts are the id less 100100: 100210 gives 110 and 100101 gives 1.
    EXPECT_EQ(CollectCardData::cardNumberText(100210), "#110");
    EXPECT_EQ(CollectCardData::cardNumberText(100101), "#1");
}

TEST_F(CardDataTest, TheOwnedListAndItsPerSetIndexFollowListOrder) {
    CollectCardData data = small();
    EXPECT_TRUE(data.getAllCardsInfo().empty());
    EXPECT_EQ(data.getCardCount(100101), 0);
    EXPECT_EQ(data.getGroupCardCount(1001), 0);

    // A record holds the card id, its count and its set. Card 100101 is listed twice to show that
    // its count is that of the first record, not the sum 13, while the set counts records and not
    // copies.
    data.updateAllCardsInfo({{100305, 1, 1003}, {100101, 4, 1001}, {100101, 9, 1001}, {100302, 2, 1003}});
    EXPECT_EQ(data.getCardCount(100101), 4) << "the first of two records";
    EXPECT_EQ(data.getGroupCardCount(1001), 2) << "both records count";
    EXPECT_EQ(data.getGroupCardCount("1001"), 0) << "compared as it stands";
    ASSERT_EQ(data.groupInfos().size(), 2u);
    EXPECT_EQ(data.groupInfos()[0].first, 1003) << "in the order each set is first met";
    EXPECT_EQ(data.groupInfos()[0].second.size(), 2u);
    EXPECT_EQ(data.groupInfos()[0].second[1].cardid, 100302);
    // An empty list must clear the index too, or sets of the former list would remain.
    data.updateAllCardsInfo({});
    EXPECT_TRUE(data.groupInfos().empty());
}

// Ids in every form a table or a caller may hold them: the indexed lookups keep the first row in file
// order, compare as numbers or as they stand, and never match a fraction, a longer integer or a text.
TEST_F(CardDataTest, IndexedLookupsKeepFileOrderAndBothWaysOfComparing) {
    // The gold is the row's place in the file and isOpen is that place plus 10, so a result tells
    // which row answered. The last row has no id and must not match anything.
    const json groups = json::array({{{"groupID", 1001}, {"isOpen", 11}, {"gold", 1}},
                                     {{"groupID", "1002"}, {"isOpen", 12}, {"gold", 2}},
                                     {{"groupID", 1002.0}, {"isOpen", 13}, {"gold", 3}},
                                     {{"groupID", "x1"}, {"isOpen", 14}, {"gold", 4}},
                                     {{"groupID", 1001}, {"isOpen", 15}, {"gold", 5}},
                                     {{"isOpen", 16}, {"gold", 6}}});
    const json cards = json::array({{{"cardID", 100201}, {"groupID", 1002}, {"name", "a"}},
                                    {{"cardID", "100201"}, {"groupID", "1002"}, {"name", "b"}},
                                    {{"cardID", 100202}, {"groupID", 1002.5}, {"name", "c"}},
                                    {{"cardID", 100203}, {"groupID", 1002.0}, {"name", "d"}}});
    const CollectCardData data(groups, cards, json::array());
    struct Case {
        json id;
        std::int64_t gold;  // getCardGroupAwardsByGroupID: the first row equal as numbers (0: none)
        int open;           // isCardsOpen: the first row equal as it stands (0: none)
        std::int64_t row;   // getGroupInfoByGroupID's row, by its gold (the first row when none)
    };
    // The two ways of comparing can pick different rows. For 1002 the first row equal as a number
    // is the text "1002", gold 2, but as it stands it equals 1002.0, open 13. "1.001e3" is 1001 as
    // a number and matches nothing as text; "x1" is the reverse. A trailing space spoils the
    // number. 4294968297 is 2^32 + 1001 and would match if it were cut to 32 bits.
    const Case cases[] = {
        {1001, 1, 11, 1},
        {1001.0, 1, 11, 1},
        {json(1001u), 1, 11, 1},
        {"1001", 1, 0, 1},
        {"1.001e3", 1, 0, 1},
        {1002, 2, 13, 2},
        {"1002", 2, 12, 2},
        {"1002.0", 2, 0, 2},
        {1001.5, 0, 0, 1},
        {"x1", 0, 14, 1},
        {"1001 ", 0, 0, 1},
        {4294968297LL, 0, 0, 1},
        {json::array({1001}), 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.dump());
        EXPECT_EQ(data.getCardGroupAwardsByGroupID(c.id), c.gold);
        EXPECT_EQ(data.isCardsOpen(c.id), c.open);
        // Holds for unknown ids too, because the lookup falls back to the first row; hence the
        // expected row 1 in the cases that match nothing.
        ASSERT_TRUE(data.getGroupInfoByGroupID(c.id));
        EXPECT_EQ((*data.getGroupInfoByGroupID(c.id))["gold"], c.row);
    }
    const auto names = [&](const json& id) {
        std::string out;
        for (const json& row : data.getCardGroupInfoByGroupID(id).value_or(std::vector<json>{}))
            out += row["name"].get<std::string>();
        return out;
    };
    // Rows a, b and d hold 1002, "1002" and 1002.0, all equal as numbers. Row c holds 1002.5 and
    // must not be rounded into the set.
    EXPECT_EQ(names(1002), "abd") << "every card of the set, in file order";
    EXPECT_EQ(names("1002.5"), "c");
    EXPECT_EQ(names(1003), "");
    EXPECT_EQ((*data.getCardInfoByCardID("100201"))["name"], "a") << "the first of two rows";
    // Cards have no fallback to the first row, unlike sets.
    EXPECT_FALSE(data.getCardInfoByCardID("card"));
}

// The owned cards change by a card-list reply and by a card-win popup appending a card: each change
// goes through updateAllCardsInfo, and the counts follow it.
TEST_F(CardDataTest, TheOwnedIndexFollowsEveryUpdate) {
    CollectCardData data = small();
    data.updateAllCardsInfo({{100101, 2, 1001}, {100201, 1, 1002}});
    // An update replaces the list and does not merge into it, so card 100201 and its whole set are
    // gone afterwards.
    data.updateAllCardsInfo({{100101, 5, 1001}});
    EXPECT_EQ(data.getCardCount(100101), 5);
    EXPECT_EQ(data.getCardCount(100201), 0) << "a card no longer listed";
    EXPECT_EQ(data.getGroupCardCount(1002), 0);
    data.ownedCards().push_back({100202, 1, 1002});
    // The argument is the model's own list, so the update has to work when its input is the list
    // it replaces.
    data.updateAllCardsInfo(data.ownedCards());
    EXPECT_EQ(data.getCardCount(100202), 1);
    EXPECT_EQ(data.getGroupCardCount(1002), 1);
    ASSERT_EQ(data.groupInfos().size(), 2u);
    EXPECT_EQ(data.groupInfos()[1].first, 1002);
    // Owned counts compare the id as it stands: a whole float or an unsigned number matches, a
    // text does not. The last id is 2^32 + 100101, which would match if cut to 32 bits.
    const struct {
        json id;
        int count;
    } forms[] = {{100101, 5}, {100101.0, 5}, {json(100101u), 5}, {100101.5, 0}, {"100101", 0}, {4295067397LL, 0}};
    for (const auto& f : forms) EXPECT_EQ(data.getCardCount(f.id), f.count) << f.id.dump();
    EXPECT_EQ(data.getGroupCardCount(1001.0), 1);
    data.updateAllCardsInfo({});
    EXPECT_EQ(data.getCardCount(100101), 0);
    EXPECT_EQ(data.getGroupCardCount(1001), 0);
}

TEST_F(CardDataTest, ABrokenTableIsLoggedAndEmpty) {
    // Each table is wrong in its own way: a text, a list with a bare number among its records, and
    // an object in place of a list.
    const CollectCardData data(json("not a list"), json::array({1, {{"cardID", 100101}, {"groupID", 1001}}}),
                               json::object());
    EXPECT_TRUE(data.m_configGroupInfo().empty());
    EXPECT_EQ(data.m_configcardInfo().size(), 1u) << "the row that is a record stays";
    // With no rows there is no first row to fall back to, so the result is null and callers must
    // check it.
    EXPECT_FALSE(data.getGroupInfoByGroupID(1001));
}

TEST_F(CardDataTest, TheShippedTablesHoldTwelveSetsOfTenCards) {
    const CollectCardData data;
    ASSERT_EQ(data.m_configGroupInfo().size(), 12u);
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        const int id = 1000 + n;
        const json& row = *data.getGroupInfoByGroupID(id);
        // Needed because an unknown id would return the first row: without this check a missing
        // set could pass unnoticed.
        EXPECT_EQ(row["groupID"], id);
        EXPECT_EQ(row["limit"], 10);
        EXPECT_EQ(data.isCardsOpen(id), n <= 8 ? 1 : 0);
        // Sets 1 to 4 pay 100000, 5 to 8 pay 200000 and the closed ones, 9 to 12, pay 500000.
        EXPECT_EQ(data.getCardGroupAwardsByGroupID(id), n <= 4 ? 100000 : n <= 8 ? 200000 : 500000);
        EXPECT_EQ(row["pic"], "CardTheme_" + std::to_string(n) + ".png");
        const auto cards = data.getCardGroupInfoByGroupID(id);
        ASSERT_EQ(cards->size(), 10u);
        for (int i = 0; i < 10; ++i) {
            // A card id is the set id times 100 plus the card's place from 1: the fifth card of
            // set 1003 is 100305. Other tests build their ids by this rule.
            EXPECT_EQ((*cards)[i]["cardID"], id * 100 + i + 1);
            const auto quality = json_table::wholeField((*cards)[i], "quality");
            EXPECT_TRUE(quality >= 1 && quality <= 5);
        }
    }
    EXPECT_EQ(data.getCardGroupNum(), 8);
}

}  // namespace
