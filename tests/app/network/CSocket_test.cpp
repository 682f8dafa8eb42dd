/*
 * Drives a client socket against a scripted TCP peer on loopback and checks its states, events and
 * frames. Two clocks are at work: the socket sees only the scheduler time handed to onUpdate,
 * while the waits for real network traffic use the steady clock. start_connect arms the reader,
 * the next step opens the connection, the first received bytes make it CONNECTED, and the step
 * after that hands the buffered frames to the callback. Most tests begin from establish(), which
 * stops just before that last step.
 */
#include "app/network/CSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/Global.h"
#include "app/world/manager/SchedulerManager.h"
#include "support/app_fixture.h"
#include "support/tcp_peer.h"

namespace {

using testing_support::TcpPeer;

// A socket to a scripted peer, stepped by hand with chosen scheduler times.
class CSocketTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The run and its scheduler must exist before a socket starts, because start_connect
        // places its reader job there.
        Global::beginRun().schedulerMgr = std::make_shared<SchedulerManager>();
        socket = std::make_unique<CSocket>([this](const std::string& body) { frames.push_back(body); });
        for (const char* name :
             {CSocket::EVENT_CONNECT_SUCCESE, CSocket::EVENT_CONNECT_RECONNECT, CSocket::EVENT_SOCKET_CLOSED})
            socket->addEventListener(name, [this](const SyncEventRecord& e) { events.push_back(e.name); });
    }
    void TearDown() override {
        // The socket goes first, while the base fixture it was built on still stands.
        socket.reset();
        AppTest::TearDown();
    }

    // Time limits are measured from the time given here, so a test can cross five seconds without
    // waiting for them.
    void step(std::int64_t at) { socket->onUpdate(0.1f, at); }
    // Steps at the same scheduler time until `done` holds (bytes on loopback take a moment); false after
    // five real seconds.
    bool stepUntil(std::int64_t at, const std::function<bool()>& done) {
        // The deadline is real time while the scheduler time stays at one value, so a slow
        // loopback cannot push the socket over its own connect limit. The condition is tested
        // before each step, so one that already holds costs no step.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            step(at);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Connects to the peer and has it send its first frame: the connection is established.
    void establish(std::int64_t at = kStart) {
        socket->start_connect("127.0.0.1", peer.port());
        step(at);
        // A failed ASSERT leaves only this helper; the calling test would carry on.
        ASSERT_EQ(socket->state(), CSocket::SOCKET_STATE_CONNECTING);
        ASSERT_TRUE(peer.waitForConnections(1));
        // Connecting alone is not enough: the state changes once bytes arrive. "hello" is still in
        // the read buffer when this returns, and the next step delivers it.
        peer.send(0, TcpPeer::frame("hello"));
        ASSERT_TRUE(stepUntil(at, [&] { return socket->state() == CSocket::SOCKET_STATE_CONNECTED; }));
    }

    static constexpr std::int64_t kStart = 1'000'000;
    TcpPeer peer;
    std::unique_ptr<CSocket> socket;
    std::vector<std::string> frames;
    std::vector<std::string> events;
};

TEST_F(CSocketTest, ASilentPeerIsAbandonedAfterMoreThanFiveSecondsAndANewSocketConnects) {
    socket->start_connect("127.0.0.1", peer.port());
    EXPECT_TRUE(socket->isReaderRunning());
    EXPECT_EQ(socket->state(), CSocket::SOCKET_STATE_CLOSED);
    step(kStart);
    EXPECT_EQ(socket->state(), CSocket::SOCKET_STATE_CONNECTING);
    EXPECT_EQ(socket->getConnectTime(), kStart);
    ASSERT_TRUE(peer.waitForConnections(1));

    // Fifty steps, the last one exactly at the limit; the comparison is strict, so only 5001 ms
    // gives up.
    for (std::int64_t t = kStart + 100; t <= kStart + CSocket::RECONNECT_TIME_MS; t += 100) step(t);
    EXPECT_EQ(socket->state(), CSocket::SOCKET_STATE_CONNECTING) << "exactly 5000 ms is not yet too long";
    EXPECT_TRUE(events.empty());

    step(kStart + CSocket::RECONNECT_TIME_MS + 1);
    EXPECT_EQ(events, std::vector<std::string>{"CONNECT_RECONNECT"});
    EXPECT_EQ(socket->state(), CSocket::SOCKET_STATE_CLOSED);
    EXPECT_EQ(socket->getConnectTime(), 0);
    EXPECT_EQ(socket->getReconnectCount(), 1);
    EXPECT_TRUE(peer.waitForEnd(0)) << "the abandoned socket is closed";

    step(kStart + 5101);
    EXPECT_EQ(socket->state(), CSocket::SOCKET_STATE_CONNECTING);
    EXPECT_TRUE(peer.waitForConnections(2)) << "the next attempt is made on the next tick";

    // This is called during a running attempt. Without arguments it keeps the address and port
    // given earlier and only the counter starts over.
    socket->start_connect();
    EXPECT_EQ(socket->getReconnectCount(), 0) << "a new start counts from 0 with the same address";
    EXPECT_EQ(socket->serverAddress(), "127.0.0.1");
    EXPECT_EQ(socket->serverPortNumber(), peer.port());
}

