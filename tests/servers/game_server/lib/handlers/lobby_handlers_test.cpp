/*
 * Checks what the lobby shows about the chest and the wheel, the control command that sets a
 * player's role, and the hour at which a game day begins. The fixture starts a server and logs one
 * device in; tests change its state over the control channel and read it back through a game
 * message or the ledger. The game day test needs no server and calls the day function directly.
 */
#include <ctime>

#include <gtest/gtest.h>

#include "game_server/lib/handlers/handlers.h"
#include "servers/game_server/support/game_server_fixture.h"

namespace {

using game_server_test::Exchange;
using game_server_test::GameServerFixture;
using game_server_test::SessionKeys;

// Shared by the query with a session and the one without, so the two differ only in the keys.
const nlohmann::json kLottery = {{"msgid", 61}, {"msgname", "query_lottery_info_c2s"}};

class LobbyHandlersTest : public GameServerFixture {
 protected:
  void SetUp() override {
    startServer();
    keys_ = login("lobby-device");
  }
  // lottery_info is JSON held in a string, so it is parsed a second time. Parsing without
  // exceptions turns bad text into a discarded value, and a missing field becomes null; either
  // fails the comparison in the test instead of aborting it.
  nlohmann::json readiness() {
    const Exchange answer = post("/game", kLottery, keys_, keys_.id);
    EXPECT_EQ(answer.messages.size(), 1u);
    if (answer.messages.empty()) return nullptr;
    EXPECT_EQ(answer.messages[0]["msgname"], "query_lottery_info_success_s2c");
    return nlohmann::json::parse(answer.messages[0].value("lottery_info", std::string("null")), nullptr, false);
  }
  SessionKeys keys_;
};

TEST_F(LobbyHandlersTest, ReadinessFollowsTheChestTimeAndTheWheelsPlayOfTheDay) {
  // A new player: the chest is ready and the wheel has not been played.
  EXPECT_EQ(readiness(), nlohmann::json::parse(R"([{}, {"trea_clt": 1, "secs": 0}, {"daily_clt": 1}])"));

  // 3725 seconds is 1 h 2 min 5 s, far enough ahead that the chest cannot become ready during the
  // test.
  const long long later = static_cast<long long>(std::time(nullptr)) + 3725;
  ASSERT_TRUE(
      control({{"command", "lottery"}, {"deviceid", "lobby-device"}, {"collectTime", later}, {"wheelPlayed", true}})
          .value("ok", false));
  const nlohmann::json info = readiness();
  EXPECT_EQ(info[1]["trea_clt"], 0);
  // The server counts down from its own clock, so a second may pass between setting the time and
  // asking; hence the tolerance of 2.
  EXPECT_NEAR(info[1]["secs"].get<double>(), 3725, 2);
  EXPECT_EQ(info[2]["daily_clt"], 0);

  // wheelPlayed must be a boolean, so the number 1 is refused, and so is a command that names no
  // device.
  EXPECT_FALSE(control({{"command", "lottery"}, {"deviceid", "lobby-device"}, {"wheelPlayed", 1}}).value("ok", true));
  EXPECT_FALSE(control({{"command", "lottery"}}).value("ok", true));
}

TEST_F(LobbyHandlersTest, ReadinessWithoutASessionIsRefused) {
  const Exchange answer = post("/game", kLottery);
  ASSERT_EQ(answer.messages.size(), 1u);
  EXPECT_EQ(answer.messages[0]["msgname"], "query_lottery_info_failed_s2c");
}

TEST_F(LobbyHandlersTest, RoleCommandSetsTheRecordAndMovesGoldThroughTheLedger) {
  const nlohmann::json answer = control({{"command", "role"},
                                         {"deviceid", "lobby-device"},
                                         {"lv", 12},
                                         {"vip", 3},
                                         {"vipexp", 450},
                                         {"gold", 2500},
                                         {"themeids", {1001, 1003}}});
  ASSERT_TRUE(answer.value("ok", false)) << answer.dump();
  EXPECT_EQ(answer["roleinfo"]["lv"], 12);
  EXPECT_EQ(answer["roleinfo"]["themeids"], nlohmann::json({1001, 1003}));
  const nlohmann::json ledger = control({{"command", "ledger"}, {"deviceid", "lobby-device"}});
  // The gold value is the balance to reach, not an amount to add, and the change leaves an entry
  // with the cause "control".
  EXPECT_EQ(ledger["balance"], 2500);
  ASSERT_FALSE(ledger["entries"].empty());
  EXPECT_EQ(ledger["entries"].back()["cause"], "control");

  // A negative balance and a level given as text are refused.
  EXPECT_FALSE(control({{"command", "role"}, {"deviceid", "lobby-device"}, {"gold", -5}}).value("ok", true));
  EXPECT_FALSE(control({{"command", "role"}, {"deviceid", "lobby-device"}, {"lv", "high"}}).value("ok", true));
}

TEST(GameDay, BeginsAtFiveInTheMorning) {
  // mktime reads these fields as local time. Months count from 0, so 5 is June, and tm_isdst = -1
  // lets the library work out summer time.
  std::tm at{};
  at.tm_year = 2026 - 1900;
  at.tm_mon = 5;
  at.tm_mday = 10;
  at.tm_hour = 4;
  at.tm_min = 59;
  at.tm_isdst = -1;
  const long long before = static_cast<long long>(std::mktime(&at));
  // 04:59 plus 60 seconds is 05:00, the first second of the next game day.
  EXPECT_EQ(game_server::gameDayOf(before) + 1, game_server::gameDayOf(before + 60));
  // 04:59 plus 20 hours is 00:59 on the next calendar day, which still belongs to the game day
  // begun at 05:00; midnight changes nothing.
  EXPECT_EQ(game_server::gameDayOf(before + 60), game_server::gameDayOf(before + 20 * 3600));
}

}  // namespace
