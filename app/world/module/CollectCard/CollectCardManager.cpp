/*
 * Holds the card data, opens and closes the card windows, and carries a set's reward from claim to
 * credit. The constructor registers the windows by name, and the popup manager then calls the open
 * and close methods. Replies are matched to requests by order alone: m_albumFlags and m_claims are
 * queues whose front belongs to the next reply. A granted claim moves on to m_rewards, and
 * showWaitingRewards gives it to the claim's callback or, if nobody can take it, credits the gold
 * and shows the popup. While that popup is up, further rewards wait.
 */
#include "app/world/module/CollectCard/CollectCardManager.h"

#include <cmath>
#include <limits>
#include <utility>

#include "app/Global.h"
#include "app/define/layer_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/int64.h"
#include "app/world/base/BaseWnd.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/CollectCard/CardWinWnd.h"
#include "app/world/module/CollectCard/CollectCardGroupWnd.h"
#include "app/world/module/CollectCard/CollectCardHistoryWnd.h"
#include "app/world/module/CollectCard/CollectCardInfoWnd.h"
#include "app/world/module/CollectCard/CollectCardPrizesWnd.h"
#include "app/world/module/CollectCard/CollectCardRuleWnd.h"
#include "app/world/module/CollectCard/CollectCardWnd.h"
#include "app/world/module/CollectCard/CollectFinishWnd.h"
#include "app/world/module/game/GameManagerInterface.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/base/log.h"
#include "engine/core/director.h"

namespace {

using nlohmann::json;

constexpr double kJobIntervalMs = 1000;

// The whole-number card records of a reply; the others are logged and left out.
std::vector<CardInfo> cardRecords(const json& list) {
    std::vector<CardInfo> cards;
    for (const json& r : list) {
        // Reads one field as an int, or as nothing if the record is no object, the key is missing
        // or the value is not a whole number. The range is checked before the cast, so 3000000000
        // is refused instead of turning into a different number.
        auto field = [&r](const char* key) -> std::optional<int> {
            auto it = r.is_object() ? r.find(key) : r.end();
            if (it == r.end() || !it->is_number_integer()) return std::nullopt;
            const auto v = it->get<std::int64_t>();
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
            return static_cast<int>(v);
        };
        const auto cardid = field("cardid"), count = field("count"), groupid = field("groupid");
        if (cardid && count && groupid)
            cards.push_back({*cardid, *count, *groupid});
        else
            engine::logWarning("cards: a card record of query_card_info_success_s2c is unreadable and left out: " +
                               r.dump());
    }
    return cards;
}

// Takes the ids from the second argument, either as a vector or as a JSON array, whose entries
// that are not whole numbers are skipped. A missing or empty argument quietly gives an empty list;
// any other type does so with a warning.
std::vector<int> cardIdsArg(const WndArgs& args) {
    if (args.size() > 1) {
        if (const auto* ids = std::any_cast<std::vector<int>>(&args[1])) return *ids;
        if (const auto* list = std::any_cast<json>(&args[1]); list && list->is_array()) {
            std::vector<int> ids;
            for (const json& id : *list)
                if (id.is_number_integer()) ids.push_back(id.get<int>());
            return ids;
        }
        if (args[1].has_value()) engine::logWarning("cards: CardWinWnd's card ids have an unexpected type");
    }
    return {};
}

// No owner is not the same as an owner that is gone: the close paths still run the callback when
// none was named, but not when a named one has left.
std::optional<engine::NodeHandle> ownerArg(const WndArgs& args, std::size_t index) {
    const auto* owner = wndArg<engine::NodeHandle>(args, index, "cards");
    return owner ? std::optional(*owner) : std::nullopt;
}

WndResultFunc callbackArg(const WndArgs& args) {
    const auto* f = wndArg<WndResultFunc>(args, 0, "cards");
    return f ? *f : WndResultFunc();
}

// An int or 64-bit int is taken as it is. A JSON value is wrapped as a "gold" field and sent
// through rewardGold, so it meets the same rules as a server reply.
std::optional<std::int64_t> coinsArg(const WndArgs& args) {
    if (args.size() < 2) return std::nullopt;
    if (const auto* v = std::any_cast<std::int64_t>(&args[1])) return *v;
    if (const auto* v = std::any_cast<int>(&args[1])) return *v;
    if (const auto* v = std::any_cast<json>(&args[1])) return CollectCardManager::rewardGold({{"gold", *v}});
    return std::nullopt;
}

void refreshLobby() {
    callMgr(global().uicenterMgr, "uicenterMgr:refresh", [](UICenterManagerInterface& lobby) { lobby.refresh(); });
}

// The new balance on the lobby and on the top bar, wherever the player is.
void refreshBalance() {
    refreshLobby();
    callMgr(global().gameMgr, "gameMgr:refresh", [](GameManagerInterface& game) { game.refresh(); });
}

}  // namespace

