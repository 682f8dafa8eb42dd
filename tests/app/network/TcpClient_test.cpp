/*
 * Runs a TcpClient against a scripted peer on loopback while the test clock and scheduler decide
 * when its jobs run. Bytes cross a real socket, so tests wait in real time for them to arrive and
 * step the scheduler for the client to read them. Received frames pass through the
 * NetworkManager's dispatcher to its handlers, while the calls for indicators, sign-in and the
 * world end up in a recorded list. A connection counts as established only once the peer has sent
 * something, so a test has to let the peer greet before it expects a send to go out.
 */
#include "app/network/TcpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/network/NetworkManager.h"
#include "support/fake_http_layer.h"
#include "support/network_fixture.h"
#include "support/tcp_peer.h"

#ifdef LUMATIDE_TEST_IN_PROCESS_GAME_SERVER
#include "game_server/lib/tcp_listener.h"
#endif

namespace {

using nlohmann::json;
using testing_support::TcpPeer;

// Turns the client's calls into lines of text in the order they were made, so a test can compare a
// whole sequence or look for one entry. The two queries, hasWorld and playerId, answer without
// leaving an entry.
class RecordingTcpServices : public TcpServices {
public:
    void showLoading(int kind, const std::string& name) override { calls.push_back("show " + key(kind, name)); }
    void hideLoading(int kind, const std::string& name) override { calls.push_back("hide " + key(kind, name)); }
    void startAuthLogin() override { calls.push_back("startAuthLogin"); }
    void onNetWorkReConnect() override { calls.push_back("onNetWorkReConnect"); }
    bool hasWorld() override { return world; }
    void pauseWorld() override { calls.push_back("pauseWorld"); }
    void resumeWorld() override { calls.push_back("resumeWorld"); }
    void onQueryTimeRecv(const json& time, const json& stime, std::int64_t recvMs) override {
        // The times are written as JSON text, so numbers 5 and 6 received at 1000 become "time 5 6
        // 1000", while a string would keep its quotes.
        calls.push_back("time " + time.dump() + " " + stime.dump() + " " + std::to_string(recvMs));
    }
    json playerId() override { return 77; }

    // Kinds 1 to 3 index the names and anything else falls back to "?", which keeps the index
    // inside the array. An empty name adds no trailing space: kind 3 with "user_reconnect_c2s"
    // gives "MSG user_reconnect_c2s", kind 1 with no name gives "CONNECT_SERVER".
    static std::string key(int kind, const std::string& name) {
        const char* kinds[] = {"?", "CONNECT_SERVER", "RECONNECT_SERVER", "MSG"};
        return std::string(kinds[kind >= 1 && kind <= 3 ? kind : 0]) + (name.empty() ? "" : " " + name);
    }
    // Compares whole entries, so the text must include the message name where one was recorded.
    bool called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

