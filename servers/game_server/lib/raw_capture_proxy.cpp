/*
 * Relays TCP connections from a loopback port to a server on another loopback port, optionally
 * ending TLS on the client side, and records the client's requests on the way. An accept thread
 * starts one thread per connection; relay moves bytes both ways and feeds the client's bytes to
 * RequestSplitter, whose results go through store. The server behind can then claim a request with
 * take, by the port the relay connected from. connectionsMutex_ guards the connection list and
 * capturesMutex_ the captures. stop wakes the threads through a pipe, joins them and only then
 * closes the shared descriptors.
 */
#include "game_server/lib/raw_capture_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>

#include <openssl/ssl.h>

namespace game_server {
namespace {

// Size of the relay's read buffer, and the most that goes into one SSL_write.
constexpr std::size_t kChunk = 16384;
constexpr std::size_t kMaxHead = 64 * 1024;  // a longer head is relayed but no longer captured
constexpr int kHandshakeTimeoutMs = 10000;

bool setNonBlocking(int fd) {
  // Read first, so that O_NONBLOCK is added to the flags already set and does not replace them.
  const int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

std::uint16_t localPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // Port 0 tells the caller that the address could not be read.
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char can hold, hence the
           // casts.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// "POST /game HTTP/1.1" -> "/game".
std::string_view requestTarget(std::string_view requestLine) {
  // No space gives an empty target; a single space gives everything after it.
  const auto start = requestLine.find(' ');
  if (start == std::string_view::npos) {
    return {};
  }
  const auto end = requestLine.find(' ', start + 1);
  return requestLine.substr(start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1);
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// Cuts the client's byte stream into requests: a head up to the blank line, then a body of
// Content-Length bytes.
class RequestSplitter {
 public:
  // Returns the requests that data completes, which may be none or several. After a head with
  // "Content-Length: 5", the bytes "helloGET" finish one request with body "hello" and leave "GET"
  // in buffer_ for the next call.
  std::vector<CapturedRequest> feed(std::string_view data) {
    std::vector<CapturedRequest> done;
    // After giving up, the start of the next request is unknown, so nothing more can be cut from
    // this stream.
    if (givenUp_) {
      return done;
    }
    buffer_.append(data);
    while (true) {
      if (!inBody_) {
        const auto end = buffer_.find("\r\n\r\n");
        if (end == std::string::npos) {
          givenUp_ = buffer_.size() > kMaxHead;
          break;
        }
        // Must run before the erase, because the head it gets is a view into buffer_.
        startRequest(std::string_view(buffer_).substr(0, end));
        buffer_.erase(0, end + 4);
        if (!current_.complete) {
          // startRequest clears complete on a Transfer-Encoding header, since such a body has no
          // length given ahead. The head is handed over alone and splitting stops.
          done.push_back(std::move(current_));
          givenUp_ = true;
          break;
        }
        inBody_ = true;
      }
      // A length of 0 passes at once, so a request without a body is done with its head. Otherwise
      // inBody_ makes the next feed go on from here without parsing the head again.
      if (buffer_.size() < bodyLength_) {
        break;
      }
      current_.body = buffer_.substr(0, bodyLength_);
      buffer_.erase(0, bodyLength_);
      inBody_ = false;
      done.push_back(std::move(current_));
      current_ = {};
    }
    return done;
  }

 private:
  void startRequest(std::string_view head) {
    current_ = {};
    bodyLength_ = 0;
    std::size_t start = 0;
    bool first = true;
    // The last line has no line break after it: end becomes head.size(), start moves past that,
    // and the loop ends.
    while (start <= head.size()) {
      auto end = head.find("\r\n", start);
      if (end == std::string_view::npos) {
        end = head.size();
      }
      const std::string_view line = head.substr(start, end - start);
      if (first) {
        current_.requestLine = line;
        first = false;
      } else {
        current_.headerLines.emplace_back(line);
        const auto colon = line.find(':');
        if (colon != std::string_view::npos) {
          const auto name = line.substr(0, colon);
          const auto value = trim(line.substr(colon + 1));
          if (equalsIgnoringCase(name, "content-length")) {
            bodyLength_ = std::strtoull(std::string(value).c_str(), nullptr, 10);
          } else if (equalsIgnoringCase(name, "transfer-encoding")) {
            current_.complete = false;
          }
        }
      }
      start = end + 2;
    }
  }

  std::string buffer_;
  CapturedRequest current_;
  std::size_t bodyLength_ = 0;
  bool inBody_ = false;
  bool givenUp_ = false;
};

}  // namespace

// Held by connections_ through a unique_ptr, so its address stays the same for its thread while
// the list changes. That thread itself frees ssl and closes both sockets.
struct RawCaptureProxy::Connection {
  std::uint64_t id = 0;
  int client = -1;
  int upstream = -1;
  SSL* ssl = nullptr;
  // Set by the connection's own thread and read by the accept thread, hence atomic.
  std::atomic<bool> finished{false};
  std::thread thread;
};

RawCaptureProxy::RawCaptureProxy(Options options) : options_(std::move(options)) {}

RawCaptureProxy::~RawCaptureProxy() { stop(); }

bool RawCaptureProxy::start(std::string* error) {
  // The errno text is taken before stop(), whose calls may change errno. stop() copes with a start
  // that got only part of the way.
  auto fail = [&](const std::string& what) {
    if (error) {
      *error = options_.name + ": " + what + ": " + std::strerror(errno);
    }
    stop();
    return false;
  };
  int wake[2];
  // Every poll in the accept loop and in the relays also watches the read end, so stop() can
  // interrupt a wait of any length.
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    return fail("cannot make a wake pipe");
  }
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) {
    return fail("cannot open a socket");
  }
  const int yes = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(options_.port);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return fail("cannot listen on port " + std::to_string(options_.port));
  }
  if (listen(listener_, 64) != 0) {
    return fail("cannot listen");
  }
  // With port 0 the system picks a free port, so the real one is read back from the socket.
  port_ = localPort(listener_);
  running_ = true;
  // Started last, because the loop uses listener_, wakeRead_ and running_ straight away.
  acceptThread_ = std::thread([this] { acceptLoop(); });
  return true;
}

