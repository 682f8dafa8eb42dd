/*
 * Runs a small TCP server on one background thread that accepts connections, cuts the byte stream
 * into frames, records each message and answers a few of them by name. start() opens the loopback
 * socket and launches the thread; stop() wakes it, joins it and closes what is left. Other threads
 * read the records or push data through the public methods, which share the connection list with
 * the serving thread under one mutex. Connections are marked closed but never removed, so their
 * indexes and addresses stay good for the listener's whole life.
 */
#include "game_server/lib/tcp_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

namespace game_server {
namespace {

using nlohmann::json;

// compressBound gives the largest size the result can have; compress2 then sets `size` to the real
// one, and the string is cut to it.
std::string deflateBody(const std::string& body) {
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(body.data()),
                static_cast<uLong>(body.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

// Inflates in 4096-byte steps until zlib reports something other than Z_OK. A truncated stream
// ends in a buffer error and a corrupt one in a data error; both give an empty string, which then
// fails to parse as JSON and is recorded as a null message.
std::string inflateBody(const std::string& body) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return {};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  stream.avail_in = static_cast<uInt>(body.size());
  std::string out;
  char chunk[4096];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - stream.avail_out);
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END ? out : std::string();
}

long long nowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL keeps a vanished peer from
// killing the process with SIGPIPE; a failed send is dropped here, and the serving thread learns
// of the lost connection from its own recv().
void sendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t put = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (put <= 0) return;
    sent += static_cast<std::size_t>(put);
  }
}

}  // namespace

std::string tcpFrame(const std::string& body, bool deflate) {
  const std::string stored = deflate ? deflateBody(body) : body;
  // The length counts the flag byte too: a plain 300-byte body gives n = 301, so the frame starts
  // 0x01 0x2d 0x00 and is 303 bytes long.
  const std::size_t n = stored.size() + 1;
  std::string out;
  out += static_cast<char>((n >> 8) & 0xff);
  out += static_cast<char>(n & 0xff);
  out += static_cast<char>(deflate ? 1 : 0);
  return out + stored;
}

struct TcpGameListener::Impl {
  struct Connection {
    int fd = -1;
    std::size_t index = 0;
    std::string buffer;
    bool open = true;
  };

  explicit Impl(TcpListenerOptions given) : options(given) {}

  TcpListenerOptions options;
  int listener = -1;
  int wake[2] = {-1, -1};
  std::uint16_t port = 0;
  std::thread thread;
  mutable std::mutex mutex;
  bool stopping = false;
  std::vector<std::unique_ptr<Connection>> connections;
  std::vector<Received> received;

  void greet(Connection& c) {
    if (!options.greet) return;
    sendAll(c.fd, tcpFrame(json{{"msgid", 0},
                                {"msgname", "server_day_init_s2c"},
                                {"timestamp", static_cast<long long>(std::time(nullptr))}}
                               .dump()));
  }

  // Handles the whole frames in the connection's buffer; false when the connection is to end.
  bool handleFrames(Connection& c) {
    for (;;) {
      // Two length bytes and the flag are needed before a frame can be judged; a shorter rest
      // waits in the buffer for the next read.
      if (c.buffer.size() < 3) return true;
      const std::size_t n = (static_cast<unsigned char>(c.buffer[0]) << 8) | static_cast<unsigned char>(c.buffer[1]);
      // A zero length has not even a flag byte, so only the two length bytes are skipped; going on
      // would make `n - 1` below wrap around.
      if (n == 0) {
        c.buffer.erase(0, 2);
        continue;
      }
      if (c.buffer.size() < 2 + n) return true;
      const bool deflated = c.buffer[2] == 1;
      std::string body = c.buffer.substr(3, n - 1);
      c.buffer.erase(0, 2 + n);
      if (deflated) body = inflateBody(body);
      json message = json::parse(body, nullptr, false);
      if (!message.is_object()) message = nullptr;
      // Recorded before any answer is sent, so a frame that is not a JSON object and the exit
      // message itself are on record too.
      received.push_back({c.index, message});
      if (message.is_null()) continue;
      const std::string name = message.value("msgname", "");
      if (name == "heart_beat_c2s" && options.answerHeartbeats) {
        // The client's "time" goes back as it came, whatever its type, or as null if it was
        // absent.
        sendAll(c.fd, tcpFrame(json{{"msgid", 0},
                                    {"msgname", "heart_beat_s2c"},
                                    {"time", message.value("time", json())},
                                    {"stime", nowMillis()}}
                                   .dump()));
      } else if (name == "user_reconnect_c2s") {
        sendAll(c.fd, tcpFrame(json{{"msgid", 0}, {"msgname", "user_reconnect_s2c"}}.dump()));
      } else if (name == "user_exit_c2s") {
        // Frames already buffered behind the exit message are neither handled nor recorded.
        return false;
      }
    }
  }

  // Runs only on the serving thread, or in stop() once that thread has been joined, so no
  // descriptor is closed while poll() or recv() is using it.
  void end(Connection& c) {
    if (!c.open) return;
    c.open = false;
    ::close(c.fd);
    c.fd = -1;
  }

