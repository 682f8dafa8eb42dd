// Requests from hand-built bytes through the whole server-side road, without the network.
#include "game_server/lib/request_processor.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game_server/lib/handlers/handlers.h"
#include "game_server/lib/message_catalogue.h"
#include "servers/game_server/support/game_server_fixture.h"
#include "servers/game_server/support/wire_bytes.h"

namespace game_server {
namespace {

using game_server_test::bytes;
using game_server_test::decodeReplyByHand;
using game_server_test::handRecord;
using game_server_test::protocolHeaders;
using game_server_test::requestPacket;
using game_server_test::SessionKeys;
using game_server_test::zlibOf;

using Lines = std::vector<std::pair<std::string, std::string>>;

// Serialised, this is longer than 64 bytes and so travels deflated, while kLobby below is shorter
// and travels plain. Several tests rely on having one of each.
const nlohmann::json kLogin = {{"msgid", 4},
                               {"msgname", "user_login_c2s"},
                               {"deviceid", "device-a"},
                               {"devicename", "desk"},
                               {"osversion", ""},
                               {"ostype", "linux"}};
const nlohmann::json kLobby = {{"msgid", 28}, {"msgname", "user_enter_lobby_c2s"}};

// Each test gets a fresh ServerState, so accounts, sessions, misbehaviours and the ledger never
// carry over from one test to another. Within a test they do, which makes the order of the send()
// calls matter.
class RequestProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override { registerAllHandlers(state_.handlers); }

  // Hands the packet over untouched, so a test can pass malformed bytes and header lines in an
  // order of its own. The served list plays the port the request came in on, and the fixed time
  // makes time values in answers predictable.
  Outcome send(const std::string& path, const std::string& packet, const Lines& headers,
               std::vector<Endpoint> served = {Endpoint::Game, Endpoint::Auth, Endpoint::Bind}) {
    IncomingRequest request;
    request.path = path;
    request.requestLine = "POST " + path + " HTTP/1.1";
    for (const auto& [name, value] : headers) {
      request.headerLines.push_back(name + ":" + value);
    }
    request.body = packet;
    return processRequest(state_, request, served, 1700000000);
  }

  // For well-formed requests: packs the message, signs it with the keys given and draws the next
  // serial, so two calls never share one. Default keys and an empty session stand for a client
  // that has not signed in. Tests that need a certain serial use the overload above.
  Outcome send(const std::string& path, const nlohmann::json& message, const SessionKeys& keys = {},
               const std::string& session = "") {
    return send(path, requestPacket(message), protocolHeaders(serial_++, keys, session));
  }

  // Logs a device in and enters nothing; the session keys of the answer.
  SessionKeys login(const std::string& deviceId) {
    nlohmann::json message = kLogin;
    message["deviceid"] = deviceId;
    const auto outcome = send("/auth", message);
    const auto answer = decodeReplyByHand(outcome.reply.body).at(0);
    SessionKeys keys;
    // Entry 5003 is the session id and 5004 the session key; any other entry lands in loginTime_.
    // The conditional picks which string is assigned to, so each pass writes exactly one of the
    // three.
    for (const auto& entry : answer["accinfo"]) {
      (entry["key"] == 5003   ? keys.id
       : entry["key"] == 5004 ? keys.key
                              : loginTime_) = entry["value"].get<std::string>();
    }
    return keys;
  }

  ServerState state_;
  // Starts at 2 because 1 is refused as a serial, as the fault cases below show.
  long long serial_ = 2;
  std::string loginTime_;
};

TEST_F(RequestProcessorTest, CleanLoginIsAnsweredWithSessionAndNoFaults) {
  const auto outcome = send("/auth", kLogin);
  EXPECT_TRUE(outcome.record.faults.empty()) << ::testing::PrintToString(outcome.record.faults);
  EXPECT_FALSE(outcome.mismatch);
  // No session exists yet, so there is no session key to check the signature against.
  EXPECT_EQ(outcome.record.sign, SignMatch::BeforeSignIn);
  EXPECT_EQ(outcome.record.msgname, "user_login_c2s");
  EXPECT_EQ(outcome.record.message, kLogin);
  ASSERT_EQ(outcome.record.records.size(), 1u);
  // 122 is the letter z, the flag of a deflated record.
  EXPECT_EQ(outcome.record.records[0].zipFlag, 122) << "the login body is longer than 64 bytes";

  const auto answer = decodeReplyByHand(outcome.reply.body);
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0]["msgid"], 5);
  EXPECT_EQ(answer[0]["msgname"], "user_login_success_s2c");
  std::set<int> keys;
  for (const auto& entry : answer[0]["accinfo"]) {
    keys.insert(entry["key"].get<int>());
    EXPECT_TRUE(entry["value"].is_string());
    EXPECT_FALSE(entry["value"].get<std::string>().empty());
  }
  // Comparing whole sets also catches an entry too many, not just a missing one.
  EXPECT_EQ(keys, (std::set<int>{3003, 5003, 5004}));
  EXPECT_EQ(answer[0]["platinfos"], nlohmann::json::array());
  // Serial 2 is the first that serial_ gives out, and its header is expected after all others.
  EXPECT_EQ(outcome.reply.headers.back(), (std::pair<std::string, std::string>{"serial", "2"}));
}

