/*
 * Sends the friend requests and ties each reply name to the manager method that handles it. The
 * senders keep no state and differ only in id and name, leaving the stamping and queueing to
 * packet_util; the table is read when the constructor registers it. Ids run in threes, a request
 * followed by its success and its failure: 68 is answered by 69 or 70, 71 by 72 or 73, and so on
 * up to 98 with 99 and 100. The packet has to be built before the first request goes out, or the
 * answer would find no handler.
 */
#include "app/world/module/friend/FriendPacket.h"

#include <utility>

#include "app/world/base/PacketUtil.h"
#include "app/world/module/friend/FriendManager.h"

namespace {

using M = FriendManager;

// The table holds names and no ids, so a string that differs from the reply's name by one letter
// would leave its handler unreached; "blance" has to stay spelled as it is. A new reply needs a
// row here as well as a method in the manager, with the same signature as the others.
constexpr packet_util::Reply<M> kReplies[] = {
    {"query_friend_success_s2c", &M::recv_query_friend_success_s2c},
    {"query_friend_failed_s2c", &M::recv_query_friend_failed_s2c},
    {"update_friend_success_s2c", &M::recv_update_friend_success_s2c},
    {"update_friend_failed_s2c", &M::recv_update_friend_failed_s2c},
    {"query_friend_level_rank_success_s2c", &M::recv_query_friend_level_rank_success_s2c},
    {"query_friend_level_rank_failed_s2c", &M::recv_query_friend_level_rank_failed_s2c},
    {"query_friend_top_win_rank_success_s2c", &M::recv_query_friend_top_win_rank_success_s2c},
    {"query_friend_top_win_rank_failed_s2c", &M::recv_query_friend_top_win_rank_failed_s2c},
    {"query_friend_blance_rank_success_s2c", &M::recv_query_friend_blance_rank_success_s2c},
    {"query_friend_blance_rank_failed_s2c", &M::recv_query_friend_blance_rank_failed_s2c},
    {"query_vip_rank_success_s2c", &M::recv_query_vip_rank_success_s2c},
    {"query_vip_rank_failed_s2c", &M::recv_query_vip_rank_failed_s2c},
    {"query_collect_info_success_s2c", &M::recv_query_collect_info_success_s2c},
    {"query_collect_info_failed_s2c", &M::recv_query_collect_info_failed_s2c},
    {"query_send_friends_success_s2c", &M::recv_query_send_friends_success_s2c},
    {"query_send_friends_failed_s2c", &M::recv_query_send_friends_failed_s2c},
    {"send_friend_gift_success_s2c", &M::recv_send_friend_gift_success_s2c},
    {"send_friend_gift_failed_s2c", &M::recv_send_friend_gift_failed_s2c},
    {"collect_friend_gift_success_s2c", &M::recv_collect_friend_gift_success_s2c},
    {"collect_friend_gift_failed_s2c", &M::recv_collect_friend_gift_failed_s2c},
    {"share_friend_success_s2c", &M::recv_share_friend_success_s2c},
    {"share_friend_failed_s2c", &M::recv_share_friend_failed_s2c},
};

}  // namespace

// `manager` is not owned, so `alive` must expire with it. This runs inside the manager's own
// constructor, before its windows are registered: the handlers are only recorded here, not called.
FriendPacket::FriendPacket(FriendManager& manager, std::weak_ptr<const void> alive) {
    packet_util::registerReplies(manager, std::move(alive), kReplies);
}

// As in the other senders, `msg` is taken by value and moved on, so a caller that still needs its
// record must pass a copy. A true result speaks of the queue alone; the server's verdict comes
// later as a success or failure reply.
bool FriendPacket::send_query_friend_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    return packet_util::send(std::move(msg), 68, "query_friend_c2s", isLock, http);
}

bool FriendPacket::send_update_friend_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    return packet_util::send(std::move(msg), 71, "update_friend_c2s", isLock, http);
}

bool FriendPacket::send_query_friend_level_rank_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    return packet_util::send(std::move(msg), 74, "query_friend_level_rank_c2s", isLock, http);
}

bool FriendPacket::send_query_friend_top_win_rank_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    return packet_util::send(std::move(msg), 77, "query_friend_top_win_rank_c2s", isLock, http);
}

bool FriendPacket::send_query_friend_blance_rank_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    return packet_util::send(std::move(msg), 80, "query_friend_blance_rank_c2s", isLock, http);
}

bool FriendPacket::send_query_vip_rank_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    return packet_util::send(std::move(msg), 83, "query_vip_rank_c2s", isLock, http);
}

bool FriendPacket::send_query_collect_info_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    return packet_util::send(std::move(msg), 86, "query_collect_info_c2s", isLock, http);
}

bool FriendPacket::send_query_send_friends_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    return packet_util::send(std::move(msg), 89, "query_send_friends_c2s", isLock, http);
}

bool FriendPacket::send_send_friend_gift_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    return packet_util::send(std::move(msg), 92, "send_friend_gift_c2s", isLock, http);
}

bool FriendPacket::send_collect_friend_gift_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    return packet_util::send(std::move(msg), 95, "collect_friend_gift_c2s", isLock, http);
}

bool FriendPacket::send_share_friend_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http) {
    return packet_util::send(std::move(msg), 98, "share_friend_c2s", isLock, http);
}