TEST_F(CSocketTest, TheFirstBytesEstablishTheConnectionAndTheirFramesArriveOnTheNextStep) {
    socket->start_connect("127.0.0.1", peer.port());
    step(kStart);
    ASSERT_TRUE(peer.waitForConnections(1));
    peer.send(0, TcpPeer::frame("first") + TcpPeer::frame("second"));
    ASSERT_TRUE(stepUntil(kStart + 100, [&] { return socket->state() == CSocket::SOCKET_STATE_CONNECTED; }));
    EXPECT_EQ(events, std::vector<std::string>{"CONNECT_SUCCESE"});
    EXPECT_TRUE(frames.empty()) << "bytes of the connect check wait in the buffer";

    step(kStart + 200);
    EXPECT_EQ(frames, (std::vector<std::string>{"first", "second"}));

    // A frame split across two sends waits for its end.
    const std::string third = TcpPeer::frame("third");
    // The frame is 2 + 1 + 5 = 8 bytes, so the first half holds the length, the flag and the "t".
    peer.send(0, third.substr(0, 4));
    ASSERT_TRUE(stepUntil(kStart + 300, [&] { return socket->buffer().getReadBuf().size() == 4; }));
    EXPECT_EQ(frames.size(), 2u);
    peer.send(0, third.substr(4));
    ASSERT_TRUE(stepUntil(kStart + 400, [&] { return frames.size() == 3; }));
    EXPECT_EQ(frames.back(), "third");
}

TEST_F(CSocketTest, APeerThatClosesAnEstablishedConnectionEndsItUntilTheNextStart) {
    establish();
    peer.close(0);
    ASSERT_TRUE(stepUntil(kStart + 100, [&] { return socket->state() == CSocket::SOCKET_STATE_CLOSED; }));
    EXPECT_EQ(events, (std::vector<std::string>{"CONNECT_SUCCESE", "SOCKET_CLOSED"}));
    // establish() left "hello" in the buffer, so it has to be handed on although the peer is
    // already gone.
    EXPECT_EQ(frames, std::vector<std::string>{"hello"}) << "what came before the close is handed on";

    // Twenty steps over 19 seconds, far more than the limit that makes an unanswered attempt
    // reconnect.
    for (std::int64_t t = kStart + 200; t < kStart + 20000; t += 1000) step(t);
    EXPECT_EQ(socket->state(), CSocket::SOCKET_STATE_CLOSED);
    EXPECT_EQ(peer.connectionCount(), 1u) << "no new attempt without start_connect";

    socket->start_connect();
    step(kStart + 20000);
    EXPECT_TRUE(peer.waitForConnections(2));
}

TEST_F(CSocketTest, FramesGoOutOnlyWhileConnectedWithTheirLengthBigEndian) {
    EXPECT_FALSE(socket->send("early")) << "not connected: dropped";
    establish();
    ASSERT_TRUE(socket->send("hello"));
    const std::string body(300, 'b');
    ASSERT_TRUE(socket->send(body));
    // The length counts the flag: 5 + 1 = 6 is 00 06, and 300 + 1 = 301 is 01 2d. The explicit
    // sizes are needed because the literals contain zero bytes, at which a plain conversion would
    // stop.
    const std::string expected = std::string("\x00\x06\x00hello", 8) + std::string("\x01\x2d\x00", 3) + body;
    ASSERT_TRUE(peer.waitForReceived(0, [&](const std::string& got) { return got.size() >= expected.size(); }));
    EXPECT_EQ(peer.received(0), expected);
}