TEST_F(RequestProcessorTest, LobbyEntryNeedsTheSessionAndAnswersTheRoleInfo) {
  const SessionKeys keys = login("device-a");
  const auto lobby = send("/game", kLobby, keys, keys.id);
  EXPECT_EQ(lobby.record.sign, SignMatch::Current);
  const auto answer = decodeReplyByHand(lobby.reply.body).at(0);
  EXPECT_EQ(answer["msgid"], 29);
  // Gold travels here as 16 hexadecimal digits: 0xF4240 is 1000000, the amount that the binding
  // conflict further down shows as the decimal string "1000000".
  EXPECT_EQ(answer["roleinfo"]["gold"], "0x00000000000F4240");
  EXPECT_EQ(answer["roleinfo"]["lv"], 1);

  // Without a session the same message gets a game-level refusal, not an HTTP error.
  const auto anonymous = send("/game", kLobby);
  EXPECT_EQ(decodeReplyByHand(anonymous.reply.body).at(0)["msgname"], "user_enter_lobby_failed_s2c");
}

TEST_F(RequestProcessorTest, ProtocolDeviationsAreRecordedAsFaults) {
  const std::string lobbyBody = kLobby.dump();  // 48 bytes
  const std::string longBody = kLogin.dump();   // over 64 bytes
  // Headers of the same form as those of the clean login, so in the cases that use them the
  // expected fault comes from the packet or its path.
  const Lines good = protocolHeaders(50, {}, "");
  // Each row pairs a request with a piece of the fault text it must cause. Bodies over 64 bytes
  // have to be deflated and shorter ones sent plain, so the first two rows break that rule in
  // either direction. The cut packet announces more bytes than the single brace that follows its
  // record header.
  const struct {
    const char* what;
    std::string path;
    std::string packet;
    Lines headers;
    const char* fault;
  } cases[] = {
      {"a long body sent plain", "/auth", bytes({'j'}) + handRecord(longBody, 0), good, "went plain"},
      {"a short body deflated", "/game", bytes({'j'}) + handRecord(zlibOf(lobbyBody), 'z'), good, "was deflated"},
      {"zip flag 1", "/game", bytes({'j'}) + handRecord(lobbyBody, 1), good, "zip flag 1"},
      {"two records", "/game", bytes({'j'}) + handRecord(lobbyBody, 0) + handRecord(lobbyBody, 0), good,
       "holds 2 records"},
      {"a MessagePack request", "/game", bytes({'m'}) + handRecord(bytes({0x80}), 0), good, "pack flag 109"},
      {"a cut packet", "/game", bytes({'j', 0x00, 0x30, 0x00, '{'}), good, "undecodable request packet"},
      {"no serial", "/game", requestPacket(kLobby), {{"c_version", ""}, {"sign", "x"}, {"t", "1"}}, "no serial header"},
      {"serial 1", "/game", requestPacket(kLobby), {{"serial", "1"}, {"c_version", ""}}, "is not a serial"},
      {"no c_version", "/game", requestPacket(kLobby), {{"serial", "3"}, {"sign", "x"}, {"t", "1"}}, "no c_version"},
      {"an empty session-id",
       "/game",
       requestPacket(kLobby),
       {{"serial", "3"}, {"c_version", ""}, {"session-id", ""}, {"sign", "x"}, {"t", "1"}},
       "empty session-id"},
      {"t before sign",
       "/game",
       requestPacket(kLobby),
       {{"serial", "3"}, {"c_version", ""}, {"t", "1"}, {"sign", "x"}},
       "out of order"},
      {"msgid and msgname disagree", "/game", requestPacket({{"msgid", 28}, {"msgname", "user_login_c2s"}}), good,
       "msgid 28 names user_enter_lobby_c2s"},
      {"a message nobody handles", "/game", requestPacket({{"msgid", 37}, {"msgname", "user_theme_unlock_c2s"}}), good,
       "no handler for user_theme_unlock_c2s"},
      {"the login at the game endpoint", "/game", requestPacket(kLogin), good, "it belongs at /auth"},
  };
  for (const auto& c : cases) {
    const auto outcome = send(c.path, c.packet, c.headers);
    const auto& faults = outcome.record.faults;
    // The text need only occur within one of the faults, since a row may cause more than one: the
    // row with serial 1, for instance, leaves out sign and t as well.
    EXPECT_TRUE(std::any_of(faults.begin(), faults.end(),
                            [&](const std::string& fault) { return fault.find(c.fault) != std::string::npos; }))
        << c.what << ": " << ::testing::PrintToString(faults);
  }
}