    // What hasWorld reports. Tests that expect pauseWorld and resumeWorld set it before the
    // connection is lost.
    bool world = false;
    std::vector<std::string> calls;
};

// A TCP client on the network manager's dispatch, a scripted peer, and the scheduler on the test clock.
class TcpClientTest : public network_test::NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        // The HTTP side is never started here, so the manager adds no jobs of its own and the
        // scheduler's job count reflects the TCP client alone.
        network =
            std::make_shared<NetworkManager>(services, [] { return std::make_unique<network_test::FakeHttpLayer>(); });
        global().networkMgr = network;
        tcpServices = std::make_shared<RecordingTcpServices>();
        client = std::make_unique<TcpClient>(network->dispatcher(), tcpServices);
    }
    void TearDown() override {
        // The client goes first because it works on the dispatcher taken from the network manager,
        // and the base fixture comes last because both were set up on top of it.
        client.reset();
        network.reset();
        NetworkTest::TearDown();
    }

    // `ms` pass on the test clock and the scheduler runs its pass.
    void advance(std::int64_t ms) {
        // The clock moves before the pass so that jobs reading the time see the new value. However
        // large `ms` is, the scheduler gets a single pass.
        clock.advanceMillis(ms);
        global().schedulerMgr->global_update(static_cast<float>(ms) / 1000.0f);
    }
    // Passes of 100 ms until `done` holds; loopback bytes take a moment to arrive, so each pass also
    // waits a real millisecond. False after 40 passes.
    bool advanceUntil(const std::function<bool()>& done) {
        // Up to 40 passes move the test clock by as much as 4 seconds, enough for a three-second
        // lock to expire or a five-second heartbeat to fall due in the meantime. The condition is
        // checked before the first pass, so one that already holds costs no time.
        for (int i = 0; i < 40 && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            advance(100);
        }
        return done();
    }
    void peerSends(std::size_t connection, const json& msg) { peer.send(connection, TcpPeer::frame(msg.dump())); }
    // The messages connection `index` has received, decoded.
    std::vector<json> peerReceived(std::size_t index) {
        std::vector<json> messages;
        for (const std::string& body : TcpPeer::frameBodies(peer.received(index)))
            messages.push_back(json::parse(body));
        return messages;
    }
    std::vector<std::string> peerNames(std::size_t index) {
        std::vector<std::string> names;
        // A message without a name yields an empty string rather than an exception, so the list
        // keeps one entry per frame.
        for (const json& m : peerReceived(index)) names.push_back(m.value("msgname", ""));
        return names;
    }
    // Waits for at least `count` complete frames but runs no scheduler pass, so it suits only data
    // the client has already written.
    bool peerGot(std::size_t index, std::size_t count) {
        return peer.waitForReceived(
            index, [count](const std::string& got) { return TcpPeer::frameBodies(got).size() >= count; });
    }
    // Connects and has the peer greet: the first connection is established.
    void establish() {
        // A failed assertion in this helper ends the helper but not the calling test, which would
        // then go on without a connection.
        client->startConnect("127.0.0.1", peer.port());
        advance(100);
        ASSERT_TRUE(peer.waitForConnections(1));
        peerSends(0, message(0, "server_day_init_s2c", {{"timestamp", 1000}}));
        ASSERT_TRUE(advanceUntil([&] { return client->socket()->state() == CSocket::SOCKET_STATE_CONNECTED; }));
    }
    // Without a lock time the client's own default of three seconds applies; zero means the lock
    // has no expiry.
    std::string lockedSend(const std::string& name, std::optional<int> lockTime = std::nullopt) {
        const std::string body = message(0, name).dump();
        client->send(body, name, true, lockTime);
        return body;
    }

    // Declared first, so it is destroyed last and outlives the client connected to it.
    TcpPeer peer;
    std::shared_ptr<NetworkManager> network;
    std::shared_ptr<RecordingTcpServices> tcpServices;
    std::unique_ptr<TcpClient> client;
};

TEST_F(TcpClientTest, TheFirstConnectionHidesItsIndicatorStartsTheSignInAndTheJobs) {
    client->startConnect("127.0.0.1", peer.port());
    EXPECT_EQ(tcpServices->calls, std::vector<std::string>{"show CONNECT_SERVER"});
    EXPECT_FALSE(client->isClose());
    advance(100);
    ASSERT_TRUE(peer.waitForConnections(1));
    // A further pass with the socket open but silent shows that an accepted connection alone
    // starts nothing.
    advance(100);
    EXPECT_EQ(client->heartBeatJob(), 0) << "no job before the server has said anything";

    peerSends(0, message(0, "server_day_init_s2c"));
    ASSERT_TRUE(advanceUntil([&] { return tcpServices->called("startAuthLogin"); }));
    EXPECT_EQ(tcpServices->calls,
              (std::vector<std::string>{"show CONNECT_SERVER", "hide CONNECT_SERVER", "startAuthLogin"}));
    EXPECT_NE(client->heartBeatJob(), 0);
    EXPECT_NE(client->lockJob(), 0);
    EXPECT_EQ(client->lastHeartBeatReceived(), clock.nowMillis()) << "the connection counts as the first answer";
}

