/*
 * Fills a scrolling list with a row per received gift, then a row per invitable friend, and turns
 * the row buttons into requests. init finds the controls, wires the buttons and, if a social id is
 * stored, asks the friend manager for the gifts; query_collect_back takes the list, keeps the
 * readable records and builds the rows. Collecting marks gifts in received_ and notes them in
 * pending_ before sendCollect runs, and collect_success later redraws just those rows. Gifts come
 * first and rows count from 1, so gift index i is row i + 1, which pending_ and rowOf rely on.
 */
#include "app/world/module/friend/GiftsWnd.h"

#include <algorithm>

#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/friend/FriendManagerInterface.h"
#include "app/world/module/friend/friend_ui.h"
#include "app/world/module/login/LoginManagerInterface.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/widgets.h"

using friend_ui::control;
using friend_ui::onRelease;
using friend_ui::show;

namespace {

constexpr float kDesignWidth = 2048;  // CONST_CONFIG_SCREEN_WIDTH

// The fallback -1 belongs neither to this pair nor to the one in collected, so a status outside 0
// to 3 fails both tests. applyStatusRule uses that to leave such a row alone.
bool notCollected(const nlohmann::json& gift) {
    const auto status = gift.value("status", -1);
    return status == 0 || status == 2;
}
bool collected(const nlohmann::json& gift) {
    const auto status = gift.value("status", -1);
    return status == 1 || status == 3;
}
// isReceivedGift does not ask for a flag, so a gift without one is accepted and can be sent back.
// Only a JSON number equal to 1 blocks that; the text "1" or the value true does not.
bool cannotSendBack(const nlohmann::json& gift) {
    auto flag = gift.find("flag");
    return flag != gift.end() && flag->is_number() && flag->get<double>() == 1;
}

void moveTo(const engine::NodePtr& node, const engine::NodePtr& place) {
    if (node && place) node->setPosition(place->getPosition());
}

}  // namespace

void GiftsWnd::init() {
    BaseWnd::init();
    friend_ui::loadSheets();
    csb = friend_ui::loadCentred(*this, kLayout);

    // The layout numbers its tabs from 1 while the arrays start at 0. panels_ has to keep the
    // order of tabs_, because selectTab drives both with one index.
    for (int i = 0; i < 3; ++i) tabs_[i] = control<engine::ui::Button>(csb, "Button_tab_" + std::to_string(i + 1));
    panels_ = {control(csb, "Node_1"), control(csb, "Node_2"), control(csb, "Node_vanto")};
    gifts_ = control(csb, "Node_gifts");
    noGifts_ = control(csb, "Node_no_gifts");
    connect_ = control(csb, "Node_connect");
    list_ = control<engine::ui::ScrollView>(csb, "ScrollView_gifts");
    if (list_) list_->setCullingEnabled(true);  // rows draw inside their holders

    // Opening look: tab 1 as the layout draws it, tabs 2 and 3 dimmed; the gifts tab holds its empty
    // state until the received list arrives.
    if (tabs_[1]) tabs_[1]->setBright(false);
    if (tabs_[2]) tabs_[2]->setBright(false);
    show(panels_[1], false);
    show(gifts_, false);
    show(panels_[2], false);
    show(noGifts_, true);

    // The touch handler below tests against area_, so the area is worked out first, and that in
    // turn needs csb.
    computeWindowArea();
    // shared_from_this needs a shared_ptr that already owns the window, so this step cannot move
    // into the constructor. The touch callback holds only a weak pointer: it does not keep the
    // window alive, and a touch arriving after the window is gone does nothing.
    std::weak_ptr<GiftsWnd> weak = std::static_pointer_cast<GiftsWnd>(shared_from_this());
    addTouchEvent([weak](const engine::Touch& touch) {
        auto self = weak.lock();
        if (self && !self->area_.containsPoint(touch.getLocation())) self->onCloseWnd();
    });

    for (int i = 0; i < 3; ++i) onRelease(tabs_[i], [this, i] { selectTab(i + 1); });
    onRelease(control(csb, "Button_coins"), [] {
        callMgr(global().popwndMgr, "popwndMgr:open", [](PopWindowManager& w) {
            w.open(WND_NAME::FRIEND_INVITE_WND, {std::string("gifts")});
        });
    });
    onRelease(control(csb, "Button_connect"), [] {
        callMgr(global().loginMgr, "loginMgr:startBindPlat", [](LoginManagerInterface& l) { l.startBindPlat(); });
    });
    onRelease(control(csb, "Button_send_gifts"), [this] { selectTab(1); });
    onRelease(control(csb, "Button_invite_friends"), [] {
        callMgr(global().friendMgr, "friendMgr:invite_friends", [](FriendManagerInterface& f) { f.invite_friends(""); });
    });
    onRelease(control(csb, "Button_collect_all"), [this] { collectAll(); });

    // The account is looked up once here and selectTab reuses the answer. Without an account the
    // connect panel replaces all three panels and init returns before asking for any gifts.
    connected_ = !friend_ui::socialId().empty();
    if (!connected_) {
        for (const auto& panel : panels_) show(panel, false);
        show(connect_, true);
        return;
    }
    show(connect_, false);
    callMgr(global().friendMgr, "friendMgr:send_query_collect_info_c2s",
            [](FriendManagerInterface& f) { f.send_query_collect_info_c2s(nlohmann::json::object()); });
}