TEST_F(RequestProcessorTest, UnanswerableRequestsGetErrorStatuses) {
  // The packet ends before its announced length, so there is no message to answer and the status
  // alone reports it.
  EXPECT_EQ(send("/game", bytes({'j', 0x00, 0x30, 0x00, '{'}), protocolHeaders(3, {}, "")).reply.status, 400);
  // The login is sent to its proper path, but this port serves just the game endpoint; the result
  // is a 404 and a recorded fault.
  const auto wrongPort = send("/auth", requestPacket(kLogin), protocolHeaders(4, {}, ""), {Endpoint::Game});
  EXPECT_EQ(wrongPort.reply.status, 404);
  EXPECT_FALSE(wrongPort.record.faults.empty());

  // A known message without a handler is still acknowledged, so the client's queue goes on.
  const auto unhandled = send("/game", {{"msgid", 37}, {"msgname", "user_theme_unlock_c2s"}});
  EXPECT_EQ(unhandled.reply.status, 200);
  EXPECT_EQ(decodeReplyByHand(unhandled.reply.body).at(0)["msgname"], "user_request_info_s2c");
}

// repeatedSerial looks at the serial alone, while repeatedBody needs the same body too. The third
// request keeps serial 9 but adds a member, so it sets the first flag and not the second.
TEST_F(RequestProcessorTest, RepostsOfASerialAreNoted) {
  const std::string packet = requestPacket(kLobby);
  const auto first = send("/game", packet, protocolHeaders(9, {}, ""));
  EXPECT_FALSE(first.record.repeatedSerial);
  const auto again = send("/game", packet, protocolHeaders(9, {}, ""));
  EXPECT_TRUE(again.record.repeatedSerial);
  EXPECT_TRUE(again.record.repeatedBody);
  const auto other = send("/game", requestPacket({{"msgid", 28}, {"msgname", "user_enter_lobby_c2s"}, {"x", 1}}),
                          protocolHeaders(9, {}, ""));
  EXPECT_TRUE(other.record.repeatedSerial);
  EXPECT_FALSE(other.record.repeatedBody);
}

