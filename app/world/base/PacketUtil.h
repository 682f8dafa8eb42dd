#pragma once
// The two halves of every feature's packet class: registering the manager's reply handlers with the
// network manager, and stamping a request's id and name before handing it over.
#include <cstddef>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/Global.h"
#include "app/network/NetworkDefine.h"
#include "app/network/NetworkManagerInterface.h"

namespace packet_util {

template <class Manager>
struct Reply {
    const char* name;
    void (Manager::*handler)(const nlohmann::json&);
};

// Registers each reply name's handler, in table order; a handler reaches `manager` only while `alive`
// has not expired.
template <class Manager, std::size_t N>
void registerReplies(Manager& manager, std::weak_ptr<const void> alive, const Reply<Manager> (&replies)[N]) {
    callMgr(global().networkMgr, "networkMgr:AddHandler", [&](NetworkManagerInterface& network) {
        for (const Reply<Manager>& reply : replies) {
            network.AddHandler(reply.name, [&manager, alive, handler = reply.handler](const nlohmann::json& msg) {
                if (!alive.expired()) (manager.*handler)(msg);
            });
        }
    });
}

// Stamps msgid and msgname on the record and sends it; true when the network manager queued it.
inline bool send(nlohmann::json msg, int msgid, const char* msgname, bool isLock, const EndpointRecord& http) {
    msg["msgid"] = msgid;
    msg["msgname"] = msgname;
    return callMgr(
        global().networkMgr, "networkMgr:SendMsg",
        [&](NetworkManagerInterface& network) { return network.SendMsg(msg, isLock, http); }, false);
}

}  // namespace packet_util
