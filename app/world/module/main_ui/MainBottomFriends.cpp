// The friends panel of the bottom bar: the rank tabs, the list of ranked and invitable friends, the
// friend sync with the social network, and the paging of the list.
#include <algorithm>
#include <map>

#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/network/DownloadPic.h"
#include "app/utils/num_node_util.h"
#include "app/utils/string_util.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/friend/FriendManagerInterface.h"
#include "app/world/module/friend/friend_ui.h"
#include "app/world/module/main_ui/MainBottomWnd.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/interval_actions.h"
#include "engine/base/log.h"
#include "engine/base/md5.h"
#include "engine/platform/file_utils.h"
#include "engine/render/nine_slice_sprite.h"
#include "engine/render/sprite.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace {

constexpr const char* kDefaultPhoto = "friends_user_default.png";
constexpr const char* kInviteIcon = "friends_user_invite.png";
constexpr const char* kPhotoTag = "photo";
constexpr int kPhotoChildTag = 9001;

struct Tab {
    const char* icon;
    const char* label;
};
const Tab kTabs[] = {{"friends_top_win_icon.png", "friends_top_win.png"},
                     {"friends_balance_icon.png", "friends_balance.png"},
                     {"friends_leaders_icon.png", "friends_leaders.png"},
                     {"friends_level_icon.png", "friends_level.png"}};

int wrapTab(int position) { return ((position - 1) % 4 + 4) % 4 + 1; }

void show(const engine::NodePtr& node, bool visible) {
    if (node) node->setVisible(visible);
}

void setFrame(const engine::NodePtr& node, const std::string& frame) {
    if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(node))
        sprite->setSpriteFrame(frame);
    else if (auto image = std::dynamic_pointer_cast<engine::ui::ImageView>(node))
        image->loadTexture(frame);
}

std::string textOf(const nlohmann::json& record, const char* key) {
    if (!record.is_object()) return {};
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool hasTextId(const nlohmann::json& entry) {
    return entry.is_object() && entry.contains("id") && entry["id"].is_string();
}

std::string pictureUrl(const nlohmann::json& entry) {
    const nlohmann::json* at = &entry;
    for (const char* key : {"picture", "data", "url"}) {
        if (!at->is_object() || !at->contains(key)) return {};
        at = &(*at)[key];
    }
    return at->is_string() ? at->get<std::string>() : std::string();
}

std::string photoPath(const std::string& pic) {
    return engine::FileUtils::instance().getWritablePath() + "userPhoto/" + pic;
}

void sendQuery(int type, const nlohmann::json& record) {
    callMgr(global().friendMgr, "friendMgr:rank query", [&](FriendManagerInterface& f) {
        switch (type) {
            case MainBottomWnd::BALANCE: f.send_query_friend_blance_rank_c2s(record); break;
            case MainBottomWnd::LEVEL: f.send_query_friend_level_rank_c2s(record); break;
            case MainBottomWnd::TOPWIN: f.send_query_friend_top_win_rank_c2s(record); break;
            default: f.send_query_vip_rank_c2s(record); break;
        }
    });
}

// The picture file in the holder, scaled to its width, in place of what it showed.
void showPhoto(engine::Node& holder, const std::string& pic) {
    holder.removeAllChildren();
    num_node_util::addSpriteToNode(holder, pic);
}

void showDefaultPhoto(engine::Node& holder) {
    holder.removeAllChildren();
    if (auto sprite = engine::Sprite::createWithSpriteFrameName(kDefaultPhoto)) {
        const engine::Size size = holder.getContentSize();
        sprite->setPosition(size.width / 2, size.height / 2);
        holder.addChild(sprite);
    }
}

}  // namespace

// ---- building ----

