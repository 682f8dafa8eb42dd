/*
 * Checks the rules that make the server misbehave on purpose. parseRule turns JSON into a Rule
 * with its Effects or gives a reason for refusing it; Misbehaviours keeps the added rules, and
 * take() returns the effects for one request. Taking a rule uses up its count, so the order of the
 * calls is part of what the tests check.
 */
#include "game_server/lib/misbehaviour.h"

#include <gtest/gtest.h>

namespace game_server {
namespace {

// A refused rule is reported with its reason, and an empty Rule is returned so that the calling
// test can go on without reading an empty optional.
Rule rule(const nlohmann::json& given) {
  std::string error;
  auto parsed = parseRule(given, &error);
  EXPECT_TRUE(parsed) << error;
  return parsed.value_or(Rule{});
}

TEST(Misbehaviour, KindsSetTheirEffects) {
  EXPECT_TRUE(rule({{"kind", "silent"}}).effects.hold);
  EXPECT_EQ(rule({{"kind", "status500"}}).effects.status, 500);
  EXPECT_EQ(rule({{"kind", "status401"}}).effects.status, 401);
  EXPECT_TRUE(rule({{"kind", "exit"}}).effects.exitPush);
  EXPECT_TRUE(rule({{"kind", "multi"}}).effects.extraAck);
  EXPECT_EQ(rule({{"kind", "compressed"}}).effects.compression, Compression::Always);
  EXPECT_EQ(rule({{"kind", "garbled"}}).effects.garble, Garble::BadZip);
  EXPECT_EQ(rule({{"kind", "garbled"}, {"garble", "flag-only"}}).effects.garble, Garble::FlagOnly);
  EXPECT_EQ(rule({{"kind", "msgpack"}}).effects.packFlag, kPackMsgpack);
  EXPECT_EQ(rule({{"kind", "protobuf"}}).effects.packFlag, kPackProtobuf);
  const auto ack = rule({{"kind", "ack"}, {"ack", "capital"}, {"serial", 7}}).effects;
  EXPECT_EQ(ack.ack, AckStyle::CapitalHeader);
  EXPECT_EQ(ack.ackSerial, 7);
  const auto conflict = rule({{"kind", "bind-conflict"}});
  EXPECT_TRUE(conflict.effects.bindConflict);
  // A bind conflict limits itself to the bind request although the JSON gives no msgname.
  EXPECT_EQ(conflict.msgname, "platform_bind_c2s");
  // The inner braces make a JSON array, not an object, since their elements are not pairs. Effects
  // of the listed kinds are merged into one, and their names are kept in the given order.
  const auto both = rule({{"kind", {"compressed", "multi"}}}).effects;
  EXPECT_EQ(both.compression, Compression::Always);
  EXPECT_TRUE(both.extraAck);
  EXPECT_EQ(both.kinds, (std::vector<std::string>{"compressed", "multi"}));
}

// In turn: an unknown kind, no kind, unknown garble and ack styles, replace without messages,
// messages that are not objects, a count of zero, and a rule that is not an object.
TEST(Misbehaviour, BadRulesAreRefusedWithAReason) {
  for (const auto& given :
       {nlohmann::json{{"kind", "sulk"}}, nlohmann::json{{"count", 2}},
        nlohmann::json{{"kind", "garbled"}, {"garble", "odd"}}, nlohmann::json{{"kind", "ack"}, {"ack", "maybe"}},
        nlohmann::json{{"kind", "replace"}}, nlohmann::json{{"kind", "replace"}, {"messages", {1, 2}}},
        nlohmann::json{{"kind", "status500"}, {"count", 0}}, nlohmann::json::array()}) {
    std::string error;
    EXPECT_FALSE(parseRule(given, &error)) << given;
    EXPECT_FALSE(error.empty()) << given;
  }
}

// The first matching rule in the order of adding applies alone. The first spin matches both rules
// but uses only the 500 rule, so the 401 rule is still there for the lobby request. Without a
// count a rule serves once, and a request that matches nothing uses up nothing.
TEST(Misbehaviour, RulesMatchByNameAndPathAndCountDown) {
  Misbehaviours rules;
  rules.add(rule({{"kind", "status500"}, {"count", 2}, {"msgname", "user_theme_spin_c2s"}}));
  rules.add(rule({{"kind", "status401"}, {"path", "/game"}}));

  EXPECT_EQ(rules.take("/auth", "user_login_c2s").status, std::nullopt);
  EXPECT_EQ(rules.take("/game", "user_theme_spin_c2s").status, 500);
  EXPECT_EQ(rules.take("/game", "user_enter_lobby_c2s").status, 401);  // the 401 rule is used up
  EXPECT_EQ(rules.take("/game", "user_enter_lobby_c2s").status, std::nullopt);
  EXPECT_EQ(rules.take("/game", "user_theme_spin_c2s").status, 500);
  EXPECT_EQ(rules.take("/game", "user_theme_spin_c2s").status, std::nullopt);
  // Rules that are used up are gone from the description as well.
  EXPECT_TRUE(rules.describe().empty());
}

TEST(Misbehaviour, StandingRulesStayUntilCleared) {
  Misbehaviours rules;
  rules.add(rule({{"kind", "silent"}, {"always", true}}));
  // Five takes go well past the single use a rule has by default.
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(rules.take("/game", "x").hold);
  }
  rules.clear();
  EXPECT_FALSE(rules.take("/game", "x").hold);
}

}  // namespace
}  // namespace game_server
