#include "app/world/module/friend/FriendInviteWnd.h"

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/PopWindowManager.h"

void FriendInviteWnd::init() {}

void FriendInviteWnd::query_friends_back(const nlohmann::json&) {}

void FriendInviteWnd::send_gift_success() { onCloseWnd(); }

void FriendInviteWnd::invite_friends_callback(const std::string&) { onCloseWnd(); }

void FriendInviteWnd::onCloseWnd() {
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) { w.hide(WND_NAME::FRIEND_INVITE_WND); });
}
