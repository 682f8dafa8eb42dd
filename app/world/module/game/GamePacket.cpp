/*
 * Links the machine manager to the network layer. Building the object registers the manager's
 * reply handlers by message name, and each send function passes its record on with a fixed id and
 * name, leaving the lock flag and endpoint to the caller.
 */
#include "app/world/module/game/GamePacket.h"

#include <utility>

#include "app/world/base/PacketUtil.h"
#include "app/world/module/game/GameManager.h"

namespace {

// A new reply needs both a row here and a handler on GameManager. A renamed handler stops the
// build, but a mistyped message name does not.
constexpr packet_util::Reply<GameManager> kReplies[] = {
    {"user_theme_spin_success_s2c", &GameManager::recv_user_theme_spin_success_s2c},
    {"user_theme_spin_failed_s2c", &GameManager::recv_user_theme_spin_failed_s2c},
    {"query_mini_game_info_success_s2c", &GameManager::recv_query_mini_game_info_success_s2c},
    {"query_mini_game_info_failed_s2c", &GameManager::recv_query_mini_game_info_failed_s2c},
    {"play_mini_game_failed_s2c", &GameManager::recv_play_mini_game_failed_s2c},
    {"play_mini_game_success_s2c", &GameManager::recv_play_mini_game_success_s2c},
    {"notify_user_win_success_s2c", &GameManager::recv_notify_user_win_success_s2c},
    {"notify_user_win_failed_s2c", &GameManager::recv_notify_user_win_failed_s2c},
};

}  // namespace

GamePacket::GamePacket(GameManager& manager, std::weak_ptr<const void> alive) {
    // The manager is still being constructed at this point, so its handlers may only be registered
    // here, not called.
    packet_util::registerReplies(manager, std::move(alive), kReplies);
}

void GamePacket::send_user_theme_spin_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    packet_util::send(std::move(msg), 34, "user_theme_spin_c2s", isLock, http);
}

void GamePacket::send_query_mini_game_info_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    packet_util::send(std::move(msg), 46, "query_mini_game_info_c2s", isLock, http);
}

void GamePacket::send_play_mini_game_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    packet_util::send(std::move(msg), 49, "play_mini_game_c2s", isLock, http);
}

void GamePacket::send_notify_user_win_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    packet_util::send(std::move(msg), 120, "notify_user_win_c2s", isLock, http);
}