TEST_F(RequestProcessorTest, ARepostOfTheSessionsLastRequestGetsTheStoredAnswerAndRunsNoHandler) {
  // A stand-in spin: counts its runs and credits the player through the ledger.
  int runs = 0;
  // The answer includes the run count, so two runs can never produce equal bytes; an equal body
  // later on therefore means that the stored answer was sent. The handler holds runs by reference
  // and must not be called after this test's scope ends.
  state_.handlers.add("user_theme_spin_c2s", Endpoint::Game, [&runs](HandlerContext& context) {
    ++runs;
    Archive* archive = context.accounts.findDeviceArchive(context.session->deviceId);
    // goldCause ties the ledger entry to the request being handled, which the checks on serial,
    // msgid and cause at the end of the test depend on.
    const auto balance = context.accounts.changeGold(*archive, 100, context.goldCause("test-win"));
    return std::vector<nlohmann::json>{
        makeMessage("user_theme_spin_success_s2c", {{"gold", std::to_string(*balance)}, {"run", runs}})};
  });
  const SessionKeys a = login("device-a");
  const SessionKeys b = login("device-b");
  const nlohmann::json spin = {{"msgid", 34}, {"msgname", "user_theme_spin_c2s"}, {"bet", 1}};
  nlohmann::json otherSpin = spin;
  otherSpin["bet"] = 2;
  // Leaves the serial and the signing time to the caller, which the send() overload for messages
  // does not allow, so a repost can be repeated exactly or signed anew.
  auto post = [&](long long serial, const SessionKeys& keys, const nlohmann::json& message,
                  const std::string& time = "1700000000") {
    return send("/game", requestPacket(message), protocolHeaders(serial, keys, keys.id, time));
  };
  auto ledgerSize = [&] { return state_.accounts.ledger().entries().size(); };

  const auto first = post(40, a, spin);
  ASSERT_EQ(runs, 1);
  EXPECT_FALSE(first.record.replayed);
  // Ledger size and gold are noted after the single real run, to be compared once the reposts are
  // done.
  const std::size_t filed = ledgerSize();
  const std::uint64_t gold = state_.accounts.findDeviceArchive("device-a")->role.gold();

  // Reposts, also signed at a later enqueue: the same bytes, nothing changed on the server.
  for (const std::string time : {"1700000000", "1700000999"}) {
    const auto again = post(40, a, spin, time);
    EXPECT_TRUE(again.record.replayed);
    EXPECT_TRUE(again.record.faults.empty()) << ::testing::PrintToString(again.record.faults);
    EXPECT_EQ(again.reply.body, first.reply.body);
    EXPECT_EQ(again.reply.headers, first.reply.headers);
  }
  // A misbehaviour still applies to a repost, over the stored answer.
  std::string error;
  // "multi" adds records behind the answer, so the first record must still equal the stored one
  // while the handler stays idle.
  auto rule = parseRule({{"kind", "multi"}}, &error);
  ASSERT_TRUE(rule) << error;
  state_.misbehaviours.add(std::move(*rule));
  const auto spoilt = post(40, a, spin);
  EXPECT_TRUE(spoilt.record.replayed);
  EXPECT_EQ(decodeReplyByHand(spoilt.reply.body).at(0), decodeReplyByHand(first.reply.body).at(0));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ledgerSize(), filed);
  EXPECT_EQ(state_.accounts.findDeviceArchive("device-a")->role.gold(), gold);

  // The rows build on each other and must keep their order. Row one makes the other bet the last
  // request of session a, so in row three the first spin, though answered before under serial 40,
  // is no longer the last and runs again. Row two sends the very request of row one from session
  // b, which shows that stored answers belong to one session.
  const struct {
    const char* what;
    long long serial;
    const SessionKeys* keys;
    const nlohmann::json* message;
  } fresh[] = {
      {"the same serial with another body", 40, &a, &otherSpin},
      {"another session's request of the same serial and body", 40, &b, &otherSpin},
      {"a request older than the session's last", 40, &a, &spin},
      {"the same body under a new serial", 41, &a, &spin},
  };
  for (const auto& c : fresh) {
    const int before = runs;
    const auto outcome = post(c.serial, *c.keys, *c.message);
    EXPECT_EQ(runs, before + 1) << c.what;
    EXPECT_FALSE(outcome.record.replayed) << c.what;
  }
  // Every credit is in the ledger, once.
  EXPECT_EQ(ledgerSize(), filed + 4);
  EXPECT_EQ(state_.accounts.ledger().entries().back().serial, 41);
  EXPECT_EQ(state_.accounts.ledger().entries().back().msgid, 34);
  EXPECT_EQ(state_.accounts.ledger().entries().back().cause, "test-win");
}

TEST_F(RequestProcessorTest, MismatchedSignIsRecordedAndStillAnswered) {
  const SessionKeys keys = login("device-a");
  // The session id is right but the signature is made with a wrong key. The mismatch is only
  // recorded, and the lobby answer with msgid 29 goes out as usual.
  const auto outcome = send("/game", kLobby, {keys.id, "not-the-key"}, keys.id);
  ASSERT_TRUE(outcome.mismatch);
  EXPECT_EQ(outcome.mismatch->msgname, "user_enter_lobby_c2s");
  EXPECT_EQ(outcome.mismatch->sessionId, keys.id);
  EXPECT_EQ(outcome.record.sign, SignMatch::Mismatch);
  EXPECT_EQ(decodeReplyByHand(outcome.reply.body).at(0)["msgid"], 29);
}

