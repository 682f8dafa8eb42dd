// The transport against the stand-in game server, run as its own program on loopback.
//
// The scheduler runs on the test clock. The harness steps a tick only when no request is in flight
// or after the completion of the one in flight has arrived (ten real seconds at most, else the test
// fails), or while the server is known to hold the request unanswered; so a slow loopback reply can
// never pass for a time-out, and no test waits twenty real seconds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/network/NetworkManager.h"
#include "app/proto/protobuf_codec.h"
#include "app/utils/userdata_util.h"
#include "engine/base/md5.h"
#include "engine/platform/file_utils.h"
#include "support/game_server_process.h"
#include "support/network_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// The engine's HTTP client, with a note of every completion that arrived.
class TrackingLayer : public HttpLayer {
public:
    RequestId send(engine::HttpRequest request) override {
        auto done = std::move(request.onComplete);
        request.onComplete = [this, done](const engine::HttpResponse& r) {
            completed.insert(r.id);
            if (done) done(r);
        };
        return client.send(std::move(request));
    }
    std::size_t activeCount() const override { return client.activeCount(); }

    engine::HttpClient client;
    std::set<RequestId> completed;
};

std::unique_ptr<network_test::GameServerProcess> server;

class TransportLoopbackTest : public network_test::NetworkTest {
protected:
    static void SetUpTestSuite() {
#ifdef LUMATIDE_GAME_SERVER_PROGRAM
        server = std::make_unique<network_test::GameServerProcess>(LUMATIDE_GAME_SERVER_PROGRAM, serverFolder());
#endif
    }
    static void TearDownTestSuite() {
        server.reset();
        std::filesystem::remove_all(serverFolder());
    }
    // One folder per test process: test runners start processes side by side.
    static std::filesystem::path serverFolder() {
        return std::filesystem::path(LUMATIDE_TEST_BINARY_DIR) / "test-game-server" / std::to_string(::getpid());
    }

    void SetUp() override {
        NetworkTest::SetUp();
        if (!server) GTEST_SKIP() << "the stand-in game server is not built";
        ASSERT_TRUE(server->started()) << server->problem();
        server->control({{"command", "clear"}});
        server->control({{"command", "reset"}});
        global().config = ConfigTable({{"game_host", "127.0.0.1"},
                                       {"game_port", server->gamePort()},
                                       {"auth_port", server->authPort()},
                                       {"bind_port", server->bindPort()},
                                       {"game_ca_file", server->authority()}});
        NetworkConfig::init();
        start([this] {
            auto made = std::make_unique<TrackingLayer>();
            layer = made.get();
            return made;
        });
        manager->AddHandler("user_login_success_s2c", [this](const nlohmann::json& m) {
            received.push_back(m);
            for (const auto& entry : m.value("accinfo", nlohmann::json::array())) {
                if (entry.value("key", 0) == 5003) global().SessionData.sessionid = entry.value("value", "");
                if (entry.value("key", 0) == 5004) global().SessionData.secretKey = entry.value("value", "");
                if (entry.value("key", 0) == 3003) global().SessionData.loginTime = entry.value("value", "");
            }
        });
        for (const char* name : {"user_enter_lobby_success_s2c", "user_enter_lobby_failed_s2c", "extra_s2c"})
            manager->AddHandler(name, [this](const nlohmann::json& m) { received.push_back(m); });
    }
    void TearDown() override {
        if (server && server->started()) {
            server->control({{"command", "clear"}});
            server->control({{"command", "release"}});
        }
        NetworkTest::TearDown();
    }

    void login() {
        manager->SendMsg(
            message(4, "user_login_c2s",
                    {{"deviceid", "desk-1"}, {"devicename", "desk"}, {"osversion", ""}, {"ostype", "linux"}}),
            true, global().NetworkDefine.PATH_AUTH);
    }
    void enterLobby() { manager->SendMsg(message(28, "user_enter_lobby_c2s"), true, global().NetworkDefine.PATH_GAME); }
    void misbehave(nlohmann::json rule) {
        rule["command"] = "misbehave";
        ASSERT_EQ(server->control(rule).value("ok", false), true) << rule.dump();
    }