// Image_1's position is relative to the layout, which is centred on the screen, so x is shifted by
// half the difference between the screen and design widths. On a screen 2448 wide E is 200, and an
// image at x 1024 that is 1600 wide spans 424 to 2024. Taking off half the size treats the
// position as the image's centre.
void GiftsWnd::computeWindowArea() {
    auto image = control(csb, "Image_1");
    if (!image) {
        engine::logWarning("gifts: the layout has no Image_1; every touch outside a control closes the window");
        return;
    }
    const float E = (engine::Director::instance().getVisibleSize().width - kDesignWidth) / 2;
    const engine::Vec2 at = image->getPosition();
    const float w = image->getContentSize().width * image->getScaleX();
    const float h = image->getContentSize().height * image->getScaleY();
    area_ = engine::Rect(at.x + E - w / 2, at.y - h / 2, w, h);
}

// Tab numbers run from 1 to 3, array places from 0 to 2. A panel needs connected_ as well as its
// tab, so without an account a tab press moves the highlight while the connect panel stays up.
void GiftsWnd::selectTab(int tab) {
    for (int i = 0; i < 3; ++i) {
        if (tabs_[i]) tabs_[i]->setBright(i + 1 == tab);
        show(panels_[i], connected_ && i + 1 == tab);
    }
    show(connect_, !connected_);
}

void GiftsWnd::query_collect_back(const nlohmann::json& list) {
    received_.clear();
    for (auto& entry : friend_ui::validEntries(list, friend_ui::isReceivedGift, "received gifts"))
        received_.push_back(std::move(entry.record));
    // The list is stored before it is checked because invitable_ holds places in this very list,
    // and makeInvitableRow and noThanks look the records up through them.
    storedInvitable_ = friend_ui::storedInvitable();
    invitable_.clear();
    for (const auto& entry : friend_ui::validEntries(storedInvitable_, friend_ui::isInvitable, "invitable friends"))
        invitable_.push_back(entry.index);
    // One readable gift or one invitable friend is enough to show the list; the empty state needs
    // both to be missing.
    const bool empty = received_.empty() && invitable_.empty();
    show(gifts_, !empty);
    show(noGifts_, empty);
    if (!empty) buildRows();
}

