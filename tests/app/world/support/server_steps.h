#pragma once
// Steps a client run that talks to a stand-in server on loopback, on the test clock: a step waits
// (ten real seconds at most) until no request is on the wire, then lets one second pass and runs one
// frame, so a slow loopback answer never counts as a time-out.
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "app/Global.h"
#include "app/network/NetworkManager.h"
#include "engine/base/clock.h"
#include "engine/core/director.h"

namespace testing_support {

class ServerSteps {
public:
    explicit ServerSteps(engine::TestClock& clock) : clock_(clock) {}

    // The current run's transport, if any.
    static HttpClient* transport() {
        auto network = Global::hasCurrent() ? std::dynamic_pointer_cast<NetworkManager>(global().networkMgr) : nullptr;
        return network ? network->httpClient() : nullptr;
    }
    // Runs frames without letting time pass until the request on the wire has been answered; false
    // when that took more than ten seconds.
    bool awaitAnswer() {
        const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (HttpClient* client = transport()) {
            if (!client->currentRequest() || client->replyWaiting()) return true;
            if (std::chrono::steady_clock::now() > cap) return false;
            engine::Director::instance().mainLoop(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Once nothing waits for an answer, one second passes and a frame runs (a network tick).
    bool step() {
        const bool answered = awaitAnswer();
        clock_.advanceMillis(1000);
        engine::Director::instance().mainLoop(1.0f);
        return answered;
    }

private:
    engine::TestClock& clock_;
};

}  // namespace testing_support
