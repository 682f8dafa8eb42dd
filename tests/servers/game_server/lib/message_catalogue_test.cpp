/*
 * Checks the two-way map between message ids and names, and the two functions built around it.
 * deliveredName settles what a received message is called, and makeMessage stamps an outgoing one.
 * Some names, such as user_exit_s2c, have no id, so both functions must also work without one.
 */
#include "game_server/lib/message_catalogue.h"

#include <gtest/gtest.h>

namespace game_server {
namespace {

TEST(MessageCatalogue, HoldsTheNinetyOneIds) {
  EXPECT_EQ(messageIdCount(), 91u);
  for (const long long absent : {1, 3, 10, 14, 16, 20, 101, 106, 119, 123}) {
    EXPECT_FALSE(messageNameForId(absent)) << absent;
  }
}

// Each pair is looked up in both directions. Ids can't be worked out from a pattern: success comes
// before failure for the spin, but mini game has failed at 50 and success at 51, and the lottery
// has 65 and 66 the same way round.
TEST(MessageCatalogue, NamesIdsIncludingTheSwappedFamilies) {
  const struct {
    long long id;
    const char* name;
  } cases[] = {{2, "server_version_s2c"},           {4, "user_login_c2s"},
               {5, "user_login_success_s2c"},       {23, "platform_bind_conflict_s2c"},
               {24, "platform_bind_failed_s2c"},    {29, "user_enter_lobby_success_s2c"},
               {35, "user_theme_spin_success_s2c"}, {49, "play_mini_game_c2s"},
               {50, "play_mini_game_failed_s2c"},   {51, "play_mini_game_success_s2c"},
               {65, "play_lottery_failed_s2c"},     {66, "play_lottery_success_s2c"},
               {67, "notify_user_msg_s2c"},         {82, "query_friend_blance_rank_failed_s2c"},
               {122, "notify_user_win_failed_s2c"}};
  for (const auto& c : cases) {
    EXPECT_EQ(messageNameForId(c.id), c.name) << c.id;
    EXPECT_EQ(messageIdForName(c.name), c.id) << c.name;
  }
}

// A known id wins over a msgname that disagrees, and the body's name counts only when the id is
// absent or unknown. An id may be text, but the whole text must be a number, so "35x" gives no
// name.
TEST(MessageCatalogue, DeliveredNameComesFromTheMapThenTheBody) {
  EXPECT_EQ(deliveredName({{"msgid", 35}}), "user_theme_spin_success_s2c");
  EXPECT_EQ(deliveredName({{"msgid", "35"}}), "user_theme_spin_success_s2c");
  EXPECT_EQ(deliveredName({{"msgid", 35}, {"msgname", "other"}}), "user_theme_spin_success_s2c");
  EXPECT_EQ(deliveredName({{"msgid", 101}, {"msgname", "query_tournament_info_c2s"}}), "query_tournament_info_c2s");
  EXPECT_EQ(deliveredName({{"msgname", "user_exit_s2c"}}), "user_exit_s2c");
  EXPECT_FALSE(deliveredName({{"msgid", 101}}));
  EXPECT_FALSE(deliveredName({{"msgid", "35x"}}));
}

TEST(MessageCatalogue, MakeMessageStampsIdAndName) {
  EXPECT_EQ(
      makeMessage("user_login_success_s2c", {{"accinfo", nlohmann::json::array()}}),
      nlohmann::json({{"msgid", 5}, {"msgname", "user_login_success_s2c"}, {"accinfo", nlohmann::json::array()}}));
  // This name has no id, so msgid is left out altogether rather than set to zero or null.
  EXPECT_EQ(makeMessage("user_exit_s2c"), nlohmann::json({{"msgname", "user_exit_s2c"}}));
}

}  // namespace
}  // namespace game_server