// Works in two passes: the first creates the rows and learns their height, the second places them,
// since each position depends on the total height.
void GiftsWnd::buildRows() {
    rows_.clear();
    if (!list_) return;
    engine::Node& inner = list_->getInnerContainer();
    inner.removeAllChildren();
    const engine::Size view = list_->getContentSize();
    // Going back to the view's size first keeps a list that has become shorter from retaining its
    // old scroll height.
    list_->setInnerContainerSize(view);

    const int received = static_cast<int>(received_.size());
    const int n = received + static_cast<int>(invitable_.size());
    std::vector<engine::NodePtr> holders;
    holders.reserve(static_cast<std::size_t>(n));
    float h = 0;
    for (int i = 1; i <= n; ++i) {
        // Numbers up to received are gifts and later ones are friends. With 3 gifts, row 5 is
        // invitable position 5 - 3 - 1 = 1, the second friend.
        auto row = i <= received ? makeGiftRow(static_cast<std::size_t>(i - 1), i)
                                 : makeInvitableRow(static_cast<std::size_t>(i - received - 1), i);
        auto holder = engine::Node::create<engine::Node>();
        holder->setTag(i);
        if (row) {
            holder->setContentSize(row->getContentSize());
            holder->addChild(row);
            h = row->getContentSize().height;
        }
        // A row whose layout failed to load is stored as null, so that row i stays at index i - 1
        // for rowOf. Its empty holder still takes up a place in the list.
        rows_.push_back(row);
        holders.push_back(holder);
    }
    const float total = static_cast<float>(n) * h;
    if (total > view.height) list_->setInnerContainerSize({view.width, total});
    for (int i = 1; i <= n; ++i) {
        // y grows upwards, so row 1 gets the largest value. With rows 100 high in a view of 250,
        // two rows sit at 150 and 50, against the top edge; four rows need an inner height of 400
        // and sit at 300, 200, 100 and 0.
        const float y = total > view.height ? static_cast<float>(n - i) * h : view.height - static_cast<float>(i) * h;
        holders[static_cast<std::size_t>(i - 1)]->setPosition(0, y);
        inner.addChild(holders[static_cast<std::size_t>(i - 1)]);
    }
    list_->jumpToTop();
}

// Reading iteminfo.itemcount unchecked relies on query_collect_back admitting only records that
// passed isReceivedGift. The callbacks capture the gift's index and row number by value, so
// received_ must keep its order while these rows exist.
engine::NodePtr GiftsWnd::makeGiftRow(std::size_t gift, int number) {
    auto row = friend_ui::loadLayout(kRowLayout);
    if (!row) return nullptr;
    const nlohmann::json& g = received_[gift];
    friend_ui::setText(row, "Text_sent", "Sent you " + g["iteminfo"]["itemcount"].dump() + " Coins");
    friend_ui::showStoredPhoto(control(row, "Image_photo"), friend_ui::textOf(g, "userid"));
    show(control(row, "Button_invite"), false);
    show(control(row, "Button_no_thanks"), false);
    show(control(row, "Text_invited"), false);
    // The status rule has to run first: it can show Button_back and Button_collectback, which the
    // flag rule then hides for a gift that cannot be sent back.
    applyStatusRule(row, g);
    applyFlagRule(row, g);
    friend_ui::setText(row, "Text_name", friend_ui::textOf(g, "name"));

    onRelease(control(row, "Button_collect"), [this, gift, number] { collectOne(gift, number, COLLECT); });
    onRelease(control(row, "Button_collectback"),
              [this, gift, number] { collectOne(gift, number, COLLECT_AND_SEND_BACK); });
    onRelease(control(row, "Button_back"), [this, gift, number] { collectOne(gift, number, SEND_BACK); });
    return row;
}

// Gift and friend rows share one layout, so the gift controls are hidden here and the invite
// controls shown. The record is reached in two steps, from the position in invitable_ to the place
// in storedInvitable_. The photo is looked up by name, where a gift row uses the userid.
engine::NodePtr GiftsWnd::makeInvitableRow(std::size_t invitable, int) {
    auto row = friend_ui::loadLayout(kRowLayout);
    if (!row) return nullptr;
    const nlohmann::json& f = storedInvitable_[invitable_[invitable]];
    show(control(row, "Text_sent"), false);
    friend_ui::showStoredPhoto(control(row, "Image_photo"), friend_ui::textOf(f, "name"));
    for (const char* name : {"Button_collect", "Button_collectback", "Button_back", "Text_collected", "Text_gifted"})
        show(control(row, name), false);
    for (const char* name : {"Button_invite", "Button_no_thanks", "Text_invited"}) show(control(row, name), true);
    friend_ui::setText(row, "Text_name", friend_ui::textOf(f, "name"));

    onRelease(control(row, "Button_invite"), [] {
        callMgr(global().friendMgr, "friendMgr:invite_friends", [](FriendManagerInterface& m) { m.invite_friends(""); });
    });
    onRelease(control(row, "Button_no_thanks"), [this, invitable] { noThanks(invitable); });
    return row;
}

void GiftsWnd::applyStatusRule(const engine::NodePtr& row, const nlohmann::json& gift) {
    if (!notCollected(gift) && !collected(gift)) return;  // any other status: as the layout draws them
    const bool open = notCollected(gift);
    show(control(row, "Button_collect"), open);
    show(control(row, "Button_collectback"), open);
    show(control(row, "Button_back"), !open);
    show(control(row, "Text_collected"), !open);
    // Hidden for collected and uncollected gifts alike; collect_success turns it on afterwards for
    // a gift that was sent back.
    show(control(row, "Text_gifted"), false);
}

