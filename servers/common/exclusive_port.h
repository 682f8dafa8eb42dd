#pragma once
// cpp-httplib opens its listening sockets with SO_REUSEPORT, so a second server on a busy port binds
// without complaint and the kernel splits the requests between the two. A stand-in refuses a port in
// use instead; SO_REUSEADDR alone still lets a restarted one take its port back from TIME_WAIT.
#include <httplib.h>
#include <sys/socket.h>

namespace stand_in {

inline void refuseBusyPorts(httplib::Server& server) {
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

}  // namespace stand_in
