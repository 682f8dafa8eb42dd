#pragma once
// A bare TCP listener on a free loopback port that keeps every request exactly as its bytes arrived
// (request line, header lines in order, body) and answers each with the same canned bytes.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace network_test {

class RawListener {
public:
    explicit RawListener(std::string reply);
    ~RawListener();
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;

    std::uint16_t port() const { return port_; }
    // Each request up to the end of its body (by its Content-Length).
    std::vector<std::string> requests() const;

private:
    void serve();
    void handle(int connection);

    std::string reply_;
    std::uint16_t port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

// A loopback port on which nothing listens.
std::uint16_t closedPort();

// The header lines of a raw request (the request line first), without line ends.
std::vector<std::string> headLines(const std::string& request);

}  // namespace network_test
