/*
 * Plays the daily wheel (game 1001) and the chest (game 1002) and checks the coins paid, the
 * refusal when a game is not ready and the refusal of bad input. The outcome is scripted over the
 * control channel before a play, so each prize can be worked out by hand from level, tier and
 * outcome. Balances are read from the ledger before and after, which shows the coins that really
 * moved and not just what the reply says. Waiting is replaced by moving the server's clock or
 * changing the chest interval.
 */
#include <ctime>

#include <gtest/gtest.h>

#include "game_server/lib/handlers/handlers.h"
#include "servers/game_server/support/game_server_fixture.h"

namespace {

using game_server_test::Exchange;
using game_server_test::GameServerFixture;
using game_server_test::SessionKeys;

// params is itself JSON in a string; of the games played here only the chest, 1002, sends a field
// in it.
nlohmann::json play(int gameid) {
  return {{"msgid", 64},
          {"msgname", "play_lottery_c2s"},
          {"gameid", gameid},
          {"params", gameid == 1002 ? R"({"bit":0})" : "{}"}};
}

class LotteryHandlersTest : public GameServerFixture {
 protected:
  void SetUp() override {
    startServer();
    keys_ = login(kDevice);
  }
  // Returns the answer unchecked, because some tests expect the command to be refused. A call with
  // {} changes nothing and only reads the current state.
  nlohmann::json lottery(nlohmann::json fields) {
    fields["command"] = "lottery";
    fields["deviceid"] = kDevice;
    return control(fields);
  }
  // Level and tier enter the prize, so a test sets them before it plays.
  void setRole(nlohmann::json fields) {
    fields["command"] = "role";
    fields["deviceid"] = kDevice;
    ASSERT_TRUE(control(fields).value("ok", false)) << fields.dump();
  }
  // The answer's one message.
  nlohmann::json send(int gameid) {
    const Exchange answer = post("/game", play(gameid), keys_, keys_.id);
    EXPECT_EQ(answer.messages.size(), 1u);
    return answer.messages.empty() ? nlohmann::json() : answer.messages[0];
  }
  long long balance() { return control({{"command", "ledger"}, {"deviceid", kDevice}})["balance"].get<long long>(); }
  // Call it only after something was paid, since back() needs a list that is not empty.
  nlohmann::json lastEntry() { return control({{"command", "ledger"}, {"deviceid", kDevice}})["entries"].back(); }

