/*
 * Drives the friend-gift messages of a running game server through its HTTP endpoints and compares
 * replies, inboxes and coin ledgers. SetUp binds two devices, one to friend B and one to the
 * player "fb-me", so a gift sent to B can be read back from a real inbox. Tests load state over
 * the control channel, send game messages with a session's keys, then read the inbox, the target
 * list or the ledger to see what changed. The case tables run top to bottom on one server, so a
 * row may depend on what an accepted row before it left behind.
 */
#include <gtest/gtest.h>

#include "game_server/lib/handlers/handlers.h"
#include "servers/game_server/support/game_server_fixture.h"

namespace {

using game_server_test::Exchange;
using game_server_test::GameServerFixture;
using game_server_test::SessionKeys;
using nlohmann::json;

constexpr const char* kDevice = "gift-device";
constexpr const char* kFriendDevice = "gift-friend-device";

// Gives an entry only the two fields that targets() later joins as "userid:name".
json player(const std::string& id, const std::string& name) { return {{"userid", id}, {"name", name}}; }

class GiftHandlersTest : public GameServerFixture {
 protected:
  // Both binds need the server running. keys_ belongs to the player that send() uses by default,
  // friendKeys_ to B, whose inbox shows what was delivered.
  void SetUp() override {
    game_server::ServerOptions options;
    // B is a social friend who plays on this server too (bound below); D is known but no friend.
    options.friends = {
        {"friendids", {"A", "B", "C"}},
        {"players", {player("A", "Ada"), player("B", "Bruno"), player("C", "Chloe"), player("D", "Dan")}}};
    startServer(options);
    friendKeys_ = bound(kFriendDevice, "B", "Bruno");
    keys_ = bound(kDevice, "fb-me", "Me");
  }
  // The social id travels as the bind's token; the later requests name that same value as their
  // userid. The keys from the login stay in use after the bind. An empty answer makes at(0) throw,
  // so a failed setup cannot pass unnoticed.
  SessionKeys bound(const std::string& device, const std::string& userid, const std::string& name) {
    SessionKeys keys = login(device);
    const Exchange bind = post("/bind",
                               {{"msgid", 21},
                                {"msgname", "platform_bind_c2s"},
                                {"opentype", 5012},
                                {"deviceid", device},
                                {"token", userid},
                                {"name", name},
                                {"img", ""}},
                               keys, keys.id);
    EXPECT_EQ(bind.messages.at(0)["msgname"], "platform_bind_success_s2c");
    return keys;
  }
  // The message count is checked with EXPECT, so the test goes on after a wrong count; an empty
  // answer then yields a null json instead of an access past the end.
  json send(json message, const SessionKeys* keys = nullptr) {
    const SessionKeys& k = keys ? *keys : keys_;
    const Exchange answer = post("/game", message, k, k.id);
    EXPECT_EQ(answer.messages.size(), 1u) << message.dump();
    return answer.messages.empty() ? json() : answer.messages[0];
  }
  // The same request again with the same serial, as the client's repost after a time-out.
  json resend(const json& message) {
    // Stepping the counter back makes the next post carry the serial just used. This holds only
    // directly after the send being repeated: with another game request in between, the serial
    // would belong to that one.
    --nextSerial_;
    return send(message);
  }
  // A reply without collectinfos gives null here, which differs from an empty array, so a refused
  // query is not mistaken for an empty inbox.
  json inbox(const SessionKeys* keys = nullptr) {
    return send({{"msgid", 86}, {"msgname", "query_collect_info_c2s"}}, keys)["collectinfos"];
  }
  // Type 1 collects, 2 sends back and 3 does both, as the case table below shows. ids is plain
  // json so that a case can also pass something that is not a list.
  json collect(int type, json ids, const std::string& userid = "fb-me") {
    return {{"msgid", 95},
            {"msgname", "collect_friend_gift_c2s"},
            {"collecttype", type},
            {"collectids", std::move(ids)},
            {"userid", userid}};
  }
  json gift(json ids, const std::string& userid = "fb-me") {
    return {{"msgid", 92},
            {"msgname", "send_friend_gift_c2s"},
            {"friendids", std::move(ids)},
            {"sendtype", 1},
            {"userid", userid}};
  }
  // Keeps the order of the reply, so comparisons with the result also check the order of the
  // friends.
  std::vector<std::string> targets() {
    const json reply =
        send({{"msgid", 89}, {"msgname", "query_send_friends_c2s"}, {"opentype", 5012}, {"sendtype", 1}});
    EXPECT_EQ(reply["msgname"], "query_send_friends_success_s2c") << reply.dump();
    std::vector<std::string> ids;
    for (const auto& f : reply["friendinfos"])
      ids.push_back(f["userid"].get<std::string>() + ":" + f["name"].get<std::string>());
    return ids;
  }
  json ledger(const char* device = kDevice) { return control({{"command", "ledger"}, {"deviceid", device}}); }
  long long balance() { return ledger()["balance"].get<long long>(); }
  // The ASSERT leaves only this helper, not the calling test. The default false makes an answer
  // without "ok" count as a failure; checks that expect a refusal use the default true for the
  // same reason.
  void loadGifts(json gifts) {
    ASSERT_TRUE(control({{"command", "gifts"}, {"deviceid", kDevice}, {"gifts", std::move(gifts)}}).value("ok", false));
  }