void MainBottomWnd::initFriendsArea() {
    show(control("Node_connect"), false);
    show(control("Node_friends"), true);
    if (auto area = control("Node_friendsArea")) {
        if (auto frame = engine::NineSliceSprite::createWithSpriteFrameName("friends_bg.png")) {
            frame->setAnchorPoint({0, 1});
            frame->setContentSize({bottomSize.width / nscale, bottomSize.height / nscale});
            frame->setPosition(0, 0);
            area->addChild(frame, -1);
        }
    }
    show(cover_, false);
    initFriendsTab();
    initFriendsList();
    if (auto users = list()) {
        std::weak_ptr<MainBottomWnd> weak = std::static_pointer_cast<MainBottomWnd>(shared_from_this());
        users->addEventListener([weak](engine::ui::ScrollView&, engine::ui::ScrollEventType type) {
            auto self = weak.lock();
            if (!self) return;
            self->showVisibleRows();
            if (type == engine::ui::ScrollEventType::BounceLeft) self->onListEnd();
        });
    }
    if (auto tabs = std::dynamic_pointer_cast<engine::ui::Widget>(control("Panel_tab"))) {
        std::weak_ptr<MainBottomWnd> weak = std::static_pointer_cast<MainBottomWnd>(shared_from_this());
        tabs->setTouchEnabled(true);
        tabs->addTouchEventListener([weak](engine::ui::Widget& sender, engine::ui::TouchEventType type) {
            auto self = weak.lock();
            if (!self || type != engine::ui::TouchEventType::Ended || self->moved) return;
            const float dy = sender.getTouchEndPosition().y - sender.getTouchBeganPosition().y;
            if (dy < -3)
                self->moveTab(+1);
            else if (dy > 3)
                self->moveTab(-1);
        });
    }
}

engine::NodePtr MainBottomWnd::makeTab(int type, float y) {
    auto layout = engine::ui::LayoutLoader::instance().load(kTabLayout);
    if (!layout) {
        engine::logError(std::string("MainBottom: the layout ") + kTabLayout + " is missing");
        return nullptr;
    }
    auto item = layout.root;
    setFrame(item->findChildRecursive("Sprite_icon"), kTabs[type - 1].icon);
    setFrame(item->findChildRecursive("Sprite_label"), kTabs[type - 1].label);
    item->setTag(type);
    item->setPosition(0, y);
    tab_height = item->getContentSize().height;
    return item;
}

void MainBottomWnd::initFriendsTab() {
    auto panel = control("Panel_tab");
    if (group) group->removeFromParent();
    group.reset();
    currentPos = BALANCE;
    if (!panel) return;
    group = engine::Node::create<engine::Node>();
    panel->addChild(group);
    for (int i = 1; i <= 4; ++i)
        if (auto tab = makeTab(i, static_cast<float>(i - 1) * tab_height)) group->addChild(tab);
    // The first tab made tells the height; place them again with it.
    for (int i = 1; i <= 4; ++i)
        if (auto tab = group->getChildByTag(i)) tab->setPosition(0, static_cast<float>(i - 1) * tab_height);
}

void MainBottomWnd::moveTab(int delta) {
    if (moved || !group) return;
    moved = true;
    std::weak_ptr<MainBottomWnd> weak = std::static_pointer_cast<MainBottomWnd>(shared_from_this());
    auto replaceTab = [this](int type, float shift) {
        auto old = group->getChildByTag(type);
        if (!old) return;
        const float y = old->getPosition().y + shift;
        old->removeFromParent();
        if (auto fresh = makeTab(type, y)) group->addChild(fresh);
    };
    auto finish = engine::CallFunc::create([weak, delta] {
        auto self = weak.lock();
        if (!self) return;
        if (delta > 0 && self->group) {
            auto old = self->group->getChildByTag(wrapTab(self->currentPos - 1));
            if (old) {
                const float y = old->getPosition().y + 4 * self->tab_height;
                const int type = old->getTag();
                old->removeFromParent();
                if (auto fresh = self->makeTab(type, y)) self->group->addChild(fresh);
            }
        }
        self->moved = false;
        self->currentPos = wrapTab(self->currentPos + delta);
        self->start = 1;
        self->initFriendsList();
        self->queryRank(self->currentPos);
    });
    if (delta < 0) replaceTab(wrapTab(currentPos + 2), -4 * tab_height);
    group->runAction(engine::Sequence::create(
        {engine::MoveBy::create(kTabTurnSeconds, {0, -static_cast<float>(delta) * tab_height}), finish}));
}

std::shared_ptr<engine::ui::ScrollView> MainBottomWnd::list() const {
    return std::dynamic_pointer_cast<engine::ui::ScrollView>(control("ScrollView_users"));
}

engine::NodePtr MainBottomWnd::rowHolder(int i) const {
    return i >= 1 && i <= static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(i - 1)] : nullptr;
}

