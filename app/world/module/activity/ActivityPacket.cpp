/*
 * Ties the bonus message to its manager: replies are looked up by name in a table of
 * ActivityManager handlers, and plays go out through packet_util.
 */
#include "app/world/module/activity/ActivityPacket.h"

#include <utility>

#include "app/world/base/PacketUtil.h"
#include "app/world/module/activity/ActivityManager.h"

namespace {

// Keyed by message name; a new reply needs a row here and a public handler on ActivityManager.
constexpr packet_util::Reply<ActivityManager> kReplies[] = {
    {"play_lottery_failed_s2c", &ActivityManager::recv_play_lottery_failed_s2c},
    {"play_lottery_success_s2c", &ActivityManager::recv_play_lottery_success_s2c},
};

}  // namespace

ActivityPacket::ActivityPacket(ActivityManager& manager, std::weak_ptr<const void> alive) {
    packet_util::registerReplies(manager, std::move(alive), kReplies);
}

bool ActivityPacket::send_play_lottery_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    return packet_util::send(std::move(msg), 64, "play_lottery_c2s", isLock, http);
}