CollectCardManager::CollectCardManager() : CollectCardManager(CollectCardData()) {}

// The windows are registered last, when the data and the packet that their functions rely on are
// in place.
CollectCardManager::CollectCardManager(CollectCardData data) : data_(std::move(data)) {
    m_packet = std::make_unique<CardPacket>(*this, life_.watch());
    registerWindows();
}

CollectCardManager::~CollectCardManager() = default;

// One table pairs each window name with its open and close methods, so a new window needs a row
// here and the two methods. Each registration is also handed life_, because the functions capture
// this.
void CollectCardManager::registerWindows() {
    callMgr(global().popwndMgr, "popwndMgr:registFunc", [this](PopWindowManager& w) {
        using Open = std::shared_ptr<BaseWnd> (CollectCardManager::*)(const WndArgs&);
        using Close = void (CollectCardManager::*)(const WndArgs&);
        struct Entry {
            std::string_view name;
            Open open;
            Close close;
        };
        const Entry entries[] = {
            {WND_NAME::CARD_WND, &CollectCardManager::_openCARD_WND, &CollectCardManager::_closeCARD_WND},
            {WND_NAME::CARDGROUP_WND, &CollectCardManager::_openCARDGROUP_WND,
             &CollectCardManager::_closeCARDGROUP_WND},
            {WND_NAME::CARDINFO_WND, &CollectCardManager::_openCARDINFO_WND, &CollectCardManager::_closeCARDINFO_WND},
            {WND_NAME::CARDRULE_WND, &CollectCardManager::_openCARDRULE_WND, &CollectCardManager::_closeCARDRULE_WND},
            {WND_NAME::CARDHISTORY_WND, &CollectCardManager::_openCARDHISTORY_WND,
             &CollectCardManager::_closeCARDHISTORY_WND},
            {WND_NAME::CARDPRIZES_WND, &CollectCardManager::_openCARDPRIZES_WND,
             &CollectCardManager::_closeCARDPRIZES_WND},
            {WND_NAME::CARDWIN_WND, &CollectCardManager::_openCardWinWnd, &CollectCardManager::_closeCardWinWnd},
            {WND_NAME::COLLECTFINISH_WND, &CollectCardManager::_openCollectFinishWnd,
             &CollectCardManager::_closeCollectFinishWnd},
        };
        // The method pointers are copied into the lambdas, since the table is gone when this call
        // ends while the registered functions live on.
        for (const Entry& e : entries)
            w.registFunc(e.name, life_,
                         {[this, open = e.open](const WndArgs& a) { return (this->*open)(a); },
                          [this, close = e.close](const WndArgs& a) { (this->*close)(a); }});
    });
}

// ---- messages ----

void CollectCardManager::send_query_card_info_c2s(bool isCardWnd) {
    // A flag is queued only for a query that went out. One without a reply to come would be taken
    // by the next query's reply, and the album would open, or stay shut, for the wrong request.
    if (m_packet->send_query_card_info_c2s(json::object(), true, global().NetworkDefine.PATH_GAME))
        m_albumFlags.push_back(isCardWnd);
}

void CollectCardManager::send_collect_card_group_reward_c2s(int groupid, engine::NodeHandle owner,
                                                            ClaimCallback callback) {
    // A claim that was not sent is not queued either, since it would shift the pairing of the
    // later ones. Its callback is not called, so the log line is the one trace of it.
    if (!m_packet->send_collect_card_group_reward_c2s({{"groupid", groupid}}, true, global().NetworkDefine.PATH_GAME)) {
        engine::logWarning("cards: the claim of set " + std::to_string(groupid) + " was not sent");
        return;
    }
    m_claims.push_back({groupid, std::move(owner), std::move(callback)});
}

