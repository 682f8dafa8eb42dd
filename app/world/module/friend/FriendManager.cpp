/*
 * Fills in the outgoing friend requests and passes their replies to whichever screen is there to
 * take them. A request arrives as a JSON record, gets its missing fields from the small helpers
 * where it needs them, and leaves through sendLocked and FriendPacket, whose registration leads
 * the answers back to the recv_ methods. Nothing ties a reply to the request that caused it: the
 * handlers look their screen up afresh, so an answer can land in a window opened after the
 * request. The packet must exist before the first send, which is why the constructor makes it
 * first.
 */
#include "app/world/module/friend/FriendManager.h"

#include <utility>

#include "app/Global.h"
#include "app/bridge/FacebookHelper.h"
#include "app/define/layer_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/network/NetworkDefine.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/friend/FriendInviteWnd.h"
#include "app/world/module/friend/GiftsWnd.h"
#include "app/world/module/main_ui/LobbyWindows.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/base/log.h"
#include "engine/platform/device.h"

namespace {

using nlohmann::json;

// dump throws on invalid UTF-8 by default; the replace handler puts U+FFFD in place of the bad
// bytes, so a damaged text can still be logged. The indent of -1 keeps the record on one line.
std::string describe(const json& msg) { return msg.dump(-1, ' ', false, json::error_handler_t::replace); }

void logFailed(const char* reply, const json& msg) {
    engine::logWarning("friends: " + std::string(reply) + " " + describe(msg));
}

void logDropped(const char* reply, const char* screen) {
    engine::logInfo("friends: " + std::string(reply) + " arrived with no " + screen + " open; dropped");
}

// A request's list field as a JSON array: absent, null or an empty record become [], so an empty list
// never travels as null or {}.
void makeArrayField(json& record, const char* key) {
    // find gives end() on a null record too, and the assignment below then turns that null into an
    // object, so a caller may pass an empty json. A record that is an array or a plain value would
    // make record[key] throw.
    auto it = record.find(key);
    if (it == record.end() || it->is_null() || (it->is_object() && it->empty())) {
        record[key] = json::array();
    } else if (!it->is_array()) {
        engine::logWarning("friends: " + std::string(key) + " is not a list (" + describe(*it) + "); sent as []");
        record[key] = json::array();
    }
}

void defaultOpenType(json& record) {
    if (!record.contains("opentype")) record["opentype"] = FriendManager::kOpenType;
}

// The player's social id as the gift requests carry it; the empty text when none is connected.
void defaultUserId(json& record) {
    auto it = record.find("userid");
    if (it == record.end() || !it->is_string()) record["userid"] = userdata_util::get_str(setting_key::fbid, "");
}

// A reply's list field: absent counts as empty; anything but a list is logged and counts as empty.
json replyList(const json& msg, const char* key) {
    auto it = msg.find(key);
    if (it == msg.end() || it->is_null()) return json::array();
    if (it->is_array()) return *it;
    engine::logWarning("friends: " + msg.value("msgname", std::string("reply")) + "'s " + key +
                       " is not a list; taken as empty");
    return json::array();
}

bool hasText(const json& entry, const char* key) {
    auto it = entry.find(key);
    return it != entry.end() && it->is_string();
}

bool hasNumber(const json& entry, const char* key) {
    auto it = entry.find(key);
    return it != entry.end() && it->is_number();
}

// A received gift its row can draw and send back: collectid (number or text, kept as received),
// userid, name, status and iteminfo.itemcount.
bool isReceivedGift(const json& entry) {
    // The order of the tests matters: a find result is compared with end() before it is
    // dereferenced, and itemcount is looked up only once iteminfo is known to be an object. An
    // entry whose iteminfo is null, or whose status is the text "1", is refused.
    if (!entry.is_object()) return false;
    auto id = entry.find("collectid");
    if (id == entry.end() || !(id->is_number() || id->is_string())) return false;
    auto item = entry.find("iteminfo");
    return hasText(entry, "userid") && hasText(entry, "name") && hasNumber(entry, "status") && item != entry.end() &&
           item->is_object() && hasNumber(*item, "itemcount");
}

bool isGiftTarget(const json& entry) { return entry.is_object() && hasText(entry, "userid") && hasText(entry, "name"); }

// The entries of `list` that `keep` accepts; each skipped one is named in the log.
template <class Keep>
json keptEntries(const json& list, Keep keep, const char* what) {
    // The order is kept but places shift: of three entries with the second refused, the third
    // becomes the second of the result. An empty list gives [].
    json kept = json::array();
    for (const json& entry : list) {
        if (keep(entry))
            kept.push_back(entry);
        else
            engine::logWarning("friends: a " + std::string(what) +
                               " lacks a field it needs; skipped: " + describe(entry));
    }
    return kept;
}

std::shared_ptr<LobbyBottomBar> bottomBar() {
    return callMgr(
        global().uicenterMgr, "uicenterMgr:m_mainUIBottom",
        [](UICenterManagerInterface& m) { return m.m_mainUIBottom(); }, std::shared_ptr<LobbyBottomBar>());
}

// The picker's open argument: "gifts" as a text of any kind chooses gift mode.
bool giftModeArg(const WndArgs& args) {
    if (args.empty() || !args[0].has_value()) return false;
    const std::any& a = args[0];
    // any_cast matches the exact stored type and gives null otherwise, so each kind of text needs
    // its own try; a literal put in a std::any is stored as const char*. That pointer is tested
    // before string_view measures it, which a null one would not survive. The comparison is exact,
    // so "Gifts" means invite mode.
    if (const auto* s = std::any_cast<std::string>(&a)) return *s == "gifts";
    if (const auto* v = std::any_cast<std::string_view>(&a)) return *v == "gifts";
    if (const auto* c = std::any_cast<const char*>(&a)) return *c && std::string_view(*c) == "gifts";
    return false;
}

}  // namespace