    // Waits for the completion of the request in flight, if there is one and it has not come yet.
    void awaitCompletion() {
        auto current = client().currentRequest();
        if (!current || layer->completed.count(*current)) return;
        const auto cap = Clock::now() + std::chrono::seconds(10);
        while (!layer->completed.count(*current)) {
            if (Clock::now() > cap) {
                FAIL() << "the request in flight was not answered within ten seconds";
            }
            layer->client.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // One tick, after the completion of the request in flight.
    void step(int n = 1) {
        for (int i = 0; i < n && !HasFatalFailure(); ++i) {
            awaitCompletion();
            tick();
        }
    }
    // Ticks while the server holds the request in flight unanswered; first waits (ten real seconds at
    // most) until the request has reached the server.
    void stepWhileHeld(int n) {
        const auto cap = Clock::now() + std::chrono::seconds(10);
        while (server->heldCount() < 1) {
            if (Clock::now() > cap) FAIL() << "the server does not hold the request";
            layer->client.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < n; ++i) tick();
    }
    std::vector<std::string> receivedNames() const {
        std::vector<std::string> names;
        for (const auto& m : received) names.push_back(m.value("msgname", ""));
        return names;
    }

    TrackingLayer* layer = nullptr;
    std::vector<nlohmann::json> received;
};

TEST_F(TransportLoopbackTest, SignedRequestsReachTheRightEndpointsWithTheirHeaderLinesInOrder) {
    const std::string t1 = std::to_string(clock.nowSeconds());
    login();
    step();
    ASSERT_EQ(receivedNames(), std::vector<std::string>{"user_login_success_s2c"});
    ASSERT_FALSE(global().SessionData.sessionid.empty());
    enterLobby();
    step();
    EXPECT_EQ(receivedNames().back(), "user_enter_lobby_success_s2c");
    EXPECT_EQ(client().statu(), STATU::IDLE);

    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    const auto& first = requests[0];
    const auto& second = requests[1];
    EXPECT_EQ(first["requestLine"], "POST /auth HTTP/1.1");
    EXPECT_EQ(second["requestLine"], "POST /game HTTP/1.1");
    auto lines = [](const nlohmann::json& r) { return r["headerLines"].get<std::vector<std::string>>(); };
    const std::vector<std::string> loginLines = {
        "Host: 127.0.0.1:" + std::to_string(server->authPort()),
        "serial:2",
        "c_version:",
        "sign:" + engine::md5(t1),
        "t:" + t1,
        "Content-Length: " + std::to_string(first["bodyHex"].get<std::string>().size() / 2),
    };
    EXPECT_EQ(lines(first), loginLines);
    const auto lobbyLines = lines(second);
    ASSERT_EQ(lobbyLines.size(), 7u);
    EXPECT_EQ(lobbyLines[1], "serial:3");
    EXPECT_EQ(lobbyLines[3], "session-id:" + global().SessionData.sessionid);
    EXPECT_EQ(second["sign"], "current");
    for (const std::string& secret :
         {global().SessionData.sessionid, global().SessionData.secretKey, lobbyLines[4].substr(5)})
        EXPECT_TRUE(linesWith(secret).empty()) << "a secret reached the log";

    const auto records = server->control({{"command", "records"}});
    EXPECT_TRUE(records["signatureMismatches"].empty()) << records["signatureMismatches"].dump();
    EXPECT_TRUE(records["protocolFaults"].empty()) << records["protocolFaults"].dump();
}

TEST_F(TransportLoopbackTest, AnUnansweredRequestTimesOutOnThe21stTickAndGoesOutAgainWithTheSameSerialAndBody) {
    misbehave({{"kind", "silent"}});
    enterLobby();
    stepWhileHeld(20);
    EXPECT_EQ(client().statu(), STATU::SENDING);
    stepWhileHeld(1);
    EXPECT_EQ(client().statu(), STATU::WAIT);
    ASSERT_EQ(services->retryDialogs.size(), 1u);

    services->pressRetry();
    step(2);  // the retry delay, then the post
    step();   // the answer
    EXPECT_EQ(receivedNames(), std::vector<std::string>{"user_enter_lobby_failed_s2c"});
    EXPECT_EQ(client().statu(), STATU::IDLE);
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]["serial"], 2);
    EXPECT_TRUE(requests[1]["repeatedSerial"].get<bool>());
    EXPECT_TRUE(requests[1]["repeatedBody"].get<bool>());