// Serves both the bind (21) and the loading of the bound archive (25), which take the same
// members. The name and picture come back as username and img in the platinfos of a later login.
nlohmann::json bindMessage(const std::string& name, int id, const std::string& device, const std::string& token) {
  return {{"msgid", id},
          {"msgname", name},
          {"opentype", 5012},
          {"deviceid", device},
          {"token", token},
          {"name", "user10001"},
          {"img", "http://127.0.0.1/p.png"}};
}

TEST_F(RequestProcessorTest, ARequestWithoutASessionIsAnsweredAfreshEachTime) {
  // Every client start signs in with serial 2 and the same body: the second start's login must
  // open a session of its own and list what the first run bound.
  const std::string packet = requestPacket(kLogin);
  // Serial and packet are fixed by hand, because login() draws a new serial each time and could
  // not repeat a request byte for byte.
  const auto first = send("/auth", packet, protocolHeaders(2, {}, ""));
  const nlohmann::json firstAnswer = decodeReplyByHand(first.reply.body).at(0);
  const SessionKeys keys = [&] {
    SessionKeys found;
    for (const auto& entry : firstAnswer["accinfo"]) {
      if (entry["key"] == 5003) found.id = entry["value"].get<std::string>();
      if (entry["key"] == 5004) found.key = entry["value"].get<std::string>();
    }
    return found;
  }();
  // Binding between the two logins changes what a fresh answer must contain, so an answer kept
  // from the first login would show by its empty platinfos.
  send("/bind", requestPacket(bindMessage("platform_bind_c2s", 21, "device-a", "quill48263")),
       protocolHeaders(3, keys, keys.id));
  const auto next = send("/auth", packet, protocolHeaders(2, {}, ""));
  EXPECT_FALSE(next.record.replayed);
  const auto answer = decodeReplyByHand(next.reply.body).at(0);
  // Different account entries mean that the second login opened a new session.
  EXPECT_NE(answer["accinfo"], firstAnswer["accinfo"]);
  EXPECT_EQ(answer["platinfos"].size(), 1u);
}

TEST_F(RequestProcessorTest, BindingConflictAndLoadingTheOtherArchive) {
  const SessionKeys a = login("device-a");
  const auto bound = send("/bind", bindMessage("platform_bind_c2s", 21, "device-a", "quill48263"), a, a.id);
  EXPECT_EQ(decodeReplyByHand(bound.reply.body).at(0)["msgid"], 22);
  // Set directly on the archive, so that the level in the conflict below can be told from a new
  // archive, which starts at level 1.
  state_.accounts.findDeviceArchive("device-a")->role.lv = 12;

  // The device's next login lists the bound account.
  SessionKeys again;
  {
    const auto outcome = send("/auth", kLogin);
    const auto answer = decodeReplyByHand(outcome.reply.body).at(0);
    EXPECT_EQ(
        answer["platinfos"],
        nlohmann::json::array(
            {{{"opentype", 5012}, {"userid", "10001"}, {"img", "http://127.0.0.1/p.png"}, {"username", "user10001"}}}));
  }

  // Another device binding the same account meets the first device's archive.
  const SessionKeys b = login("device-b");
  const auto conflict = send("/bind", bindMessage("platform_bind_c2s", 21, "device-b", "quill48263"), b, b.id);
  const auto answer = decodeReplyByHand(conflict.reply.body).at(0);
  EXPECT_EQ(answer["msgid"], 23);
  // Indexed by key, so the checks do not depend on the order of the entries.
  std::map<int, nlohmann::json> info;
  for (const auto& entry : answer["conflictinfo"]) {
    info[entry["key"].get<int>()] = entry["value"];
  }
  // Level 12 is the first device's value, which shows whose archive the conflict describes. The
  // entry 3002 below equals the fixed time that send() passes in.
  EXPECT_EQ(info[3001], 12);
  EXPECT_EQ(info[4001], "0");
  EXPECT_EQ(info[4002], "1000000");
  EXPECT_EQ(info[3002], 1700000000);

  const auto use = send("/bind", bindMessage("platform_bind_use_archive_c2s", 25, "device-b", "quill48263"), b, b.id);
  EXPECT_EQ(decodeReplyByHand(use.reply.body).at(0)["msgid"], 26);
  // Compares pointers: after loading, both devices refer to one archive object, not to two with
  // equal contents.
  EXPECT_EQ(state_.accounts.findDeviceArchive("device-b"), state_.accounts.findDeviceArchive("device-a"));
}

