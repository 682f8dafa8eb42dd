#pragma once
// The friend picker: a two-column grid of friends with check boxes, select all and a name search. In
// gift mode it lists the server's gift targets and sends coin gifts; in invite mode it lists the stored
// invitable friends and sends a social invitation. The friend manager builds it on MSG_LAYER.
#include <string>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseWnd.h"

class FriendInviteWnd : public BaseWnd {
public:
    explicit FriendInviteWnd(bool giftMode) : giftMode_(giftMode) {}
    void init() override;

    bool giftMode() const { return giftMode_; }
    // Reply 90's `friendinfos` (an absent list arrives as an empty array).
    void query_friends_back(const nlohmann::json& list);
    // Reply 93: the picker closes.
    void send_gift_success();
    // The social bridge's answer to an invitation: "0" failed, anything else succeeded; the picker closes.
    void invite_friends_callback(const std::string& answer);
    // Closes through the window manager under FRIEND_INVITE_WND.
    void onCloseWnd();

private:
    bool giftMode_;
};
