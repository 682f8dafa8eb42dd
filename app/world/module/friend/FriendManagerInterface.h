#pragma once
// What the lobby and the friend windows call on the friend manager (Global::friendMgr); callers go
// through callMgr, so a run without the manager only logs. Every query record gets `opentype` 5012 from
// the manager.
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
    // 86 (no fields): the reply's gifts reach the open inbox's query_collect_back.
    virtual void send_query_collect_info_c2s(nlohmann::json record) = 0;
    // 89 with {opentype, sendtype 1}: the reply's targets reach the open picker's query_friends_back.
    virtual void send_query_send_friends_c2s(nlohmann::json record) = 0;
    // 92 with {friendids, sendtype 1, userid}: the success reply closes the open picker.
    virtual void send_send_friend_gift_c2s(nlohmann::json record) = 0;
    // 95 with {collecttype, collectids, userid}: the success reply reaches the open inbox's collect_success.
    virtual void send_collect_friend_gift_c2s(nlohmann::json record) = 0;
    // A social invitation for the ids joined by ","; the bottom bar passes the empty text.
    virtual void invite_friends(const std::string& friendsToken) = 0;
};