  static constexpr const char* kDevice = "lottery-device";
  SessionKeys keys_;
};

TEST_F(LotteryHandlersTest, TheWheelPaysTheClientsRuleOncePerGameDay) {
  // Level 6 (special 130), tier 2 (10 % login bonus); segment 4 weighs 5: 650 + 65 = 715.
  setRole({{"lv", 6}, {"vip", 2}});
  // Fixes the segment of the next play; without it the prize could not be known beforehand.
  ASSERT_TRUE(lottery({{"nextGroupId", 4}}).value("ok", false));
  const long long before = balance();
  const nlohmann::json reply = send(1001);
  ASSERT_EQ(reply["msgname"], "play_lottery_success_s2c");
  // The result is JSON as text; parsing both sides makes spacing and key order irrelevant.
  EXPECT_EQ(nlohmann::json::parse(reply["result"].get<std::string>()),
            nlohmann::json::parse(R"({"gameid": 1001, "group_id": 4})"));
  EXPECT_EQ(balance(), before + 715);
  EXPECT_EQ(lastEntry()["cause"], "daily-wheel");

  const nlohmann::json again = send(1001);
  EXPECT_EQ(again["msgname"], "play_lottery_failed_s2c");
  // The reason of a refused play repeats the game's id, here and for the chest.
  EXPECT_EQ(again["reasonid"], 1001);
  EXPECT_EQ(balance(), before + 715);

  // The next game day the wheel plays again; group 0 pays segment 15 (weights 20 x 130, + 10 %).
  ASSERT_TRUE(control({{"command", "clock"}, {"offset", 24 * 3600}}).value("ok", false));
  ASSERT_TRUE(lottery({{"nextGroupId", 0}}).value("ok", false));
  EXPECT_EQ(send(1001)["msgname"], "play_lottery_success_s2c");
  // 20 x 130 = 2600, and 10 % of it, 260, makes 2860 on top of the first day's 715.
  EXPECT_EQ(balance(), before + 715 + 2860);
  ASSERT_TRUE(control({{"command", "clock"}, {"offset", 0}}).value("ok", false));
}

TEST_F(LotteryHandlersTest, TheChestPaysTheMachinesRoundingTimesTheSlotBonusAndRestartsItsTimer) {
  struct Case {
    int lv, vip;
    // The scripted chest number, multiplied by the level's special (130 at level 6, 100 at level
    // 1) before rounding.
    double number;
    // For example 12.5 x 130 = 1625 has no fraction and tier 1 adds nothing, so 1625 is paid as it
    // is.
    long long prize;
  };
  // 6.81 x 130 = 885.3 -> 886; tier 3 doubles it by 1.5 -> 1329. 6.81 x 100 = 681. 1.1 x 100 = 110, not 111.
  // 0.0101 x 100 = 1.01: a fraction of exactly 0.01 pays the integer part.
  const Case cases[] = {{6, 3, 6.81, 1329}, {1, 1, 6.81, 681}, {1, 1, 1.1, 110}, {1, 1, 0.0101, 1}, {6, 1, 12.5, 1625}};
  // With an interval of 0 the chest is ready again at once, so the loop can play it once for each
  // case.
  ASSERT_TRUE(control({{"command", "clock"}, {"chestInterval", 0}}).value("ok", false));
  for (const Case& c : cases) {
    setRole({{"lv", c.lv}, {"vip", c.vip}});
    ASSERT_TRUE(lottery({{"nextNumber", c.number}}).value("ok", false));
    const long long before = balance();
    const nlohmann::json reply = send(1002);
    ASSERT_EQ(reply["msgname"], "play_lottery_success_s2c") << c.number;
    EXPECT_EQ(nlohmann::json::parse(reply["result"].get<std::string>())["number"], c.number);
    EXPECT_EQ(balance() - before, c.prize) << c.number;
  }
  // The last play ran with interval 0 and left the chest ready, so one more play succeeds. That
  // play starts the timer of 4 hours, and the one after it is refused.
  ASSERT_TRUE(control({{"command", "clock"}, {"chestInterval", 4 * 3600}}).value("ok", false));
  EXPECT_EQ(send(1002)["msgname"], "play_lottery_success_s2c");
  const long long before = balance();
  const nlohmann::json refused = send(1002);
  EXPECT_EQ(refused["msgname"], "play_lottery_failed_s2c");
  EXPECT_EQ(refused["reasonid"], 1002);
  EXPECT_EQ(balance(), before);
  const nlohmann::json next = lottery({});
  // The refused play must not restart the timer; 5 seconds of tolerance cover the time the
  // requests take.
  EXPECT_NEAR(next["collectTime"].get<double>(), static_cast<double>(std::time(nullptr)) + 4 * 3600, 5);
}

TEST_F(LotteryHandlersTest, BadPlaysAndBadControlValuesAreRefused) {
  // 1003 is no known game, yet its refusal still carries the requested id; a request without any
  // gameid gets reason 4 instead.
  EXPECT_EQ(send(1003)["reasonid"], 1003);
  nlohmann::json noGame = play(1001);
  noGame.erase("gameid");
  const Exchange answer = post("/game", noGame, keys_, keys_.id);
  ASSERT_EQ(answer.messages.size(), 1u);
  EXPECT_EQ(answer.messages[0]["reasonid"], 4);
  EXPECT_EQ(post("/game", play(1001)).messages.at(0)["reasonid"], 5);  // no session

  // Each value lies outside its range: a group past the wheel's 15 segments, a negative chest
  // number, and a day start beyond the 86400 seconds of a day.
  EXPECT_FALSE(lottery({{"nextGroupId", 16}}).value("ok", true));
  EXPECT_FALSE(lottery({{"nextNumber", -1}}).value("ok", true));
  EXPECT_FALSE(control({{"command", "clock"}, {"dayStart", 90000}}).value("ok", true));
}

}  // namespace