void CollectCardManager::recv_query_card_info_success_s2c(const json& msg) {
    // The flag is taken before the reply is examined, so a reply without a card list uses up its
    // turn as well. If no flag is waiting, the data is still updated but the album is not opened.
    bool album = false;
    if (!m_albumFlags.empty()) {
        album = m_albumFlags.front();
        m_albumFlags.pop_front();
    }
    auto list = msg.find("cardinfos");
    if (list == msg.end() || !list->is_array()) {
        engine::logInfo("cards: query_card_info_success_s2c without a card list; nothing changes");
        return;
    }
    // The counts are stored before the album is opened, so it is built from the new ones.
    data_.updateAllCardsInfo(cardRecords(*list));
    if (album) callMgr(global().popwndMgr, "popwndMgr:open", [](PopWindowManager& w) { w.open(WND_NAME::CARD_WND); });
}

void CollectCardManager::recv_query_card_info_failed_s2c(const json& msg) {
    // A failure answers a query too. With true and false waiting, it removes the true, and the
    // next reply correctly finds false.
    if (!m_albumFlags.empty()) m_albumFlags.pop_front();
    engine::logWarning("cards: query_card_info_failed_s2c " + msg.dump());
}

std::optional<std::int64_t> CollectCardManager::rewardGold(const json& msg) {
    auto it = msg.find("gold");
    if (it == msg.end()) return std::nullopt;
    // Unsigned numbers must be tested first, because is_number_integer is true for them as well.
    // There, a value above the signed range would be converted to a wrong one instead of being
    // refused.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(v);
        return std::nullopt;
    }
    if (it->is_number_integer()) {
        const auto v = it->get<std::int64_t>();
        return v >= 0 ? std::optional(v) : std::nullopt;
    }
    if (it->is_number_float()) {
        const double v = it->get<double>();
        // 2^63 is exactly representable; every double below it is a valid 64-bit count.
        if (std::isfinite(v) && v >= 0 && v < 9223372036854775808.0 && std::floor(v) == v)
            return static_cast<std::int64_t>(v);
    }
    return std::nullopt;
}

// The claim at the front is the one being answered, as no set id is read from the reply. A reply
// with no claim waiting is logged and gives none, and the callers then do nothing further.
std::optional<CollectCardManager::Claim> CollectCardManager::takeOldestClaim(std::string_view reply) {
    if (m_claims.empty()) {
        engine::logWarning("cards: " + std::string(reply) + " answers no waiting claim; nothing is done");
        return std::nullopt;
    }
    Claim oldest = std::move(m_claims.front());
    m_claims.pop_front();
    return oldest;
}

void CollectCardManager::recv_collect_card_group_reward_success_s2c(const json& msg) {
    // The gold is checked before the claim is taken. The refusal path takes the claim itself, so
    // taking it here first would use up two claims for one reply.
    const auto gold = rewardGold(msg);
    if (!gold) {
        engine::logError("cards: collect_card_group_reward_success_s2c carries no usable gold (" +
                         (msg.contains("gold") ? msg["gold"].dump() : std::string("none")) + "); handled as a refusal");
        // The unusable gold is removed from the copy, so the callback that receives this refusal
        // cannot read it as a reward.
        json refusal = msg;
        refusal.erase("gold");
        recv_collect_card_group_reward_failed_s2c(refusal);
        return;
    }
    engine::logInfo("cards: collect_card_group_reward_success_s2c, gold " + std::to_string(*gold));
    auto claim = takeOldestClaim("collect_card_group_reward_success_s2c");
    if (!claim) return;
    // The reward joins the queue even if it can be handed over at once, which keeps rewards in the
    // order of their replies.
    m_rewards.push_back({std::move(*claim), *gold, msg});
    showWaitingRewards();
}

void CollectCardManager::recv_collect_card_group_reward_failed_s2c(const json& msg) {
    engine::logWarning("cards: collect_card_group_reward_failed_s2c " + msg.dump());
    auto claim = takeOldestClaim("collect_card_group_reward_failed_s2c");
    // The claim is used up whether or not its owner is still there to hear of the refusal.
    if (claim && claim->callback && ownerInScene(claim->owner)) claim->callback(msg);
}

