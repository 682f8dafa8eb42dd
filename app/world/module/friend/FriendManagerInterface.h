#pragma once
// What the lobby calls on the friend manager (Global::friendMgr) before the friends service is part of
// the client. The field stays empty until then; callers go through callMgr. Every query record gets
// `opentype` 5012 from the manager.
#include <string>

#include <nlohmann/json.hpp>

class FriendManagerInterface {
public:
    virtual ~FriendManagerInterface() = default;
    // 68: the reply's friend ids replace the lobby data's m_ServerFriends.
    virtual void send_query_friend_c2s(nlohmann::json record) = 0;
    // 77, 80, 83, 74 with {start, offset, opentype}: their replies reach the bottom bar's modifyRankSuccess.
    virtual void send_query_friend_top_win_rank_c2s(nlohmann::json record) = 0;
    virtual void send_query_friend_blance_rank_c2s(nlohmann::json record) = 0;
    virtual void send_query_vip_rank_c2s(nlohmann::json record) = 0;
    virtual void send_query_friend_level_rank_c2s(nlohmann::json record) = 0;
    // 71 with {add_friendids, del_friendids, opentype}: the reply reaches the bottom bar's modifyFriendsSuccess.
    virtual void send_update_friend_c2s(nlohmann::json record) = 0;
    // A social invitation for the ids joined by ","; the bottom bar passes the empty text.
    virtual void invite_friends(const std::string& friendsToken) = 0;
};
