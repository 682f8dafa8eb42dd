#pragma once
// How a stand-in server program stops: SIGINT and SIGTERM are blocked before any thread starts, so
// every thread inherits the mask and only the main thread's sigwait sees them.
#include <pthread.h>

#include <csignal>

namespace stand_in {

inline sigset_t blockStopSignals() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);  // a peer that hangs up must not end the server
    return stopSignals;
}

// Returns once SIGINT or SIGTERM arrives.
inline void waitForStopSignal(const sigset_t& stopSignals) {
    int signal = 0;
    sigwait(&stopSignals, &signal);
}

}  // namespace stand_in