    // The given-up request's late answer changes nothing.
    server->control({{"command", "release"}});
    const auto cap = Clock::now() + std::chrono::seconds(10);
    while (layer->activeCount() > 0 && Clock::now() < cap) {
        layer->client.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    step(2);
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(client().statu(), STATU::IDLE);
}

TEST_F(TransportLoopbackTest, AServerErrorIsLoggedAndTheRequestTimesOut) {
    misbehave({{"kind", "status500"}});
    enterLobby();
    step(20);
    EXPECT_TRUE(logged("status 500"));
    EXPECT_EQ(client().statu(), STATU::SENDING);
    step();
    EXPECT_EQ(services->retryDialogs.size(), 1u);
}

TEST_F(TransportLoopbackTest, A401RightAfterThePostOpensTheAlreadyLoggedInDialog) {
    misbehave({{"kind", "status401"}});
    enterLobby();
    awaitCompletion();
    ASSERT_EQ(services->alreadyLogged.size(), 1u);
    services->alreadyLogged[0].no();
    EXPECT_EQ(services->entryScenes, 1);
    ASSERT_EQ(services->retryDialogs.size(), 1u);
    services->pressRetry();
    step(3);
    EXPECT_EQ(receivedNames(), std::vector<std::string>{"user_enter_lobby_failed_s2c"});
}

TEST_F(TransportLoopbackTest, A401LongAfterThePostRenewsTheSessionThroughTheLogin) {
    login();
    step();
    const std::string firstSession = global().SessionData.sessionid;
    misbehave({{"kind", "status401"}});
    services->onLogin = [this] { login(); };
    enterLobby();
    clock.advanceMillis(301 * 1000);  // the wall clock jumps while the request is out
    awaitCompletion();
    EXPECT_EQ(services->logins, 1);
    EXPECT_TRUE(services->alreadyLogged.empty());
    step();
    EXPECT_EQ(receivedNames().back(), "user_login_success_s2c");
    EXPECT_FALSE(global().SessionData.sessionid.empty());
    EXPECT_NE(global().SessionData.sessionid, firstSession);
    EXPECT_EQ(client().statu(), STATU::IDLE);
    const auto records = server->control({{"command", "records"}});
    EXPECT_TRUE(records["signatureMismatches"].empty()) << records["signatureMismatches"].dump();
}

TEST_F(TransportLoopbackTest, AfterTheExitMessageNothingMoreIsSent) {
    login();
    step();
    misbehave({{"kind", "exit"}});
    enterLobby();
    step();
    EXPECT_EQ(global().gameState, GLOBAL_GAME_STATE::ERROR);
    enterLobby();
    login();
    step(3);
    EXPECT_EQ(server->requests().size(), 2u);
}

TEST_F(TransportLoopbackTest, RepliesOfSeveralRecordsCompressedOrInMessagePackAreDelivered) {
    struct Case {
        const char* what;
        nlohmann::json rule;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"several records",
         {{"kind", "multi"},
          {"messages", {{{"msgname", "extra_s2c"}, {"n", 1}}, {{"msgname", "extra_s2c"}, {"n", 2}}}}},
         {"user_enter_lobby_failed_s2c", "extra_s2c", "extra_s2c"}},
        {"compressed", {{"kind", "compressed"}}, {"user_enter_lobby_failed_s2c"}},
        {"MessagePack", {{"kind", "msgpack"}}, {"user_enter_lobby_failed_s2c"}},
        {"acknowledged by message", {{"kind", "ack"}, {"ack", "message"}}, {"user_enter_lobby_failed_s2c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        received.clear();
        misbehave(c.rule);
        enterLobby();
        step();
        EXPECT_EQ(receivedNames(), c.names);
        EXPECT_EQ(client().statu(), STATU::IDLE);
        EXPECT_TRUE(services->retryDialogs.empty());
    }
}

// The garbled reply is not acknowledged: after the retry the same request is answered from the
// server's stored reply, and each request's reply reaches its handler once.
TEST_F(TransportLoopbackTest, AGarbledReplyCountsAsATimeOutAndItsRepostIsAnsweredOnce) {
    misbehave({{"kind", "garbled"}, {"garble", "bad-zip"}});
    enterLobby();
    enterLobby();
    step();
    EXPECT_TRUE(logged("decode Error!!!!!"));
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(client().statu(), STATU::WAIT);
    ASSERT_EQ(services->retryDialogs.size(), 1u);
    services->pressRetry();
    step(5);
    EXPECT_EQ(receivedNames(), (std::vector<std::string>{"user_enter_lobby_failed_s2c", "user_enter_lobby_failed_s2c"}));
    EXPECT_EQ(client().statu(), STATU::IDLE);
}

// A reply that does not acknowledge the request in flight never reaches the handlers; the repost of
// the same serial and body is answered from the server's stored reply, so the handler runs once and
// the server acts once.
TEST_F(TransportLoopbackTest, EachRequestsReplyReachesItsHandlerExactlyOnce) {
    login();
    step();
    int calls = 0;
    std::string gold;
    manager->AddHandler("user_enter_lobby_success_s2c", [&](const nlohmann::json& m) {
        ++calls;
        gold = m["roleinfo"].value("gold", "");
    });
    struct Case {
        const char* what;
        nlohmann::json rule;
        bool givenUp;  // handled as a time-out: the retry dialog opens
    };
    const std::vector<Case> cases = {
        {"no acknowledgement", {{"kind", "ack"}, {"ack", "none"}}, true},
        {"a capital Serial header", {{"kind", "ack"}, {"ack", "capital"}}, true},
        {"the header acknowledges another serial", {{"kind", "ack"}, {"serial", 99}}, false},
        {"a message acknowledges another serial", {{"kind", "ack"}, {"ack", "message"}, {"serial", 99}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calls = 0;
        const std::size_t before = server->requests().size();
        misbehave(c.rule);
        enterLobby();
        step();
        EXPECT_EQ(calls, 0);
        if (c.givenUp) {
            EXPECT_EQ(client().statu(), STATU::WAIT);
            ASSERT_EQ(services->retryDialogs.size(), 1u);
            services->pressRetry();
            step(2);  // the retry delay, then the post
        } else {
            EXPECT_EQ(client().statu(), STATU::IDLE);
            EXPECT_TRUE(services->retryDialogs.empty());
            step();  // the post
        }
        step(3);  // the answer, then idle ticks
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(client().statu(), STATU::IDLE);
        const auto requests = server->requests();
        ASSERT_EQ(requests.size(), before + 2);
        EXPECT_EQ(requests.back()["serial"], requests[before]["serial"]);
        EXPECT_TRUE(requests.back()["replayed"].get<bool>()) << "the repost ran no handler on the server";
    }
    // What the handler saw is the server's own balance for this device.
    const auto ledger = server->control({{"command", "ledger"}, {"deviceid", "desk-1"}});
    EXPECT_EQ(std::stoull(gold, nullptr, 16), ledger["balance"].get<std::uint64_t>());
}

// The record without its empty lists, at any depth: an empty list has no bytes in the schema codec.
nlohmann::json withoutEmptyLists(const nlohmann::json& value) {
    if (value.is_array()) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& item : value) list.push_back(withoutEmptyLists(item));
        return list;
    }
    if (!value.is_object()) return value;
    nlohmann::json record = nlohmann::json::object();
    for (const auto& [key, item] : value.items())
        if (!(item.is_array() && item.empty())) record[key] = withoutEmptyLists(item);
    return record;
}

// The machine messages in both reply codecs: what the client decodes from a JSON and from a flag-98
// reply is what the server sent, so the schema carries every field of them.
TEST_F(TransportLoopbackTest, MachineRepliesReachTheClientWholeInJsonAndInTheSchemaCodec) {
    // The client's schema codec, as the start-up registers it, over the shipped resources.
    auto& files = engine::FileUtils::instance();
    files.setDefaultResourceRootPath(LUMATIDE_TEST_ASSET_DIR);
    files.setSearchPaths({""});
    tolvan_pb::registerProtobufCodec();
    login();
    step();
    const std::vector<std::string> names = {"user_enter_theme_success_s2c",     "user_enter_theme_failed_s2c",
                                            "user_theme_spin_success_s2c",      "user_theme_spin_failed_s2c",
                                            "query_mini_game_info_success_s2c", "query_mini_game_info_failed_s2c",
                                            "play_mini_game_success_s2c",       "play_mini_game_failed_s2c"};
    for (const auto& name : names)
        manager->AddHandler(name, [this](const nlohmann::json& m) { received.push_back(m); });
    // Three of symbol 1 on a line, three scatters, three bonus symbols and a cell that turns wild.
    const nlohmann::json reels = {
        {"symbols", {1001, 1001, 1001, 1011, 1002, 1012, 1003, 1011, 1004, 1005, 1006, 1012, 1007, 1011, 1012}},
        {"replaces", {{{"index", 9}, {"symbolid", 1010}}}}};
    for (const bool schema : {false, true}) {
        SCOPED_TRACE(schema ? "flag 98" : "JSON");
        ASSERT_EQ(server
                      ->control({{"command", "machine"},
                                 {"themeid", 1001},
                                 {"deviceid", "desk-1"},
                                 {"bonus", nullptr},
                                 {"results", {reels}},
                                 {"gameinfos", {{{"turns", {{5, 10}}}}}}})
                      .value("ok", false),
                  true);
        if (schema) misbehave({{"kind", "protobuf"}, {"always", true}});
        const std::size_t first = server->requests().size();
        received.clear();
        auto send = [&](int id, const std::string& name, nlohmann::json fields) {
            manager->SendMsg(message(id, name, std::move(fields)), true, global().NetworkDefine.PATH_GAME);
            step();
        };
        send(31, "user_enter_theme_c2s", {{"themeid", 1001}});
        send(31, "user_enter_theme_c2s", {{"themeid", 4242}});
        send(34, "user_theme_spin_c2s",
             {{"themeid", 1001}, {"gold", "0x0000000000000384"}, {"lines", 9}, {"bet", 100}, {"isfree", 0}});
        send(34, "user_theme_spin_c2s",
             {{"themeid", 1001}, {"gold", "0x0000000000000001"}, {"lines", 9}, {"bet", 100}, {"isfree", 0}});
        ASSERT_EQ(received.size(), 4u);
        const int gameid = received[2]["rewardinfo"].value("gameid", 0);
        ASSERT_NE(gameid, 0);
        send(46, "query_mini_game_info_c2s", {{"gameid", gameid}});
        send(46, "query_mini_game_info_c2s", {{"gameid", gameid + 100}});
        send(49, "play_mini_game_c2s", {{"gameid", gameid}, {"operate", R"({"gameSerial":1,"step":1,"stepValue":2})"}});
        send(49, "play_mini_game_c2s", {{"gameid", gameid}, {"operate", R"({"gameSerial":1,"step":1,"stepValue":2})"}});
        step(2);

        std::vector<std::string> got;
        for (const auto& m : received) got.push_back(m.value("msgname", ""));
        EXPECT_EQ(got, names);
        const auto requests = server->requests();
        ASSERT_EQ(requests.size(), first + names.size());
        for (std::size_t i = 0; i < received.size() && i < names.size(); ++i) {
            const auto& sent = requests[first + i]["response"]["messages"][0];
            EXPECT_EQ(requests[first + i]["packFlag"], 106);
            EXPECT_EQ(withoutEmptyLists(received[i]), withoutEmptyLists(sent)) << names[i];
        }
        server->control({{"command", "clear"}});
    }
    const auto records = server->control({{"command", "records"}});
    EXPECT_TRUE(records["protocolFaults"].empty()) << records["protocolFaults"].dump();
}

}  // namespace
