/*
 * Turns calls on the friend interface into game packets and carries the server's answers into the
 * lobby. The public sends all go through one private helper that stamps the record, notes the
 * message name and passes it to packet_util, while the answers come back through the handlers
 * registered in the constructor. Those handlers look the lobby up through the uicenter manager
 * when a reply arrives, and do nothing if it has no data or bar to give. Invites never reach the
 * network and are only recorded.
 */
#pragma once
// A friend manager for the tests until the friends service is part of the client: it sends the six
// friend requests through the real network manager and hands their replies on as the lobby expects
// (69 fills the lobby data's server friends, 72 and the four rank replies reach the bottom bar).
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Global.h"
#include "app/world/base/PacketUtil.h"
#include "app/world/manager/LifeToken.h"
#include "app/world/module/friend/FriendManagerInterface.h"
#include "app/world/module/main_ui/LobbyWindows.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"

namespace testing_support {

class TestFriendManager : public FriendManagerInterface {
public:
    TestFriendManager() {
        // Static, so all instances share one table of member pointers; the object they are called
        // on is given separately at registration.
        static const packet_util::Reply<TestFriendManager> replies[] = {
            {"query_friend_success_s2c", &TestFriendManager::recv_query_friend_success_s2c},
            {"update_friend_success_s2c", &TestFriendManager::recv_update_friend_success_s2c},
            {"query_friend_level_rank_success_s2c", &TestFriendManager::recv_level_rank},
            {"query_friend_top_win_rank_success_s2c", &TestFriendManager::recv_top_win_rank},
            {"query_friend_blance_rank_success_s2c", &TestFriendManager::recv_blance_rank},
            {"query_vip_rank_success_s2c", &TestFriendManager::recv_vip_rank},
        };
        packet_util::registerReplies(*this, life_.watch(), replies);
    }
    void send_query_friend_c2s(nlohmann::json r) override { send(std::move(r), 68, "query_friend_c2s"); }
    void send_update_friend_c2s(nlohmann::json r) override { send(std::move(r), 71, "update_friend_c2s"); }
    void send_query_friend_level_rank_c2s(nlohmann::json r) override {
        send(std::move(r), 74, "query_friend_level_rank_c2s");
    }
    void send_query_friend_top_win_rank_c2s(nlohmann::json r) override {
        send(std::move(r), 77, "query_friend_top_win_rank_c2s");
    }
    void send_query_friend_blance_rank_c2s(nlohmann::json r) override {
        send(std::move(r), 80, "query_friend_blance_rank_c2s");
    }
    void send_query_vip_rank_c2s(nlohmann::json r) override { send(std::move(r), 83, "query_vip_rank_c2s"); }
    // This send and the three after it have no entry in the replies table, so this class does
    // nothing with their answers.
    void send_query_collect_info_c2s(nlohmann::json r) override { send(std::move(r), 86, "query_collect_info_c2s"); }
    void send_query_send_friends_c2s(nlohmann::json r) override { send(std::move(r), 89, "query_send_friends_c2s"); }
    void send_send_friend_gift_c2s(nlohmann::json r) override { send(std::move(r), 92, "send_friend_gift_c2s"); }
    void send_collect_friend_gift_c2s(nlohmann::json r) override {
        send(std::move(r), 95, "collect_friend_gift_c2s");
    }
    void invite_friends(const std::string& token) override { invites.push_back(token); }

    std::vector<std::string> sent;  // message names, in order
    std::vector<std::string> invites;

private:
    // The record is taken by value, so the stamp goes on this copy. A null record becomes an
    // object at the first key, while an array or a string makes nlohmann::json throw before the
    // name is noted.
    void send(nlohmann::json record, int msgid, const char* name) {
        record["opentype"] = 5012;
        sent.emplace_back(name);
        packet_util::send(std::move(record), msgid, name, true, global().NetworkDefine.PATH_GAME);
    }
    // Asked for anew on each reply, so this class holds no pointer to a bar; callers check for an
    // empty result.
    static std::shared_ptr<LobbyBottomBar> bar() {
        return callMgr(
            global().uicenterMgr, "uicenterMgr:m_mainUIBottom",
            [](UICenterManagerInterface& m) { return m.m_mainUIBottom(); }, std::shared_ptr<LobbyBottomBar>());
    }
    void recv_query_friend_success_s2c(const nlohmann::json& msg) {
        MainUIData* data = callMgr(
            global().uicenterMgr, "uicenterMgr:m_data", [](UICenterManagerInterface& m) { return m.m_data(); },
            static_cast<MainUIData*>(nullptr));
        if (!data) return;
        // The reply replaces the list instead of adding to it. Without "friendids" the list ends
        // up empty, and ids that are not strings are skipped: ["12", 7, "9"] leaves "12" and "9".
        data->m_ServerFriends.clear();
        for (const auto& id : msg.value("friendids", nlohmann::json::array()))
            if (id.is_string()) data->m_ServerFriends.push_back(id.get<std::string>());
    }
    void recv_update_friend_success_s2c(const nlohmann::json&) {
        if (auto b = bar()) b->modifyFriendsSuccess();
    }
    // A reply without the named list still reaches the bar, as an empty array.
    void rankList(const nlohmann::json& msg, const char* list) {
        if (auto b = bar()) b->modifyRankSuccess(msg.value(list, nlohmann::json::array()));
    }
    void recv_level_rank(const nlohmann::json& msg) { rankList(msg, "friend_lv_ranks"); }
    void recv_top_win_rank(const nlohmann::json& msg) { rankList(msg, "friend_top_win_ranks"); }
    void recv_blance_rank(const nlohmann::json& msg) { rankList(msg, "friend_blance_ranks"); }
    void recv_vip_rank(const nlohmann::json& msg) { rankList(msg, "vip_ranks"); }

    // Declared last and so destroyed first, before the two recording vectors go.
    LifeToken life_;
};

}  // namespace testing_support
