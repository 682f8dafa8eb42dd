#pragma once
// A network manager that records what is sent and delivers the replies the test gives it, as one
// tick's dispatch would.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/network/NetworkManagerInterface.h"

namespace testing_support {

class FakeNetwork : public NetworkManagerInterface {
public:
    struct Sent {
        nlohmann::json msg;
        bool lock = true;
        std::optional<EndpointRecord> endpoint;
    };

    void StartHttpServer() override {}
    void SendMsg(const nlohmann::json& msg, std::optional<bool> isLock,
                 const std::optional<EndpointRecord>& http_conf) override {
        sent.push_back({msg, isLock.value_or(true), http_conf});
    }
    void AddHandler(const std::string& name, tolvan_pb::MsgHandler handler) override {
        handlers[name] = std::move(handler);
    }
    void removeAllMsgQueue() override {
        ++queueClears;
        sentAtQueueClear.push_back(sent.size());
    }

    // Delivers a reply message to the handler of its name, as a tick's dispatch does.
    void reply(const std::string& name, nlohmann::json fields = nlohmann::json::object()) {
        fields["msgname"] = name;
        auto it = handlers.find(name);
        ASSERT_NE(it, handlers.end()) << "no handler for " << name;
        auto handler = it->second;  // a handler may replace itself
        handler(fields);
    }
    std::vector<std::string> sentNames() const {
        std::vector<std::string> names;
        for (const auto& s : sent) names.push_back(s.msg.value("msgname", ""));
        return names;
    }
    const Sent& last() const { return sent.back(); }

    std::vector<Sent> sent;
    std::map<std::string, tolvan_pb::MsgHandler> handlers;
    int queueClears = 0;
    std::vector<std::size_t> sentAtQueueClear;  // how many messages had been sent at each clear
};

}  // namespace testing_support
