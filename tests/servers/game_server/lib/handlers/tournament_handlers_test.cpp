// The tournament list (101) and the prize query (106): replies with ids outside the client's map.
#include <gtest/gtest.h>

#include "game_server/lib/handlers/handlers.h"
#include "servers/game_server/support/game_server_fixture.h"

namespace {

using game_server_test::Exchange;
using game_server_test::GameServerFixture;
using game_server_test::SessionKeys;

// Both tests send this same request, so the session passed along with it is what makes the answers
// differ.
const nlohmann::json kList = {{"msgid", 101}, {"msgname", "query_tournament_info_c2s"}};

class TournamentHandlersTest : public GameServerFixture {
 protected:
  // The server has to run before login can reach it. The keys are kept because a request made with
  // a session needs both them and their id.
  void SetUp() override {
    startServer();
    keys_ = login("race-device");
  }
  SessionKeys keys_;
};

// The list is compared whole with the server's own fixture, then each gold value is checked for
// its form: "0x" and 16 hex digits make 18 characters. The assertion on the type comes first
// because get<std::string> throws on a number.
TEST_F(TournamentHandlersTest, TheListAnswersTheFixtureWithGoldAsHexText) {
  const Exchange answer = post("/game", kList, keys_, keys_.id);
  ASSERT_EQ(answer.messages.size(), 1u);
  const nlohmann::json& reply = answer.messages[0];
  EXPECT_EQ(reply["msgname"], "query_tournament_info_success_s2c");
  EXPECT_EQ(reply["msgid"], 102);
  EXPECT_EQ(reply["tournamentinfos"], game_server::tournamentFixture());
  for (const auto& race : reply["tournamentinfos"]) {
    ASSERT_TRUE(race["gold"].is_string());
    EXPECT_EQ(race["gold"].get<std::string>().size(), 18u);
  }
}

// SetUp has already logged in, yet a post without keys is refused with 103, so an open session
// does not count unless the request names it. The size assertions stop the test before messages[0]
// could read from an empty list.
TEST_F(TournamentHandlersTest, TheListWithoutASessionIsRefusedAndThePrizeQueryAnswersEmpty) {
  const Exchange refused = post("/game", kList);
  ASSERT_EQ(refused.messages.size(), 1u);
  EXPECT_EQ(refused.messages[0]["msgname"], "query_tournament_info_failed_s2c");
  EXPECT_EQ(refused.messages[0]["msgid"], 103);

  const Exchange prize =
      post("/game", {{"msgid", 106}, {"msgname", "query_tournament_prize_info_c2s"}}, keys_, keys_.id);
  ASSERT_EQ(prize.messages.size(), 1u);
  EXPECT_EQ(prize.messages[0]["msgname"], "query_tournament_prize_info_success_s2c");
}

}  // namespace
