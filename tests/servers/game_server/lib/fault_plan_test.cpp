// The soak's fault plan: the draws are fixed by the seed (also across a restart from the state
// file), follow the rates and filters, and each kind does to a request what its name says; held
// requests can be listed and released one by one.
#include "game_server/lib/fault_plan.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "game_server/lib/game_server.h"
#include "servers/game_server/support/game_server_fixture.h"
#include "servers/game_server/support/wire_bytes.h"

namespace {

using game_server::FaultPlan;
using game_server_test::Exchange;
using game_server_test::GameServerFixture;
using game_server_test::protocolHeaders;
using game_server_test::requestPacket;
using game_server_test::SessionKeys;
using nlohmann::json;

const json& kLobby = game_server_test::kLobbyRequest;
const json& kSpin = game_server_test::kSpin1001Request;

// A draw without a fault is noted as "-", so the list has one entry per request and two plans can
// be compared position by position.
std::vector<std::string> drawKinds(FaultPlan& plan, int count) {
  std::vector<std::string> kinds;
  for (int i = 0; i < count; ++i) {
    const auto drawn = plan.draw("/game", "user_theme_spin_c2s");
    kinds.push_back(drawn ? drawn->kind : "-");
  }
  return kinds;
}

// Gives every kind the same rate, taking the names from the plan itself so that a new kind joins
// in. The rates together must not pass 1, or configure() refuses them.
json everyKind(double rate) {
  json rates = json::object();
  for (const auto& kind : FaultPlan::kinds()) rates[kind] = rate;
  return rates;
}

TEST(FaultPlanTest, TheSeedFixesTheDrawsAndTheRatesShapeThem) {
  FaultPlan a, b, c;
  // configure() returns an error when it refuses a plan, so a false result means it was accepted.
  ASSERT_FALSE(a.configure({{"seed", 7}, {"rates", everyKind(0.05)}}));
  ASSERT_FALSE(b.configure({{"seed", 7}, {"rates", everyKind(0.05)}}));
  ASSERT_FALSE(c.configure({{"seed", 8}, {"rates", everyKind(0.05)}}));
  const auto first = drawKinds(a, 20000);
  EXPECT_EQ(first, drawKinds(b, 20000));
  EXPECT_NE(first, drawKinds(c, 20000));
  // Each kind near its 5 %, and the rest no fault.
  for (const auto& kind : FaultPlan::kinds()) {
    // 20000 draws at 0.05 give about 1000 of each kind with a standard deviation near 31, so the
    // limits of 800 and 1200 are wide. With a fixed seed the outcome is the same on every run.
    const auto n = std::count(first.begin(), first.end(), kind);
    EXPECT_GT(n, 800) << kind;
    EXPECT_LT(n, 1200) << kind;
  }
  EXPECT_EQ(a.describe()["counts"]["garbled"], std::count(first.begin(), first.end(), "garbled"));
  // The garbles vary, truncated bodies among them.
  FaultPlan garbles;
  // At rate 1 every draw yields a fault, which is why the result is used below without a check.
  ASSERT_FALSE(garbles.configure({{"seed", 1}, {"rates", {{"garbled", 1}}}}));
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) seen.insert(garbles.draw("/game", "x")->effects.kinds.at(0));
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_TRUE(seen.count("garbled truncated"));
}

TEST(FaultPlanTest, FiltersLimitTheRequestsItCoversAndBadPlansAreRefused) {
  FaultPlan plan;
  ASSERT_FALSE(plan.configure({{"seed", 1}, {"rates", {{"status500", 1}}}, {"path", "/game"},
                               {"msgname", json::array({"user_theme_spin_c2s"})}}));
  EXPECT_TRUE(plan.draw("/game", "user_theme_spin_c2s"));
  EXPECT_FALSE(plan.draw("/auth", "user_theme_spin_c2s"));
  EXPECT_FALSE(plan.draw("/game", "user_enter_lobby_c2s"));
  // Three requests came but only one was covered. The others take nothing from the sequence, so
  // unrelated traffic does not shift which faults follow.
  EXPECT_EQ(plan.describe()["draws"], 1) << "only covered requests draw";

  const std::vector<std::pair<const char*, json>> refused = {
      {"an unknown kind", {{"rates", {{"gremlins", 0.1}}}}},
      {"a rate above 1", {{"rates", {{"silent", 1.5}}}}},
      {"a negative rate", {{"rates", {{"silent", -0.1}}}}},
      {"rates past 1 together", {{"rates", {{"silent", 0.6}, {"late", 0.6}}}}},
      {"a negative seed", {{"seed", -1}, {"rates", {{"silent", 0.1}}}}},
      {"a filter of numbers", {{"rates", {{"silent", 0.1}}}, {"msgname", json::array({3})}}},
  };
  for (const auto& [what, command] : refused) {
    EXPECT_TRUE(plan.configure(command)) << what;
  }
  // The old plan has rate 1, so a missing draw could only mean that a refused command had changed
  // it.
  EXPECT_TRUE(plan.draw("/game", "user_theme_spin_c2s")) << "a refused plan leaves the old one";
}