// Being alive is not enough: a node taken out of the scene may still be held somewhere. The climb
// ends at the topmost parent, which must be the current scene, so a detached owner counts as gone,
// and so does any owner while no scene runs.
bool CollectCardManager::ownerInScene(const engine::NodeHandle& owner) {
    auto node = owner.lock();
    if (!node) return false;
    const engine::Node* root = node.get();
    while (root->getParent()) root = root->getParent();
    auto scene = engine::Director::instance().currentScene();
    return scene && root == scene.get();
}

// Hands rewards over until none is left or the set-complete popup is up. The popup is checked anew
// for each reward, because a callback or the open below may have raised it. Of two rewards without
// an owner, the first opens the popup and the second waits until a later call finds it gone.
void CollectCardManager::showWaitingRewards() {
    while (!m_rewards.empty() && !m_collectFinishWnd.exists()) {
        // The reward leaves the queue before its callback runs. If the callback led back into this
        // method, the same reward would otherwise be handed out twice.
        Reward reward = std::move(m_rewards.front());
        m_rewards.pop_front();
        if (reward.claim.callback && ownerInScene(reward.claim.owner)) {
            reward.claim.callback(reward.reply);
            continue;
        }
        // Nobody can take it: credited now, and shown without a result function.
        credit(reward.gold, "its claim's owner is gone");
        const json* row = data_.getGroupInfoByGroupID(reward.claim.groupid);
        // The empty result function marks the gold as paid already: deliverFinish and
        // onFinishPopupGone both return at once when they find it, so closing this popup does not
        // credit it again.
        WndArgs args{WndResultFunc(), reward.gold, row ? *row : json::object()};
        callMgr(global().popwndMgr, "popwndMgr:open",
                [&](PopWindowManager& w) { w.open(WND_NAME::COLLECTFINISH_WND, std::move(args)); });
    }
}

void CollectCardManager::credit(std::int64_t gold, std::string_view why) {
    engine::logInfo("cards: set reward of " + std::to_string(gold) +
                    " credited by the card manager: " + std::string(why));
    Role& role = global().role;
    // The amount goes into the role's 64-bit helper as an upper and a lower half of 32 bits. For
    // 5000000000 these are 1 and 705032704, since 4294967296 + 705032704 is the whole.
    role.gold = int64::i64_add(role.gold, int64::i64_ax(gold >> 32, static_cast<std::uint32_t>(gold & 0xFFFFFFFF)));
    refreshBalance();
}

void CollectCardManager::deliverFinish(const WndResultFunc& callback, const std::optional<engine::NodeHandle>& owner,
                                       std::int64_t gold) {
    if (!callback) return;  // shown without a result function: credited when it opened
    // The gold goes one way or the other, never both. An owner that was not named counts as
    // present; a named one that has left the scene leads to a direct credit, so the reward is not
    // lost with it.
    if (!owner || ownerInScene(*owner))
        callback(std::string_view(WND_NAME::COLLECTFINISH_WND), std::any(gold));
    else
        credit(gold, "the set-complete popup's owner is gone");
}

// Covers a popup that disappears without passing through _closeCollectFinishWnd. It works from the
// values stored when the popup was opened, because the popup can no longer be asked.
void CollectCardManager::onFinishPopupGone(const WndResultFunc& callback,
                                           const std::optional<engine::NodeHandle>& owner, std::int64_t gold) {
    if (!callback) return;  // shown without a result function: credited when it opened
    engine::logInfo("cards: the set-complete popup went without closing; its reward is handed over");
    deliverFinish(callback, owner, gold);
}

// ---- windows ----
namespace {

// The first argument as a whole number (an int, a 64-bit int or a JSON number); none otherwise.
std::optional<int> idArg(const WndArgs& args) {
    if (args.empty()) return std::nullopt;
    if (const auto* v = std::any_cast<int>(&args[0])) return *v;
    if (const auto* v = std::any_cast<std::int64_t>(&args[0])) return static_cast<int>(*v);
    if (const auto* v = std::any_cast<json>(&args[0]); v && v->is_number_integer()) return v->get<int>();
    // The first argument may itself be an argument list. The recursion then looks at the first
    // entry of that list, so a list holding 1003 gives 1003, and an empty one gives none.
    if (const auto* v = std::any_cast<std::vector<std::any>>(&args[0])) return idArg(*v);
    return std::nullopt;
}

}  // namespace

