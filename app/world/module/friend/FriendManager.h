#pragma once
// The friend manager (Global::friendMgr): the friend messages 68 to 100, the social invitation, and the
// two friend windows, the gifts inbox ("GiftWnd") and the friend picker ("FriendInvite").
//
// Every request goes out locked on the game endpoint. Each reply goes to the screen it is for while
// that screen exists: the lobby data (69), the bottom bar while the lobby holds it (72 and the four
// rank replies), the inbox (87, 96) and the picker (90, 93) while this manager holds them; otherwise
// it is dropped with a log line. Failure replies are logged and change nothing. No reply changes the
// player record: gifts are settled on the server alone.
//
// Lists travel as JSON arrays both ways: an absent or empty list field of a request is sent as [], a
// reply's absent list reaches its screen as []. A received gift or gift target lacking a field its
// screen draws or sends back is skipped with a log line.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseManager.h"
#include "app/world/base/KeptWnd.h"
#include "app/world/base/WndArgs.h"
#include "app/world/manager/LifeToken.h"
#include "app/world/module/friend/FriendManagerInterface.h"
#include "app/world/module/friend/FriendPacket.h"

class BaseWnd;
class FriendInviteWnd;
class GiftsWnd;

class FriendManager : public BaseManager, public FriendManagerInterface {
public:
    // The social network's open type every friend query carries.
    static constexpr int kOpenType = 5012;

    // Makes the packet (registering the 22 reply handlers) and registers the two windows.
    FriendManager();
    ~FriendManager() override;

    // ---- requests ----
    void send_query_friend_c2s(nlohmann::json record) override;
    void send_update_friend_c2s(nlohmann::json record) override;
    void send_query_friend_level_rank_c2s(nlohmann::json record) override;
    void send_query_friend_top_win_rank_c2s(nlohmann::json record) override;
    void send_query_friend_blance_rank_c2s(nlohmann::json record) override;
    void send_query_vip_rank_c2s(nlohmann::json record) override;
    void send_query_collect_info_c2s(nlohmann::json record) override;
    void send_query_send_friends_c2s(nlohmann::json record) override;
    void send_send_friend_gift_c2s(nlohmann::json record) override;
    void send_collect_friend_gift_c2s(nlohmann::json record) override;
    // 98: nothing calls it.
    void send_share_friend_c2s(nlohmann::json record);

    // ---- the social invitation ----
    // Hands the ids text unchanged to the platform's social bridge (Android sendEmailsToUser, iOS and
    // mac inviteFriend); on other platforms nothing happens. The answer comes to invite_friends_callback.
    void invite_friends(const std::string& friendsToken) override;
    // The bridge's answer ("0" failed, other texts succeeded): to the open picker, else dropped.
    void invite_friends_callback(const std::string& answer);

    // ---- replies ----
    void recv_query_friend_success_s2c(const nlohmann::json& msg);
    void recv_query_friend_failed_s2c(const nlohmann::json& msg);
    void recv_update_friend_success_s2c(const nlohmann::json& msg);
    void recv_update_friend_failed_s2c(const nlohmann::json& msg);
    void recv_query_friend_level_rank_success_s2c(const nlohmann::json& msg);
    void recv_query_friend_level_rank_failed_s2c(const nlohmann::json& msg);
    void recv_query_friend_top_win_rank_success_s2c(const nlohmann::json& msg);
    void recv_query_friend_top_win_rank_failed_s2c(const nlohmann::json& msg);
    void recv_query_friend_blance_rank_success_s2c(const nlohmann::json& msg);
    void recv_query_friend_blance_rank_failed_s2c(const nlohmann::json& msg);
    void recv_query_vip_rank_success_s2c(const nlohmann::json& msg);
    void recv_query_vip_rank_failed_s2c(const nlohmann::json& msg);
    void recv_query_collect_info_success_s2c(const nlohmann::json& msg);
    void recv_query_collect_info_failed_s2c(const nlohmann::json& msg);
    void recv_query_send_friends_success_s2c(const nlohmann::json& msg);
    void recv_query_send_friends_failed_s2c(const nlohmann::json& msg);
    void recv_send_friend_gift_success_s2c(const nlohmann::json& msg);
    void recv_send_friend_gift_failed_s2c(const nlohmann::json& msg);
    void recv_collect_friend_gift_success_s2c(const nlohmann::json& msg);
    void recv_collect_friend_gift_failed_s2c(const nlohmann::json& msg);
    // 99 and 100 answer a request nothing sends: logged only.
    void recv_share_friend_success_s2c(const nlohmann::json& msg);
    void recv_share_friend_failed_s2c(const nlohmann::json& msg);

    // ---- windows (called by the window manager) ----
    // The picker, on MSG_LAYER: gift mode with the argument "gifts", else invite mode.
    std::shared_ptr<BaseWnd> _openInviteWnd(const WndArgs& args);
    void _closeInviteWnd(const WndArgs& args);
    // The inbox, on MSG_LAYER; no arguments.
    std::shared_ptr<BaseWnd> _openGiftsWnd(const WndArgs& args);
    void _closeGiftsWnd(const WndArgs& args);

    // ---- state, read by tests ----
    std::shared_ptr<FriendInviteWnd> inviteWnd() { return m_inviteWnd.get(); }
    std::shared_ptr<GiftsWnd> giftsWnd() { return m_giftsWnd.get(); }

private:
    // Sends through `send` (a FriendPacket sender), locked on the game endpoint; a request the network
    // manager does not queue is logged under `name`.
    template <class Sender>
    void sendLocked(Sender send, nlohmann::json record, const char* name);
    // A rank reply's list to the bottom bar, if the lobby holds one.
    void toBottomBar(const nlohmann::json& msg, const char* list);

    LifeToken life_;
    std::unique_ptr<FriendPacket> m_packet;
    KeptWnd<FriendInviteWnd> m_inviteWnd;
    KeptWnd<GiftsWnd> m_giftsWnd;
};
