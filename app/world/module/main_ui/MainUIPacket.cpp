#include "app/world/module/main_ui/MainUIPacket.h"

#include <exception>
#include <utility>

#include "app/Global.h"
#include "app/network/NetworkManagerInterface.h"
#include "app/world/module/main_ui/UICenterManager.h"
#include "engine/base/log.h"

namespace {

using Handler = void (UICenterManager::*)(const nlohmann::json&);

struct Reply {
    const char* name;
    Handler handler;
};

constexpr Reply kReplies[] = {
    {"user_enter_theme_success_s2c", &UICenterManager::recv_user_enter_theme_success_s2c},
    {"user_enter_theme_failed_s2c", &UICenterManager::recv_user_enter_theme_failed_s2c},
    {"user_theme_unlock_success_s2c", &UICenterManager::recv_user_theme_unlock_success_s2c},
    {"user_theme_unlock_failed_s2c", &UICenterManager::recv_user_theme_unlock_failed_s2c},
    {"query_lottery_info_success_s2c", &UICenterManager::recv_query_lottery_info_success_s2c},
    {"query_lottery_info_failed_s2c", &UICenterManager::recv_query_lottery_info_failed_s2c},
    {"notify_user_msg_s2c", &UICenterManager::recv_notify_user_msg_s2c},
};

void send(nlohmann::json msg, int msgid, const char* msgname, bool isLock, const EndpointRecord& http) {
    if (!msg.is_object()) msg = nlohmann::json::object();
    msg["msgid"] = msgid;
    msg["msgname"] = msgname;
    callMgr(global().networkMgr, "networkMgr:SendMsg",
            [&](NetworkManagerInterface& network) { network.SendMsg(msg, isLock, http); });
}

}  // namespace

MainUIPacket::MainUIPacket(UICenterManager& manager, std::weak_ptr<const void> alive) {
    callMgr(global().networkMgr, "networkMgr:AddHandler", [&](NetworkManagerInterface& network) {
        for (const Reply& reply : kReplies) {
            network.AddHandler(reply.name, [&manager, alive, reply](const nlohmann::json& msg) {
                if (alive.expired()) return;
                // A field of an unexpected type must not keep the reply's other messages from their handlers.
                try {
                    (manager.*reply.handler)(msg);
                } catch (const std::exception& e) {
                    engine::logError(std::string(reply.name) + ": not handled (" + e.what() + ")");
                }
            });
        }
    });
}

void MainUIPacket::send_user_enter_theme_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    send(std::move(msg), 31, "user_enter_theme_c2s", isLock, http);
}

void MainUIPacket::send_user_theme_unlock_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    send(std::move(msg), 37, "user_theme_unlock_c2s", isLock, http);
}

void MainUIPacket::send_query_lottery_info_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    send(std::move(msg), 61, "query_lottery_info_c2s", isLock, http);
}