TEST_F(TcpClientTest, FramedMessagesReachTheHandlersOfTheNetworkManagerOnTheNextTick) {
    std::vector<json> spins, notices;
    network->AddHandler("user_theme_spin_success_s2c", [&](const json& m) { spins.push_back(m); });
    network->AddHandler("notify_user_msg_s2c", [&](const json& m) { notices.push_back(m); });
    client->startConnect("127.0.0.1", peer.port());
    advance(100);
    ASSERT_TRUE(peer.waitForConnections(1));
    // All three frames go out in one write, so the client has to split them itself. The first has
    // only an id, and the middle one is not JSON.
    peer.send(0, TcpPeer::frame(json{{"msgid", 35}, {"win", "0x0000000000000010"}}.dump()) +
                     TcpPeer::frame("not json") +
                     TcpPeer::frame(message(0, "notify_user_msg_s2c", {{"text", "hi"}}).dump()));
    ASSERT_TRUE(advanceUntil([&] { return client->socket()->state() == CSocket::SOCKET_STATE_CONNECTED; }));
    EXPECT_TRUE(spins.empty()) << "handed on by the step after the one that established the connection";

    advance(100);
    ASSERT_EQ(spins.size(), 1u);
    EXPECT_EQ(spins[0]["msgname"], "user_theme_spin_success_s2c") << "named from the id map, as HTTP replies are";
    EXPECT_EQ(spins[0]["win"], "0x0000000000000010");
    ASSERT_EQ(notices.size(), 1u) << "a frame that is not a message is dropped, the next still arrives";
    EXPECT_EQ(notices[0]["text"], "hi");
    EXPECT_TRUE(logged("not one message; dropped"));
}

TEST_F(TcpClientTest, HeartbeatsGoOutEveryFiveSecondsAndOnlyALongSilenceCountsAsLost) {
    tcpServices->world = true;
    establish();
    const std::int64_t connectedAt = clock.nowMillis();
    advance(1000);
    // Together with the pass above this makes 15 seconds, so heartbeats fall due at 5, 10 and 15
    // seconds and the peer must hold three.
    for (int second = 2; second <= 15; ++second) advance(1000);
    ASSERT_TRUE(peerGot(0, 3));
    const std::vector<json> beats = peerReceived(0);
    EXPECT_EQ(beats[0]["msgname"], "heart_beat_c2s");
    EXPECT_TRUE(beats[0]["time"].is_number_integer());
    EXPECT_FALSE(client->reconnecting()) << "a new connection is not lost at its second heartbeat";

    // The server answers: its times go to the world's time keeping.
    peerSends(0, message(0, "heart_beat_s2c", {{"time", 5}, {"stime", 6}}));
    // The answer is stamped with the test clock, which is already 15 seconds past the connection,
    // so any later value proves that the answer was read.
    ASSERT_TRUE(advanceUntil([&] { return client->lastHeartBeatReceived() > connectedAt; }));
    const std::int64_t answeredAt = client->lastHeartBeatReceived();
    EXPECT_TRUE(tcpServices->called("time 5 6 " + std::to_string(answeredAt)));

    // Then silence: more than twelve periods after the last answer the connection counts as lost.
    while (clock.nowMillis() - answeredAt < 60000) advance(1000);
    EXPECT_FALSE(client->reconnecting());
    // Eleven more seconds hold two further heartbeat periods, so the limit is certain to be
    // checked after it has been passed.
    for (int i = 0; i < 11 && !client->reconnecting(); ++i) advance(1000);
    EXPECT_TRUE(client->reconnecting());
    EXPECT_TRUE(tcpServices->called("show RECONNECT_SERVER"));
    EXPECT_TRUE(tcpServices->called("pauseWorld"));
    EXPECT_EQ(client->lastHeartBeatSent(), 0);
    EXPECT_TRUE(peer.waitForEnd(0));
    advance(100);
    EXPECT_TRUE(peer.waitForConnections(2)) << "the same address is tried again";
}

