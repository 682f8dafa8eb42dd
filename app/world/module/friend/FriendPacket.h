#pragma once
// The friend messages 68 to 100 on the game endpoint: one sender per request and the registration of
// the manager's 22 reply handlers.
#include <memory>

#include <nlohmann/json.hpp>

#include "app/network/NetworkDefine.h"

class FriendManager;

class FriendPacket {
public:
    // Registers the manager's handlers of 69, 70, 72, 73, ... 99 and 100, in that order; they reach it
    // only while `alive` has not expired.
    FriendPacket(FriendManager& manager, std::weak_ptr<const void> alive);

    // Each stamps its id and name on the record and hands it over; true when the network manager queued it.
    bool send_query_friend_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
    bool send_update_friend_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
    bool send_query_friend_level_rank_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
    bool send_query_friend_top_win_rank_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
    bool send_query_friend_blance_rank_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
    bool send_query_vip_rank_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
    bool send_query_collect_info_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
    bool send_query_send_friends_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
    bool send_send_friend_gift_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
    bool send_collect_friend_gift_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
    // 98: nothing sends it; the server defines no fields for it.
    bool send_share_friend_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
};
