/*
 * Runs engine::TcpSocket against a real peer on the loopback interface. A connection and its bytes
 * may take several polls to arrive, so the tests go through waitUntil, which repeats short waits,
 * and readUntil, which joins partial reads. Both stop looping after five seconds and return what
 * they have, leaving it to the caller's expectations to fail.
 */
#include "engine/network/tcp_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/tcp_peer.h"

namespace {

using testing_support::TcpPeer;

// Waits (a little at a time, as a frame loop would) until the socket reports something.
engine::TcpReadiness waitUntil(const engine::TcpSocket& socket, bool readable, bool writable) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    engine::TcpReadiness ready;
    while (std::chrono::steady_clock::now() < deadline) {
        ready = socket.wait(1);
        // A direction that was not asked for counts as met: with readable false and writable true,
        // only ready.writable decides.
        if ((!readable || ready.readable) && (!writable || ready.writable)) break;
    }
    return ready;
}

// Reads until `count` bytes have come or the stream has ended.
engine::TcpReadResult readUntil(engine::TcpSocket& socket, std::size_t count) {
    engine::TcpReadResult all;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline && all.data.size() < count && !all.closed) {
        waitUntil(socket, true, false);
        engine::TcpReadResult part = socket.readAvailable();
        // A part is added whole, so the result can hold more than count bytes.
        all.data += part.data;
        all.closed = part.closed;
        all.error = part.error;
    }
    return all;
}

TEST(TcpSocket, ConnectsToAPeerAndCarriesBytesBothWaysUntilThePeerCloses) {
    TcpPeer peer;
    engine::TcpSocket socket;
    ASSERT_TRUE(socket.connect("127.0.0.1", peer.port()));
    ASSERT_TRUE(socket.isOpen());
    // connect() may return while the attempt is still under way; the socket turning writable shows
    // that it is done.
    ASSERT_TRUE(waitUntil(socket, false, true).writable);
    ASSERT_TRUE(peer.waitForConnections(1));

    // A silent peer: writable, nothing to read, not closed.
    EXPECT_FALSE(socket.wait(1).readable);
    engine::TcpReadResult nothing = socket.readAvailable();
    EXPECT_TRUE(nothing.data.empty());
    EXPECT_FALSE(nothing.closed);

    // The length 9 is given because a plain C string would end at the zero byte after "ping".
    EXPECT_EQ(socket.write(std::string("ping\0pong", 9)), 9);
    EXPECT_TRUE(peer.waitForReceived(0, [](const std::string& got) { return got.size() == 9; }));
    EXPECT_EQ(peer.received(0), std::string("ping\0pong", 9));

    const std::string big(200000, 'x');  // more than one read takes
    peer.send(0, big);
    engine::TcpReadResult got = readUntil(socket, big.size());
    EXPECT_EQ(got.data, big);
    EXPECT_FALSE(got.closed);

    peer.send(0, "last");
    peer.close(0);
    // Asks for far more than the four bytes sent, so that the peer's close is what ends the loop.
    engine::TcpReadResult end = readUntil(socket, 1000);
    EXPECT_EQ(end.data, "last");
    EXPECT_TRUE(end.closed);
    EXPECT_EQ(end.error, "");
}

TEST(TcpSocket, AClosedPortEndsTheAttemptWithoutBytes) {
    engine::TcpSocket socket;
    std::string error;
    // A refusal may show in either of two places: connect() fails at once, or the attempt starts
    // and the failure arrives later as a readable socket whose read reports closed and an error.
    if (!socket.connect("127.0.0.1", testing_support::closedTcpPort(), &error)) {
        EXPECT_FALSE(error.empty());  // refused at once
        EXPECT_FALSE(socket.isOpen());
        return;
    }
    ASSERT_TRUE(waitUntil(socket, true, false).readable);
    engine::TcpReadResult read = socket.readAvailable();
    EXPECT_TRUE(read.data.empty());
    EXPECT_TRUE(read.closed);
    EXPECT_FALSE(read.error.empty());
}

TEST(TcpSocket, RefusesAddressesItCannotUse) {
    struct Case {
        const char* host;
        int port;
    };
    // Port 0 names no peer, 70000 is above the 16-bit limit of 65535, and the last host is empty.
    for (const Case& c : {Case{"127.0.0.1", 0}, Case{"127.0.0.1", 70000}, Case{"", 80}}) {
        engine::TcpSocket socket;
        std::string error;
        EXPECT_FALSE(socket.connect(c.host, c.port, &error)) << c.host << ":" << c.port;
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(socket.isOpen());
    }
}

TEST(TcpSocket, AClosedSocketIsNeverReadyAndCannotBeWritten) {
    engine::TcpSocket socket;
    const engine::TcpReadiness ready = socket.wait(1);
    EXPECT_FALSE(ready.readable);
    EXPECT_FALSE(ready.writable);
    EXPECT_EQ(socket.write("x"), -1);
    EXPECT_TRUE(socket.readAvailable().closed);
}

TEST(TcpSocket, WritingToAPeerThatHasGoneFailsWithoutASignal) {
    TcpPeer peer;
    engine::TcpSocket socket;
    ASSERT_TRUE(socket.connect("127.0.0.1", peer.port()));
    ASSERT_TRUE(waitUntil(socket, false, true).writable);
    ASSERT_TRUE(peer.waitForConnections(1));
    peer.close(0);
    readUntil(socket, 1);  // the end of the stream has arrived
    long result = 0;
    // A write can still succeed after the peer has gone, since it only fills the local send
    // buffer. The error comes once the peer's reset is back, hence up to 100 tries a millisecond
    // apart.
    for (int i = 0; i < 100 && result >= 0; ++i) {
        result = socket.write(std::string(1024, 'y'));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // An unhandled SIGPIPE would end the whole test program, so getting this far is part of the
    // check.
    EXPECT_EQ(result, -1);
}

TEST(TcpSocket, MovingHandsTheConnectionOver) {
    TcpPeer peer;
    engine::TcpSocket first;
    ASSERT_TRUE(first.connect("127.0.0.1", peer.port()));
    engine::TcpSocket second = std::move(first);
    // Reading the moved-from socket is intended: it must report itself closed, or two objects
    // would own one connection.
    EXPECT_FALSE(first.isOpen());
    EXPECT_TRUE(second.isOpen());
    ASSERT_TRUE(waitUntil(second, false, true).writable);
    EXPECT_EQ(second.write("moved"), 5);
    EXPECT_TRUE(peer.waitForReceived(0, [](const std::string& got) { return got == "moved"; }));
}

}  // namespace
