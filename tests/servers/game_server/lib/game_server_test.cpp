// The server in-process on free ports, spoken to over real HTTP and TLS on loopback.
#include "game_server/lib/game_server.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "game_server/lib/raw_capture_proxy.h"
#include "servers/game_server/support/game_server_fixture.h"
#include "servers/game_server/support/raw_http.h"

namespace game_server {
namespace {

using game_server_test::decodeReplyByHand;
using game_server_test::Exchange;
using game_server_test::GameServerFixture;
using game_server_test::protocolHeaders;
using game_server_test::rawExchange;
using game_server_test::rawPost;
using game_server_test::requestPacket;
using game_server_test::SessionKeys;

const nlohmann::json kLobby = {{"msgid", 28}, {"msgname", "user_enter_lobby_c2s"}};

// Every test gets a fresh server on the default options of the fixture. The device is not signed
// in by SetUp, because some tests count requests or set a rule that a login would use up.
class GameServerTest : public GameServerFixture {
 protected:
  void SetUp() override { startServer(); }

  // The lobby request of a signed-in device, answered.
  Exchange enterLobby() {
    // The login happens on the first call alone. Later calls are exactly one request each, which
    // the tests rely on when they queue a rule for the next request or look up a request by its
    // index.
    if (keys_.id.empty()) {
      keys_ = login("device-a");
    }
    return post("/game", kLobby, keys_, keys_.id);
  }

  // Waits for the server's side of a request to be held; false after ten seconds.
  bool waitUntilHeld(std::size_t count) {
    for (int i = 0; i < 10000 && server().heldCount() < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The count is read once more instead of trusting how the loop ended, so a request held during
    // the last sleep still counts.
    return server().heldCount() >= count;
  }

  // Empty until enterLobby first signs in. Tests that call login themselves keep their own keys.
  SessionKeys keys_;
};

// One session is carried through /auth, /game and /bind: the keys from the login sign both later
// requests. At the end the recorder must have found nothing wrong with any of them.
TEST_F(GameServerTest, SignInRoadOverTheThreeEndpoints) {
  const SessionKeys keys = login("device-a");
  ASSERT_FALSE(keys.id.empty());
  const Exchange lobby = post("/game", kLobby, keys, keys.id);
  ASSERT_EQ(lobby.status, 200);
  ASSERT_EQ(lobby.messages.size(), 1u);
  EXPECT_EQ(lobby.messages[0]["msgname"], "user_enter_lobby_success_s2c");
  EXPECT_EQ(lobby.messages[0]["roleinfo"]["themeids"], nlohmann::json({1001}));

  // /bind shares the TLS port with /auth, as on the real host.
  EXPECT_EQ(server().bindPort(), server().authPort());
  const Exchange bind = post("/bind",
                             {{"msgid", 21},
                              {"msgname", "platform_bind_c2s"},
                              {"opentype", 5012},
                              {"deviceid", "device-a"},
                              {"token", "quill48263"},
                              {"name", "user10001"},
                              {"img", ""}},
                             keys, keys.id);
  ASSERT_EQ(bind.messages.size(), 1u);
  EXPECT_EQ(bind.messages[0]["msgname"], "platform_bind_success_s2c");

  EXPECT_TRUE(server().recorder().signatureMismatches().empty());
  // Each fault becomes a failure of its own, so the output shows the texts and not just that the
  // list was not empty.
  for (const auto& fault : server().recorder().protocolFaults()) {
    ADD_FAILURE() << fault.text;
  }
}

TEST_F(GameServerTest, TlsCertificateHoldsForBothLoopbackNamesAndOnlyForItsAuthority) {
  for (const char* host : {"127.0.0.1", "localhost"}) {
    // The message carries no device id. That does not matter, as the test is about the handshake
    // and needs just an answer with status 200.
    const auto result = tlsClient(host)->Post("/auth", requestPacket({{"msgid", 4}, {"msgname", "user_login_c2s"}}),
                                              "application/octet-stream");
    ASSERT_TRUE(result) << host << ": " << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 200) << host;
  }