void RawCaptureProxy::stop() {
  running_ = false;
  if (wakeWrite_ >= 0) {
    const char byte = 1;
    // The byte is never read, so the pipe stays readable and this one write wakes all the waiting
    // threads, not just the first.
    [[maybe_unused]] const auto written = write(wakeWrite_, &byte, 1);
  }
  // Joined before the list is taken: only the accept thread adds connections, so none can appear
  // after the swap.
  if (acceptThread_.joinable()) {
    acceptThread_.join();
  }
  std::list<std::unique_ptr<Connection>> connections;
  {
    std::lock_guard lock(connectionsMutex_);
    connections.swap(connections_);
  }
  for (auto& connection : connections) {
    if (connection->thread.joinable()) {
      connection->thread.join();
    }
  }
  // Closed after the threads have ended, since they poll these descriptors. The -1 lets stop() run
  // again, as it does from the destructor.
  for (int* fd : {&listener_, &wakeRead_, &wakeWrite_}) {
    if (*fd >= 0) {
      close(*fd);
      *fd = -1;
    }
  }
}

std::vector<CapturedRequest> RawCaptureProxy::captured() const {
  std::lock_guard lock(capturesMutex_);
  return captured_;
}

std::optional<CapturedRequest> RawCaptureProxy::take(std::uint16_t upstreamLocalPort, std::string_view target,
                                                     std::string_view body) {
  std::lock_guard lock(capturesMutex_);
  // The key is the relay's own port on the upstream connection, which the server behind sees as
  // its peer's port.
  const auto it = untaken_.find(upstreamLocalPort);
  if (it == untaken_.end()) {
    return std::nullopt;
  }
  auto& waiting = it->second;
  std::optional<CapturedRequest> found;
  // Requests ahead of the match are dropped: with /a and /b waiting, asking for /b returns it and
  // discards /a. Without a match the queue ends up empty.
  while (!waiting.empty() && !found) {
    CapturedRequest request = std::move(waiting.front());
    waiting.pop_front();
    if (requestTarget(request.requestLine) == target && request.body == body) {
      found = std::move(request);
    }
  }
  if (waiting.empty()) {
    untaken_.erase(it);
  }
  return found;
}