TEST_F(TcpClientTest, ALostConnectionIsMadeAgainAndThePlayerAskedBack) {
    tcpServices->world = true;
    client->setAuthKey("k-9f2e-secret");
    establish();
    // Clears the entries of the first connection so that the comparisons below start with the
    // loss.
    tcpServices->calls.clear();

    peer.close(0);
    ASSERT_TRUE(advanceUntil([&] { return client->reconnecting(); }));
    EXPECT_EQ(tcpServices->calls, (std::vector<std::string>{"show RECONNECT_SERVER", "pauseWorld"}));
    ASSERT_TRUE(advanceUntil([&] { return peer.connectionCount() == 2; }));
    peerSends(1, message(0, "server_day_init_s2c"));
    ASSERT_TRUE(advanceUntil([&] { return !client->reconnecting(); }));
    // The order matters: the indicator is hidden and the world resumed before the reconnect
    // request goes out, and that request then shows an indicator of its own because it is sent
    // locked.
    EXPECT_EQ(tcpServices->calls,
              (std::vector<std::string>{"show RECONNECT_SERVER", "pauseWorld", "hide RECONNECT_SERVER", "resumeWorld",
                                        "show MSG user_reconnect_c2s"}));

    ASSERT_TRUE(peerGot(1, 1));
    const json request = peerReceived(1).at(0);
    EXPECT_EQ(request["msgname"], "user_reconnect_c2s");
    EXPECT_EQ(request["playerid"], 77);
    EXPECT_EQ(request["authkey"], "k-9f2e-secret");
    EXPECT_TRUE(client->isLockMsg("user_reconnect_c2s"));
    // The request body contains the key, so a log line quoting that body unchanged would fail
    // here.
    for (const auto& line : logLines) EXPECT_EQ(line.find("k-9f2e-secret"), std::string::npos) << line;

    peerSends(1, message(0, "user_reconnect_s2c"));
    ASSERT_TRUE(advanceUntil([&] { return tcpServices->called("onNetWorkReConnect"); }));
    EXPECT_FALSE(client->isLockMsg("user_reconnect_c2s")) << "the answer releases the request";
    EXPECT_TRUE(tcpServices->called("hide MSG user_reconnect_c2s"));
}

TEST_F(TcpClientTest, WithoutAGameStateARenewedConnectionCallsTheGameAtOnce) {
    establish();
    // Reset only after the first connection is up. With no game state the client skips
    // user_reconnect_c2s and reports the renewed connection directly.
    global().gameState.reset();
    client->sendReconnect();
    ASSERT_TRUE(advanceUntil([&] { return peer.connectionCount() == 2; }));
    peerSends(1, message(0, "server_day_init_s2c"));
    ASSERT_TRUE(advanceUntil([&] { return tcpServices->called("onNetWorkReConnect"); }));
    EXPECT_FALSE(tcpServices->called("pauseWorld")) << "there is no world to pause";
    // Gives a request one more pass to leave, so the empty list is not merely a matter of looking
    // too early.
    advance(100);
    EXPECT_TRUE(peerReceived(1).empty()) << "no reconnect request";
}

TEST_F(TcpClientTest, ALockedNameIsNotSentTwiceUntilItsLockExpires) {
    establish();
    // Taken in whole seconds, and a lock expires only when the difference exceeds three. Locked at
    // second 100, it must still hold at 103 and may go from 104 on, which is where the loop below
    // stops.
    const std::int64_t lockedAt = clock.nowMillis() / 1000;
    lockedSend("query_lottery_info_c2s");
    lockedSend("query_lottery_info_c2s");
    EXPECT_TRUE(logged("!!!!!!! msg is locking.... query_lottery_info_c2s"));
    ASSERT_TRUE(peerGot(0, 1));
    EXPECT_TRUE(tcpServices->called("show MSG query_lottery_info_c2s"));

    // The expiry job runs every three seconds and releases a lock older than its three seconds.
    while (clock.nowMillis() / 1000 - lockedAt <= 3) {
        EXPECT_TRUE(client->isLockMsg("query_lottery_info_c2s"));
        advance(1000);
    }
    // One step as long as the job's period, so the expiry job is due at least once after the lock
    // has become too old.
    advance(3000);
    EXPECT_FALSE(client->isLockMsg("query_lottery_info_c2s"));
    EXPECT_TRUE(tcpServices->called("hide MSG query_lottery_info_c2s"));
    lockedSend("query_lottery_info_c2s");
    // Counts by name rather than by frame because more than five seconds have passed and a
    // heartbeat may lie between the two sends.
    EXPECT_TRUE(peer.waitForReceived(0, [](const std::string& got) {
        int sent = 0;
        for (const std::string& body : TcpPeer::frameBodies(got))
            sent += json::parse(body).value("msgname", "") == "query_lottery_info_c2s";
        return sent == 2;
    }));
}

TEST_F(TcpClientTest, ALockOfTimeZeroLastsUntilItsAnswerArrives) {
    // The last argument lists the requests that this answer releases. It is needed because the
    // answer's name differs from the request's.
    client->regist("play_lottery_success_s2c", [](const json&) {}, {"play_lottery_c2s"});
    establish();
    lockedSend("play_lottery_c2s", 0);
    // Thirty seconds cover about ten runs of the expiry job yet stay below the 60 seconds of
    // silence after which the connection would count as lost.
    for (int i = 0; i < 30; ++i) advance(1000);
    EXPECT_TRUE(client->isLockMsg("play_lottery_c2s"));
    peerSends(0, message(0, "play_lottery_success_s2c"));
    ASSERT_TRUE(advanceUntil([&] { return !client->isLockMsg("play_lottery_c2s"); }));
}