// The collect button borrows the place of Text_collected or of Button_back. For statuses 0 to 3
// they do not overlap, because the status rule shows the button only before collecting and the
// other two only after.
void GiftsWnd::applyFlagRule(const engine::NodePtr& row, const nlohmann::json& gift) {
    auto collect = control(row, "Button_collect");
    if (cannotSendBack(gift)) {
        for (const char* name : {"Button_collectback", "Button_back", "Text_gifted"}) show(control(row, name), false);
        moveTo(collect, control(row, "Text_collected"));
    } else {
        moveTo(collect, control(row, "Button_back"));
    }
}

void GiftsWnd::collectOne(std::size_t gift, int row, CollectType type) {
    // Set before the reply arrives, so collect_success, or a rebuild of the rows in the meantime,
    // draws the gift as collected.
    received_[gift]["status"] = 1;
    pending_.clear();
    pending_.push_back({gift, row, type != COLLECT});
    sendCollect(type);
}

// Gifts fill the first rows in order, hence row i + 1. With statuses 0, 1 and 2, the pending rows
// are 1 and 3.
void GiftsWnd::collectAll() {
    pending_.clear();
    for (std::size_t i = 0; i < received_.size(); ++i) {
        if (!notCollected(received_[i])) continue;
        received_[i]["status"] = 1;
        pending_.push_back({i, static_cast<int>(i) + 1, false});
    }
    sendCollect(COLLECT);
}

// Takes the gifts from pending_, so callers fill that first. Each collectid goes out in the JSON
// type it came in, number or text.
void GiftsWnd::sendCollect(CollectType type) {
    nlohmann::json ids = nlohmann::json::array();
    for (const Pending& p : pending_) ids.push_back(received_[p.gift]["collectid"]);
    nlohmann::json record = {{"collecttype", static_cast<int>(type)}, {"collectids", std::move(ids)},
                             {"userid", friend_ui::socialId()}};
    callMgr(global().friendMgr, "friendMgr:send_collect_friend_gift_c2s",
            [&record](FriendManagerInterface& f) { f.send_collect_friend_gift_c2s(std::move(record)); });
}

// The order of the steps matters. The status rule hides Text_gifted, so the changes for a gift
// sent back follow it, and the flag rule runs last because it may hide that text again. Entries
// whose row is null or whose index no longer fits received_ are skipped.
void GiftsWnd::collect_success() {
    for (const Pending& p : pending_) {
        auto row = rowOf(p.row);
        if (!row || p.gift >= received_.size()) continue;
        show(control(row, "Button_invite"), false);
        show(control(row, "Button_no_thanks"), false);
        applyStatusRule(row, received_[p.gift]);
        if (p.sentBack) {
            show(control(row, "Button_collectback"), false);
            show(control(row, "Button_back"), false);
            show(control(row, "Text_gifted"), true);
        }
        applyFlagRule(row, received_[p.gift]);
    }
    pending_.clear();
}

// Removes the friend from both lists and closes the gap. With places 0, 2 and 3, refusing position
// 1 erases place 2 from the stored list and leaves 0 and 3; the 3 then becomes 2, where that
// record now sits.
void GiftsWnd::noThanks(std::size_t invitable) {
    if (invitable >= invitable_.size()) return;
    const std::size_t place = invitable_[invitable];
    storedInvitable_.erase(place);
    invitable_.erase(invitable_.begin() + static_cast<std::ptrdiff_t>(invitable));
    for (std::size_t& at : invitable_)
        if (at > place) --at;
    // The whole list is saved, unreadable entries included, so the refusal outlasts this window.
    // The replace handler keeps dump from throwing on invalid UTF-8.
    userdata_util::save_str(setting_key::INVITE_FRIENDS,
                            storedInvitable_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    // The callbacks of the remaining rows captured their old positions, so the rows are built
    // again to capture the new ones.
    buildRows();
}

engine::NodePtr GiftsWnd::rowOf(int number) const {
    return number >= 1 && number <= static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(number - 1)]
                                                                     : nullptr;
}

void GiftsWnd::onCloseWnd() {
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) { w.hide(WND_NAME::GIFTS_WND); });
}
