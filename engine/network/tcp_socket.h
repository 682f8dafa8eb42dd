#pragma once
// One non-blocking TCP connection (POSIX). Nothing here ever waits longer than the caller allows:
// connect only starts the attempt, the readiness wait has a time-out, reads take what has arrived and
// writes give what the socket takes at once.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

struct TcpReadiness {
    bool readable = false;  // bytes, a close or an error wait to be read
    bool writable = false;  // the socket takes bytes (after a connect: the attempt has ended)
};

struct TcpReadResult {
    std::string data;     // every byte that had arrived, in order
    bool closed = false;  // the peer closed the connection, or it failed (see error)
    std::string error;    // empty for an orderly close or none
};

class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Makes a non-blocking socket for the host's address and starts connecting to the port. False (with
    // the reason in `error`) when the address does not resolve, the socket cannot be made or the attempt
    // fails at once; the socket then stays closed. A numeric address never waits; a host name is
    // resolved by the system's resolver.
    bool connect(const std::string& host, int port, std::string* error = nullptr);
    bool isOpen() const { return fd_ >= 0; }

    // Waits at most `timeoutMs` milliseconds for the socket to become readable or writable. Nothing is
    // ready when the socket is closed or the wait fails.
    TcpReadiness wait(int timeoutMs) const;
    // Reads every byte the socket holds without waiting.
    TcpReadResult readAvailable();
    // Writes as much of `data` as the socket takes now and gives the count; -1 when the connection
    // has failed or the socket is closed. A peer that has gone raises no signal.
    long write(std::string_view data);
    void close();

private:
    int fd_ = -1;
};

}  // namespace engine