engine::NodePtr MainBottomWnd::makeRow(int i) {
    auto layout = engine::ui::LayoutLoader::instance().load(kRowLayout);
    if (!layout) {
        engine::logError(std::string("MainBottom: the layout ") + kRowLayout + " is missing");
        return nullptr;
    }
    auto holder = engine::Node::create<engine::Node>();
    holder->setTag(i);
    auto item = layout.root;
    item->setTag(i);
    holder->addChild(item);
    holder->setContentSize(item->getContentSize());
    rowWidth_ = item->getContentSize().width;
    if (auto area = std::dynamic_pointer_cast<engine::ui::Widget>(item->findChildRecursive("Panel_area"))) {
        std::weak_ptr<MainBottomWnd> weak = std::static_pointer_cast<MainBottomWnd>(shared_from_this());
        area->setTouchEnabled(true);
        area->setSwallowTouches(false);
        area->addTouchEventListener([weak](engine::ui::Widget& sender, engine::ui::TouchEventType type) {
            auto self = weak.lock();
            if (!self) return;
            switch (type) {
                case engine::ui::TouchEventType::Began:
                    self->rowTouchStart_ = sender.getTouchBeganPosition();
                    self->rowDragged_ = false;
                    break;
                case engine::ui::TouchEventType::Moved: {
                    const engine::Vec2 d = sender.getTouchMovePosition() - self->rowTouchStart_;
                    if (d.x * d.x + d.y * d.y > kDragDistance * kDragDistance) self->rowDragged_ = true;
                    break;
                }
                case engine::ui::TouchEventType::Ended:
                    if (!self->rowDragged_) self->onRowTap();
                    break;
                case engine::ui::TouchEventType::Canceled: break;
            }
        });
    }
    fillEmptyRow(item);
    return holder;
}

void MainBottomWnd::placeRows(int n) {
    auto users = list();
    if (!users) return;
    const engine::Size view = users->getContentSize();
    const bool wide = view.width < static_cast<float>(n) * rowWidth_;
    users->setInnerContainerSize(wide ? engine::Size{static_cast<float>(n) * rowWidth_, view.height} : view);
    for (int i = 1; i <= n; ++i) {
        if (auto holder = rowHolder(i))
            holder->setPosition(
                wide ? static_cast<float>(n - i) * rowWidth_ : view.width - static_cast<float>(i) * rowWidth_, 0);
    }
}

void MainBottomWnd::initFriendsList() {
    auto users = list();
    if (!users) return;
    users->getInnerContainer().removeAllChildren();
    rows_.clear();
    shown_.clear();
    const int n = start + offset - 1;
    list_Count = n;
    for (int i = 1; i <= n; ++i) {
        auto holder = makeRow(i);
        if (!holder) return;
        rows_.push_back(holder);
        shown_.emplace_back();
    }
    placeRows(n);
    shownFrom_ = 1;
    shownTo_ = 0;
    windowRows_ = -1;
    showVisibleRows();
    std::weak_ptr<MainBottomWnd> weak = std::static_pointer_cast<MainBottomWnd>(shared_from_this());
    scheduleOnce(
        [weak](float) {
            auto self = weak.lock();
            if (!self) return;
            if (auto l = self->list()) l->jumpToRight();
            self->showVisibleRows();
        },
        0.1f, "list_to_right");
}

void MainBottomWnd::resetFriends() {
    initFriendsTab();
    start = 1;
    initFriendsList();
}

void MainBottomWnd::showConnectArea() {
    connectShown_ = true;
    show(control("Node_connect"), true);
    show(control("Node_friends"), false);
}

// ---- opening and the friend sync ----

void MainBottomWnd::requestFriendsInfo() {
    if (userdata_util::get_str(setting_key::fbusername, "").empty() || !facebook_) {
        showConnectArea();
        isShowFriends();
        return;
    }
    const bool due = userdata_util::get_bool(setting_key::DailyFirstIn, false) ||
                     userdata_util::get_str(setting_key::INVITE_FRIENDS, "").empty();
    if (!due) {
        modifyFriendsSuccess();
        return;
    }
    auto answer = life_.guard([this](const std::string& text) { onFriendsAnswer(text); });
    if (!facebook_->getFriendsInfo(answer)) engine::logWarning("friends: the social bridge call failed");
}

MainBottomWnd::FriendChanges MainBottomWnd::compareFriendsWithRemote(const std::vector<std::string>& server,
                                                                     const nlohmann::json& appStr) {
    std::map<std::string, int> count;
    for (const std::string& id : server) ++count[id];
    for (const auto& entry : appStr)
        if (hasTextId(entry)) ++count[entry["id"].get<std::string>()];
    FriendChanges changes;
    for (const std::string& id : server)
        if (count[id] == 1) changes.del.push_back(id);
    for (const auto& entry : appStr) {
        if (!hasTextId(entry)) continue;
        const std::string id = entry["id"].get<std::string>();
        if (count[id] == 1) changes.add.push_back(id);
    }
    return changes;
}

