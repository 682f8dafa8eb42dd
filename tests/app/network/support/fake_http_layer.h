#pragma once
// An HTTP layer that records every request and completes it only when the test says so.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/network/HttpLayer.h"

namespace network_test {

class FakeHttpLayer : public HttpLayer {
public:
    struct Sent {
        RequestId id = 0;
        engine::HttpRequest request;
    };

    RequestId send(engine::HttpRequest request) override {
        RequestId id = ++lastId;
        sent.push_back({id, request});
        open[id] = std::move(request);
        return id;
    }
    std::size_t activeCount() const override { return open.size(); }
    // Noted only: a test may still complete the request, as a transfer finishing at that moment would.
    void cancel(RequestId id) override { cancelled.push_back(id); }

    // Completes a request with an answer: the status, the raw header block and the body.
    void answer(RequestId id, int status, const std::string& headerText, const std::string& body) {
        engine::HttpResponse response;
        response.id = id;
        response.status = status;
        response.headerText = "HTTP/1.1 " + std::to_string(status) + " X\r\n" + headerText + "\r\n";
        response.body = body;
        finish(id, response);
    }
    // Completes a request without an answer (a refused connection, the platform's time-out).
    void failWithoutAnswer(RequestId id) {
        engine::HttpResponse response;
        response.id = id;
        response.error = "Couldn't connect to server";
        response.errorCode = 7;
        finish(id, response);
    }
    const Sent& last() const { return sent.back(); }
    // The header lines of a request as the engine sends them.
    static std::vector<std::string> lines(const engine::HttpRequest& request) {
        std::vector<std::string> out;
        for (const auto& h : request.headers) out.push_back(h.name + ":" + h.value);
        return out;
    }

    std::vector<Sent> sent;
    std::map<RequestId, engine::HttpRequest> open;
    std::vector<RequestId> cancelled;
    RequestId lastId = 0;

private:
    void finish(RequestId id, const engine::HttpResponse& response) {
        auto it = open.find(id);
        if (it == open.end()) return;
        auto done = std::move(it->second.onComplete);
        open.erase(it);
        if (done) done(response);
    }
};

}  // namespace network_test
