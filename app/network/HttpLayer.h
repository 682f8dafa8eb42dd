#pragma once
// The platform HTTP client as the transport sees it: a request goes out, its completion comes back
// later on the game thread. The transport holds one; tests give it a fake.
#include <cstdint>
#include <memory>

#include "engine/network/http_client.h"

class HttpLayer {
public:
    using RequestId = std::uint64_t;
    virtual ~HttpLayer() = default;
    // Starts `request`; its onComplete is called later, from the frame loop, never inside send.
    virtual RequestId send(engine::HttpRequest request) = 0;
    // Transfers not yet completed.
    virtual std::size_t activeCount() const = 0;
    // Ends a transfer that nobody waits for any more; its completion is never called.
    virtual void cancel(RequestId) {}
};

// The engine's HTTP client, pumped by the frame loop.
class EngineHttpLayer final : public HttpLayer {
public:
    RequestId send(engine::HttpRequest request) override { return client_.send(std::move(request)); }
    std::size_t activeCount() const override { return client_.activeCount(); }
    void cancel(RequestId id) override { client_.cancel(id); }
    engine::HttpClient& client() { return client_; }

private:
    engine::HttpClient client_;
};
