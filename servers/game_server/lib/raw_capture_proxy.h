#pragma once
// A capturing TCP relay on loopback: it forwards every byte between a client and an HTTP server
// behind it, and keeps each request's request line and header lines exactly as they arrived, in
// order (which an HTTP library's header map cannot show). With a TLS context it also ends TLS, so
// the bytes it keeps are the plain request.
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "game_server/lib/test_certificates.h"

namespace game_server {

struct CapturedRequest {
  std::uint64_t connection = 0;         // numbered in accept order
  std::uint16_t upstreamLocalPort = 0;  // the relay's side of the forwarded connection
  std::string requestLine;
  std::vector<std::string> headerLines;  // without line ends
  std::string body;
  bool complete = true;  // false when the body could not be delimited (chunked); capture then stops
};

class RawCaptureProxy {
 public:
  struct Options {
    std::uint16_t port = 0;          // 0: a free port
    std::uint16_t upstreamPort = 0;  // the server behind, on 127.0.0.1
    TlsContext tls;                  // set: clients speak TLS to the relay
    std::string name = "proxy";      // for log lines
    bool keepHistory = true;         // false: captures are only kept until taken
  };

  explicit RawCaptureProxy(Options options);
  ~RawCaptureProxy();
  RawCaptureProxy(const RawCaptureProxy&) = delete;
  RawCaptureProxy& operator=(const RawCaptureProxy&) = delete;

  bool start(std::string* error = nullptr);
  // Closes the listener and every relayed connection; joins all threads.
  void stop();
  std::uint16_t port() const { return port_; }

  // Every request captured so far, in arrival order (empty without keepHistory).
  std::vector<CapturedRequest> captured() const;
  // The untaken request with this target and body that went out on the forwarded connection whose
  // local port is this (the port the server behind sees as the client's). Older untaken requests
  // of that port are dropped: the server behind never asked for them (a route of its own, a
  // refused request), and a later connection reusing the port must not get their lines.
  std::optional<CapturedRequest> take(std::uint16_t upstreamLocalPort, std::string_view target, std::string_view body);
  void clear();

 private:
  struct Connection;
  void acceptLoop();
  void relay(Connection& connection);
  void store(const CapturedRequest& request);
  // Drops what a finished connection left untaken, before its port can be used again.
  void forget(std::uint64_t connection);
  void reapFinished();

  Options options_;
  std::uint16_t port_ = 0;
  int listener_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::atomic<bool> running_{false};
  std::thread acceptThread_;

  std::mutex connectionsMutex_;
  std::list<std::unique_ptr<Connection>> connections_;
  std::uint64_t nextConnection_ = 0;

  mutable std::mutex capturesMutex_;
  std::vector<CapturedRequest> captured_;
  std::map<std::uint16_t, std::list<CapturedRequest>> untaken_;
};

}  // namespace game_server
