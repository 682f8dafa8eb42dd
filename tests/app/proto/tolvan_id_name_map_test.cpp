/*
 * Checks the table from message ids to names and the two functions that use it: one looks up a
 * name for a JSON id, the other writes that name into a message. The expected size and the list of
 * gaps guard the table as a whole, while chosen rows guard single entries against shifts and
 * swaps.
 */
#include "app/proto/tolvan_id_name_map.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nlohmann::json;

TEST(TolvanIdNameMapTest, HoldsTheCatalogueWithItsGaps) {
    const auto& map = tolvan_pb::tolvan_id_name_map();
    EXPECT_EQ(map.size(), 91u);  // fewer would mean two rows share an id
    // With the two loops below this makes 15 ids that must have no row.
    std::vector<int> gaps = {1, 3, 101, 119, 123};
    for (int id = 10; id <= 14; ++id) gaps.push_back(id);
    for (int id = 16; id <= 20; ++id) gaps.push_back(id);
    for (int id : gaps) EXPECT_EQ(map.count(std::to_string(id)), 0u) << id;
}

TEST(TolvanIdNameMapTest, NamesIdsGivenAsNumberOrText) {
    struct Case {
        json msgid;
        const char* name;
    } cases[] = {
        {2, "server_version_s2c"},
        {4, "user_login_c2s"},
        {15, "server_maintain_s2c"},
        {23, "platform_bind_conflict_s2c"},
        {24, "platform_bind_failed_s2c"},
        {35, "user_theme_spin_success_s2c"},
        {"35", "user_theme_spin_success_s2c"},
        {50, "play_mini_game_failed_s2c"},  // this family and play_lottery answer failure first
        {51, "play_mini_game_success_s2c"},
        {65, "play_lottery_failed_s2c"},
        {66, "play_lottery_success_s2c"},
        {67, "notify_user_msg_s2c"},
        {81, "query_friend_blance_rank_success_s2c"},
        {100, "share_friend_failed_s2c"},
        {122, "notify_user_win_failed_s2c"},
    };
    for (const auto& c : cases) {
        auto name = tolvan_pb::nameForMsgid(c.msgid);
        ASSERT_TRUE(name) << c.msgid;
        EXPECT_EQ(*name, c.name) << c.msgid;
    }
    // Text must match the key exactly, so "035" is not 35. A fraction is not rounded to an id, and
    // null or a word gives no name instead of an error.
    for (const json& unknown : {json(101), json("035"), json(35.5), json(nullptr), json("abc")})
        EXPECT_FALSE(tolvan_pb::nameForMsgid(unknown)) << unknown;
}

TEST(TolvanIdNameMapTest, MapNameReplacesTheBodysNameOnlyWhenTheIdIsKnown) {
    // The two names disagree on purpose, to show that the id wins over the body.
    json known = {{"msgid", 35}, {"msgname", "something_else_s2c"}};
    tolvan_pb::applyIdMapName(known);
    EXPECT_EQ(known["msgname"], "user_theme_spin_success_s2c");

    json unknown = {{"msgid", 101}, {"msgname", "query_tournament_info_success_s2c"}};
    tolvan_pb::applyIdMapName(unknown);
    EXPECT_EQ(unknown["msgname"], "query_tournament_info_success_s2c");

    // With no known id and no name of its own, the message stays without the key; an empty name is
    // not added.
    json nameless = {{"msgid", 101}};
    tolvan_pb::applyIdMapName(nameless);
    EXPECT_FALSE(nameless.contains("msgname"));
}

}  // namespace
