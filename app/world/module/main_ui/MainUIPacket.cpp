/*
 * Connects the lobby controller to its server messages in both directions. The constructor hands
 * packet_util a table that pairs each reply name with a controller method, and the senders pass a
 * request on with its fixed number and name. A new reply needs a row in the table and a matching
 * method on UICenterManager.
 */
#include "app/world/module/main_ui/MainUIPacket.h"

#include <utility>

#include "app/world/base/PacketUtil.h"
#include "app/world/module/main_ui/UICenterManager.h"

namespace {

// Each handler reads its fields by type, so a reply with a bad field never stops the reply's other
// messages from reaching their handlers.
constexpr packet_util::Reply<UICenterManager> kReplies[] = {
    {"user_enter_theme_success_s2c", &UICenterManager::recv_user_enter_theme_success_s2c},
    {"user_enter_theme_failed_s2c", &UICenterManager::recv_user_enter_theme_failed_s2c},
    {"user_theme_unlock_success_s2c", &UICenterManager::recv_user_theme_unlock_success_s2c},
    {"user_theme_unlock_failed_s2c", &UICenterManager::recv_user_theme_unlock_failed_s2c},
    {"query_lottery_info_success_s2c", &UICenterManager::recv_query_lottery_info_success_s2c},
    {"query_lottery_info_failed_s2c", &UICenterManager::recv_query_lottery_info_failed_s2c},
    {"notify_user_msg_s2c", &UICenterManager::recv_notify_user_msg_s2c},
};

}  // namespace

MainUIPacket::MainUIPacket(UICenterManager& manager, std::weak_ptr<const void> alive) {
    packet_util::registerReplies(manager, std::move(alive), kReplies);
}

void MainUIPacket::send_user_enter_theme_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    // The message is taken by value and moved on, so a caller that passes a copy keeps its own
    // unchanged. The number and the name identify the same request and have to be changed
    // together.
    packet_util::send(std::move(msg), 31, "user_enter_theme_c2s", isLock, http);
}

void MainUIPacket::send_user_theme_unlock_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    packet_util::send(std::move(msg), 37, "user_theme_unlock_c2s", isLock, http);
}

void MainUIPacket::send_query_lottery_info_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    packet_util::send(std::move(msg), 61, "query_lottery_info_c2s", isLock, http);
}
