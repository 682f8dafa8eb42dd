// The state file: a server restarted on it goes on where the last one stopped (players, sessions,
// ledger, stored replies, generators), a resend after the restart acts once, a first start runs the
// fixture, and a state file the server cannot trust stops the start without being overwritten.
#include "game_server/lib/state_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "game_server/lib/game_server.h"
#include "servers/game_server/support/game_server_fixture.h"
#include "servers/game_server/support/wire_bytes.h"

namespace {

using game_server_test::Exchange;
using game_server_test::GameServerFixture;
using game_server_test::protocolHeaders;
using game_server_test::requestPacket;
using game_server_test::SessionKeys;
using nlohmann::json;

// References, not copies: both objects are defined in another source file, whose start-up order
// against this one is not fixed. Binding a reference does not read them, while a copy made here
// could read one before it is built.
const json& kLobby = game_server_test::kLobbyRequest;
const json& kSpin = game_server_test::kSpin1001Request;

// Gives the bytes unchanged, so a later comparison is exact. A file that cannot be opened reads as
// an empty string, not as an error.
std::string readAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A restart here is a second startServer() in the same test. The fixture builds the new server
// object, drops the old one by assigning over it, and then calls start(), while folder_ and the
// state file in it stay.
class StateFileTest : public GameServerFixture {
 protected:
  game_server::ServerOptions options() { return game_server_test::playingOptions(4242, folder_.path() / "state.json"); }
  // The failed count is reported without ending the test, since a function that returns a value
  // cannot use ASSERT. The caller then gets a null json.
  json send(const SessionKeys& keys, const json& message) {
    const Exchange answer = post("/game", message, keys, keys.id);
    EXPECT_EQ(answer.messages.size(), 1u) << message.dump();
    return answer.messages.empty() ? json() : answer.messages[0];
  }
  json ledger() { return control({{"command", "ledger"}, {"deviceid", "device-a"}}); }
};

TEST_F(StateFileTest, ARestartGoesOnWithThePlayersSessionsLedgerAndReels) {
  // The reference: three spins on one server.
  startServer(options());
  const SessionKeys keys = login("device-a");
  // With the login on serial 2, these spins go out on serials 3, 4 and 5, and the lobby request
  // below on 6.
  for (int i = 0; i < 3; ++i) send(keys, kSpin);
  const json straight = ledger();
  const json straightRole = send(keys, kLobby)["roleinfo"];

  // The same three spins with a restart after the second, on a fresh state file.
  std::filesystem::remove(folder_.path() / "state.json");
  // Puts the serials back to where the reference run began. The login takes 2 again, the two spins
  // 3 and 4, the spin after the restart 5 and the lobby request 6, so the two runs send matching
  // serials.
  nextSerial_ = 2;
  startServer(options());
  const SessionKeys again = login("device-a");
  send(again, kSpin);
  send(again, kSpin);
  const json before = ledger();
  // The state file is kept this time, and `again` is used below without a new login.
  startServer(options());
  EXPECT_EQ(ledger(), before) << "the ledger survives the restart";
  // The session of the last run still signs, and the reels go on from where they were.
  const json third = send(again, kSpin);
  EXPECT_EQ(third["msgname"], "user_theme_spin_success_s2c") << third.dump();
  // Equal entries show that the third spin after the restart had the same outcome in the ledger as
  // the third spin of the unbroken run, which it would not if the seeded generator had begun
  // again.
  EXPECT_EQ(ledger()["entries"], straight["entries"]);
  EXPECT_EQ(send(again, kLobby)["roleinfo"], straightRole);
  EXPECT_TRUE(server().recorder().signatureMismatches().empty());
  // A second restart: the rows restored and those added since are all written.
  startServer(options());
  EXPECT_EQ(ledger()["entries"], straight["entries"]);
}

TEST_F(StateFileTest, AResendAfterARestartGetsTheStoredReplyAndAddsNothing) {
  startServer(options());
  const SessionKeys keys = login("device-a");
  // Takes the serial by hand because post() would draw a new one for each call. The resend has to
  // carry the same serial, signature and session header as the first packet.
  const long long serial = nextSerial_++;
  const auto headers = protocolHeaders(serial, keys, keys.id);
  const Exchange first = postBytes("/game", requestPacket(kSpin), headers);
  ASSERT_EQ(first.status, 200);
  const json entries = ledger()["entries"];

  startServer(options());
  const Exchange resent = postBytes("/game", requestPacket(kSpin), headers);
  EXPECT_EQ(resent.status, 200);
  EXPECT_EQ(resent.body, first.body) << "the same reply, byte for byte";
  EXPECT_EQ(ledger()["entries"], entries);
  // Stops the test before back() is called on an empty list, which would be undefined.
  ASSERT_FALSE(server().recorder().requests().empty());
  EXPECT_TRUE(server().recorder().requests().back().replayed);
}

// The same options, fixture included, are passed to two starts. The entries are counted after the
// second, so a fixture that ran again and added an entry would break the count of two.
TEST_F(StateFileTest, TheFixtureRunsAtTheFirstStartOnly) {
  game_server::ServerOptions given = options();
  given.fixture = {{{"command", "role"}, {"deviceid", "device-a"}, {"gold", 5000000}, {"lv", 12}}};
  startServer(given);
  startServer(given);
  const json entries = ledger()["entries"];
  ASSERT_EQ(entries.size(), 2u) << entries.dump();
  EXPECT_EQ(entries[1]["cause"], "control");
  EXPECT_EQ(ledger()["balance"], 5000000);

  // A fixture command the server refuses stops the start, naming the command.
  std::filesystem::remove(folder_.path() / "state.json");
  // The level is text where a number is expected. The old state file had to go first, because with
  // one in place the fixture would not be run and nothing would be refused.
  given.fixture = {{{"command", "role"}, {"deviceid", "device-a"}, {"lv", "twelve"}}};
  given.verbose = false;
  // Built directly, as startServer() asserts that the start succeeds.
  game_server::GameServer refused(given);
  std::string error;
  EXPECT_FALSE(refused.start(&error));
  EXPECT_NE(error.find("fixture command"), std::string::npos) << error;
}

TEST_F(StateFileTest, AStateFileThatCannotBeTrustedStopsTheStartAndStaysAsItWas) {
  startServer(options());
  login("device-a");
  const json saved = json::parse(readAll(folder_.path() / "state.json"));
  // Stopped before the file is overwritten below, so that the running server is not writing to the
  // same path.
  server().stop();

  // Each altered copy differs from a state the server wrote itself in one place, which ties the
  // refusal to that place. Here the gold is raised with no ledger entry to match it.
  json moreGold = saved;
  moreGold["accounts"]["archives"][0]["gold"] = 99999999;
  json noLedger = saved;
  noLedger.erase("ledger");
  json badRule = saved;
  badRule["misbehaviours"] = json::array({{{"rule", {{"kind", "nonsense"}}}, {"remaining", 1}}});
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"not JSON", "{\"version\": 1,"},
      {"a later version", json{{"version", 2}}.dump()},
      {"gold the ledger does not account for", moreGold.dump()},
      {"a part missing", noLedger.dump()},
      {"a rule that does not parse", badRule.dump()},
  };
  for (const auto& [what, text] : cases) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the server reads the file.
    std::ofstream(folder_.path() / "state.json", std::ios::trunc) << text;
    game_server::ServerOptions given = options();
    given.gamePort = 0;
    given.authPort = 0;
    given.certDir = folder_.path() / "certs";
    given.verbose = false;
    game_server::GameServer server(given);
    std::string error;
    EXPECT_FALSE(server.start(&error)) << what;
    // A start can also fail for other reasons, such as a port or a certificate. Looking for
    // "state" in the error checks that the file was the cause.
    EXPECT_NE(error.find("state"), std::string::npos) << what << ": " << error;
    EXPECT_EQ(readAll(folder_.path() / "state.json"), text) << what << ": the file is left for a person to look at";
  }
}