// The reply handlers and window callbacks refer to this object, so each registration is given
// life_ or a watch on it. life_ is declared ahead of m_packet in the class and therefore exists
// when the packet is made; keep that order.
FriendManager::FriendManager() {
    m_packet = std::make_unique<FriendPacket>(*this, life_.watch());
    callMgr(global().popwndMgr, "popwndMgr:registFunc", [this](PopWindowManager& w) {
        w.registFunc(
            WND_NAME::FRIEND_INVITE_WND, life_,
            {[this](const WndArgs& a) { return _openInviteWnd(a); }, [this](const WndArgs& a) { _closeInviteWnd(a); }});
        w.registFunc(
            WND_NAME::GIFTS_WND, life_,
            {[this](const WndArgs& a) { return _openGiftsWnd(a); }, [this](const WndArgs& a) { _closeGiftsWnd(a); }});
    });
}

// Defaulted here and not in the header, because FriendInviteWnd and GiftsWnd, only
// forward-declared there, are complete types here when the members holding them are destroyed.
FriendManager::~FriendManager() = default;

// ---- requests ----

template <class Sender>
void FriendManager::sendLocked(Sender send, json record, const char* name) {
    // `send` points to a FriendPacket member, so one body serves every request. The call moves the
    // record away, which leaves just the name for the warning. A request that was not queued is
    // not tried again, and the caller is not told.
    if (!((*m_packet).*send)(std::move(record), true, global().NetworkDefine.PATH_GAME))
        engine::logWarning(std::string("friends: ") + name + " was not queued");
}

void FriendManager::send_query_friend_c2s(json record) {
    // Set outright: an opentype given by the caller is overwritten here, while the requests that
    // go through defaultOpenType keep it.
    record["opentype"] = kOpenType;
    sendLocked(&FriendPacket::send_query_friend_c2s, std::move(record), "query_friend_c2s");
}

void FriendManager::send_update_friend_c2s(json record) {
    // For example, {"add_friendids": ["a"]} leaves as {"add_friendids": ["a"], "del_friendids":
    // [], "opentype": 5012}.
    makeArrayField(record, "add_friendids");
    makeArrayField(record, "del_friendids");
    defaultOpenType(record);
    sendLocked(&FriendPacket::send_update_friend_c2s, std::move(record), "update_friend_c2s");
}

void FriendManager::send_query_friend_level_rank_c2s(json record) {
    defaultOpenType(record);
    sendLocked(&FriendPacket::send_query_friend_level_rank_c2s, std::move(record), "query_friend_level_rank_c2s");
}

void FriendManager::send_query_friend_top_win_rank_c2s(json record) {
    defaultOpenType(record);
    sendLocked(&FriendPacket::send_query_friend_top_win_rank_c2s, std::move(record), "query_friend_top_win_rank_c2s");
}

void FriendManager::send_query_friend_blance_rank_c2s(json record) {
    defaultOpenType(record);
    sendLocked(&FriendPacket::send_query_friend_blance_rank_c2s, std::move(record), "query_friend_blance_rank_c2s");
}