  void serve() {
    for (;;) {
      std::vector<pollfd> watched{{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
      std::vector<Connection*> open;
      {
        // The lock covers only the making of the list and is released before poll(), so callers
        // can push or read records while the thread waits.
        std::lock_guard lock(mutex);
        if (stopping) return;
        for (auto& c : connections) {
          if (c->open) {
            watched.push_back({c->fd, POLLIN, 0});
            open.push_back(c.get());
          }
        }
      }
      if (::poll(watched.data(), watched.size(), 200) < 0) continue;
      if (watched[0].revents) {
        char drain[16];
        [[maybe_unused]] ssize_t ignored = ::read(wake[0], drain, sizeof drain);
      }
      std::lock_guard lock(mutex);
      if (watched[1].revents & POLLIN) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          auto c = std::make_unique<Connection>();
          c->fd = fd;
          // Taken before the connection is added: the first gets 0, the second 1, and closed ones
          // still count.
          c->index = connections.size();
          greet(*c);
          connections.push_back(std::move(c));
        }
      }
      // `open[i]` belongs to `watched[i + 2]`, as the wake pipe and the listening socket hold the
      // first two places. A connection accepted just above is in neither list and is first polled
      // in the next round.
      for (std::size_t i = 0; i < open.size(); ++i) {
        if (!watched[i + 2].revents || !open[i]->open) continue;
        char chunk[8192];
        const ssize_t got = ::recv(open[i]->fd, chunk, sizeof chunk, 0);
        // Zero is the peer's orderly end, a negative value an error; either closes the connection
        // and drops an unfinished frame.
        if (got <= 0) {
          end(*open[i]);
          continue;
        }
        open[i]->buffer.append(chunk, static_cast<std::size_t>(got));
        if (!handleFrames(*open[i])) end(*open[i]);
      }
    }
  }

  void wakeUp() {
    const char one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wake[1], &one, 1);
  }
};

TcpGameListener::TcpGameListener(TcpListenerOptions options) : impl_(std::make_unique<Impl>(options)) {}

TcpGameListener::~TcpGameListener() { stop(); }

bool TcpGameListener::start(std::string* error) {
  Impl& im = *impl_;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    if (im.listener >= 0) ::close(im.listener);
    im.listener = -1;
    return false;
  };
  im.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (im.listener < 0) return fail("the TCP listener has no socket");
  const int reuse = 1;
  ::setsockopt(im.listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(im.options.port);
  socklen_t length = sizeof address;
  if (::bind(im.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(im.listener, 16) != 0 ||
      ::getsockname(im.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return fail("the TCP listener cannot listen on port " + std::to_string(im.options.port));
  }
  // Read back from the socket, because with port 0 the system picks the number. It is set before
  // the thread starts and not changed after, so port() needs no lock.
  im.port = ntohs(address.sin_port);
  if (::pipe2(im.wake, O_CLOEXEC) != 0) return fail("the TCP listener has no wake pipe");
  im.thread = std::thread([&im] { im.serve(); });
  return true;
}

void TcpGameListener::stop() {
  Impl& im = *impl_;
  // Without a running thread there is nothing to stop, which lets the destructor call this again
  // after an explicit stop().
  if (!im.thread.joinable()) return;
  {
    std::lock_guard lock(im.mutex);
    im.stopping = true;
  }
  // The flag is set before the wake byte is written, so the woken thread finds it at the top of
  // its loop instead of waiting out the 200 ms poll. The join must come after the lock is
  // released, since the thread needs the mutex to see the flag.
  im.wakeUp();
  im.thread.join();
  for (auto& c : im.connections) im.end(*c);
  ::close(im.listener);
  ::close(im.wake[0]);
  ::close(im.wake[1]);
  im.listener = -1;
}

std::uint16_t TcpGameListener::port() const { return impl_->port; }

std::size_t TcpGameListener::connectionCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections.size();
}

std::size_t TcpGameListener::openCount() const {
  std::lock_guard lock(impl_->mutex);
  std::size_t open = 0;
  for (const auto& c : impl_->connections) open += c->open ? 1 : 0;
  return open;
}

std::vector<TcpGameListener::Received> TcpGameListener::received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

void TcpGameListener::push(const json& message, bool deflate) { pushBytes(tcpFrame(message.dump(), deflate)); }

// Holding the mutex through the sends keeps these bytes from landing in the middle of an answer
// the serving thread is writing.
void TcpGameListener::pushBytes(const std::string& bytes) {
  std::lock_guard lock(impl_->mutex);
  for (auto& c : impl_->connections) {
    if (c->open) sendAll(c->fd, bytes);
  }
}

void TcpGameListener::closeAll() {
  // The serving thread reads the end of each stream and closes it there.
  std::lock_guard lock(impl_->mutex);
  // shutdown() leaves the descriptor open, so its number cannot be reused while the serving thread
  // may still be polling it; openCount() falls only once that thread has seen the end.
  for (auto& c : impl_->connections) {
    if (c->open) ::shutdown(c->fd, SHUT_RDWR);
  }
}

}  // namespace game_server
