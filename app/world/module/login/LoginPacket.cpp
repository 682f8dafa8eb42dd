#include "app/world/module/login/LoginPacket.h"

#include <utility>

#include "app/Global.h"
#include "app/network/NetworkManagerInterface.h"
#include "app/world/module/login/LoginManager.h"

namespace {

using Handler = void (LoginManager::*)(const nlohmann::json&);

struct Reply {
    const char* name;
    Handler handler;
};

constexpr Reply kReplies[] = {
    {"user_login_success_s2c", &LoginManager::recv_user_login_success_s2c},
    {"user_login_failed_s2c", &LoginManager::recv_user_login_failed_s2c},
    {"user_enter_lobby_success_s2c", &LoginManager::recv_user_enter_lobby_success_s2c},
    {"user_enter_lobby_failed_s2c", &LoginManager::recv_user_enter_lobby_failed_s2c},
    {"platform_bind_success_s2c", &LoginManager::recv_platform_bind_success_s2c},
    {"platform_bind_conflict_s2c", &LoginManager::recv_platform_bind_conflict_s2c},
    {"platform_bind_failed_s2c", &LoginManager::recv_platform_bind_failed_s2c},
    {"platform_bind_use_archive_success_s2c", &LoginManager::recv_platform_bind_use_archive_success_s2c},
    {"platform_bind_use_archive_failed_s2c", &LoginManager::recv_platform_bind_use_archive_failed_s2c},
};

}  // namespace

LoginPacket::LoginPacket(LoginManager& manager, std::weak_ptr<const void> alive) {
    callMgr(global().networkMgr, "networkMgr:AddHandler", [&](NetworkManagerInterface& network) {
        for (const Reply& reply : kReplies) {
            network.AddHandler(reply.name, [&manager, alive, handler = reply.handler](const nlohmann::json& msg) {
                if (!alive.expired()) (manager.*handler)(msg);
            });
        }
    });
}

void LoginPacket::send(nlohmann::json msg, int msgid, const char* msgname, bool isLock, const EndpointRecord& http) {
    msg["msgid"] = msgid;
    msg["msgname"] = msgname;
    callMgr(global().networkMgr, "networkMgr:SendMsg",
            [&](NetworkManagerInterface& network) { network.SendMsg(msg, isLock, http); });
}

void LoginPacket::send_user_login_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    send(std::move(msg), 4, "user_login_c2s", isLock, http);
}

void LoginPacket::send_user_enter_lobby_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    send(std::move(msg), 28, "user_enter_lobby_c2s", isLock, http);
}

void LoginPacket::send_platform_bind_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    send(std::move(msg), 21, "platform_bind_c2s", isLock, http);
}

void LoginPacket::send_platform_bind_use_archive_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    send(std::move(msg), 25, "platform_bind_use_archive_c2s", isLock, http);
}