TEST_F(CSocketTest, ABodyWhoseFrameLengthDoesNotFitSixteenBitsIsRefused) {
    establish();
    // With the flag the length would be 65536, one more than sixteen bits hold. A body of 65534
    // gives 65535, or ff ff, and 2 + 65535 = 65537 bytes on the wire.
    EXPECT_FALSE(socket->send(std::string(65535, 'x')));
    EXPECT_TRUE(logged("does not fit its 16-bit length"));
    const std::string largest(65534, 'y');
    ASSERT_TRUE(socket->send(largest));
    // Steps write whatever the socket did not take at once.
    ASSERT_TRUE(stepUntil(kStart + 100, [&] { return peer.received(0).size() >= 65537; }));
    const std::string got = peer.received(0);
    ASSERT_EQ(got.size(), 65537u);
    EXPECT_EQ(got.substr(0, 3), std::string("\xff\xff\x00", 3));
    EXPECT_EQ(got.substr(3), largest);
}

TEST_F(CSocketTest, DisabledFramesWaitAndThenArriveInOrder) {
    establish();
    // Takes "hello" out of the buffer first, so that the sizes below count only the new frames of
    // four bytes each.
    step(kStart + 100);
    ASSERT_EQ(frames.size(), 1u);
    // Disabling stops the handing out, not the reading: the buffer grows from 8 to 12 bytes while
    // the frame count stays at 1.
    socket->p_enable = false;
    peer.send(0, TcpPeer::frame("a") + TcpPeer::frame("b"));
    ASSERT_TRUE(stepUntil(kStart + 200, [&] { return socket->buffer().getReadBuf().size() == 8; }));
    peer.send(0, TcpPeer::frame("c"));
    ASSERT_TRUE(stepUntil(kStart + 300, [&] { return socket->buffer().getReadBuf().size() == 12; }));
    EXPECT_EQ(frames.size(), 1u);
    socket->p_enable = true;
    step(kStart + 400);
    EXPECT_EQ(frames, (std::vector<std::string>{"hello", "a", "b", "c"}));
}

TEST_F(CSocketTest, ARefusedConnectionRunsIntoTheTimeLimitWithoutEvents) {
    socket->start_connect("127.0.0.1", testing_support::closedTcpPort());
    // The first step opens the attempt at kStart, so the last one is exactly 5000 ms later and
    // still within the limit. The refusal itself changes neither state nor events.
    for (std::int64_t t = kStart; t <= kStart + CSocket::RECONNECT_TIME_MS; t += 100) step(t);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(socket->state(), CSocket::SOCKET_STATE_CONNECTING);
    step(kStart + CSocket::RECONNECT_TIME_MS + 100);
    EXPECT_EQ(events, std::vector<std::string>{"CONNECT_RECONNECT"});
}

TEST_F(CSocketTest, TheReaderJobRunsEveryTenthOfASecondEvenWhileTheSchedulerIsPaused) {
    SchedulerManager& scheduler = *global().schedulerMgr;
    socket->start_connect("127.0.0.1", peer.port());
    scheduler.pauseAndPurge();
    // One reader interval; the job then steps the socket with the scheduler's own time, which
    // becomes the connect time.
    clock.advanceMillis(100);
    scheduler.global_update(0.1f);
    EXPECT_EQ(socket->state(), CSocket::SOCKET_STATE_CONNECTING);
    EXPECT_EQ(socket->getConnectTime(), clock.nowMillis());

    socket->disConnect();
    EXPECT_FALSE(socket->isReaderRunning());
    EXPECT_EQ(scheduler.jobCount(), 0u);
    EXPECT_EQ(socket->state(), CSocket::SOCKET_STATE_CLOSED);
}

TEST_F(CSocketTest, AFrameHandlerMayDestroyTheSocket) {
    socket = std::make_unique<CSocket>([this](const std::string& body) {
        frames.push_back(body);
        // The reset comes last, so the handler uses nothing after the socket is gone.
        socket.reset();
    });
    socket->start_connect("127.0.0.1", peer.port());
    // Stepping goes through a raw pointer because the handler empties the unique_ptr while
    // onUpdate is still running. onUpdate must therefore touch no member once the callback has
    // destroyed the socket, and "two" is lost with the buffer. After the final step the pointer
    // dangles and is not used again.
    CSocket* raw = socket.get();
    raw->onUpdate(0.1f, kStart);
    ASSERT_TRUE(peer.waitForConnections(1));
    peer.send(0, TcpPeer::frame("one") + TcpPeer::frame("two"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (raw->state() != CSocket::SOCKET_STATE_CONNECTED && std::chrono::steady_clock::now() < deadline)
        raw->onUpdate(0.1f, kStart + 100);
    raw->onUpdate(0.1f, kStart + 200);
    EXPECT_FALSE(socket);
    EXPECT_EQ(frames, std::vector<std::string>{"one"});
}

}  // namespace
