/*
 * Runs the relay in front of a small HTTP backend and checks what it captures: header lines
 * exactly as sent, one capture per request on a kept-alive connection, and plain text when the
 * client speaks TLS. The backend listens on its own thread, and its /echo handler takes the
 * capture by client port, target and body while the request is still open. Handler and test body
 * share the port and capture vectors under one mutex. A test must call startRelay before it sends,
 * because the backend has to be bound before the relay can be told its port.
 */
#include "game_server/lib/raw_capture_proxy.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "servers/game_server/support/raw_http.h"
#include "servers/game_server/support/temp_folder.h"

namespace game_server {
namespace {

using game_server_test::rawExchange;

// A small HTTP server behind the relay that notes the client port it saw for each request.
class CaptureBehindRelay : public ::testing::Test {
 protected:
  void startRelay(TlsContext tls = nullptr) {
    backend_.Post("/echo", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      // The handler runs on a server thread while the test body reads the same vectors, so both
      // sides hold the mutex.
      seenPorts_.push_back(static_cast<std::uint16_t>(request.remote_port));
      // As the game server does: the capture is taken while its request is handled.
      taken_.push_back(relay_->take(seenPorts_.back(), request.target, request.body));
      response.set_content("echo:" + request.body, "text/plain");
    });
    // A route whose requests the test never takes.
    backend_.Post("/other", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("", "text/plain");
    });
    // The port is bound before the listening thread starts, so its number is known here, and a
    // free port keeps parallel runs from colliding.
    const int port = backend_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    thread_ = std::thread([this] { backend_.listen_after_bind(); });
    while (!backend_.is_running()) {
      std::this_thread::yield();
    }
    RawCaptureProxy::Options options;
    options.upstreamPort = static_cast<std::uint16_t>(port);
    options.tls = std::move(tls);
    relay_ = std::make_unique<RawCaptureProxy>(options);
    std::string error;
    ASSERT_TRUE(relay_->start(&error)) << error;
  }

  void TearDown() override {
    // Null when a test ended before the relay was created.
    if (relay_) {
      relay_->stop();
    }
    backend_.stop();
    // Destroying a std::thread that is still joinable terminates the program, so it is joined
    // here, after stop() has ended the listening loop.
    if (thread_.joinable()) {
      thread_.join();
    }
  }

  httplib::Server backend_;
  std::thread thread_;
  std::unique_ptr<RawCaptureProxy> relay_;
  std::mutex mutex_;
  // Grows in step with taken_: the same index in both belongs to the same /echo request, and
  // /other adds to neither.
  std::vector<std::uint16_t> seenPorts_;
  std::vector<std::optional<CapturedRequest>> taken_;
};

TEST_F(CaptureBehindRelay, KeepsHeaderLinesAsSentAndInOrder) {
  startRelay();
  // The lines differ in spacing after the colon, in letter case and in having a value at all, so
  // any normalising by the relay would show in the comparison below.
  const std::string request =
      "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nserial:7\r\nc_version:\r\nZ-Last: 1\r\nsign:abc\r\nt:99\r\n"
      "Content-Length: 5\r\n\r\nhello";
  const auto response = rawExchange(relay_->port(), request);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status(), 200);
  EXPECT_EQ(response->body, "echo:hello");

  const auto captured = relay_->captured();
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_EQ(captured[0].requestLine, "POST /echo HTTP/1.1");
  EXPECT_EQ(captured[0].headerLines, (std::vector<std::string>{"Host: 127.0.0.1", "serial:7", "c_version:", "Z-Last: 1",
                                                               "sign:abc", "t:99", "Content-Length: 5"}));
  EXPECT_EQ(captured[0].body, "hello");

  // The server behind finds the capture by the client port it saw, once.
  std::lock_guard lock(mutex_);
  ASSERT_EQ(taken_.size(), 1u);
  ASSERT_TRUE(taken_[0]);
  EXPECT_EQ(taken_[0]->headerLines, captured[0].headerLines);
  // The handler has already taken this capture, so the same three values now find nothing,
  // although captured() still lists the request.
  EXPECT_FALSE(relay_->take(seenPorts_[0], "/echo", "hello"));
}

TEST_F(CaptureBehindRelay, SplitsRequestsOfOneKeptAliveConnection) {
  startRelay();
  httplib::Client client("127.0.0.1", relay_->port());
  client.set_keep_alive(true);
  for (const char* body : {"one", "two", "three"}) {
    const auto result = client.Post("/echo", body, "text/plain");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, std::string("echo:") + body);
  }
  const auto captured = relay_->captured();
  ASSERT_EQ(captured.size(), 3u);
  // The first and third captures share a connection, so the three bodies were cut out of one byte
  // stream.
  EXPECT_EQ(captured[0].connection, captured[2].connection);
  EXPECT_EQ(captured[1].body, "two");
  std::lock_guard lock(mutex_);
  // Every request reached the backend from the same relay port, so the port alone cannot tell them
  // apart; take() is given the target and body as well.
  for (const auto port : seenPorts_) {
    EXPECT_EQ(port, captured[0].upstreamLocalPort);
  }
}

// A request the server behind never takes (a route of its own, as the control commands have) must
// not lend its lines to the next request that comes through the same port.
TEST_F(CaptureBehindRelay, AnUntakenCaptureNeverAnswersForAnotherRequest) {
  startRelay();
  httplib::Client client("127.0.0.1", relay_->port());
  client.set_keep_alive(true);
  // This capture stays behind untaken on the connection; the differing session-id values show
  // which request's lines the next take() hands out.
  ASSERT_TRUE(client.Post("/other", httplib::Headers{{"session-id", "none"}}, "control", "text/plain"));
  ASSERT_TRUE(client.Post("/echo", httplib::Headers{{"session-id", "s-1"}}, "game", "text/plain"));
  std::lock_guard lock(mutex_);
  ASSERT_EQ(taken_.size(), 1u);
  ASSERT_TRUE(taken_[0]);
  EXPECT_NE(std::find(taken_[0]->headerLines.begin(), taken_[0]->headerLines.end(), "session-id: s-1"),
            taken_[0]->headerLines.end());
}

TEST_F(CaptureBehindRelay, EndsTlsAndCapturesThePlainRequest) {
  game_server_test::TempFolder folder;
  std::string error;
  const auto files = ensureCertificates(folder.path(), &error);
  ASSERT_TRUE(files) << error;
  startRelay(makeServerTlsContext(*files, &error));

  // Verification is on and trusts just the generated authority, so the request succeeds only if
  // the relay presents a certificate issued by it.
  httplib::Client client("https://localhost:" + std::to_string(relay_->port()));
  client.set_ca_cert_path(files->authority.c_str());
  client.enable_server_certificate_verification(true);
  const auto result = client.Post("/echo", httplib::Headers{{"serial", "12"}}, "secret", "text/plain");
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->body, "echo:secret");
  const auto captured = relay_->captured();
  ASSERT_EQ(captured.size(), 1u);
  // The backend speaks plain HTTP, so a readable body here and in the echo means that TLS ended
  // inside the relay.
  EXPECT_EQ(captured[0].body, "secret");
  EXPECT_NE(std::find(captured[0].headerLines.begin(), captured[0].headerLines.end(), "serial: 12"),
            captured[0].headerLines.end());
}

}  // namespace
}  // namespace game_server