void FriendManager::send_query_vip_rank_c2s(json record) {
    defaultOpenType(record);
    sendLocked(&FriendPacket::send_query_vip_rank_c2s, std::move(record), "query_vip_rank_c2s");
}

void FriendManager::send_query_collect_info_c2s(json record) {
    // The query has no fields of its own, so the caller may pass anything; a null or other
    // non-object becomes {}, which gives the message id and name an object to be written into.
    if (!record.is_object()) record = json::object();
    sendLocked(&FriendPacket::send_query_collect_info_c2s, std::move(record), "query_collect_info_c2s");
}

void FriendManager::send_query_send_friends_c2s(json record) {
    defaultOpenType(record);
    if (!record.contains("sendtype")) record["sendtype"] = 1;
    sendLocked(&FriendPacket::send_query_send_friends_c2s, std::move(record), "query_send_friends_c2s");
}

void FriendManager::send_send_friend_gift_c2s(json record) {
    makeArrayField(record, "friendids");
    if (!record.contains("sendtype")) record["sendtype"] = 1;
    defaultUserId(record);
    sendLocked(&FriendPacket::send_send_friend_gift_c2s, std::move(record), "send_friend_gift_c2s");
}

void FriendManager::send_collect_friend_gift_c2s(json record) {
    // collecttype is not filled in: it goes out as the caller gave it, or not at all.
    makeArrayField(record, "collectids");
    defaultUserId(record);
    sendLocked(&FriendPacket::send_collect_friend_gift_c2s, std::move(record), "collect_friend_gift_c2s");
}

void FriendManager::send_share_friend_c2s(json record) {
    if (!record.is_object()) record = json::object();
    sendLocked(&FriendPacket::send_share_friend_c2s, std::move(record), "share_friend_c2s");
}

// ---- the social invitation ----

void FriendManager::invite_friends(const std::string& friendsToken) {
    const std::string& platform = engine::Device::instance().getPlatformName();
    auto facebook = bridge::facebookHelperFor(platform);
    if (!facebook) {
        engine::logInfo("friends: no social bridge on " + platform + "; the invitation does nothing");
        return;
    }
    // A failed call is logged by the bridge, and no answer follows.
    (void)facebook->invateFriends(life_.guard([this](const std::string& answer) { invite_friends_callback(answer); }),
                                  friendsToken);
}

void FriendManager::invite_friends_callback(const std::string& answer) {
    // `picker` shares ownership for the length of the call: the answer makes the window close,
    // which ends the manager's hold on it, and the object must outlive its own running method.
    if (auto picker = m_inviteWnd.get()) return picker->invite_friends_callback(answer);
    engine::logInfo("friends: the invitation's answer \"" + answer + "\" came with no picker open; dropped");
}

// ---- replies ----

void FriendManager::recv_query_friend_success_s2c(const json& msg) {
    MainUIData* data = callMgr(
        global().uicenterMgr, "uicenterMgr:m_data", [](UICenterManagerInterface& m) { return m.m_data(); },
        static_cast<MainUIData*>(nullptr));
    if (!data) return logDropped("query_friend_success_s2c", "lobby data");
    // The list is replaced, not merged, so a reply whose friendids is absent or empty leaves no
    // server friends at all.
    data->m_ServerFriends.clear();
    // From ["a", 5, "b", "a"] the data gets a, b, a: the number is skipped and duplicates stay.
    // The array returned by replyList lives until the loop ends.
    for (const json& id : replyList(msg, "friendids")) {
        if (id.is_string())
            data->m_ServerFriends.push_back(id.get<std::string>());
        else
            engine::logWarning("friends: a friend id that is not a text is skipped: " + describe(id));
    }
}

void FriendManager::recv_update_friend_success_s2c(const json&) {
    if (auto bar = bottomBar()) return bar->modifyFriendsSuccess();
    logDropped("update_friend_success_s2c", "bottom bar");
}

void FriendManager::toBottomBar(const json& msg, const char* list) {
    // Rank entries pass unfiltered, unlike the gift lists, and the call does not say which of the
    // four rankings they belong to: `list` picks the field and otherwise shows up only in the log.
    if (auto bar = bottomBar()) return bar->modifyRankSuccess(replyList(msg, list));
    engine::logInfo("friends: a rank list (" + std::string(list) + ") arrived with no bottom bar open; dropped");
}