void MainBottomWnd::onFriendsAnswer(const std::string& answer) {
    if (answer == "0") {
        engine::logInfo("friends: the social network query failed");
        return;
    }
    if (answer == "-1") {
        showReconnectDialog();
        return;
    }
    const nlohmann::json friends = nlohmann::json::parse(answer, nullptr, false);
    if (!friends.is_object() || !friends.contains("appStr") || !friends["appStr"].is_array() ||
        !friends.contains("allStr") || !friends["allStr"].is_array()) {
        engine::logWarning(
            "friends: the social network's answer is not a record with the lists appStr and allStr; "
            "nothing changes");
        return;
    }
    const MainUIData* data = callMgr(
        global().uicenterMgr, "uicenterMgr:m_data", [](UICenterManagerInterface& m) { return m.m_data(); },
        static_cast<MainUIData*>(nullptr));
    const std::vector<std::string> server = data ? data->m_ServerFriends : std::vector<std::string>();
    const FriendChanges changes = compareFriendsWithRemote(server, friends["appStr"]);
    downFriendsPic(friends["appStr"], friends["allStr"]);
    const nlohmann::json record = {
        {"add_friendids", changes.add}, {"del_friendids", changes.del}, {"opentype", kOpenType}};
    callMgr(global().friendMgr, "friendMgr:send_update_friend_c2s",
            [&](FriendManagerInterface& f) { f.send_update_friend_c2s(record); });
}

void MainBottomWnd::downFriendsPic(const nlohmann::json& appStr, const nlohmann::json& allStr) {
    nlohmann::json remaining = nlohmann::json::array();
    for (const auto& entry : allStr)
        if (hasTextId(entry)) remaining.push_back(entry);
    auto download = [](const std::string& url, const std::string& name) {
        if (url.empty()) return;
        if (auto downloader = DownloadPic::create()) downloader->requestPic(url, name, std::nullopt);
    };
    for (const auto& player : appStr) {
        if (!hasTextId(player)) continue;
        const std::string name = textOf(player, "name");
        for (auto it = remaining.begin(); it != remaining.end(); ++it) {
            if (textOf(*it, "name") != name) continue;
            download(pictureUrl(*it), engine::md5(player["id"].get<std::string>()) + ".png");
            remaining.erase(it);
            break;
        }
    }
    userdata_util::save_str(setting_key::INVITE_FRIENDS, remaining.dump());
    otherFriends = remaining;
    for (const auto& entry : remaining) download(pictureUrl(entry), engine::md5(textOf(entry, "name")) + ".png");
}

void MainBottomWnd::modifyFriendsSuccess() {
    queryRank(BALANCE);
    isShowFriends();
}

void MainBottomWnd::queryRank(int type) {
    sendQuery(type, {{"start", start}, {"offset", offset}, {"opentype", kOpenType}});
}

// ---- the rows ----

void MainBottomWnd::modifyRankSuccess(const nlohmann::json& entries) {
    const nlohmann::json received = entries.is_array() ? entries : nlohmann::json::array();
    RankCount = static_cast<int>(received.size());
    if (start == 1)
        rank_data = received;
    else
        for (const auto& entry : received) rank_data.push_back(entry);
    updateFriendsInfo();
}

nlohmann::json MainBottomWnd::invitable() const { return friend_ui::storedInvitable(); }