  // A second authority is created in another folder. A client that trusts this one and not the
  // server's own must fail the handshake, which shows as no response at all rather than as an HTTP
  // status.
  game_server_test::TempFolder otherFolder;
  std::string error;
  const auto stranger = ensureCertificates(otherFolder.path(), &error);
  ASSERT_TRUE(stranger) << error;
  httplib::Client client("https://127.0.0.1:" + std::to_string(server().authPort()));
  client.set_ca_cert_path(stranger->authority.c_str());
  client.enable_server_certificate_verification(true);
  const auto refused = client.Post("/auth", "x", "application/octet-stream");
  EXPECT_FALSE(refused);
}

TEST_F(GameServerTest, ReplyHeaderAcknowledgesTheRequestSerial) {
  // The exchange goes over the raw helper because HTTP header names are matched without regard to
  // case by ordinary clients, and here the spelling in lower case is the point.
  const auto response = rawExchange(
      server().gamePort(), rawPost("/game", server().gamePort(), protocolHeaders(77, {}, ""), requestPacket(kLobby)));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status(), 200);
  EXPECT_EQ(response->exactHeader("serial"), "77");
  EXPECT_FALSE(response->exactHeader("Serial"));
}

TEST_F(GameServerTest, RecordsTheRawHeaderLinesInOrderAndTheDecodedBody) {
  const auto headers = protocolHeaders(5, {}, "");
  const auto response =
      rawExchange(server().gamePort(), rawPost("/game", server().gamePort(), headers, requestPacket(kLobby)));
  ASSERT_TRUE(response);
  const auto requests = server().recorder().requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.requestLine, "POST /game HTTP/1.1");
  // The expected list follows the wire: Host first, then the protocol headers in the order they
  // were given, Content-Length last. The protocol headers have no space after the colon while the
  // other two do, so lines that were parsed and put together again would not match.
  std::vector<std::string> expected = {"Host: 127.0.0.1:" + std::to_string(server().gamePort())};
  for (const auto& [name, value] : headers) {
    expected.push_back(name + ":" + value);
  }
  expected.push_back("Content-Length: " + std::to_string(requestPacket(kLobby).size()));
  EXPECT_EQ(request.headerLines, expected);
  EXPECT_EQ(request.message, kLobby);
  // The serial is recorded as a number, although it travels as header text.
  EXPECT_EQ(request.serial, 5);
  EXPECT_EQ(request.header("c_version"), "1.0.0");
  EXPECT_EQ(request.body, requestPacket(kLobby));

  // The same record over the plain port, for a test that runs the program apart.
  const auto result = gameClient()->Get("/__records");
  ASSERT_TRUE(result);
  const auto records = nlohmann::json::parse(result->body);
  EXPECT_EQ(records["requests"][0]["headerLines"], expected);
  EXPECT_EQ(records["requests"][0]["message"], kLobby);
  // The request was built with empty session keys, and the record classes its sign accordingly
  // instead of as a mismatch.
  EXPECT_EQ(records["requests"][0]["sign"], "before-sign-in");
}

// Three signs are sent under the same session id: the right one, the one a client without keys
// would use, and one made with an altered key. Only the last may show up among the mismatches.
TEST_F(GameServerTest, SignatureMismatchesAreReadableAndLegalSignsAreNot) {
  const SessionKeys keys = login("device-a");
  EXPECT_EQ(post("/game", kLobby, keys, keys.id).status, 200);
  EXPECT_EQ(post("/game", kLobby, {}, keys.id).status, 200) << "queued before the login: legal";
  EXPECT_TRUE(server().recorder().signatureMismatches().empty());

  // The id stays valid and the key gets one more character, so the session is found but the sign
  // computed from it differs.
  const Exchange wrong = post("/game", kLobby, {keys.id, keys.key + "0"}, keys.id);
  EXPECT_EQ(wrong.status, 200) << "answered all the same";
  const auto mismatches = control({{"command", "records"}})["signatureMismatches"];
  ASSERT_EQ(mismatches.size(), 1u);
  EXPECT_EQ(mismatches[0]["msgname"], "user_enter_lobby_c2s");
  // post has already moved nextSerial_ on, so the request just sent carried the number before it.
  // The control call in between does not use up a serial.
  EXPECT_EQ(mismatches[0]["serial"], nextSerial_ - 1);
  EXPECT_EQ(mismatches[0]["reason"], "sign does not match the session");
}

