/*
 * Runs the TCP listener in the test process and talks to it over real loopback sockets.
 * FrameClient gathers the incoming bytes and cuts them into frames, while outgoing frames are
 * built with the server's own tcpFrame(). A test starts a listener on a free port, connects, takes
 * the greeting off the stream and then checks both sides: the answers the client reads and the
 * messages the listener says it received. The two sides run independently, so the waits are
 * bounded by deadlines.
 */
#include "game_server/lib/tcp_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using game_server::TcpGameListener;
using nlohmann::json;

// A blocking loopback client that collects whole frames.
class FrameClient {
 public:
  // A failed connection is kept in connected_ for the test to assert on, since a constructor
  // cannot return a result.
  explicit FrameClient(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~FrameClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  // MSG_NOSIGNAL keeps a write to a connection the listener has closed from killing the test
  // process with SIGPIPE.
  void send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // The next frame's message; null after `wait` or at the end of the stream.
  json next(std::chrono::milliseconds wait = std::chrono::seconds(2)) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      if (buffer_.size() >= 2) {
        // The length is big-endian and counts the marker byte as well as the body. Bytes 00 03, a
        // marker and "{}" give n = 3: the body is the 2 bytes from index 3, and 5 bytes leave the
        // buffer. Without the unsigned casts, bytes from 0x80 up would turn negative where char is
        // signed.
        const std::size_t n = (static_cast<unsigned char>(buffer_[0]) << 8) | static_cast<unsigned char>(buffer_[1]);
        if (buffer_.size() >= 2 + n) {
          const std::string body = buffer_.substr(3, n - 1);
          buffer_.erase(0, 2 + n);
          return json::parse(body, nullptr, false);
        }
      }
      // Tested after the buffer, so whole frames that arrived before the close are still handed
      // out.
      if (std::chrono::steady_clock::now() > deadline || ended_) return nullptr;
      pollfd entry{fd_, POLLIN, 0};
      // Waits in steps of 50 ms so that the deadline is looked at again even when nothing arrives.
      if (::poll(&entry, 1, 50) <= 0) continue;
      char chunk[4096];
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
      if (got <= 0) {
        ended_ = true;
      } else {
        buffer_.append(chunk, static_cast<std::size_t>(got));
      }
    }
  }
  // Reads one frame at most, so take the expected frames with next() first. A frame still waiting
  // would be returned and dropped before the end of the stream is seen.
  bool ended() {
    next();
    return ended_;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool ended_ = false;
  std::string buffer_;
};

json msg(const std::string& name, json fields = json::object()) {
  fields["msgid"] = 0;
  fields["msgname"] = name;
  return fields;
}

// Port 0 lets the system choose a free port, which the tests then ask for with port().
std::unique_ptr<TcpGameListener> started(game_server::TcpListenerOptions options = {}) {
  options.port = 0;
  auto listener = std::make_unique<TcpGameListener>(options);
  EXPECT_TRUE(listener->start());
  return listener;
}

TEST(TcpGameListener, GreetsAnswersTheHeartbeatAndTheReconnectAndKeepsWhatItReceived) {
  auto listener = started();
  FrameClient client(listener->port());
  ASSERT_TRUE(client.connected());
  const json greeting = client.next();
  EXPECT_EQ(greeting["msgname"], "server_day_init_s2c");
  EXPECT_TRUE(greeting["timestamp"].is_number_integer());

  client.send(game_server::tcpFrame(msg("heart_beat_c2s", {{"time", 123}}).dump()));
  const json beat = client.next();
  EXPECT_EQ(beat["msgname"], "heart_beat_s2c");
  EXPECT_EQ(beat["time"], 123);
  EXPECT_TRUE(beat["stime"].is_number_integer());

  client.send(game_server::tcpFrame(msg("user_reconnect_c2s", {{"playerid", 7}}).dump(), true));
  EXPECT_EQ(client.next()["msgname"], "user_reconnect_s2c") << "a deflated frame is read too";
  // This gets no reply, so the next frame the client reads is the pushed one. It still counts as
  // received, as the third entry with a null message.
  client.send(game_server::tcpFrame("not json"));

  listener->push(msg("notify_user_msg_s2c", {{"text", "hi"}}));
  EXPECT_EQ(client.next()["text"], "hi");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // No answer marks the moment the bad frame has been read, so the test polls until it shows up or
  // two seconds pass.
  while (listener->received().size() < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto received = listener->received();
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[1].message["playerid"], 7);
  EXPECT_TRUE(received[2].message.is_null());
}

TEST(TcpGameListener, TheExitMessageEndsTheConnectionAndCloseAllEndsTheRest) {
  auto listener = started();
  FrameClient leaving(listener->port());
  FrameClient staying(listener->port());
  // Both greetings are read first, since ended() would otherwise stop at the greeting.
  leaving.next();
  staying.next();
  leaving.send(game_server::tcpFrame(msg("user_exit_c2s").dump()));
  EXPECT_TRUE(leaving.ended());
  // Still 2 after one client has left, so the count takes in connections that have ended.
  EXPECT_EQ(listener->connectionCount(), 2u);
  listener->closeAll();
  EXPECT_TRUE(staying.ended());
}

TEST(TcpGameListener, ASilentListenerSaysNothing) {
  game_server::TcpListenerOptions options;
  options.greet = false;
  options.answerHeartbeats = false;
  auto listener = started(options);
  FrameClient client(listener->port());
  // Silence is the expected result and costs the full wait, hence 300 ms instead of the default
  // two seconds.
  EXPECT_TRUE(client.next(std::chrono::milliseconds(300)).is_null());
  client.send(game_server::tcpFrame(msg("heart_beat_c2s").dump()));
  EXPECT_TRUE(client.next(std::chrono::milliseconds(300)).is_null());
  // The message is recorded though unanswered. The wait just above gave the listener time to read
  // it.
  EXPECT_EQ(listener->received().size(), 1u);
}

}  // namespace
