#pragma once
// A scripted TCP peer on a free loopback port: it accepts every connection, keeps every byte each one
// sends, and sends or closes on the test's word. A background thread does the accepting and reading;
// sends go out from the test's thread.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class TcpPeer {
public:
    TcpPeer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) throw std::runtime_error("the test peer has no socket");
        const int reuse = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the test peer cannot listen");
        port_ = ntohs(address.sin_port);
        if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("the test peer has no wake pipe");
        thread_ = std::thread([this] { serve(); });
    }
    ~TcpPeer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake();
        thread_.join();
        for (auto& c : connections_)
            if (c->fd >= 0) ::close(c->fd);
        ::close(listener_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    std::uint16_t port() const { return port_; }

    std::size_t connectionCount() const {
        std::lock_guard lock(mutex_);
        return connections_.size();
    }
    // Waits until the peer has accepted `count` connections; false after `timeout`.
    bool waitForConnections(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return connections_.size() >= count; });
    }
    // Everything connection `index` has sent so far.
    std::string received(std::size_t index) const {
        std::lock_guard lock(mutex_);
        return index < connections_.size() ? connections_[index]->received : std::string();
    }
    // Waits until connection `index` has sent bytes that satisfy `done`; false after `timeout`.
    bool waitForReceived(std::size_t index, const std::function<bool(const std::string&)>& done,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout,
                                 [&] { return index < connections_.size() && done(connections_[index]->received); });
    }
    // Whether connection `index` has ended (the client closed it, or the peer did).
    bool ended(std::size_t index) const {
        std::lock_guard lock(mutex_);
        return index < connections_.size() && connections_[index]->ended_;
    }
    bool waitForEnd(std::size_t index, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout,
                                 [&] { return index < connections_.size() && connections_[index]->ended_; });
    }
    // Sends bytes on connection `index` (blocking until the kernel took them all).
    void send(std::size_t index, const std::string& bytes) {
        int fd = -1;
        {
            std::lock_guard lock(mutex_);
            if (index < connections_.size()) fd = connections_[index]->fd;
        }
        if (fd < 0) throw std::runtime_error("the test peer has no such connection");
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t put = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (put <= 0) throw std::runtime_error("the test peer could not send");
            sent += static_cast<std::size_t>(put);
        }
    }
    // Ends connection `index` from the peer's side (the client reads the end of the stream).
    void close(std::size_t index) {
        std::lock_guard lock(mutex_);
        if (index < connections_.size() && connections_[index]->fd >= 0) ::shutdown(connections_[index]->fd, SHUT_RDWR);
    }

    // A frame of the transport: the two-byte big-endian length of the flag and the body, the flag, the body.
    static std::string frame(const std::string& body, unsigned char flag = 0) {
        const std::size_t n = body.size() + 1;
        std::string out;
        out.push_back(static_cast<char>((n >> 8) & 0xff));
        out.push_back(static_cast<char>(n & 0xff));
        out.push_back(static_cast<char>(flag));
        return out + body;
    }
    // The frame bodies in `bytes`, in order (an incomplete last frame is left out).
    static std::vector<std::string> frameBodies(const std::string& bytes) {
        std::vector<std::string> bodies;
        std::size_t at = 0;
        while (at + 2 <= bytes.size()) {
            const std::size_t n =
                (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]);
            if (n == 0 || at + 2 + n > bytes.size()) break;
            bodies.push_back(bytes.substr(at + 3, n - 1));
            at += 2 + n;
        }
        return bodies;
    }

private:
    struct Connection {
        int fd = -1;
        std::string received;
        bool ended_ = false;
    };

    void wake() {
        const char one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wake_[1], &one, 1);
    }

    void serve() {
        for (;;) {
            std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            std::vector<Connection*> open;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
                for (auto& c : connections_)
                    if (!c->ended_) {
                        watched.push_back({c->fd, POLLIN, 0});
                        open.push_back(c.get());
                    }
            }
            if (::poll(watched.data(), watched.size(), 200) < 0) continue;
            if (watched[0].revents) {
                char drain[16];
                [[maybe_unused]] ssize_t ignored = ::read(wake_[0], drain, sizeof drain);
            }
            if (watched[1].revents & POLLIN) {
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    auto c = std::make_unique<Connection>();
                    c->fd = fd;
                    std::lock_guard lock(mutex_);
                    connections_.push_back(std::move(c));
                    changed_.notify_all();
                }
            }
            for (std::size_t i = 0; i < open.size(); ++i) {
                if (!watched[i + 2].revents) continue;
                char chunk[4096];
                const ssize_t got = ::recv(open[i]->fd, chunk, sizeof chunk, 0);
                std::lock_guard lock(mutex_);
                if (got > 0)
                    open[i]->received.append(chunk, static_cast<std::size_t>(got));
                else
                    open[i]->ended_ = true;
                changed_.notify_all();
            }
        }
    }

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Connection>> connections_;
    bool stopping_ = false;
};

// A loopback port on which nothing listens.
inline std::uint16_t closedTcpPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace testing_support
