#pragma once
// What the rest of the client calls on the network manager (Global::networkMgr).
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/network/NetworkDefine.h"
#include "app/proto/msg_dispatcher.h"

class NetworkManagerInterface {
public:
    virtual ~NetworkManagerInterface() = default;
    // Creates the HTTP client and registers the network manager's jobs.
    virtual void StartHttpServer() = 0;
    // Sends a message record (msgid, msgname and its fields) to the endpoint; an absent lock flag
    // means true. Dropped unless the game state is GAMING and the client exists. True when the request
    // was queued; false when it was dropped or could not be framed.
    virtual bool SendMsg(const nlohmann::json& msg, std::optional<bool> isLock,
                         const std::optional<EndpointRecord>& http_conf) = 0;
    // Stores the handler of a reply message name; a later one replaces it.
    virtual void AddHandler(const std::string& RcvMsgName, tolvan_pb::MsgHandler RcvFunc) = 0;
    // Empties the request queue (the request in flight and its reply are left alone).
    virtual void removeAllMsgQueue() = 0;
};
