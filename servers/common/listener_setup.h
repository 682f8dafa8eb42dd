#pragma once
// How a stand-in's HTTP listeners are opened.
#include <httplib.h>
#include <sys/socket.h>

namespace stand_in {

// cpp-httplib opens its listening sockets with SO_REUSEPORT, so a second server on a busy port binds
// without complaint and the kernel splits the requests between the two. A stand-in refuses a port in
// use instead; SO_REUSEADDR alone still lets a restarted one take its port back from TIME_WAIT.
// Replies go out at once: cpp-httplib writes a reply's head and body apart, and with Nagle's rule on
// the body then waits for the peer's delayed acknowledgement (about 40 ms a request on loopback).
inline void setUpListener(httplib::Server& server) {
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_tcp_nodelay(true);
}

}  // namespace stand_in
