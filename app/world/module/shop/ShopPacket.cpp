/*
 * Links ShopManager to the network manager in both directions. Construction walks a table of reply
 * names and registers a handler for each, which forwards the message to the paired ShopManager
 * method. The send methods go through one helper that adds the message's number and name and
 * passes it on with the caller's lock flag and endpoint.
 */
#include "app/world/module/shop/ShopPacket.h"

#include <utility>

#include "app/Global.h"
#include "app/network/NetworkManagerInterface.h"
#include "app/world/module/shop/ShopManager.h"

namespace {

using Handler = void (ShopManager::*)(const nlohmann::json&);

// Pairs a reply's name with the member function that takes it; a further reply needs only another
// row in the table below.
struct Reply {
    const char* name;
    Handler handler;
};

constexpr Reply kReplies[] = {
    {"query_store_success_s2c", &ShopManager::recv_query_store_success_s2c},
    {"query_store_failed_s2c", &ShopManager::recv_query_store_failed_s2c},
    {"app_store_buy_success_s2c", &ShopManager::recv_app_store_buy_success_s2c},
    {"app_store_buy_failed_s2c", &ShopManager::recv_app_store_buy_failed_s2c},
    {"play_store_buy_success_s2c", &ShopManager::recv_play_store_buy_success_s2c},
    {"play_store_buy_failed_s2c", &ShopManager::recv_play_store_buy_failed_s2c},
};

// The message is taken by value, so the two added fields never reach the caller's object; they
// replace fields of the same name. The result is false when there is no network manager.
bool send(nlohmann::json msg, int msgid, const char* msgname, bool isLock, const EndpointRecord& http) {
    msg["msgid"] = msgid;
    msg["msgname"] = msgname;
    return callMgr(
        global().networkMgr, "networkMgr:SendMsg",
        [&](NetworkManagerInterface& network) { return network.SendMsg(msg, isLock, http); }, false);
}

}  // namespace

ShopPacket::ShopPacket(ShopManager& manager, std::weak_ptr<const void> alive) {
    callMgr(global().networkMgr, "networkMgr:AddHandler", [&](NetworkManagerInterface& network) {
        for (const Reply& reply : kReplies) {
            // The member pointer is copied into the handler, but the manager is held by reference,
            // so the token must be checked before each call.
            network.AddHandler(reply.name, [&manager, alive, handler = reply.handler](const nlohmann::json& msg) {
                if (!alive.expired()) (manager.*handler)(msg);
            });
        }
    });
}

bool ShopPacket::send_query_store_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    return send(std::move(msg), 52, "query_store_c2s", isLock, http);
}

bool ShopPacket::send_app_store_buy_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    return send(std::move(msg), 55, "app_store_buy_c2s", isLock, http);
}

// ShopManager relies on this result: on false it adds no report to its waiting list.
bool ShopPacket::send_play_store_buy_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    return send(std::move(msg), 58, "play_store_buy_c2s", isLock, http);
}