TEST_F(StateFileTest, StandingRulesComeFromTheStartAndAddedOnesFromTheFile) {
  game_server::ServerOptions given = options();
  given.misbehaviours = {{{"kind", "exit"}, {"msgname", "user_enter_lobby_c2s"}, {"always", true}}};
  startServer(given);
  control({{"command", "misbehave"}, {"kind", "status401"}, {"msgname", "query_card_info_c2s"}, {"count", 2}});
  // The start-up rule is given again while the file holds what the first run saved. Two rules
  // afterwards, not three, mean that the standing rule was not also restored from the file.
  startServer(given);
  const json rules = control({{"command", "status"}})["misbehaviours"];
  ASSERT_EQ(rules.size(), 2u) << rules.dump();
  EXPECT_EQ(rules[0]["kind"], json({"exit"})) << "the start-up rule, once";
  EXPECT_EQ(rules[1]["kind"], json({"status401"}));
  // The count given with the command comes back whole, as no card query was sent to use it up.
  EXPECT_EQ(rules[1]["remaining"], 2);
}

TEST_F(StateFileTest, AControlCommandThatOnlyReadsLeavesTheFileAndOneThatChangesRewritesIt) {
  startServer(options());
  login("device-a");
  const auto state = folder_.path() / "state.json";
  // Each save writes a new file and renames it over the old one: a new inode.
  const auto inode = [&] {
    struct stat info {};
    return ::stat(state.c_str(), &info) == 0 ? info.st_ino : ino_t{0};
  };
  const ino_t saved = inode();
  ASSERT_NE(saved, ino_t{0});
  // Comparing inodes shows a rewrite even when the new content would be identical, which comparing
  // the text would miss.
  for (const json& reads : {json{{"command", "held"}}, json{{"command", "records"}}, json{{"command", "status"}},
                            json{{"command", "faults"}}, json{{"command", "ledger"}, {"deviceid", "device-a"}}}) {
    EXPECT_EQ(control(reads)["ok"], true) << reads.dump();
    EXPECT_EQ(inode(), saved) << reads.dump() << " rewrote the state file";
  }
  control({{"command", "role"}, {"deviceid", "device-a"}, {"gold", 7}});
  EXPECT_NE(inode(), saved) << "a change is saved";
  // The changed inode shows that a file was written, and the restart shows that the new balance
  // was in it.
  startServer(options());
  EXPECT_EQ(ledger()["balance"], 7);
}

TEST_F(StateFileTest, TheFileIsReadableByItsOwnerOnly) {
  startServer(options());
  login("device-a");
  const auto permissions = std::filesystem::status(folder_.path() / "state.json").permissions();
  // Masks out the owner's bits and wants the rest to be zero: mode 0600 leaves nothing, while 0640
  // would leave the group's read bit and fail.
  EXPECT_EQ(permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  // A temporary file left behind would mean that the save did not finish with its rename.
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "state.json.tmp"));
}

}  // namespace