TEST_F(RequestProcessorTest, ForcedConflictShowsAnArchiveThatCanBeLoaded) {
  std::string error;
  // The rule has no "always", so it serves once. The login that follows does not use it up; it
  // waits for a bind.
  auto rule = parseRule({{"kind", "bind-conflict"}, {"archive", {{"lv", 40}, {"gold", 5000}}}}, &error);
  ASSERT_TRUE(rule) << error;
  state_.misbehaviours.add(std::move(*rule));

  const SessionKeys a = login("device-a");
  const auto conflict = send("/bind", bindMessage("platform_bind_c2s", 21, "device-a", "quill48263"), a, a.id);
  const auto answer = decodeReplyByHand(conflict.reply.body).at(0);
  ASSERT_EQ(answer["msgid"], 23);
  // Compared by position here, so the order of the conflict entries is part of what is checked.
  EXPECT_EQ(answer["conflictinfo"][0], nlohmann::json({{"key", 3001}, {"value", 40}}));
  EXPECT_EQ(answer["conflictinfo"][2], nlohmann::json({{"key", 4002}, {"value", "5000"}}));

  const auto use = send("/bind", bindMessage("platform_bind_use_archive_c2s", 25, "device-a", "quill48263"), a, a.id);
  EXPECT_EQ(decodeReplyByHand(use.reply.body).at(0)["msgid"], 26);
  // Nobody owned the archive shown in the conflict, yet loading it gives the device the level 40
  // that the rule made up.
  EXPECT_EQ(state_.accounts.findDeviceArchive("device-a")->role.lv, 40);

  // The forced conflict was used up: the next bind of another account succeeds.
  const auto next = send("/bind", bindMessage("platform_bind_c2s", 21, "device-a", "other-token"), a, a.id);
  EXPECT_EQ(decodeReplyByHand(next.reply.body).at(0)["msgid"], 22);
}

TEST_F(RequestProcessorTest, AnErrorStatusStandsInForTheAnswerAndChangesNothing) {
  std::string error;
  // The msgname limits the rule to bind requests, so the login after it passes normally although
  // the rule is already in place.
  auto rule = parseRule({{"kind", "status500"}, {"msgname", "platform_bind_c2s"}}, &error);
  ASSERT_TRUE(rule) << error;
  state_.misbehaviours.add(std::move(*rule));
  const SessionKeys a = login("device-a");
  const auto refused = send("/bind", bindMessage("platform_bind_c2s", 21, "device-a", "quill48263"), a, a.id);
  EXPECT_EQ(refused.reply.status, 500);
  // The error must not hide a bind that took place; otherwise the client would be told of a
  // failure while the account was already taken.
  EXPECT_FALSE(state_.accounts.findAccountOwner(5012, "10001")) << "the refused bind bound nothing";
  // The client's repost of the same job then binds once.
  const auto repost = send("/bind", bindMessage("platform_bind_c2s", 21, "device-a", "quill48263"), a, a.id);
  EXPECT_EQ(decodeReplyByHand(repost.reply.body).at(0)["msgid"], 22);
}

TEST_F(RequestProcessorTest, MalformedSignInRequestsGetFailedAnswers) {
  // The login lacks its deviceid. A decodable message that cannot be fulfilled gets the failed
  // message of its own kind, here 6, with 24 for the bind and 27 for the archive.
  const auto noDevice = send("/auth", {{"msgid", 4}, {"msgname", "user_login_c2s"}});
  EXPECT_EQ(decodeReplyByHand(noDevice.reply.body).at(0),
            nlohmann::json({{"msgid", 6}, {"msgname", "user_login_failed_s2c"}, {"reasonid", 4}}));
  const auto unknownDevice = send("/bind", bindMessage("platform_bind_c2s", 21, "never-seen", "t"));
  EXPECT_EQ(decodeReplyByHand(unknownDevice.reply.body).at(0)["msgid"], 24);
  // No device has logged in during this test and nothing is bound, so there is no archive to load.
  const auto nothingToLoad = send("/bind", bindMessage("platform_bind_use_archive_c2s", 25, "device-a", "nobody"));
  EXPECT_EQ(decodeReplyByHand(nothingToLoad.reply.body).at(0)["msgid"], 27);
}

}  // namespace
}  // namespace game_server