TEST_F(TcpClientTest, ASendThatIsDroppedTakesNoLock) {
    client->startConnect("127.0.0.1", peer.port());
    // No pass has run since the start, so the socket is not connected. A lock of time zero taken
    // here would block the name for good, since no answer can come to a message that never left.
    lockedSend("query_lottery_info_c2s", 0);
    EXPECT_FALSE(client->isLockMsg("query_lottery_info_c2s")) << "not connected: nothing went out";
    EXPECT_FALSE(tcpServices->called("show MSG query_lottery_info_c2s"));
}

TEST_F(TcpClientTest, DisabledMessagesWaitAndArriveInOrderOnceEnabled) {
    std::vector<int> seen;
    network->AddHandler("notify_user_msg_s2c", [&](const json& m) { seen.push_back(m["n"].get<int>()); });
    establish();
    client->setMsgDealEnable(false);
    for (int n = 1; n <= 3; ++n) peerSends(0, message(0, "notify_user_msg_s2c", {{"n", n}}));
    // The pauses give the frames real time to arrive, so an empty list afterwards is due to the
    // switch and not to slow delivery.
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        advance(100);
    }
    EXPECT_TRUE(seen.empty());
    client->setMsgDealEnable(true);
    // A single pass must hand over all three waiting messages, in the order they were sent.
    advance(100);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST_F(TcpClientTest, AnActiveCloseSaysGoodbyeAndKeepsTheLocks) {
    establish();
    lockedSend("query_lottery_info_c2s", 0);
    client->close();
    EXPECT_TRUE(client->isClose());
    EXPECT_EQ(client->heartBeatJob(), 0);
    EXPECT_EQ(client->lockJob(), 0);
    EXPECT_TRUE(client->isLockMsg("query_lottery_info_c2s"));
    // Waiting for the end of the connection first means that everything the client wrote,
    // including the goodbye, has arrived before the names are compared.
    ASSERT_TRUE(peer.waitForEnd(0));
    EXPECT_EQ(peerNames(0), (std::vector<std::string>{"query_lottery_info_c2s", "user_exit_c2s"}));
    client->close();  // nothing to close

    client->startConnect("127.0.0.1", peer.port());
    advance(100);
    ASSERT_TRUE(peer.waitForConnections(2));
    peerSends(1, message(0, "server_day_init_s2c"));
    ASSERT_TRUE(advanceUntil([&] { return client->socket()->state() == CSocket::SOCKET_STATE_CONNECTED; }));
    // False marks a passive close, which leaves out user_exit_c2s; the default used above sends
    // it.
    client->close(false);
    ASSERT_TRUE(peer.waitForEnd(1));
    EXPECT_TRUE(peerReceived(1).empty()) << "a passive close sends nothing";
    EXPECT_TRUE(tcpServices->called("hide CONNECT_SERVER"));
}

TEST_F(TcpClientTest, ClosingWhileReconnectingLeavesNoIndicatorAndTheNextStartIsAFirstConnection) {
    establish();
    client->sendReconnect();
    ASSERT_TRUE(client->reconnecting());
    // Closes before any pass has run, so the client is still between the dropped connection and
    // the new one.
    client->close(false);
    EXPECT_FALSE(client->reconnecting());
    EXPECT_TRUE(tcpServices->called("hide RECONNECT_SERVER")) << "no spinner may stay on the screen";

    // The first connection already recorded startAuthLogin; without clearing, the wait below would
    // succeed at once and prove nothing.
    tcpServices->calls.clear();
    client->startConnect("127.0.0.1", peer.port());
    advance(100);
    ASSERT_TRUE(peer.waitForConnections(2));
    peerSends(1, message(0, "server_day_init_s2c"));
    // A start that still counted as a reconnect would report onNetWorkReConnect here and not begin
    // the sign-in.
    ASSERT_TRUE(advanceUntil([&] { return tcpServices->called("startAuthLogin"); }));
    EXPECT_NE(client->heartBeatJob(), 0) << "the heartbeat runs again";
}