// Two devices are signed in so that the views by player and the whole ledger can be told apart:
// one entry for device-a, two in all.
TEST_F(GameServerTest, TheLedgerIsReadThroughTheControlChannelAndTheRecords) {
  login("device-a");
  login("device-b");
  const auto mine = control({{"command", "ledger"}, {"deviceid", "device-a"}});
  ASSERT_EQ(mine["ok"], true) << mine.dump();
  EXPECT_EQ(mine["balance"], 1000000);
  ASSERT_EQ(mine["entries"].size(), 1u);
  // The opening balance is itself an entry. No request caused it, hence the null msgid and serial.
  EXPECT_EQ(mine["entries"][0], nlohmann::json({{"index", 0},
                                                {"player", mine["player"]},
                                                {"cause", "start"},
                                                {"msgid", nullptr},
                                                {"serial", nullptr},
                                                {"amount", 1000000},
                                                {"balance", 1000000}}));
  const auto byId = control({{"command", "ledger"}, {"player", mine["player"]}});
  EXPECT_EQ(byId["entries"], mine["entries"]);
  // Only the entries after `from`, the count still counting all; past the end nothing.
  for (const auto& [from, entries] : {std::pair{0, 1u}, {1, 0u}, {5, 0u}}) {
    const auto tail = control({{"command", "ledger"}, {"deviceid", "device-a"}, {"from", from}});
    EXPECT_EQ(tail["count"], 1) << from;
    EXPECT_EQ(tail["entries"].size(), entries) << from;
    EXPECT_EQ(tail["balance"], 1000000) << from;
  }

  // The whole ledger, the same in every view, and kept by a reset (the archives stay).
  control({{"command", "reset"}});
  const auto all = control({{"command", "ledger"}});
  ASSERT_EQ(all["entries"].size(), 2u);
  EXPECT_EQ(control({{"command", "records"}})["ledger"], all["entries"]);
  const auto result = gameClient()->Get("/__records");
  ASSERT_TRUE(result);
  EXPECT_EQ(nlohmann::json::parse(result->body)["ledger"], all["entries"]);
  // The ledger seen from C++ must agree with the two views over HTTP.
  EXPECT_EQ(server().ledger().size(), 2u);

  // Without a player, from works on the ledger of all players: with two entries, 1 leaves the
  // second one.
  EXPECT_EQ(control({{"command", "ledger"}, {"from", 1}})["entries"], nlohmann::json::array({all["entries"][1]}));

  // The refused commands are an unseen device, an unknown player number, a player number sent as
  // text, a negative start and a start sent as text. Each must be answered with ok false and an
  // error string, not with an empty ledger.
  for (const nlohmann::json& wrong : {nlohmann::json({{"deviceid", "never-seen"}}), nlohmann::json({{"player", 99}}),
                                      nlohmann::json({{"player", "1"}}), nlohmann::json({{"from", -1}}),
                                      nlohmann::json({{"from", "2"}})}) {
    nlohmann::json command = wrong;
    command["command"] = "ledger";
    const auto answer = control(command);
    EXPECT_EQ(answer["ok"], false) << wrong.dump();
    EXPECT_TRUE(answer["error"].is_string()) << wrong.dump();
  }
}