void RawCaptureProxy::forget(std::uint64_t connection) {
  std::lock_guard lock(capturesMutex_);
  for (auto it = untaken_.begin(); it != untaken_.end();) {
    // Compares the connection id and not the port, because a later connection can be given the
    // same port.
    it->second.remove_if([&](const CapturedRequest& request) { return request.connection == connection; });
    it = it->second.empty() ? untaken_.erase(it) : std::next(it);
  }
}

void RawCaptureProxy::clear() {
  std::lock_guard lock(capturesMutex_);
  captured_.clear();
  untaken_.clear();
}

void RawCaptureProxy::store(const CapturedRequest& request) {
  std::lock_guard lock(capturesMutex_);
  if (options_.keepHistory) {
    captured_.push_back(request);
  }
  // Queued for take whether or not history is kept; the history serves captured().
  untaken_[request.upstreamLocalPort].push_back(request);
}

void RawCaptureProxy::reapFinished() {
  std::lock_guard lock(connectionsMutex_);
  for (auto it = connections_.begin(); it != connections_.end();) {
    // Setting finished is the last thing the thread does, so this join is short even under the
    // lock.
    if ((*it)->finished) {
      (*it)->thread.join();
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

void RawCaptureProxy::acceptLoop() {
  while (running_) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    // The timeout lets finished connections be joined while no client arrives. After EINTR the
    // revents are still zero, so the loop just goes round again.
    if (poll(fds, 2, 1000) < 0 && errno != EINTR) {
      break;
    }
    reapFinished();
    if (fds[1].revents != 0 || !running_) {
      break;
    }
    if ((fds[0].revents & POLLIN) == 0) {
      continue;
    }
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      continue;
    }
    auto connection = std::make_unique<Connection>();
    connection->id = nextConnection_++;
    connection->client = client;
    Connection& ref = *connection;
    std::lock_guard lock(connectionsMutex_);
    connections_.push_back(std::move(connection));
    ref.thread = std::thread([this, &ref] {
      // A write to a peer that has gone must fail with EPIPE, not end the process.
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      // Needed for TLS: send takes MSG_NOSIGNAL, but SSL_write has no such flag. The mask applies
      // to this thread alone.
      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      relay(ref);
      forget(ref.id);
      // Comes before the sockets are closed, because SSL_shutdown still writes to the client;
      // SSL_free does not close the descriptor.
      if (ref.ssl) {
        SSL_shutdown(ref.ssl);  // a close_notify when the socket takes it; never waits
        SSL_free(ref.ssl);
        ref.ssl = nullptr;
      }
      for (int* fd : {&ref.client, &ref.upstream}) {
        if (*fd >= 0) {
          close(*fd);
          *fd = -1;
        }
      }
      ref.finished = true;
    });
  }
}

void RawCaptureProxy::relay(Connection& connection) {
  const int one = 1;
  setsockopt(connection.client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // A blocking socket could hold the thread inside a read or a handshake, where the wake pipe
  // cannot reach it.
  if (!setNonBlocking(connection.client)) {
    return;
  }

  // Waits until fd is ready for `events`; false when the relay is stopping or the wait timed out.
  auto waitFor = [this](int fd, short events, int timeoutMs) {
    pollfd fds[2] = {{fd, events, 0}, {wakeRead_, POLLIN, 0}};
    while (true) {
      const int ready = poll(fds, 2, timeoutMs);
      if (ready < 0 && errno == EINTR) {
        continue;
      }
      return ready > 0 && fds[1].revents == 0 && running_;
    }
  };

  SSL* ssl = nullptr;
  if (options_.tls) {
    // Also stored in the connection, so that the thread frees it whichever return below is taken.
    ssl = connection.ssl = SSL_new(options_.tls.get());
    if (!ssl) {
      return;
    }
    SSL_set_fd(ssl, connection.client);
    // One deadline covers the entire handshake, and a wait gets just the time left: 7000 ms once 3
    // seconds have gone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHandshakeTimeoutMs);
    while (true) {
      const int rc = SSL_accept(ssl);
      if (rc == 1) {
        break;
      }
      const int reason = SSL_get_error(ssl, rc);
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      const bool wait =
          (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) && left.count() > 0 &&
          waitFor(connection.client, reason == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, static_cast<int>(left.count()));
      if (!wait) {
        // A client that refuses the certificate ends here; that is its answer, not ours to fix.
        std::cerr << options_.name << ": TLS handshake ended: " << takeOpensslErrors() << "\n";
        return;
      }
    }
  }

  // Opened after the handshake, so a client that fails it causes no connection to the server. The
  // socket turns non-blocking only after connect, which could otherwise return before the
  // connection is made.
  connection.upstream = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(options_.upstreamPort);
  if (connection.upstream < 0 ||
      connect(connection.upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      !setNonBlocking(connection.upstream)) {
    std::cerr << options_.name << ": cannot reach the server behind: " << std::strerror(errno) << "\n";
    return;
  }
  setsockopt(connection.upstream, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // Read after connect, which is what assigns the local port.
  const std::uint16_t upstreamPort = localPort(connection.upstream);

  auto sendAll = [&](int fd, const char* data, std::size_t size) {
    // send may take only part of the data, so the loop goes on from where it stopped. A full
    // socket is waited for without a time limit, and stop() ends that wait.
    while (size > 0) {
      const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
      if (sent > 0) {
        data += sent;
        size -= static_cast<std::size_t>(sent);
      } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        if (!waitFor(fd, POLLOUT, -1)) {
          return false;
        }
      } else {
        return false;
      }
    }
    return true;
  };
  auto sendToClient = [&](const char* data, std::size_t size) {
    if (!ssl) {
      return sendAll(connection.client, data, size);
    }
    while (size > 0) {
      // OpenSSL wants an unfinished write repeated with the same data. data and size move only
      // after a success, so the retry passes the same arguments.
      const int written = SSL_write(ssl, data, static_cast<int>(std::min<std::size_t>(size, kChunk)));
      if (written > 0) {
        data += written;
        size -= static_cast<std::size_t>(written);
        continue;
      }
      const int reason = SSL_get_error(ssl, written);
      // A TLS write can also need to read, and a read to write, so the wait follows the reason and
      // not the call.
      if ((reason != SSL_ERROR_WANT_WRITE && reason != SSL_ERROR_WANT_READ) ||
          !waitFor(connection.client, reason == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, -1)) {
        return false;
      }
    }
    return true;
  };
  // Reads what the client sent: > 0 bytes, 0 when it closed, -1 when nothing is there yet.
  auto readClient = [&](char* buffer) -> long {
    if (!ssl) {
      const ssize_t got = recv(connection.client, buffer, kChunk, 0);
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return -1;
      }
      // A real error is reported as a close, since the relay ends in both cases.
      return got < 0 ? 0 : got;
    }
    const int got = SSL_read(ssl, buffer, static_cast<int>(kChunk));
    if (got > 0) {
      return got;
    }
    const int reason = SSL_get_error(ssl, got);
    return reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE ? -1 : 0;
  };

  RequestSplitter splitter;
  char buffer[kChunk];
  while (running_) {
    // Bytes that OpenSSL has already decrypted do not show up in poll. With some pending the poll
    // must not wait, or they would sit there until the next event.
    const bool buffered = ssl && SSL_pending(ssl) > 0;
    pollfd fds[3] = {{connection.client, POLLIN, 0}, {connection.upstream, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (poll(fds, 3, buffered ? 0 : -1) < 0 && errno != EINTR) {
      return;
    }
    if (fds[2].revents != 0) {
      return;
    }
    // Tests for any event and not just POLLIN, so that a hang-up or an error reaches the read and
    // ends the relay.
    if (buffered || fds[0].revents != 0) {
      const long got = readClient(buffer);
      if (got == 0) {
        return;
      }
      if (got > 0) {
        // Captured before forwarding, so the server behind finds the capture when it handles it.
        for (auto& request : splitter.feed(std::string_view(buffer, static_cast<std::size_t>(got)))) {
          request.connection = connection.id;
          request.upstreamLocalPort = upstreamPort;
          store(request);
        }
        // The bytes go on unchanged, even after the splitter has given up on the stream.
        if (!sendAll(connection.upstream, buffer, static_cast<std::size_t>(got))) {
          return;
        }
      }
    }
    if (fds[1].revents != 0) {
      const ssize_t got = recv(connection.upstream, buffer, kChunk, 0);
      // A close or a real error ends the relay; the other codes mean that there is nothing to read
      // yet.
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        return;
      }
      if (got > 0 && !sendToClient(buffer, static_cast<std::size_t>(got))) {
        return;
      }
    }
  }
}

}  // namespace game_server
