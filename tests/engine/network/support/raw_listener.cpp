/*
 * Handles one connection at a time on a single thread: accept, read one request, record it, send
 * the canned reply, close. The thread sleeps in poll on both the listening socket and a pipe, and
 * the destructor writes one byte to that pipe to end it. The list of requests grows while a test
 * may be reading it, so a mutex guards it.
 */
#include "raw_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace network_test {
namespace {

int listenOnLoopback(std::uint16_t& port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("no socket");
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads back which one it chose.
    address.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
        close(fd);
        throw std::runtime_error("cannot listen on loopback");
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

RawListener::RawListener(std::string reply) : reply_(std::move(reply)) {
    listener_ = listenOnLoopback(port_);
    if (pipe(wake_) != 0) throw std::runtime_error("no pipe");
    thread_ = std::thread([this] { serve(); });
}

RawListener::~RawListener() {
    char stop = 1;
    (void)!write(wake_[1], &stop, 1);
    thread_.join();
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
}

std::vector<std::string> RawListener::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void RawListener::serve() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) return;
        // The pipe is checked before the listener, so a stop wins over a connection that arrives
        // with it.
        if (fds[1].revents) return;
        int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) continue;
        handle(connection);
        close(connection);
    }
}

void RawListener::handle(int connection) {
    std::string data;
    char buffer[4096];
    size_t wanted = std::string::npos;
    for (;;) {
        pollfd fd{connection, POLLIN, 0};
        // Five seconds of silence end the request; what has come so far is still recorded and
        // answered.
        if (poll(&fd, 1, 5000) <= 0) break;
        ssize_t got = read(connection, buffer, sizeof buffer);
        if (got <= 0) break;
        data.append(buffer, static_cast<size_t>(got));
        size_t headEnd = data.find("\r\n\r\n");
        if (headEnd == std::string::npos) continue;
        if (wanted == std::string::npos) {
            size_t length = 0;
            for (const auto& line : headLines(data))
                if (line.rfind("Content-Length:", 0) == 0) length = std::strtoul(line.c_str() + 15, nullptr, 10);
            // A blank line found at offset 50 with Content-Length 10 gives 50 + 4 + 10 = 64 bytes.
            // Without a length the request ends with its head.
            wanted = headEnd + 4 + length;
        }
        if (data.size() >= wanted) break;
    }
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(data);
    }
    (void)!write(connection, reply_.data(), reply_.size());
}

std::uint16_t closedPort() {
    std::uint16_t port = 0;
    close(listenOnLoopback(port));
    return port;
}

std::vector<std::string> headLines(const std::string& request) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = request.find("\r\n", start);
        // An empty line, where end equals start, closes the head, so the body after it is not
        // split into lines.
        if (end == std::string::npos || end == start) break;
        lines.push_back(request.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace network_test