TEST_F(GameServerTest, EachMisbehaviourShowsOnTheNextRequest) {
  // Signing in beforehand keeps the login out of the cases. Otherwise the first rule would hit the
  // /auth request instead of the lobby request.
  enterLobby();
  const struct {
    const char* what;
    nlohmann::json rule;
    int status;
    std::size_t records;  // hand-decoded records; 0 when the body does not decode
    // True when the reply carries the serial header in its lower-case spelling. An acknowledgement
    // spelt with a capital or placed in the body therefore counts as false.
    bool acknowledged;
  } cases[] = {
      {"status 500", {{"kind", "status500"}}, 500, 0, false},
      {"status 401", {{"kind", "status401"}}, 401, 0, false},
      {"exit pushed", {{"kind", "exit"}}, 200, 2, true},
      {"several records", {{"kind", "multi"}}, 200, 2, true},
      {"compressed", {{"kind", "compressed"}}, 200, 1, true},
      {"garbled", {{"kind", "garbled"}}, 200, 0, true},
      {"MessagePack", {{"kind", "msgpack"}}, 200, 0, true},
      {"protocol buffers", {{"kind", "protobuf"}}, 200, 0, true},
      {"acknowledged with a capital", {{"kind", "ack"}, {"ack", "capital"}}, 200, 1, false},
      {"acknowledged in the body", {{"kind", "ack"}, {"ack", "message"}}, 200, 2, false},
      {"not acknowledged", {{"kind", "ack"}, {"ack", "none"}}, 200, 1, false},
  };
  // Each round queues one rule, sends the request that meets it, then sends another that must be
  // normal again. A rule left over would spoil the next case, so the second request also keeps the
  // cases apart.
  for (const auto& c : cases) {
    nlohmann::json command = c.rule;
    command["command"] = "misbehave";
    ASSERT_EQ(control(command)["ok"], true) << c.what;
    const Exchange odd = enterLobby();
    EXPECT_EQ(odd.status, c.status) << c.what;
    EXPECT_EQ(odd.messages.size(), c.records) << c.what;
    EXPECT_EQ(odd.serialHeader.has_value(), c.acknowledged) << c.what;
    const Exchange after = enterLobby();
    EXPECT_EQ(after.messages.size(), 1u) << c.what << ": a rule of count 1 is spent";
    EXPECT_TRUE(after.serialHeader) << c.what;
  }
  const auto requests = server().recorder().requests();
  // Index 2 is the first odd request: 0 is the login and 1 the lobby request before the loop.
  // Control commands do not appear in this list.
  EXPECT_EQ(requests.at(2).response.kinds, std::vector<std::string>{"status500"});
}

TEST_F(GameServerTest, ExitPushAndCompressionTogether) {
  enterLobby();
  // A list of kinds forms one rule, and both kinds act on the same reply. Two separate rules could
  // fall on two requests.
  control({{"command", "misbehave"}, {"kind", {"exit", "compressed"}}});
  const Exchange exchange = enterLobby();
  ASSERT_EQ(exchange.messages.size(), 2u);
  EXPECT_EQ(exchange.messages[0]["msgname"], "user_enter_lobby_success_s2c");
  EXPECT_EQ(exchange.messages[1], nlohmann::json({{"msgname", "user_exit_s2c"}}));
  // Byte 0 is the pack flag and bytes 1 and 2 are the length, so byte 3 is the zip flag of the
  // first record.
  EXPECT_EQ(static_cast<unsigned char>(exchange.body.at(3)), 'z');
}

TEST_F(GameServerTest, CapitalSerialHeaderIsSpeltAsAsked) {
  // No login comes before the rule, so the raw request below is the first one to meet it.
  control({{"command", "misbehave"}, {"kind", "ack"}, {"ack", "capital"}});
  const auto response = rawExchange(
      server().gamePort(), rawPost("/game", server().gamePort(), protocolHeaders(8, {}, ""), requestPacket(kLobby)));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->exactHeader("Serial"), "8");
  EXPECT_FALSE(response->exactHeader("serial"));
}

