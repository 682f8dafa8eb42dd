/*
 * Links the sign-in manager to the message layer in both directions. The constructor registers the
 * kReplies table, which leads each reply name to a LoginManager handler, and the send methods pair
 * a request with its fixed id and name before passing it to packet_util.
 */
#include "app/world/module/login/LoginPacket.h"

#include <utility>

#include "app/Global.h"
#include "app/world/base/PacketUtil.h"
#include "app/world/module/login/LoginManager.h"

namespace {

// A new reply needs a row here and a LoginManager member that takes the message as const JSON. A
// name without a row reaches no handler of this manager.
constexpr packet_util::Reply<LoginManager> kReplies[] = {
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

// This runs inside LoginManager's constructor, so the manager is not complete yet: it may be
// registered here but not called.
LoginPacket::LoginPacket(LoginManager& manager, std::weak_ptr<const void> alive) {
    packet_util::registerReplies(manager, std::move(alive), kReplies);
}

// The record is taken by value and moved on, so callers give theirs up; isLock and the endpoint
// pass through unchanged.
void LoginPacket::send(nlohmann::json msg, int msgid, const char* msgname, bool isLock, const EndpointRecord& http) {
    packet_util::send(std::move(msg), msgid, msgname, isLock, http);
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
