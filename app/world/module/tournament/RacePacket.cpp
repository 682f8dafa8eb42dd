/*
 * Connects message names to the manager's handlers and sends the two tournament requests through
 * the shared packet helpers. Replies are matched by name, requests go out with a numeric id and a
 * name.
 */
#include "app/world/module/tournament/RacePacket.h"

#include <utility>

#include "app/world/base/PacketUtil.h"
#include "app/world/module/tournament/RaceManager.h"

namespace {

// The strings have to match the reply names exactly, since they are the only key to a handler. A
// new reply needs a row here and a handler with the same signature.
constexpr packet_util::Reply<RaceManager> kReplies[] = {
    {"query_tournament_info_success_s2c", &RaceManager::recv_query_tournament_info_success_s2c},
    {"query_tournament_info_failed_s2c", &RaceManager::recv_query_tournament_info_failed_s2c},
    {"notify_tournament_info_s2c", &RaceManager::recv_notify_tournament_info_s2c},
    {"notify_tournament_prize_info_s2c", &RaceManager::recv_notify_tournament_prize_info_s2c},
    {"query_tournament_prize_info_success_s2c", &RaceManager::recv_query_tournament_prize_info_success_s2c},
    {"query_tournament_prize_info_failed_s2c", &RaceManager::recv_query_tournament_prize_info_failed_s2c},
};

}  // namespace

RacePacket::RacePacket(RaceManager& manager, std::weak_ptr<const void> alive) {
    packet_util::registerReplies(manager, std::move(alive), kReplies);
}

bool RacePacket::send_query_tournament_info_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    return packet_util::send(std::move(msg), 101, "query_tournament_info_c2s", isLock, http);
}

bool RacePacket::send_query_tournament_prize_info_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    return packet_util::send(std::move(msg), 106, "query_tournament_prize_info_c2s", isLock, http);
}
