/*
 * Checks the friend list and the rankings drawn from it, over a live server with a small fixture
 * of known players. Each test starts with one signed-in device whose friends are A and B, and asks
 * its questions as game messages. The rankings mix the friends with the player, so expected sizes
 * are the friends plus one. The last test replaces the fixture through the control channel, for
 * one device and then for devices yet to sign in.
 */
#include <gtest/gtest.h>

#include "game_server/lib/handlers/handlers.h"
#include "servers/game_server/support/game_server_fixture.h"

namespace {

using game_server_test::Exchange;
using game_server_test::GameServerFixture;
using game_server_test::SessionKeys;

// The top win is a tenth of the balance, so 300 gives 30. The key "blance" is spelt as in the
// protocol.
nlohmann::json player(const std::string& id, int lv, std::uint64_t balance, int vipexp = 0) {
  return {{"userid", id},    {"name", "n" + id},  {"img", "http://pics/" + id + ".png"},
          {"lv", lv},        {"blance", balance}, {"topwin", balance / 10},
          {"vipexp", vipexp}};
}

class FriendHandlersTest : public GameServerFixture {
 protected:
  void SetUp() override {
    game_server::ServerOptions options;
    // A is richer and B has the higher level, so the two rankings must put them in opposite order.
    // A sort by the wrong field would show.
    options.friends = {{"friendids", {"A", "B"}}, {"players", {player("A", 5, 300), player("B", 9, 100)}}};
    startServer(options);
    keys_ = login("friend-device");
  }
  nlohmann::json ask(nlohmann::json message) {
    // Filled in only when absent, so that a test can send a wrong value on purpose.
    if (!message.contains("opentype")) message["opentype"] = 5012;
    const Exchange answer = post("/game", message, keys_, keys_.id);
    EXPECT_EQ(answer.messages.size(), 1u) << message.dump();
    return answer.messages.empty() ? nlohmann::json() : answer.messages[0];
  }
  nlohmann::json rank(int msgid, const std::string& name, int start, int offset) {
    return ask({{"msgid", msgid}, {"msgname", name}, {"start", start}, {"offset", offset}});
  }
  SessionKeys keys_;
};

TEST_F(FriendHandlersTest, TheFriendListStartsFromTheFixtureAndUpdatesIdempotently) {
  nlohmann::json reply = ask({{"msgid", 68}, {"msgname", "query_friend_c2s"}});
  EXPECT_EQ(reply["msgname"], "query_friend_success_s2c");
  EXPECT_EQ(reply["friendids"], nlohmann::json({"A", "B"}));
  // The second round finds C and B already there and A already gone, and Z was never a friend. It
  // must still succeed and leave the same list, without a second C.
  for (int i = 0; i < 2; ++i) {
    reply = ask({{"msgid", 71},
                 {"msgname", "update_friend_c2s"},
                 {"add_friendids", {"C", "B"}},
                 {"del_friendids", {"A", "Z"}}});
    EXPECT_EQ(reply["msgname"], "update_friend_success_s2c");
  }
  EXPECT_EQ(ask({{"msgid", 68}, {"msgname", "query_friend_c2s"}})["friendids"], nlohmann::json({"B", "C"}));

  EXPECT_EQ(ask({{"msgid", 68}, {"msgname", "query_friend_c2s"}, {"opentype", 5011}})["msgname"],
            "query_friend_failed_s2c");
  // A bare string in place of the list of ids is refused.
  EXPECT_EQ(
      ask({{"msgid", 71}, {"msgname", "update_friend_c2s"}, {"add_friendids", "C"}, {"del_friendids", {}}})["msgname"],
      "update_friend_failed_s2c");
}

TEST_F(FriendHandlersTest, RankingsOrderFriendsAndThePlayerByTheirFieldAndPage) {
  // The player has 1,000,000 coins and level 1.
  nlohmann::json reply = rank(80, "query_friend_blance_rank_c2s", 1, 10);
  ASSERT_EQ(reply["msgname"], "query_friend_blance_rank_success_s2c");
  const auto& balances = reply["friend_blance_ranks"];
  // Three rows are the two friends and the player, who leads by balance: 0xF4240 is 1,000,000,
  // ahead of A with 0x12C, which is 300.
  ASSERT_EQ(balances.size(), 3u);
  EXPECT_EQ(balances[0]["blance"], "0x00000000000F4240");
  EXPECT_EQ(balances[1]["userid"], "A");
  EXPECT_EQ(balances[1]["blance"], "0x000000000000012C");
  EXPECT_EQ(balances[1]["img"], "http://pics/A.png");
  EXPECT_FALSE(balances[1].contains("lv"));

  // By level the order is B with 9, A with 5 and the player with 1. Start counts from 1 and offset
  // is the page size, so 1 and 2 give the first two rows, and 3 and 2 give the one that is left.
  reply = rank(74, "query_friend_level_rank_c2s", 1, 2);
  ASSERT_EQ(reply["friend_lv_ranks"].size(), 2u);
  EXPECT_EQ(reply["friend_lv_ranks"][0]["userid"], "B");
  EXPECT_EQ(reply["friend_lv_ranks"][0]["lv"], 9);
  reply = rank(74, "query_friend_level_rank_c2s", 3, 2);
  ASSERT_EQ(reply["friend_lv_ranks"].size(), 1u);
  reply = rank(74, "query_friend_level_rank_c2s", 11, 10);
  // A page past the end is an empty array, not null and not a refusal.
  EXPECT_TRUE(reply["friend_lv_ranks"].is_array());
  EXPECT_TRUE(reply["friend_lv_ranks"].empty());

  EXPECT_EQ(rank(77, "query_friend_top_win_rank_c2s", 1, 10)["friend_top_win_ranks"].size(), 3u);
  EXPECT_EQ(rank(83, "query_vip_rank_c2s", 1, 10)["vip_ranks"].size(), 3u);
  // Start 0 is refused, since rows are numbered from 1.
  EXPECT_EQ(rank(83, "query_vip_rank_c2s", 0, 10)["msgname"], "query_vip_rank_failed_s2c");
  EXPECT_EQ(
      ask({{"msgid", 83}, {"msgname", "query_vip_rank_c2s"}, {"start", 1}, {"offset", 10}, {"opentype", 1}})["msgname"],
      "query_vip_rank_failed_s2c");
}

TEST_F(FriendHandlersTest, TheControlCommandSetsOnePlayersFriendsOrEveryNewOnesAndRefusesBadOnes) {
  nlohmann::json players = nlohmann::json::array();
  for (int i = 0; i < 25; ++i) players.push_back(player("p" + std::to_string(i), i, 1000 + i));
  nlohmann::json ids = nlohmann::json::array();
  for (int i = 0; i < 25; ++i) ids.push_back("p" + std::to_string(i));
  ASSERT_TRUE(control({{"command", "friends"}, {"deviceid", "friend-device"}, {"friendids", ids}, {"players", players}})
                  .value("ok", false));
  // With the player there are 26 rows, so a page that starts at 21 holds rows 21 to 26.
  EXPECT_EQ(rank(80, "query_friend_blance_rank_c2s", 21, 10)["friend_blance_ranks"].size(), 6u);

  // A player entry without a user id is refused.
  EXPECT_FALSE(control({{"command", "friends"}, {"deviceid", "friend-device"}, {"players", {{{"name", "x"}}}}})
                   .value("ok", true));
  // The command must say whom it is for, by a device or by the default flag. This one names
  // neither.
  EXPECT_FALSE(control({{"command", "friends"}, {"friendids", ids}}).value("ok", true));
  ASSERT_TRUE(control({{"command", "friends"}, {"default", true}, {"friendids", {"p1"}}, {"players", players}})
                  .value("ok", false));
  // The default list is for players who are new, hence a device not seen before. keys_ is replaced
  // because ask signs with it.
  keys_ = login("another-device");
  EXPECT_EQ(ask({{"msgid", 68}, {"msgname", "query_friend_c2s"}})["friendids"], nlohmann::json({"p1"}));
}

}  // namespace
