/*
 * Ties the card messages to their manager: the constructor registers a table of reply names with
 * their handler methods, and two thin senders pass a JSON body on under a fixed id and name. The
 * class keeps no state of its own.
 */
#include "app/world/module/CollectCard/CardPacket.h"

#include <utility>

#include "app/world/base/PacketUtil.h"
#include "app/world/module/CollectCard/CollectCardManager.h"

namespace {

// A reply reaches its handler through its row here, so a new reply needs a row as well as a method
// on the manager.
constexpr packet_util::Reply<CollectCardManager> kReplies[] = {
    {"query_card_info_success_s2c", &CollectCardManager::recv_query_card_info_success_s2c},
    {"query_card_info_failed_s2c", &CollectCardManager::recv_query_card_info_failed_s2c},
    {"collect_card_group_reward_success_s2c", &CollectCardManager::recv_collect_card_group_reward_success_s2c},
    {"collect_card_group_reward_failed_s2c", &CollectCardManager::recv_collect_card_group_reward_failed_s2c},
};

}  // namespace

CardPacket::CardPacket(CollectCardManager& manager, std::weak_ptr<const void> alive) {
    packet_util::registerReplies(manager, std::move(alive), kReplies);
}

bool CardPacket::send_query_card_info_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    return packet_util::send(std::move(msg), 40, "query_card_info_c2s", isLock, http);
}

bool CardPacket::send_collect_card_group_reward_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    return packet_util::send(std::move(msg), 43, "collect_card_group_reward_c2s", isLock, http);
}