TEST_F(TcpClientTest, AHandlerMayCloseTheClientWhileItsFramesAreDealt) {
    // The handler runs inside the client's own reading loop, so after each message the client must
    // notice that its connection may be gone.
    network->AddHandler("user_exit_s2c", [&](const json&) { client->close(false); });
    std::vector<json> later;
    network->AddHandler("notify_user_msg_s2c", [&](const json& m) { later.push_back(m); });
    establish();
    // Both frames are sent in one write so that the second can already be waiting when the first
    // one's handler closes the client.
    peer.send(0, TcpPeer::frame(message(0, "user_exit_s2c").dump()) +
                     TcpPeer::frame(message(0, "notify_user_msg_s2c").dump()));
    ASSERT_TRUE(advanceUntil([&] { return client->isClose(); }));
    EXPECT_TRUE(later.empty()) << "nothing is read from a closed connection";
    // One more pass after the close shows that no leftover job touches the closed connection.
    advance(100);
}

TEST_F(TcpClientTest, ASecondStartDropsTheFirstConnection) {
    establish();
    client->startConnect("127.0.0.1", peer.port());
    EXPECT_TRUE(peer.waitForEnd(0));
    advance(100);
    EXPECT_TRUE(peer.waitForConnections(2));
    // The second connection has not been greeted yet, so the first two jobs date from the first
    // one. A reader left over from the dropped connection would raise the count to four.
    EXPECT_EQ(global().schedulerMgr->jobCount(), 3u) << "the heartbeat, the lock expiry and one reader";
}

#ifdef LUMATIDE_TEST_IN_PROCESS_GAME_SERVER
// The client against the stand-in's TCP listener: greeting, heartbeats with their answers, a lost
// connection made again with the player taken back, and the goodbye.
TEST_F(TcpClientTest, TheStandInListenerCarriesTheSessionOfTheTransport) {
    game_server::TcpListenerOptions options;
    // Port zero lets the system choose a free port, which is read back through listener.port()
    // after the start.
    options.port = 0;
    game_server::TcpGameListener listener(options);
    ASSERT_TRUE(listener.start());
    std::vector<json> pushes;
    network->AddHandler("notify_user_msg_s2c", [&](const json& m) { pushes.push_back(m); });
    client->setAuthKey("stand-in-key");

    client->startConnect("127.0.0.1", listener.port());
    ASSERT_TRUE(advanceUntil([&] { return tcpServices->called("startAuthLogin"); }));
    const std::int64_t connectedAt = client->lastHeartBeatReceived();
    // Makes exactly one heartbeat due. The list of names at the end expects a single one, so the
    // waits that follow must not add up to another five-second period.
    advance(5000);
    ASSERT_TRUE(advanceUntil([&] { return client->lastHeartBeatReceived() > connectedAt; }))
        << "the heartbeat is answered";

    // The last argument asks for a deflated frame, and 300 equal letters shrink well, so the text
    // comes back whole only if the client inflates it.
    listener.push(message(0, "notify_user_msg_s2c", {{"text", std::string(300, 'w')}}), true);
    ASSERT_TRUE(advanceUntil([&] { return !pushes.empty(); }));
    EXPECT_EQ(pushes[0]["text"], std::string(300, 'w')) << "a deflated frame is inflated";

    listener.closeAll();
    ASSERT_TRUE(advanceUntil([&] { return client->reconnecting(); }));
    // Reported only after the listener has answered user_reconnect_c2s, so at this point the
    // request's lock must be gone too.
    ASSERT_TRUE(advanceUntil([&] { return tcpServices->called("onNetWorkReConnect"); }));
    EXPECT_FALSE(client->reconnecting());
    EXPECT_FALSE(client->isLockMsg("user_reconnect_c2s"));

    client->close();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits on real time because the listener notices the close independently of the test clock.
    // The deadline keeps a connection that stays open from hanging the test.
    while (listener.openCount() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::vector<std::string> names;
    for (const auto& r : listener.received()) names.push_back(r.message.value("msgname", ""));
    EXPECT_EQ(names, (std::vector<std::string>{"heart_beat_c2s", "user_reconnect_c2s", "user_exit_c2s"}));
    EXPECT_EQ(listener.received()[1].message["authkey"], "stand-in-key");
    // Connections are counted from zero, so 1 is the one made after closeAll, and the reconnect
    // request must have travelled on it.
    EXPECT_EQ(listener.received()[1].connection, 1u);
}
#endif

}  // namespace
