/*
 * Carries bytes over a TCP stream for a polling caller: connect() resolves the host and leaves the
 * attempt under way, wait() tells when the descriptor has something to read or room to write, and
 * readAvailable() and write() move what they can and return. They share one descriptor, where -1
 * means closed. A failed read or write is only reported; the descriptor stays held until close(),
 * a new connect(), a move assignment or the destructor.
 */
#include "engine/network/tcp_socket.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace engine {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

std::string errnoText(int code) { return std::strerror(code); }

bool makeNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

TcpSocket::~TcpSocket() { close(); }

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
TcpSocket::TcpSocket(TcpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    // Without this test a self-assignment would close the connection and keep -1.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool TcpSocket::connect(const std::string& host, int port, std::string* error) {
    // An earlier connection is dropped even when the new attempt then fails on its port.
    close();
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (port <= 0 || port > 65535) return fail("port " + std::to_string(port) + " is out of range");

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int resolved = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (resolved != 0 || !found) return fail("cannot resolve \"" + host + "\": " + ::gai_strerror(resolved));

    std::string problem = "no address";
    // The first address whose attempt starts is kept, so a refusal that arrives later does not
    // move on to the next address.
    for (addrinfo* address = found; address; address = address->ai_next) {
        const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0) {
            problem = "socket: " + errnoText(errno);
            continue;
        }
        if (!makeNonBlocking(fd)) {
            problem = "non-blocking mode: " + errnoText(errno);
            ::close(fd);
            continue;
        }
        const int noDelay = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        // EINPROGRESS is the usual answer of a non-blocking connect.
        if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0 || errno == EINPROGRESS) {
            fd_ = fd;
            break;
        }
        // The error text is made before ::close, which may change errno.
        problem = "connect: " + errnoText(errno);
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return fd_ >= 0 ? true : fail(problem);
}

TcpReadiness TcpSocket::wait(int timeoutMs) const {
    TcpReadiness ready;
    if (fd_ < 0) return ready;
    pollfd entry{fd_, POLLIN | POLLOUT, 0};
    int result = 0;
    do {
        // A negative time-out would make poll wait without end, so it becomes an immediate look.
        result = ::poll(&entry, 1, timeoutMs < 0 ? 0 : timeoutMs);
    } while (result < 0 && errno == EINTR);
    if (result <= 0) return ready;
    // A hang-up or error counts as readable so that the caller reads and learns the reason from
    // recv.
    ready.readable = (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    ready.writable = (entry.revents & POLLOUT) != 0;
    return ready;
}

TcpReadResult TcpSocket::readAvailable() {
    TcpReadResult result;
    if (fd_ < 0) {
        result.closed = true;
        result.error = "the socket is closed";
        return result;
    }
    char chunk[kReadChunk];
    for (;;) {
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got > 0) {
            result.data.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0) {
            // Bytes gathered before the close are returned together with it.
            result.closed = true;
            return result;
        }
        if (errno == EINTR) continue;
        // Nothing more has arrived; a connect still under way reads as nothing yet.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN) return result;
        result.closed = true;
        result.error = errnoText(errno);
        return result;
    }
}

long TcpSocket::write(std::string_view data) {
    if (fd_ < 0) return -1;
    std::size_t written = 0;
    while (written < data.size()) {
        // MSG_NOSIGNAL turns the SIGPIPE of a vanished peer into an ordinary error.
        const ssize_t put = ::send(fd_, data.data() + written, data.size() - written, MSG_NOSIGNAL);
        if (put > 0) {
            written += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        // A full send buffer ends the loop: if 6000 of 10000 bytes went, the caller gets 6000 and
        // must offer the other 4000 again.
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN)) break;
        return -1;
    }
    return static_cast<long>(written);
}

void TcpSocket::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace engine
