#pragma once
// The stand-in's TCP game stream on loopback. Frames in both directions are a two-byte big-endian
// length of what follows, a zip flag (1 = the body is a zlib stream) and one JSON message body.
//
// On every new connection it greets with "server_day_init_s2c" (its unix time as "timestamp"), which
// is what makes the client count the connection as established. It answers "heart_beat_c2s" with
// "heart_beat_s2c" (the client's "time" and its own milliseconds as "stime"), "user_reconnect_c2s"
// with "user_reconnect_s2c", and closes the connection on "user_exit_c2s". Every message received is
// kept on record.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace game_server {

struct TcpListenerOptions {
  std::uint16_t port = 8006;  // 0 = a free port
  bool greet = true;          // false: a peer that accepts and says nothing
  bool answerHeartbeats = true;
};

// One frame of the stream around a body.
std::string tcpFrame(const std::string& body, bool deflate = false);

class TcpGameListener {
 public:
  struct Received {
    std::size_t connection = 0;  // counted from 0 in order of acceptance
    nlohmann::json message;      // null for a frame that was not one JSON object
  };

  explicit TcpGameListener(TcpListenerOptions options);
  ~TcpGameListener();
  TcpGameListener(const TcpGameListener&) = delete;
  TcpGameListener& operator=(const TcpGameListener&) = delete;

  bool start(std::string* error = nullptr);
  void stop();
  std::uint16_t port() const;

  std::size_t connectionCount() const;
  std::size_t openCount() const;
  std::vector<Received> received() const;
  // Sends a message to every open connection, deflated when asked.
  void push(const nlohmann::json& message, bool deflate = false);
  // Sends raw bytes to every open connection.
  void pushBytes(const std::string& bytes);
  // Ends every open connection.
  void closeAll();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace game_server