std::shared_ptr<BaseWnd> CollectCardManager::_openCARD_WND(const WndArgs&) {
    return m_cardWnd.open(MSG_LAYER, WND_NAME::CARD_WND,
                          [&] { return engine::Node::create<CollectCardWnd>(data_); });
}
void CollectCardManager::_closeCARD_WND(const WndArgs&) {
    // The lobby is refreshed only if an album was there to close, so a repeated hide does nothing.
    if (!m_cardWnd.exists()) return;
    m_cardWnd.close();
    refreshLobby();
}
std::shared_ptr<BaseWnd> CollectCardManager::_openCARDGROUP_WND(const WndArgs& args) {
    return m_cardGroupWnd.open(MSG_LAYER, WND_NAME::CARDGROUP_WND, [&] {
        std::optional<int> id = idArg(args);
        if (!id) {
            engine::logInfo("cards: the set page was opened without a set id; it shows the first set");
            id = CollectCardGroupWnd::kFirstSet;
        }
        return engine::Node::create<CollectCardGroupWnd>(data_, *id);
    });
}
void CollectCardManager::_closeCARDGROUP_WND(const WndArgs&) { m_cardGroupWnd.close(); }
std::shared_ptr<BaseWnd> CollectCardManager::_openCARDINFO_WND(const WndArgs& args) {
    const std::optional<int> id = idArg(args);
    // The id is checked against the card table before anything is built. A bad id ends the call
    // here if no detail is open; with one already open the request still goes on to m_cardInfoWnd.
    if (!id || !data_.getCardInfoByCardID(*id)) {
        if (!m_cardInfoWnd.exists()) {
            engine::logWarning("cards: the card detail needs a card id of the card table; nothing opens");
            return nullptr;
        }
    }
    return m_cardInfoWnd.open(MSG_LAYER, WND_NAME::CARDINFO_WND,
                              [&] { return engine::Node::create<CollectCardInfoWnd>(data_, *id); });
}
void CollectCardManager::_closeCARDINFO_WND(const WndArgs&) { m_cardInfoWnd.close(); }
std::shared_ptr<BaseWnd> CollectCardManager::_openCARDRULE_WND(const WndArgs& args) {
    // The rule, history and prizes windows go on the lower window layer, while the album, set,
    // card and popup windows go on MSG_LAYER.
    return m_cardRuleWnd.open(WND_LAYER_DOWN, WND_NAME::CARDRULE_WND,
                              [&] { return engine::Node::create<CollectCardRuleWnd>(card_ui::expirtyArg(args)); });
}
void CollectCardManager::_closeCARDRULE_WND(const WndArgs&) { m_cardRuleWnd.close(); }
std::shared_ptr<BaseWnd> CollectCardManager::_openCARDHISTORY_WND(const WndArgs&) {
    return m_cardHistoryWnd.open(WND_LAYER_DOWN, WND_NAME::CARDHISTORY_WND,
                                 [] { return engine::Node::create<CollectCardHistoryWnd>(); });
}
void CollectCardManager::_closeCARDHISTORY_WND(const WndArgs&) { m_cardHistoryWnd.close(); }
std::shared_ptr<BaseWnd> CollectCardManager::_openCARDPRIZES_WND(const WndArgs&) {
    return m_cardPrizesWnd.open(WND_LAYER_DOWN, WND_NAME::CARDPRIZES_WND,
                                [] { return engine::Node::create<CollectCardPrizesWnd>(); });
}
void CollectCardManager::_closeCARDPRIZES_WND(const WndArgs&) { m_cardPrizesWnd.close(); }

std::shared_ptr<BaseWnd> CollectCardManager::_openCardWinWnd(const WndArgs& args) {
    auto wnd = m_cardWinWnd.open(MSG_LAYER, WND_NAME::CARDWIN_WND, [&] {
        auto popup = engine::Node::create<CardWinWnd>(data_, cardIdsArg(args));
        // Callback and owner are put on the popup as it is created, because the close method gets
        // its own arguments and reads these two back from the window.
        popup->callback = callbackArg(args);
        popup->owner = ownerArg(args, 2);
        return popup;
    });
    // The timer drives the popup's updateFrame, so it is started only if there is a window.
    if (wnd) _startTimer();
    return wnd;
}