// The order is fixed: sign in, set the rule, send from another thread, wait until the server holds
// the request, and only then look at the state or release it. A release sent before the request
// had arrived would find nothing to let go.
TEST_F(GameServerTest, SilentRequestIsAnsweredOnlyWhenReleased) {
  const SessionKeys keys = login("device-a");
  // The message name limits the rule to the lobby request.
  control({{"command", "misbehave"}, {"kind", "silent"}, {"msgname", "user_enter_lobby_c2s"}});
  // post blocks until an answer comes, so it needs its own thread. The lambda refers to the local
  // keys, and the future is collected before they go out of scope.
  auto pending = std::async(std::launch::async, [&] { return post("/game", kLobby, keys, keys.id); });
  ASSERT_TRUE(waitUntilHeld(1));
  // A wait of zero seconds merely asks whether the call has finished. Timeout means that it is
  // still waiting for its answer.
  EXPECT_EQ(pending.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_TRUE(server().recorder().requests().back().response.held);

  // The control channel is served meanwhile.
  EXPECT_EQ(control({{"command", "status"}})["held"], 1);
  EXPECT_EQ(control({{"command", "release"}})["released"], 1);
  // The late answer is the ordinary one: the request was held back, not replaced by an error.
  const Exchange late = pending.get();
  EXPECT_EQ(late.status, 200);
  ASSERT_EQ(late.messages.size(), 1u);
  EXPECT_EQ(late.messages[0]["msgname"], "user_enter_lobby_success_s2c");
  EXPECT_TRUE(server().recorder().requests().back().response.released);
}

TEST_F(GameServerTest, SilentRequestStaysUnansweredWhenTheServerStops) {
  control({{"command", "misbehave"}, {"kind", "silent"}});
  auto pending = std::async(std::launch::async, [&] { return post("/game", kLobby); });
  ASSERT_TRUE(waitUntilHeld(1));
  // Stopping must let go of the held request, or the get below would wait on it. The client then
  // sees a closed connection, which the fixture reports as status 0.
  server().stop();
  const Exchange none = pending.get();
  EXPECT_EQ(none.status, 0) << "no answer at all";
  // The recorder stays readable after the stop and marks the request as dropped, in contrast to
  // released in the test above.
  EXPECT_TRUE(server().recorder().requests().back().response.dropped);
}

// Text that is not JSON and an unknown command both give status 400. An unknown kind within a
// known command is refused too, and is checked through the ok field.
TEST_F(GameServerTest, ControlChannelRefusesWhatItDoesNotKnow) {
  const auto client = gameClient();
  const auto notJson = client->Post("/__control", "{", "application/json");
  ASSERT_TRUE(notJson);
  EXPECT_EQ(notJson->status, 400);
  const auto unknown = client->Post("/__control", R"({"command":"dance"})", "application/json");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 400);
  EXPECT_EQ(nlohmann::json::parse(unknown->body)["ok"], false);
  EXPECT_EQ(control({{"command", "misbehave"}, {"kind", "sulk"}})["ok"], false);
}

TEST_F(GameServerTest, ResetForgetsTheRecordsAndRulesStayUntilCleared) {
  // The login is done here, before the rule that would answer it with status 500 as well.
  enterLobby();
  control({{"command", "misbehave"}, {"kind", "status500"}, {"always", true}});
  EXPECT_EQ(enterLobby().status, 500);
  EXPECT_EQ(enterLobby().status, 500);
  // Reset empties the request list and leaves the rule in force, so the next request still fails.
  // It takes clear to remove the rule.
  control({{"command", "reset"}});
  EXPECT_EQ(server().recorder().requestCount(), 0u);
  EXPECT_EQ(enterLobby().status, 500);
  control({{"command", "clear"}});
  EXPECT_EQ(enterLobby().status, 200);
}