void MainBottomWnd::updateFriendsInfo() {
    const nlohmann::json invites = invitable();
    const int ranked = static_cast<int>(rank_data.size());
    const int total = ranked + static_cast<int>(invites.size());
    list_Count = start + offset - 1;
    auto users = list();
    if (!users) return;
    const std::string fbid = userdata_util::get_str(setting_key::fbid, "");
    while (static_cast<int>(rows_.size()) < list_Count) {
        auto holder = makeRow(static_cast<int>(rows_.size()) + 1);
        if (!holder) return;
        rows_.push_back(holder);
        shown_.emplace_back();
    }
    placeRows(list_Count);
    for (int i = 1; i <= list_Count; ++i) {
        auto holder = rowHolder(i);
        auto item = holder ? holder->getChildByTag(i) : nullptr;
        if (!item) continue;
        // A row that already shows the same entry on the same tab, its picture settled, stays as it is.
        RowShown want;
        want.tab = currentPos;
        if (i <= ranked) {
            want.kind = RowShown::Ranked;
            want.entry = rank_data[static_cast<std::size_t>(i - 1)];
        } else if (i <= total) {
            want.kind = RowShown::Invite;
            want.entry = invites[static_cast<std::size_t>(i - 1 - ranked)];
        }
        RowShown& was = shown_[static_cast<std::size_t>(i - 1)];
        const bool own = want.kind == RowShown::Ranked && !fbid.empty() && textOf(want.entry, "userid") == fbid;
        if (!own && was.settled && was.kind == want.kind && was.tab == want.tab && was.entry == want.entry) continue;
        if (i <= ranked) {
            const nlohmann::json& entry = want.entry;
            if (!fbid.empty() && textOf(entry, "userid") == fbid) {
                if (auto photo = control("user_photo")) {
                    if (engine::FileUtils::instance().isFileExist(photoPath("user.png"))) showPhoto(*photo, "user.png");
                }
                updateTextNum(std::dynamic_pointer_cast<engine::ui::Text>(control("Text_number")), entry);
                if (auto name = std::dynamic_pointer_cast<engine::ui::Text>(control("Text_name")))
                    name->setString(textOf(entry, "name"));
                setFrame(control("Sprite_rank_icon"), kTabs[currentPos - 1].icon);
            }
            want.settled = fillRankedRow(item, entry);
        } else if (i <= total) {
            want.settled = fillInviteRow(item, want.entry);
        } else {
            fillEmptyRow(item);
            want.settled = true;
        }
        was = std::move(want);
    }
    windowRows_ = -1;  // the rows may have moved
    showVisibleRows();
}

bool MainBottomWnd::fillRankedRow(const engine::NodePtr& item, const nlohmann::json& entry) {
    auto photo = item->findChildRecursive("Sprite_photo");
    const std::string userid = textOf(entry, "userid");
    bool settled = true;
    if (photo) {
        if (!userid.empty())
            settled = updateUserPhoto(photo, engine::md5(userid) + ".png", &entry);
        else
            showDefaultPhoto(*photo);
    }
    updateTextNum(std::dynamic_pointer_cast<engine::ui::Text>(item->findChildRecursive("Text_number")), entry);
    setFrame(item->findChildRecursive("Sprite_rank_icon"), kTabs[currentPos - 1].icon);
    if (auto name = std::dynamic_pointer_cast<engine::ui::Text>(item->findChildRecursive("Text_name")))
        name->setString(textOf(entry, "name"));
    for (const char* part : {"Text_number", "Sprite_rank_icon", "Text_name"})
        show(item->findChildRecursive(part), true);
    show(item->findChildRecursive("Node_default"), false);
    return settled;
}

bool MainBottomWnd::fillInviteRow(const engine::NodePtr& item, const nlohmann::json& entry) {
    const std::string name = textOf(entry, "name");
    bool settled = true;
    if (auto photo = item->findChildRecursive("Sprite_photo"))
        settled = updateUserPhoto(photo, engine::md5(name) + ".png", nullptr);
    if (auto text = std::dynamic_pointer_cast<engine::ui::Text>(item->findChildRecursive("Text_number")))
        text->setString("invite");
    setFrame(item->findChildRecursive("Sprite_rank_icon"), kInviteIcon);
    if (auto text = std::dynamic_pointer_cast<engine::ui::Text>(item->findChildRecursive("Text_name")))
        text->setString(name);
    for (const char* part : {"Text_number", "Sprite_rank_icon", "Text_name"})
        show(item->findChildRecursive(part), true);
    show(item->findChildRecursive("Node_default"), false);
    return settled;
}

void MainBottomWnd::fillEmptyRow(const engine::NodePtr& item) {
    if (auto photo = item->findChildRecursive("Sprite_photo")) showDefaultPhoto(*photo);
    for (const char* part : {"Text_number", "Sprite_rank_icon", "Text_name"})
        show(item->findChildRecursive(part), false);
    show(item->findChildRecursive("Node_default"), true);
}