// Closes the card popup and reports its result to whoever opened it. If the opener is gone but a
// set was completed, the claim is sent from here instead.
void CollectCardManager::_closeCardWinWnd(const WndArgs& args) {
    auto wnd = m_cardWinWnd.get();
    if (!wnd) return;
    wnd->closed = true;
    // A result passed by the closer wins over the popup's own completed set. Without either, the
    // result stays empty: a callback is still told of the close, but no claim is sent.
    std::any result = args.empty() ? std::any() : args[0];
    if (!result.has_value() && wnd->groupid) result = *wnd->groupid;
    // Callback and owner are copied before the window is closed, since the popup may be destroyed
    // by it. Calling back afterwards also lets the callback open other windows with this one out
    // of the way.
    const WndResultFunc callback = wnd->callback;
    const std::optional<engine::NodeHandle> owner = wnd->owner;
    m_cardWinWnd.close();
    // It is enough here that the owner still exists; unlike in deliverFinish, it need not be in
    // the current scene.
    if (callback && (!owner || !owner->expired())) {
        callback(std::string_view(WND_NAME::CARDWIN_WND), result);
    } else if (const int* set = std::any_cast<int>(&result)) {
        // The opener is gone (the machine closed first): the completed set is still claimed, and its
        // reward is credited here.
        engine::logInfo("cards: set " + std::to_string(*set) + " completed after its machine closed; claimed");
        // The claim carries neither owner nor callback, so showWaitingRewards takes its credit
        // branch when the reply arrives.
        send_collect_card_group_reward_c2s(*set, {}, {});
    }
}

std::shared_ptr<BaseWnd> CollectCardManager::_openCollectFinishWnd(const WndArgs& args) {
    // The amount is settled before anything is built, so a popup without a valid sum never
    // appears. The set's row is less vital: if it is missing, an empty object is passed on.
    const auto coins = coinsArg(args);
    if (!coins) {
        engine::logWarning("cards: CollectFinishWnd opened without a usable coin amount; not shown");
        return nullptr;
    }
    const json* row = wndArg<json>(args, 2, "cards");
    auto wnd = m_collectFinishWnd.open(MSG_LAYER, WND_NAME::COLLECTFINISH_WND, [&] {
        auto popup = engine::Node::create<CollectFinishWnd>(*coins, row ? *row : json::object());
        popup->callback = callbackArg(args);
        popup->owner = ownerArg(args, 3);
        // The function stores copies of callback, owner and gold instead of the popup itself,
        // because it runs when the popup is going away. It goes through life_.guard as it also
        // captures this.
        popup->onGone = life_.guard([this, callback = popup->callback, owner = popup->owner, gold = *coins] {
            onFinishPopupGone(callback, owner, gold);
        });
        return popup;
    });
    if (wnd) _startTimer();
    return wnd;
}

void CollectCardManager::_closeCollectFinishWnd(const WndArgs&) {
    auto wnd = m_collectFinishWnd.get();
    if (!wnd) return;
    wnd->closed = true;  // the coins go out here, not again when it leaves the screen
    const WndResultFunc callback = wnd->callback;
    const std::optional<engine::NodeHandle> owner = wnd->owner;
    // The gold is copied along with the callback and owner, as all three are needed after the
    // window is closed. Delivery comes last, so a callback that leads to another set-complete
    // popup finds this one closed.
    const std::int64_t gold = wnd->gold;
    m_collectFinishWnd.close();
    deliverFinish(callback, owner, gold);
}

void CollectCardManager::_startTimer() {
    // Both popups use this one timer, and through onUpdate it also serves the queue of waiting
    // rewards.
    m_timer.start(life_.guard([this](float dt, std::int64_t now) { onUpdate(dt, now); }), kJobIntervalMs, true);
}

void CollectCardManager::onUpdate(float, std::int64_t currenttime) {
    // The popups are updated before the queue is looked at. If the set-complete popup is gone by
    // then, the next waiting reward follows in the same tick instead of one interval later.
    if (auto win = m_cardWinWnd.get()) win->updateFrame(currenttime);
    if (auto finish = m_collectFinishWnd.get()) finish->updateFrame(currenttime);
    showWaitingRewards();
}

void CollectCardManager::doClean() {}