// The control command ties token tok-1 to user id 555. Binding with that token attaches the
// account to the device, and the next login of the same device reports it among its platform
// entries.
TEST_F(GameServerTest, IdentitiesNameTheAccountOfABindToken) {
  EXPECT_EQ(control({{"command", "identity"}, {"token", "tok-1"}, {"userid", "555"}})["ok"], true);
  const SessionKeys keys = login("device-a");
  post("/bind",
       {{"msgid", 21},
        {"msgname", "platform_bind_c2s"},
        {"opentype", 5012},
        {"deviceid", "device-a"},
        {"token", "tok-1"},
        {"name", "n"},
        {"img", ""}},
       keys, keys.id);
  const Exchange again = post("/auth", {{"msgid", 4}, {"msgname", "user_login_c2s"}, {"deviceid", "device-a"}});
  ASSERT_EQ(again.messages.size(), 1u);
  EXPECT_EQ(again.messages[0]["platinfos"][0]["userid"], "555");
}

// There is no SetUp here, so each test starts a server with options of its own.
class GameServerModeTest : public GameServerFixture {};

// The rule is in place before the first request and covers /auth as well, so these requests are
// sent without signing in.
TEST_F(GameServerModeTest, StartUpModeAppliesToEveryRequestUntilCleared) {
  game_server::ServerOptions options;
  options.misbehaviours.push_back({{"kind", "status401"}, {"always", true}});
  startServer(options);
  EXPECT_EQ(post("/game", kLobby).status, 401);
  EXPECT_EQ(post("/auth", {{"msgid", 4}, {"msgname", "user_login_c2s"}, {"deviceid", "d"}}).status, 401);
  control({{"command", "clear"}});
  EXPECT_EQ(post("/game", kLobby).status, 200);
}

// By default /bind and /auth share one port. With a bind port of its own, /bind must vanish from
// the auth port.
TEST_F(GameServerModeTest, ASeparateBindPortServesOnlyBind) {
  // A port that was free a moment ago.
  int bindPort = 0;
  {
    // The probe listens just to be given a port number. Its block ends before the server starts,
    // because the port has to be let go again before the server can listen on it.
    RawCaptureProxy probe({});
    ASSERT_TRUE(probe.start());
    bindPort = probe.port();
  }

  game_server::ServerOptions options;
  options.bindPort = static_cast<std::uint16_t>(bindPort);
  // Port 0 lets the system choose a free port, so these two cannot be known in advance.
  options.gamePort = 0;
  options.authPort = 0;
  options.certDir = folder_.path() / "certs";
  options.verbose = false;
  // This server belongs to the test and not to the fixture, so the certificates, ports and stop
  // call below are all taken from this object.
  game_server::GameServer server(options);
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  EXPECT_EQ(server.bindPort(), bindPort);
  EXPECT_NE(server.authPort(), server.bindPort());

  // Clients are built by hand because the port differs from call to call. They trust the authority
  // of this server and verify its certificate on both ports.
  auto clientOf = [&](std::uint16_t port) {
    auto client = std::make_unique<httplib::Client>("https://127.0.0.1:" + std::to_string(port));
    client->set_ca_cert_path(server.certificates().authority.c_str());
    client->enable_server_certificate_verification(true);
    return client;
  };
  const std::string packet = requestPacket({{"msgid", 21}, {"msgname", "platform_bind_c2s"}});
  const auto atBind = clientOf(server.bindPort())->Post("/bind", packet, "application/octet-stream");
  ASSERT_TRUE(atBind);
  EXPECT_EQ(atBind->status, 200);
  const auto atAuth = clientOf(server.authPort())->Post("/bind", packet, "application/octet-stream");
  ASSERT_TRUE(atAuth);
  // An HTTP 404 shows that the TLS connection to the auth port worked and that the path alone is
  // not served there.
  EXPECT_EQ(atAuth->status, 404);
  server.stop();
}

}  // namespace
}  // namespace game_server
