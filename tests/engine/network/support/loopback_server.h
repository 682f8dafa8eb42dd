/*
 * The constructor returns only once the server is running, so a test can send its first request as
 * soon as it holds the object, and the destructor stops the server before joining its thread.
 */
#pragma once
// Runs an httplib server (plain or TLS) on a free loopback port in its own thread.
#include <httplib.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <thread>

namespace network_test {

class LoopbackServer {
public:
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {
        // A TLS server that could not load its certificate or key shows up as invalid here.
        if (!server_->is_valid()) throw std::runtime_error("the test server could not be made");
        int port = server_->bind_to_any_port("127.0.0.1");
        if (port <= 0) throw std::runtime_error("the test server could not bind");
        port_ = static_cast<std::uint16_t>(port);
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::yield();
    }
    ~LoopbackServer() {
        // stop() makes listen_after_bind() return; without it the join would never end.
        server_->stop();
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return port_; }
    httplib::Server& server() { return *server_; }

private:
    std::unique_ptr<httplib::Server> server_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace network_test