bool MainBottomWnd::updateUserPhoto(const engine::NodePtr& holder, const std::string& pic, const nlohmann::json* data) {
    const std::string fbid = userdata_util::get_str(setting_key::fbid, "");
    if (engine::FileUtils::instance().isFileExist(photoPath(pic))) {
        showPhoto(*holder, pic);
        return true;
    }
    if (data && textOf(*data, "userid") != fbid) {
        showDefaultPhoto(*holder);
        const std::string url = textOf(*data, "img");
        if (url.empty()) return true;
        auto downloader = DownloadPic::create();
        if (!downloader) return false;
        // Shown only while the row stands: the handle is weak.
        std::weak_ptr<engine::Node> weakHolder = holder;
        DownloadPic::CallbackRecord record;
        record.callback = [weakHolder, pic](const DownloadEvent& event, const std::any&) {
            if (!event.isDone()) return;
            auto row = weakHolder.lock();
            if (row && engine::FileUtils::instance().isFileExist(photoPath(pic))) showPhoto(*row, pic);
        };
        downloader->requestPic(url, pic, record);
        return false;  // the next filling tries again
    }
    if (data) {
        if (engine::FileUtils::instance().isFileExist(photoPath("user.png"))) showPhoto(*holder, "user.png");
        return true;
    }
    showDefaultPhoto(*holder);
    return false;  // the sync may bring the picture
}

void MainBottomWnd::updateTextNum(const std::shared_ptr<engine::ui::Text>& text, const nlohmann::json& data) const {
    if (!text || !data.is_object()) return;
    auto field = [&](const char* key) -> const nlohmann::json* {
        auto it = data.find(key);
        return it == data.end() ? nullptr : &*it;
    };
    switch (currentPos) {
        case BALANCE:
            if (auto v = field("blance"); v && v->is_string())
                text->setString(string_util::int64ForShort(v->get<std::string>()));
            break;
        case LEVEL:
            if (auto v = field("lv"); v && v->is_number_integer()) text->setString(std::to_string(v->get<long long>()));
            break;
        case TOPWIN:
            if (auto v = field("topwin"); v && v->is_string())
                text->setString(string_util::int64ForShort(v->get<std::string>()));
            break;
        default:
            if (auto v = field("vipexp"); v && v->is_number_integer())
                text->setString(std::to_string(v->get<long long>()));
            break;
    }
}

void MainBottomWnd::showVisibleRows() {
    auto users = list();
    if (!users || rowWidth_ <= 0) return;
    const float left = -users->getInnerContainer().getPosition().x;
    const float right = left + users->getContentSize().width;
    auto inWindow = [&](int i) {
        auto holder = rowHolder(i);
        const float x = holder ? holder->getPosition().x : 0;
        return holder && x + rowWidth_ > left && x < right;
    };
    // Rows stand right to left, one row width apart: the window shows a run of neighbours.
    const int n = list_Count;
    const float innerWidth = users->getInnerContainerSize().width;
    const int first = std::max(1, static_cast<int>((innerWidth - right) / rowWidth_));
    const int last = std::min(n, static_cast<int>((innerWidth - left) / rowWidth_) + 1);
    // Most frames of a drag stay within the same rows.
    if (first == windowFirst_ && last == windowLast_ && n == windowRows_) return;
    windowFirst_ = first;
    windowLast_ = last;
    windowRows_ = n;
    // Rows outside the window leave the list (keeping their registrations), so that neither the frame
    // nor the touch order walks them; a row just past either edge stays, so that a finger moving to
    // and fro over a row's edge does not take rows in and out.
    for (int i = shownFrom_; i <= shownTo_; ++i) {
        if (i >= first - 1 && i <= last + 1) continue;
        if (auto holder = rowHolder(i); holder && holder->getParent()) holder->removeFromParent(false);
    }
    int from = std::max(shownFrom_, first - 1), to = std::min(shownTo_, last + 1);
    if (from > to) from = last + 1, to = first - 1;  // none kept
    for (int i = first; i <= last; ++i) {
        auto holder = rowHolder(i);
        if (!holder || !inWindow(i)) continue;
        if (!holder->getParent()) users->getInnerContainer().addChild(holder);
        from = std::min(from, i);
        to = std::max(to, i);
    }
    shownFrom_ = from;
    shownTo_ = to;
}

// ---- paging and taps ----

void MainBottomWnd::onListEnd() {
    if (RankCount == PAGE_LENGTH) {
        start += PAGE_LENGTH;
        queryRank(currentPos);
        return;
    }
    if (userdata_util::get_str(setting_key::INVITE_FRIENDS, "").empty()) return;
    const int total = static_cast<int>(rank_data.size() + invitable().size());
    if (total > start + offset - 1) {
        start += PAGE_LENGTH;
        updateFriendsInfo();
    }
}

void MainBottomWnd::onRowTap() {
    callMgr(global().friendMgr, "friendMgr:invite_friends", [](FriendManagerInterface& f) { f.invite_friends(""); });
}