  SessionKeys keys_, friendKeys_;
};

TEST_F(GiftHandlersTest, TheInboxListsEachGiftWithAUniqueIdItsStatusFlagAndCoins) {
  // A player without gifts gets an empty list, not null or a missing field.
  EXPECT_EQ(inbox(), json::array());
  loadGifts({{{"userid", "A"}, {"name", "Ada"}, {"itemcount", 5000}},
             {{"userid", "C"}, {"name", "Chloe"}, {"itemcount", 700}, {"flag", 1}, {"status", 1}},
             {{"userid", "B"}, {"name", "Bruno"}, {"itemcount", 300}, {"collectid", "g-text"}, {"status", 3}}});
  const json list = inbox();
  ASSERT_EQ(list.size(), 3u);
  // The first two gifts were loaded without a collectid, so the server numbers them itself; the
  // third keeps the text id it was given.
  EXPECT_TRUE(list[0]["collectid"].is_number_integer());
  EXPECT_NE(list[0]["collectid"], list[1]["collectid"]);
  EXPECT_EQ(list[2]["collectid"], "g-text");
  EXPECT_EQ(list[0]["iteminfo"]["itemcount"], 5000);
  EXPECT_EQ(list[0]["status"], 0);
  EXPECT_EQ(list[1]["status"], 1);
  EXPECT_EQ(list[1]["flag"], 1);
  EXPECT_EQ(list[2]["status"], 3);
  EXPECT_EQ(list[0]["name"], "Ada");

  // Another player's inbox numbers its gifts in a block of its own.
  ASSERT_TRUE(
      control({{"command", "gifts"}, {"deviceid", kFriendDevice}, {"gifts", {{{"userid", "A"}, {"itemcount", 1}}}}})
          .value("ok", false));
  EXPECT_NE(inbox(&friendKeys_)[0]["collectid"], list[0]["collectid"]);

  // Malformed fixtures are refused whole.
  for (const json& bad : {json{{{"name", "no id"}, {"itemcount", 1}}}, json{{{"userid", "A"}}},
                          json{{{"userid", "A"}, {"itemcount", 1}, {"status", 4}}},
                          json{{{"userid", "A"}, {"itemcount", 1}, {"collectid", 1}},
                               {{"userid", "B"}, {"itemcount", 1}, {"collectid", 1}}}})
    EXPECT_FALSE(control({{"command", "gifts"}, {"deviceid", kDevice}, {"gifts", bad}}).value("ok", true))
        << bad.dump();
  // The refused loads above have a missing userid, a missing itemcount, a status of 4 and a
  // repeated collectid. None of them may replace or extend the three gifts loaded first.
  EXPECT_EQ(inbox().size(), 3u);
}

TEST_F(GiftHandlersTest, ACollectCreditsEachGiftOnceThroughTheLedgerAndARepostGetsTheSameReply) {
  loadGifts({{{"userid", "A"}, {"name", "Ada"}, {"itemcount", 5000}, {"collectid", 11}},
             {{"userid", "C"}, {"name", "Chloe"}, {"itemcount", 700}, {"collectid", 12}, {"flag", 1}},
             {{"userid", "B"}, {"name", "Bruno"}, {"itemcount", 300}, {"collectid", "g-13"}}});
  // Taken after loading, since gifts lying in the inbox are not yet coins; the sums below count
  // from here.
  const long long start = balance();

  const json first = collect(1, {11});
  const json reply = send(first);
  EXPECT_EQ(reply["msgname"], "collect_friend_gift_success_s2c");
  // Must follow the first send at once, because resend() reuses the last serial. The reply has to
  // be equal in full, and the balance below shows 5000 added once, not 10000.
  EXPECT_EQ(resend(first), reply);
  EXPECT_EQ(balance(), start + 5000);
  EXPECT_EQ(ledger()["entries"].back()["cause"], "friend-gift");

  struct Case {
    const char* what;
    json request;
    int reason;  // 0: accepted
    long long credit;
  };
  // Order matters: gift 11 is already collected, 12 has to stay open until the last row, and
  // "g-13" is collected and sent back before the row that tries it again. Reason 901 answers a
  // wrong or empty social id, 903 an unknown or repeated id, 904 a gift already collected, 905 one
  // that cannot be sent back or already was, and 4 a malformed request.
  const std::vector<Case> cases = {
      {"collected before, with a new serial", collect(1, {11}), 904, 0},
      {"a gift that cannot be sent back, beside a good one", collect(3, {"g-13", 12}), 905, 0},
      {"an unknown id", collect(1, {99}), 903, 0},
      {"the same id twice", collect(1, {12, 12}), 903, 0},
      {"a number for a text id", collect(1, {13}), 903, 0},
      {"another player's social id", collect(1, {12}, "B"), 901, 0},
      {"no social id", collect(1, {12}, ""), 901, 0},
      {"collecttype 4", collect(4, {12}), 4, 0},
      {"collectids not a list", collect(1, 12), 4, 0},
      {"nothing to collect", collect(1, json::array()), 0, 0},
      {"collect and send back", collect(3, {"g-13"}), 0, 300},
      {"sent back before", collect(2, {"g-13"}), 905, 0},
      {"send back a collected gift", collect(2, {11}), 0, 0},
      {"collect one that cannot be sent back", collect(1, {12}), 0, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both snapshots are taken anew for each row, so a row is judged only by its own change.
    const json before = inbox();
    const long long was = balance();
    const json answer = send(c.request);
    if (c.reason) {
      EXPECT_EQ(answer["msgname"], "collect_friend_gift_failed_s2c") << answer.dump();
      EXPECT_EQ(answer["reasonid"], c.reason);
      // One bad id refuses the whole request: for {"g-13", 12} with type 3, "g-13" must stay open
      // although it comes first and is fine by itself.
      EXPECT_EQ(inbox(), before);
    } else {
      EXPECT_EQ(answer["msgname"], "collect_friend_gift_success_s2c") << answer.dump();
    }
    EXPECT_EQ(balance(), was + c.credit);
  }
  const json after = inbox();
  // Status adds 1 for collected and 2 for sent back. Gift 11 was collected and later sent back, 1
  // + 2 = 3; gift 12 was only collected, 1; "g-13" had both done in one request, 3.
  EXPECT_EQ(after[0]["status"], 3);
  EXPECT_EQ(after[1]["status"], 1);
  EXPECT_EQ(after[2]["status"], 3);
  // 5000 for gift 11, 300 for "g-13" and 700 for gift 12 make 6000; sending back costs the player
  // nothing.
  EXPECT_EQ(balance(), start + 6000);

  // The two send-backs landed in Bruno's inbox (he plays here); Ada does not play here.
  const json bruno = inbox(&friendKeys_);
  // The one gift here comes from "g-13", which B had sent. The send-back of gift 11 was addressed
  // to A, to whom SetUp binds no device.
  ASSERT_EQ(bruno.size(), 1u);
  EXPECT_EQ(bruno[0]["userid"], "fb-me");
  EXPECT_EQ(bruno[0]["name"], "Me");
  EXPECT_EQ(bruno[0]["iteminfo"]["itemcount"], 300);
  // A send-back arrives as a fresh gift that its receiver can still collect.
  EXPECT_EQ(bruno[0]["status"], 0);
}

TEST_F(GiftHandlersTest, GiftsGoToTodaysTargetsOnlyCostNothingAndReachAFriendWhoPlays) {
  // D is missing because the list follows friendids, not the known players. The extra parentheses
  // keep the macro from splitting its arguments at the commas inside the braces.
  EXPECT_EQ(targets(), (std::vector<std::string>{"A:Ada", "B:Bruno", "C:Chloe"}));
  const long long start = balance();

  struct Case {
    const char* what;
    json request;
    int reason;  // 0: accepted
  };
  // The last row needs the one before it: once A has a gift, {"C", "A"} is refused as a whole.
  // Reason 902 covers a stranger, a repeated friend and one already gifted today; an empty list is
  // accepted and does nothing.
  const std::vector<Case> cases = {
      {"no one", gift(json::array()), 0},
      {"a player who is no friend", gift({"A", "D"}), 902},
      {"the same friend twice", gift({"A", "A"}), 902},
      {"another player's social id", gift({"A"}, "A"), 901},
      {"sendtype 2",
       {{"msgid", 92}, {"msgname", "send_friend_gift_c2s"}, {"friendids", {"A"}}, {"sendtype", 2}, {"userid", "fb-me"}},
       4},
      {"two friends", gift({"A", "B"}), 0},
      {"a friend gifted today", gift({"C", "A"}), 902},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const json answer = send(c.request);
    if (c.reason) {
      EXPECT_EQ(answer["msgname"], "send_friend_gift_failed_s2c") << answer.dump();
      EXPECT_EQ(answer["reasonid"], c.reason);
    } else {
      EXPECT_EQ(answer["msgname"], "send_friend_gift_success_s2c") << answer.dump();
    }
  }
  // C is still open, so the refused {"C", "A"} did not mark C as gifted.
  EXPECT_EQ(targets(), std::vector<std::string>{"C:Chloe"});
  EXPECT_EQ(balance(), start);
  const json bruno = inbox(&friendKeys_);
  ASSERT_EQ(bruno.size(), 1u);
  EXPECT_EQ(bruno[0]["iteminfo"]["itemcount"], game_server::kSentGiftCoins);

  // A new game day opens every friend again; a loaded sent list counts as today's.
  ASSERT_TRUE(control({{"command", "clock"}, {"offset", 86400}}).value("ok", false));
  // An offset of 86400 seconds is a whole day, which crosses the day boundary at whatever hour the
  // test runs.
  EXPECT_EQ(targets().size(), 3u);
  ASSERT_TRUE(control({{"command", "gifts"}, {"deviceid", kDevice}, {"sent", {"A", "C"}}}).value("ok", false));
  // The loaded list names A and C, which leaves B, although B did get a gift on the day before.
  EXPECT_EQ(targets(), std::vector<std::string>{"B:Bruno"});
  // The same query with opentype 5012, the type used for the bind, succeeds in targets(); only the
  // opentype differs here.
  EXPECT_EQ(
      send({{"msgid", 89}, {"msgname", "query_send_friends_c2s"}, {"opentype", 5011}, {"sendtype", 1}})["msgname"],
      "query_send_friends_failed_s2c");
}

TEST_F(GiftHandlersTest, RefusalsAndWithheldRepliesComeFromTheControlChannelsKinds) {
  loadGifts({{{"userid", "A"}, {"name", "Ada"}, {"itemcount", 5000}, {"collectid", 21}}});
  const long long start = balance();
  // Scripts the answer to the next collect request only. The gift stays open and no coins move, so
  // the same collect sent again below is handled normally and pays the 5000.
  ASSERT_TRUE(control({{"command", "misbehave"},
                       {"kind", "replace"},
                       {"msgname", "collect_friend_gift_c2s"},
                       {"messages", {{{"msgid", 97}, {"msgname", "collect_friend_gift_failed_s2c"}, {"reasonid", 1}}}}})
                  .value("ok", false));
  EXPECT_EQ(send(collect(1, {21}))["msgname"], "collect_friend_gift_failed_s2c");
  EXPECT_EQ(balance(), start);
  EXPECT_EQ(send(collect(1, {21}))["msgname"], "collect_friend_gift_success_s2c");
  EXPECT_EQ(balance(), start + 5000);
}

}  // namespace