// Runs a game server whose state file lies in the test's folder. Each startServer(options()) in a
// test uses the same file, so it acts as a restart that continues from the saved state.
class FaultPlanServerTest : public GameServerFixture {
 protected:
  void SetUp() override { startServer(options()); }
  game_server::ServerOptions options() { return game_server_test::playingOptions(99, folder_.path() / "state.json"); }
  // Makes every covered request suffer the given kind. The path filter keeps the plan to /game.
  json plan(const std::string& kind) {
    const json answer = control({{"command", "faults"}, {"seed", 3}, {"rates", {{kind, 1}}}, {"path", "/game"}});
    EXPECT_EQ(answer.value("ok", false), true) << answer.dump();
    return answer;
  }
  std::size_t ledgerSize() { return control({{"command", "ledger"}})["entries"].size(); }
  // Requests sent from other threads arrive at no fixed moment, so this polls for up to 10000
  // rounds of 1 ms. The count is read once more at the end, which turns a timeout into false.
  bool waitUntilHeld(std::size_t count) {
    for (int i = 0; i < 10000 && server().heldCount() < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return server().heldCount() >= count;
  }
};

TEST_F(FaultPlanServerTest, AfterActingTheSpinIsPaidAndItsResendGetsTheStoredReply) {
  const SessionKeys keys = login("device-a");
  plan("acted500");
  // The headers are kept for the resend: with the same serial the server recognises the request as
  // one it has already handled.
  const auto headers = protocolHeaders(nextSerial_++, keys, keys.id);
  const Exchange failed = postBytes("/game", requestPacket(kSpin), headers);
  EXPECT_EQ(failed.status, 500);
  EXPECT_TRUE(failed.body.empty());
  const std::size_t paid = ledgerSize();
  // One entry is the starting gold, so a second one shows that the spin was carried out although
  // the client saw only a 500.
  EXPECT_GE(paid, 2u) << "the bet went through the ledger before the 500";
  EXPECT_EQ(server().recorder().requests().back().response.fault, "acted500");

  // Empty rates switch the plan off; otherwise the resend would fail in the same way.
  control({{"command", "faults"}, {"rates", json::object()}});
  const Exchange resent = postBytes("/game", requestPacket(kSpin), headers);
  ASSERT_EQ(resent.messages.size(), 1u);
  EXPECT_EQ(resent.messages[0]["msgname"], "user_theme_spin_success_s2c");
  // An unchanged ledger shows that the resend was answered from the stored reply and not played a
  // second time.
  EXPECT_EQ(ledgerSize(), paid);
  EXPECT_TRUE(server().recorder().requests().back().replayed);

  // Before acting, nothing is paid.
  plan("status500");
  EXPECT_EQ(post("/game", kSpin, keys, keys.id).status, 500);
  EXPECT_EQ(ledgerSize(), paid);
}

TEST_F(FaultPlanServerTest, HeldRequestsAreListedAndALateOneIsReleasedAlone) {
  const SessionKeys keys = login("device-a");
  plan("late");
  // A held request blocks its caller, so each runs on its own thread. Waiting until the first is
  // held before the plan changes ensures that the lobby request draws "late" and the spin
  // "silent", and fixes their order in the list.
  auto lobby = std::async(std::launch::async, [&] { return post("/game", kLobby, keys, keys.id); });
  ASSERT_TRUE(waitUntilHeld(1));
  plan("silent");
  auto spin = std::async(std::launch::async, [&] { return post("/game", kSpin, keys, keys.id); });
  ASSERT_TRUE(waitUntilHeld(2));

  const json held = control({{"command", "held"}})["held"];
  ASSERT_EQ(held.size(), 2u) << held.dump();
  EXPECT_EQ(held[0]["msgname"], "user_enter_lobby_c2s");
  EXPECT_EQ(held[0]["fault"], "late");
  EXPECT_EQ(held[1]["msgname"], "user_theme_spin_c2s");
  EXPECT_EQ(held[1]["fault"], "silent");
  EXPECT_EQ(held[1]["dropped"], true);

  // A dropped reply is never released; the late one is, by its index.
  EXPECT_EQ(control({{"command", "release"}, {"index", held[1]["index"]}})["released"], 0);
  EXPECT_EQ(control({{"command", "release"}, {"index", held[0]["index"]}})["released"], 1);
  const Exchange late = lobby.get();
  ASSERT_EQ(late.messages.size(), 1u);
  EXPECT_EQ(late.messages[0]["msgname"], "user_enter_lobby_success_s2c");
  // Without an index the command covers all held requests, yet only the dropped one is left and it
  // stays held.
  EXPECT_EQ(control({{"command", "release"}})["released"], 0);
  EXPECT_EQ(spin.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  // Stopping the server ends the wait of the dropped request. Its client then sees status 0,
  // meaning no HTTP answer at all; calling get() before the stop would block.
  server().stop();
  EXPECT_EQ(spin.get().status, 0);
  const auto requests = server().recorder().requests();
  EXPECT_TRUE(requests.back().response.dropped);
}

TEST_F(FaultPlanServerTest, PastTheHoldCapALateReplyIsAnsweredAndADroppedOneNever) {
  game_server::ServerOptions given = options();
  // A short cap lets the test reach the end of the hold quickly. At that point a late request is
  // answered after all, while a silent one ends without a reply.
  given.holdCap = std::chrono::milliseconds(200);
  startServer(given);
  const SessionKeys keys = login("device-a");
  plan("late");
  EXPECT_EQ(post("/game", kLobby, keys, keys.id).messages.size(), 1u);
  plan("silent");
  const Exchange dropped = post("/game", kLobby, keys, keys.id);
  EXPECT_NE(dropped.status, 200) << "no answer, not even an empty one";
  EXPECT_TRUE(dropped.messages.empty());
  EXPECT_TRUE(server().recorder().requests().back().response.dropped);
}

TEST_F(FaultPlanServerTest, TheExitAndGarbledKindsSpoilOnlyTheAnswer) {
  const SessionKeys keys = login("device-a");
  plan("exit");
  const Exchange exit = post("/game", kLobby, keys, keys.id);
  // The normal reply is still there and the exit message follows it, so the client gets both in
  // one answer.
  ASSERT_EQ(exit.messages.size(), 2u);
  EXPECT_EQ(exit.messages[1]["msgname"], "user_exit_s2c");
  plan("garbled");
  const Exchange garbled = post("/game", kLobby, keys, keys.id);
  // The status stays 200, so only decoding the body reveals the damage.
  EXPECT_EQ(garbled.status, 200);
  EXPECT_TRUE(garbled.messages.empty()) << "the body does not decode";
  plan("status401");
  EXPECT_EQ(post("/game", kLobby, keys, keys.id).status, 401);
}

TEST_F(FaultPlanServerTest, ARestartRequestIsReportedAndTheDrawsGoOnAfterTheRestart) {
  const SessionKeys keys = login("device-a");
  // At 0.3 each, 20 requests bring a mix of restarts, 500s and untouched replies from one fixed
  // sequence.
  control({{"command", "faults"}, {"seed", 11}, {"rates", {{"restart", 0.3}, {"status500", 0.3}}}, {"path", "/game"}});
  std::vector<std::string> kinds;
  int restarts = 0;
  for (int i = 0; i < 20; ++i) {
    post("/game", kLobby, keys, keys.id);
    // The recorder holds an empty string when no fault was drawn.
    kinds.push_back(server().recorder().requests().back().response.fault);
    const json restart = control({{"command", "faults"}})["faults"]["restart"];
    // A restart is reported exactly when the latest request drew one, and stays pending until the
    // server is started again.
    EXPECT_EQ(restart.is_null(), kinds.back() != "restart") << i;
    if (!restart.is_null()) {
      EXPECT_EQ(control({{"command", "status"}})["restart"], restart);
      // The new server takes the plan and its position from the state file. If only the seed were
      // kept, the draws would begin again from the first one and the lists compared below would
      // differ.
      startServer(options());  // as the driver does when asked
      EXPECT_TRUE(control({{"command", "faults"}})["faults"]["restart"].is_null());
      ++restarts;
    }
  }
  // Without at least one restart the comparison below would prove nothing.
  ASSERT_GT(restarts, 0);
  // The same plan on a server that never restarts draws the same kinds.
  FaultPlan same;
  // The path filter is left out, since it decides which requests draw and not what they draw.
  ASSERT_FALSE(same.configure({{"seed", 11}, {"rates", {{"restart", 0.3}, {"status500", 0.3}}}}));
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) {
    const auto drawn = same.draw("/game", "user_enter_lobby_c2s");
    // An empty string is used for no fault, to match what the recorder reports.
    expected.push_back(drawn ? drawn->kind : "");
  }
  EXPECT_EQ(kinds, expected);
}

}  // namespace