void FriendManager::recv_query_friend_level_rank_success_s2c(const json& msg) { toBottomBar(msg, "friend_lv_ranks"); }
void FriendManager::recv_query_friend_top_win_rank_success_s2c(const json& msg) {
    toBottomBar(msg, "friend_top_win_ranks");
}
void FriendManager::recv_query_friend_blance_rank_success_s2c(const json& msg) {
    toBottomBar(msg, "friend_blance_ranks");
}
void FriendManager::recv_query_vip_rank_success_s2c(const json& msg) { toBottomBar(msg, "vip_ranks"); }

void FriendManager::recv_query_collect_info_success_s2c(const json& msg) {
    auto inbox = m_giftsWnd.get();
    // The inbox is checked before the list is filtered, so a reply with no screen to show it does
    // not fill the log with skipped entries.
    if (!inbox) return logDropped("query_collect_info_success_s2c", "gifts inbox");
    inbox->query_collect_back(keptEntries(replyList(msg, "collectinfos"), isReceivedGift, "received gift"));
}

void FriendManager::recv_query_send_friends_success_s2c(const json& msg) {
    auto picker = m_inviteWnd.get();
    if (!picker) return logDropped("query_send_friends_success_s2c", "friend picker");
    picker->query_friends_back(keptEntries(replyList(msg, "friendinfos"), isGiftTarget, "gift target"));
}

void FriendManager::recv_send_friend_gift_success_s2c(const json&) {
    if (auto picker = m_inviteWnd.get()) return picker->send_gift_success();
    logDropped("send_friend_gift_success_s2c", "friend picker");
}

void FriendManager::recv_collect_friend_gift_success_s2c(const json&) {
    if (auto inbox = m_giftsWnd.get()) return inbox->collect_success();
    logDropped("collect_friend_gift_success_s2c", "gifts inbox");
}

// The failure handlers touch neither the windows nor the lobby data, so a picker or inbox that is
// open stays open with what it shows.
void FriendManager::recv_query_friend_failed_s2c(const json& msg) { logFailed("query_friend_failed_s2c", msg); }
void FriendManager::recv_update_friend_failed_s2c(const json& msg) { logFailed("update_friend_failed_s2c", msg); }
void FriendManager::recv_query_friend_level_rank_failed_s2c(const json& msg) {
    logFailed("query_friend_level_rank_failed_s2c", msg);
}
void FriendManager::recv_query_friend_top_win_rank_failed_s2c(const json& msg) {
    logFailed("query_friend_top_win_rank_failed_s2c", msg);
}
void FriendManager::recv_query_friend_blance_rank_failed_s2c(const json& msg) {
    logFailed("query_friend_blance_rank_failed_s2c", msg);
}
void FriendManager::recv_query_vip_rank_failed_s2c(const json& msg) { logFailed("query_vip_rank_failed_s2c", msg); }
void FriendManager::recv_query_collect_info_failed_s2c(const json& msg) {
    logFailed("query_collect_info_failed_s2c", msg);
}
void FriendManager::recv_query_send_friends_failed_s2c(const json& msg) {
    logFailed("query_send_friends_failed_s2c", msg);
}
void FriendManager::recv_send_friend_gift_failed_s2c(const json& msg) { logFailed("send_friend_gift_failed_s2c", msg); }
void FriendManager::recv_collect_friend_gift_failed_s2c(const json& msg) {
    logFailed("collect_friend_gift_failed_s2c", msg);
}

void FriendManager::recv_share_friend_success_s2c(const json& msg) {
    engine::logInfo("friends: share_friend_success_s2c answers a request this client never sends: " + describe(msg));
}
void FriendManager::recv_share_friend_failed_s2c(const json& msg) { logFailed("share_friend_failed_s2c", msg); }

// ---- windows ----

std::shared_ptr<BaseWnd> FriendManager::_openInviteWnd(const WndArgs& args) {
    // Worked out before the factory is made, so the lambda carries a plain bool and no reference
    // to `args`. The window takes its mode through its constructor.
    const bool giftMode = giftModeArg(args);
    return m_inviteWnd.open(MSG_LAYER, WND_NAME::FRIEND_INVITE_WND,
                            [giftMode] { return engine::Node::create<FriendInviteWnd>(giftMode); });
}

void FriendManager::_closeInviteWnd(const WndArgs&) { m_inviteWnd.close(); }

std::shared_ptr<BaseWnd> FriendManager::_openGiftsWnd(const WndArgs&) {
    return m_giftsWnd.open(MSG_LAYER, WND_NAME::GIFTS_WND, [] { return engine::Node::create<GiftsWnd>(); });
}

void FriendManager::_closeGiftsWnd(const WndArgs&) { m_giftsWnd.close(); }
