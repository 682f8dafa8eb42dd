/*
 * Runs card collecting through a live server: scripted spins hand out cards, a query lists what is
 * owned, and a claim pays for a complete set. The fixture loads the card tables from the source
 * tree and signs in one device before each test. Messages go to /game with the keys of that login,
 * while control commands script the machine, change the role and read the ledger. The tests
 * compare each reply with the ledger, since a correct reply alone would not show that a set was
 * paid twice.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "servers/game_server/support/game_server_fixture.h"

namespace {

using game_server_test::GameServerFixture;
using game_server_test::SessionKeys;
using nlohmann::json;

const std::string kSource = LUMATIDE_TEST_SOURCE_DIR;
const json kQuery = {{"msgid", 40}, {"msgname", "query_card_info_c2s"}};

json claim(int groupid) { return {{"msgid", 43}, {"msgname", "collect_card_group_reward_c2s"}, {"groupid", groupid}}; }

// Card ids are the set number times 100 plus a position that starts at 1, so setCards(1001, 9)
// runs from 100101 to 100109 and lacks 100110.
std::vector<int> setCards(int groupid, int count) {
  std::vector<int> ids;
  for (int i = 1; i <= count; ++i) ids.push_back(groupid * 100 + i);
  return ids;
}

class CardHandlersTest : public GameServerFixture {
 protected:
  void SetUp() override {
    game_server::ServerOptions options;
    options.dataDir = kSource + "/assets/data";
    options.themesDir = kSource + "/assets/themes";
    // The seed is fixed so that whatever the server draws itself does not change from run to run.
    options.seed = 29;
    startServer(options);
    keys_ = login(kDevice);
  }
  // Each call is a new request with the next serial. When no message comes back the result is
  // null, so the failure is reported here and the caller's checks fail without reading past the
  // end.
  json send(const json& message) {
    const auto answer = post("/game", message, keys_, keys_.id);
    EXPECT_EQ(answer.messages.size(), 1u) << message.dump();
    return answer.messages.empty() ? json() : answer.messages[0];
  }
  // The fields are taken by value because the command and the device are added to them. A failed
  // ASSERT leaves just this helper, and the calling test goes on.
  void setRole(json fields) {
    fields["command"] = "role";
    fields["deviceid"] = kDevice;
    ASSERT_TRUE(control(fields).value("ok", false)) << fields.dump();
  }
  // Read afresh on each call, so a balance kept from before can be compared with one taken after a
  // request.
  json ledger() { return control({{"command", "ledger"}, {"deviceid", kDevice}}); }

  static constexpr const char* kDevice = "card-device";
  SessionKeys keys_;
};

TEST_F(CardHandlersTest, ScriptedSpinCardsJoinTheOwnedListThatTheQueryLists) {
  // A full grid of 15 cells is given along with the cards, so the outcome of the spin is scripted
  // as a whole.
  std::vector<int> grid(15, 1001);
  ASSERT_TRUE(control({{"command", "machine"},
                       {"themeid", 1001},
                       {"results", {{{"symbols", grid}, {"cardids", {100103, 100103, 100501}}}}}})
                  .value("ok", false));
  // The gold field is the total stake as a hexadecimal wire amount: 0x384 is 900, which is 9 lines
  // times a bet of 100.
  const json spin = send({{"msgid", 34},
                          {"msgname", "user_theme_spin_c2s"},
                          {"themeid", 1001},
                          {"gold", "0x0000000000000384"},
                          {"lines", 9},
                          {"bet", 100},
                          {"isfree", 0}});
  ASSERT_EQ(spin["msgname"], "user_theme_spin_success_s2c") << spin.dump();
  // The reply carries the cards as scripted, a card given twice owned twice.
  EXPECT_EQ(spin["rewardinfo"]["cardids"], json({100103, 100103, 100501}));
  const json cards = send(kQuery);
  ASSERT_EQ(cards["msgname"], "query_card_info_success_s2c");
  // The query folds equal cards into one entry with a count, while the spin reply above lists
  // 100103 twice.
  EXPECT_EQ(cards["cardinfos"], json::parse(R"([{"cardid": 100103, "count": 2, "groupid": 1001},
                                                {"cardid": 100501, "count": 1, "groupid": 1005}])"));
}

TEST_F(CardHandlersTest, ScriptedCardsAreCheckedAndASetTheyCompletePaysOnceEvenWhenResent) {
  // Scripted card lists the command refuses, naming the fault; nothing is queued by them.
  struct Refusal {
    json cardids;
    const char* error;  // a part of the error text
  };
  // In the first case 100110 is a real card, and the list is still refused because of the one
  // beside it. The last case passes a bare number where a list is expected.
  const std::vector<Refusal> refusals = {
      {{100110, 999999}, "card 999999 is in no set of the card tables"},
      {{-1}, "card -1 is in no set"},
      {{"100110"}, "card id \"100110\" is not a whole number"},
      {100110, "\"cardids\" is a list of card ids"},
  };
  const std::vector<int> grid(15, 1001);
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.cardids.dump());
    const json answer =
        control({{"command", "machine"}, {"themeid", 1001}, {"results", {{{"symbols", grid}, {"cardids", r.cardids}}}}});
    EXPECT_EQ(answer.value("ok", true), false);
    EXPECT_NE(answer.value("error", "").find(r.error), std::string::npos) << answer.dump();
  }
  // The machine command without results reports the queue. Zero shows that no part of a refused
  // script was kept.
  EXPECT_EQ(control({{"command", "machine"}, {"themeid", 1001}})["queued"], 0);

  // Nine cards of set 1001 owned; a scripted spin brings the tenth.
  std::vector<int> nine = setCards(1001, 9);
  setRole({{"cards", nine}});
  ASSERT_TRUE(control({{"command", "machine"},
                       {"themeid", 1001},
                       {"results", {{{"symbols", grid}, {"cardids", {100110}}}}}})
                  .value("ok", false));
  const json spinRequest = {{"msgid", 34},       {"msgname", "user_theme_spin_c2s"},
                            {"themeid", 1001},   {"gold", "0x0000000000000384"},
                            {"lines", 9},        {"bet", 100},
                            {"isfree", 0}};
  // Counts the ledger entries of one cause, which shows double booking even where amounts would
  // cancel out.
  const auto count = [&](const std::string& cause) {
    int n = 0;
    const json book = ledger();
    for (const auto& entry : book["entries"]) n += entry["cause"] == cause ? 1 : 0;
    return n;
  };
  // The same request again with the same serial, as the client's repost after a time-out.
  const auto resend = [&](const json& message) {
    // send moves the serial on, so stepping back first repeats the serial of the latest message.
    // It must therefore follow directly on the message it repeats.
    --nextSerial_;
    return send(message);
  };
  const json spin = send(spinRequest);
  ASSERT_EQ(spin["msgname"], "user_theme_spin_success_s2c") << spin.dump();
  EXPECT_EQ(spin["rewardinfo"]["cardids"], json({100110}));
  // Taken after the stake and any win are booked, so the later checks need not know what the spin
  // paid.
  const long long afterSpin = ledger()["balance"].get<long long>();
  // Equal replies alone could come from a second spin with the same result. The unchanged balance
  // and the single spin-bet entry rule that out.
  EXPECT_EQ(resend(spinRequest), spin) << "a resent spin is answered from the stored reply";
  EXPECT_EQ(ledger()["balance"].get<long long>(), afterSpin);
  EXPECT_EQ(count("spin-bet"), 1);

  struct Step {
    const char* what;
    bool resent;
    const char* msgname;
    int reason;  // of a refusal
  };
  // The steps build on each other. The resent claim gets the success reply again because its
  // serial is known, while the same claim under a new serial is refused with 404. After every step
  // there is one card-set entry and 100000 more than after the spin.
  const std::vector<Step> steps = {
      {"the claim of the completed set", false, "collect_card_group_reward_success_s2c", 0},
      {"the same claim resent", true, "collect_card_group_reward_success_s2c", 0},
      {"a new claim of the paid set", false, "collect_card_group_reward_failed_s2c", 404},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const json reply = step.resent ? resend(claim(1001)) : send(claim(1001));
    EXPECT_EQ(reply["msgname"], step.msgname) << reply.dump();
    if (step.reason) {
      EXPECT_EQ(reply["reasonid"], step.reason);
    } else {
      EXPECT_EQ(reply["gold"], 100000);
    }
    EXPECT_EQ(count("card-set"), 1) << "the set is paid once";
    EXPECT_EQ(ledger()["balance"].get<long long>(), afterSpin + 100000);
  }
  // The tenth card is owned once, however often the spin was sent.
  const json cards = send(kQuery);
  int tenth = 0;
  // Resending the spin must not hand out the card again, so the count is 1 and not 2.
  for (const auto& card : cards["cardinfos"]) tenth += card["cardid"] == 100110 ? card["count"].get<int>() : 0;
  EXPECT_EQ(tenth, 1);
}

TEST_F(CardHandlersTest, AClaimPaysACompleteUnpaidSetOnceThroughTheLedger) {
  struct Case {
    const char* what;
    json role;  // fields of the role command before the claim
    int groupid;
    long long gold;  // -1: refused with `reason`
    int reason;
  };
  // The order matters: the third case repeats the claim paid in the second. The refusals have
  // different reasons: 403 for an incomplete set, 404 for one already paid and 402 for an unknown
  // one.
  const std::vector<Case> cases = {
      {"nine cards of ten", {{"cards", setCards(1002, 9)}}, 1002, -1, 403},
      {"ten cards, level 1 (bet 1)", {{"cards", setCards(1002, 10)}}, 1002, 100000, 0},
      {"the same set again", {}, 1002, -1, 404},
      {"a closed set, level 12 (bet 2)", {{"cards", setCards(1010, 10)}, {"lv", 12}}, 1010, 1000000, 0},
      {"a set the table lacks", {}, 1099, -1, 402},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty role leaves the player as the case before left him.
    if (!c.role.empty()) setRole(c.role);
    const auto before = ledger()["balance"].get<long long>();
    const json reply = send(claim(c.groupid));
    if (c.gold < 0) {
      EXPECT_EQ(reply["msgname"], "collect_card_group_reward_failed_s2c") << reply.dump();
      EXPECT_EQ(reply["reasonid"], c.reason);
      // A refused claim must leave the balance as it was.
      EXPECT_EQ(ledger()["balance"].get<long long>(), before);
      continue;
    }
    ASSERT_EQ(reply["msgname"], "collect_card_group_reward_success_s2c") << reply.dump();
    EXPECT_TRUE(reply["gold"].is_number_integer()) << "a plain number, not a wire amount";
    EXPECT_EQ(reply["gold"], c.gold);
    const json entries = ledger();
    EXPECT_EQ(entries["balance"].get<long long>(), before + c.gold);
    // The claim is the latest booking, so its entry stands at the end of the ledger.
    EXPECT_EQ(entries["entries"].back()["cause"], "card-set");
  }
  // A set number sent as text is refused as malformed, with a reason apart from those for sets.
  EXPECT_EQ(send(json{{"msgid", 43}, {"msgname", "collect_card_group_reward_c2s"}, {"groupid", "x"}})["reasonid"], 4);
}

}  // namespace
