/*
 * Queues notices and scrolls them across the current scene one at a time. A slow timer polls the
 * queue while loop_tag is true; taking a notice clears the flag, puts up the banner and starts a
 * second timer that moves the text. When the text has run out, the scroll step takes the next
 * notice directly, and an empty queue hands control back to the slow timer. Scene nodes are held
 * weakly, so a scene change can destroy the banner while the queue lives on. A win notice also
 * fills trans, the record its machine button passes to the jump popup.
 */
#include "app/world/module/notify/NotifyManager.h"

#include <algorithm>
#include <cctype>

#include "app/Global.h"
#include "app/define/layer_define.h"
#include "app/define/sound_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/common_util.h"
#include "app/utils/userdata_option.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/UIManager.h"
#include "app/world/module/game/GameData.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/base/clock.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/clipping_node.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace {

constexpr float kBannerLine = 0.83f;  // of the screen height

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Whole numbers become plain decimal text and fractions use their JSON form. A missing key, null,
// a boolean or a nested value gives an empty string, so a malformed notice still shows its other
// parts.
std::string textField(const nlohmann::json& notice, const char* key) {
    auto it = notice.find(key);
    if (it == notice.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    if (it->is_number_unsigned()) return std::to_string(it->get<unsigned long long>());
    if (it->is_number()) return it->dump();
    return {};
}

// A machine id from a number or its decimal text; 0 for none.
int themeIdOf(const nlohmann::json& notice) {
    auto it = notice.find("theme_id");
    if (it == notice.end()) return 0;
    const ThemeId id = ThemeId::fromJson(*it);
    return id.id.value_or(0);
}

// The count still to show: a missing count, one that is not a whole number or one below 1 is 1.
long long repeatCount(const nlohmann::json& notice) {
    auto it = notice.find("rpt_cnt");
    if (it == notice.end() || !it->is_number_integer()) return 1;
    return std::max(1LL, it->get<long long>());
}

bool isSystem(const nlohmann::json& notice) {
    // value() throws on anything but an object, hence the first test. The null JSON default lets
    // an effect of any type be compared without a conversion error.
    return notice.is_object() && notice.value("effect", nlohmann::json()) == "system";
}

MainUIData* lobbyData() {
    return callMgr(
        global().uicenterMgr, "uicenterMgr:m_data", [](UICenterManagerInterface& m) { return m.m_data(); },
        static_cast<MainUIData*>(nullptr));
}

void outline(const std::shared_ptr<engine::ui::Text>& text) {
    if (text) text->enableOutline({0, 0, 0}, 5);
}

// The parent owns the node, so detaching it is enough; a pointer that has already expired is just
// cleared.
void removeNode(std::weak_ptr<engine::Node>& weak) {
    if (auto node = weak.lock()) node->removeFromParent();
    weak.reset();
}

}  // namespace

NotifyManager::NotifyManager() {
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kSheet);
    nf_img = {{1001, "nt01.png"}, {1002, "nt02.png"}, {1003, "nt03.png"}, {1004, "nt04.png"}};
    // As a system notice it is picked ahead of player wins and never goes stale, however long the
    // first start takes. Its count of 1 means a single showing.
    msg_queue.push_back({{"effect", "system"},
                         {"body", "welcom to lumatide"},
                         {"theme_id", 1002},
                         {"rpt_cnt", 1},
                         {"s_tm", engine::clock().nowSeconds()}});
    callMgr(global().popwndMgr, "popwndMgr:registFunc", [this](PopWindowManager& w) {
        w.registFunc(WND_NAME::NOTIFY_SKIP_WND, life_,
                     {[this](const WndArgs& args) -> std::shared_ptr<BaseWnd> {
                          // Without a record in the arguments the popup falls back to trans, the
                          // jump record of the last win notice built.
                          const auto* record = wndArg<nlohmann::json>(args, 0, WND_NAME::NOTIFY_SKIP_WND);
                          nlohmann::json copy = record ? *record : trans;
                          return skipwnd_.open(MSG_LAYER, WND_NAME::NOTIFY_SKIP_WND,
                                               [&] { return engine::Node::create<NotifySkipWnd>(copy); });
                      },
                      [this](const WndArgs&) { skipwnd_.close(); }});
    });
}

NotifyManager::~NotifyManager() {
    // Both timer callbacks capture this, so they are stopped before the members go.
    msg_timer.stop();
    scroll_txt_timer.stop();
}

void NotifyManager::insert_msg(const nlohmann::json& notice) {
    if (!notice.is_object()) {
        engine::logWarning("notifyMgr: a notice that is not a record is dropped");
        return;
    }
    nlohmann::json record = notice;
    // The stamp is the local time of arrival and replaces any s_tm in the notice, so the age test
    // in pop_msg() compares two readings of the same clock.
    record["s_tm"] = engine::clock().nowSeconds();
    msg_queue.push_back(std::move(record));
}

void NotifyManager::start_receiv_notify() {
    // Stopping in the middle of a banner leaves loop_tag false. Without this line a restarted
    // timer would tick and never take a notice.
    loop_tag = true;
    if (!msg_timer.started()) msg_timer.start([this](float, std::int64_t) { loop_show_notify(); }, kShowLoopMs);
}

void NotifyManager::stop_receiv_notify() {
    close_ui_notify();
    msg_timer.stop();
}

void NotifyManager::loop_show_notify() {
    if (loop_tag) pop_from_msgque();
}

// Scans from the front, dropping stale and own notices, and stops at the first system notice,
// which wins over the wins before it. With an expired win, a fresh win, a system notice and
// another win queued, the first is erased, the second stays, the system notice is chosen at
// position 1 and the last is not examined.
std::optional<nlohmann::json> NotifyManager::pop_msg() {
    const std::int64_t now = engine::clock().nowSeconds();
    const std::optional<std::string>& own = global().role.device_id;
    // Erasing from a deque invalidates every iterator, so the chosen notice is kept as a position.
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < msg_queue.size();) {
        const nlohmann::json& at = msg_queue[i];
        if (isSystem(at)) {
            chosen = i;
            break;
        }
        const auto stamp = at.is_object() ? at.value("s_tm", nlohmann::json()) : nlohmann::json();
        // The limit is exclusive: at 120 seconds a notice is kept, at 121 it is dropped. A notice
        // without a whole-number stamp does not age.
        const bool stale =
            !at.is_object() || (stamp.is_number_integer() && now - stamp.get<std::int64_t>() > kStaleSeconds);
        const auto device = at.is_object() ? at.value("deviceid", nlohmann::json()) : nlohmann::json();
        const bool mine = own && device.is_string() && device.get<std::string>() == *own;
        // After an erase the next notice has moved into position i, so i advances only when
        // nothing was removed. The reference taken above is invalid after the erase and must not
        // be read below it.
        if (stale || mine)
            msg_queue.erase(msg_queue.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    // With no system notice, the oldest survivor is shown.
    if (!chosen && !msg_queue.empty()) chosen = 0;
    if (!chosen) return std::nullopt;
    auto picked = msg_queue.begin() + static_cast<std::ptrdiff_t>(*chosen);
    // The copy is taken before the queue changes. A count of 3 is written back as 2 in the same
    // position with the same stamp, so a repeating system notice stays ahead of the wins, while a
    // repeating win can still go stale between showings.
    nlohmann::json notice = *picked;
    const long long count = repeatCount(*picked);
    if (count <= 1)
        msg_queue.erase(picked);
    else
        (*picked)["rpt_cnt"] = count - 1;
    return notice;
}

void NotifyManager::pop_from_msgque() {
    std::optional<nlohmann::json> notice = pop_msg();
    if (!notice) {
        close_ui_notify();
        loop_tag = true;
        return;
    }
    // Cleared before the showing, because show_ui_notify() raises it again when it cannot put the
    // notice up.
    loop_tag = false;
    show_ui_notify(*notice);
}

void NotifyManager::putUpBanner() {
    // Both nodes belong to the scene, so after a scene change the pointers have expired and the
    // banner is rebuilt. If just one survives, it is removed first so that no second copy is
    // stacked on it.
    if (backdrop_.lock() && clip_.lock()) return;
    auto scene = UIManager::getCurScene();
    if (!scene) return;
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    const float line = screen.height * kBannerLine;
    removeNode(backdrop_);
    removeNode(clip_);
    auto layer = engine::Node::create<engine::Node>();
    if (auto sprite = engine::Sprite::create(kBackdrop)) {
        sprite->setPosition(screen.width * 0.5f, line);
        layer->addChild(sprite);
    }
    layer->setTag(kBackdropTag);
    scene->addChild(layer, kBackdropTag);
    backdrop_ = layer;
    // The window covers 30% to 70% of the width and 100 units either side of the banner line. On a
    // 2048-wide screen that is x from 614.4 to 1433.6. Its order of 258 draws it above the
    // backdrop at 257.
    auto clip = engine::ClippingNode::create({screen.width * 0.3f, line - 100, screen.width * 0.4f, 200});
    clip->setTag(kClipTag);
    scene->addChild(clip, kClipTag);
    clip_ = clip;
}

void NotifyManager::show_ui_notify(const nlohmann::json& notice) {
    // The backdrop and clip may be reused, so the previous text has to be taken out separately.
    removeNode(text_);
    putUpBanner();
    auto clip = clip_.lock();
    if (!clip) {
        engine::logWarning("notifyMgr: no scene to show the notice on");
        // This showing is already counted in the queue. Raising the flag lets the next slow tick
        // go on with what is left.
        loop_tag = true;
        return;
    }
    // Any effect other than "user", including a missing one, uses the system layout.
    auto node = notice.value("effect", nlohmann::json()) == "user" ? create_user_msg(notice) : create_sys_msg(notice);
    if (!node) {
        close_ui_notify();
        loop_tag = true;
        return;
    }
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    node->setAnchorPoint({0, 0.5f});
    // The left edge starts at 75% of the width, just beyond the window's right edge at 70%, so the
    // text slides in from outside the clip.
    node->setPosition(screen.width * 0.75f, screen.height * kBannerLine);
    clip->addChild(node);
    text_ = node;
    // The text's own width plus the window's width; scroll_txt() derives the end position from it,
    // so the node's content size must be final here.
    scroll_len = node->getContentSize().width + screen.width * 0.4f;
    if (!scroll_txt_timer.started()) scroll_txt_timer.start([this](float dt, std::int64_t) { scroll_txt(dt); });
}

std::shared_ptr<engine::Node> NotifyManager::create_sys_msg(const nlohmann::json& notice) {
    auto layout = engine::ui::LayoutLoader::instance().load(kSystemLayout);
    if (!layout) {
        engine::logError(std::string("notifyMgr: the layout ") + kSystemLayout + " is missing");
        return nullptr;
    }
    auto text = std::dynamic_pointer_cast<engine::ui::Text>(layout.root->findChildRecursive("Text_1"));
    if (text) {
        text->setString(upper(textField(notice, "body")));
        outline(text);
        // The root takes the measured width of the text, since show_ui_notify() reads the scroll
        // length from the root. The string has to be set before measuring.
        layout.root->setContentSize({text->getContentSize().width, layout.root->getContentSize().height});
    }
    return layout.root;
}

std::shared_ptr<engine::Node> NotifyManager::create_user_msg(const nlohmann::json& notice) {
    auto layout = engine::ui::LayoutLoader::instance().load(kUserLayout);
    if (!layout) {
        engine::logError(std::string("notifyMgr: the layout ") + kUserLayout + " is missing");
        return nullptr;
    }
    auto root = layout.root;
    auto find = [&](const char* name) { return root->findChildRecursive(name); };
    auto asText = [&](const char* name) { return std::dynamic_pointer_cast<engine::ui::Text>(find(name)); };
    const int themeId = themeIdOf(notice);
    // Kept in a member because the button handler reads it at the moment of release, not when the
    // notice is built.
    trans = popWnd(themeId);

    if (auto name = asText("Text_1")) {
        name->setString(upper(textField(notice, "name")));
        outline(name);
    }
    if (auto type = asText("Text_type")) type->setString(upper("WIN A " + textField(notice, "type") + " in"));
    if (auto coin = asText("coin")) coin->setString(upper(textField(notice, "coin")));
    for (const char* name : {"Text_type", "Text_of", "coin", "Text_coin"}) outline(asText(name));

    // The machine button: its art, else the machine's tile picture; a machine the table lacks has none.
    auto button = std::dynamic_pointer_cast<engine::ui::Button>(find("btn_gm"));
    if (button) {
        std::string art;
        if (auto it = nf_img.find(themeId); it != nf_img.end()) {
            art = it->second;
        } else if (MainUIData* data = lobbyData()) {
            if (const ThemeRecord* theme = data->getThemeDataByID(themeId)) {
                engine::SpriteFrameCache::instance().addSpriteFramesWithFile(NotifySkipWnd::kGameListSheet);
                art = theme->themetoppic;
            }
        }
        if (art.empty()) {
            // Once detached, the button is no longer found by the line-up loop below, so it leaves
            // no gap.
            button->removeFromParent();
            button.reset();
        } else {
            button->loadTextureNormal(art);
            button->loadTexturePressed(art);
            button->loadTextureDisabled(art);
            button->setPressedActionEnabled(true);
            button->setTouchEnabled(true);
            // The button belongs to the scene and may outlive this manager; the handler tests the
            // watch before it touches any member.
            std::weak_ptr<const void> alive = life_.watch();
            button->addTouchEventListener([this, alive](engine::ui::Widget&, engine::ui::TouchEventType type) {
                if (type != engine::ui::TouchEventType::Ended || alive.expired()) return;
                common_util::appPlaySound(CLICK_SOUND, false, true);
                callMgr(global().popwndMgr, "popwndMgr:open",
                        [&](PopWindowManager& w) { w.open(WND_NAME::NOTIFY_SKIP_WND, {trans}); });
            });
        }
    }

    // One line: each part 20 units after the one before, at height 50.
    float x = 0;
    float height = root->getContentSize().height;
    bool first = true;
    // Missing parts are skipped without a gap. Parts 100, 200 and 50 wide land at 0, 120 and 340,
    // and the root becomes 390 wide.
    for (const char* name : {"Text_1", "Text_type", "btn_gm", "Text_of", "coin", "Text_coin"}) {
        auto part = find(name);
        if (!part) continue;
        part->setAnchorPoint({0, 0.5f});
        if (!first) x += kGap;
        part->setPosition(x, 50);
        // The drawn width counts: a 200-wide button at scale 0.5 takes up 100.
        x += part->getContentSize().width * part->getScaleX();
        height = std::max(height, part->getContentSize().height);
        first = false;
    }
    root->setContentSize({x, height});
    return root;
}

void NotifyManager::scroll_txt(float dt) {
    auto node = text_.lock();
    // The text went away with its scene. Closing stops this timer, and the raised flag lets the
    // slow timer start the next notice on the new scene.
    if (!node) {
        close_ui_notify();
        loop_tag = true;
        return;
    }
    node->setPositionX(node->getPosition().x - kScrollSpeed * dt);
    const float screenWidth = engine::Director::instance().getVisibleSize().width;
    // For a 500-wide text on a 2048-wide screen, scroll_len is 1319.2 and the end lies at x =
    // -604.8. Starting from 1536, that is about 14.3 seconds at 150 units a second, the last few
    // of them with an empty window.
    if (node->getPosition().x < screenWidth * 0.3f - scroll_len + 100) {
        // Closing comes first: it stops the scroll timer, which show_ui_notify() starts again if
        // another notice follows.
        close_ui_notify();
        pop_from_msgque();
    }
}

// Leaves loop_tag alone, so a caller that wants the slow timer to go on must raise it.
void NotifyManager::close_ui_notify() {
    removeNode(text_);
    scroll_txt_timer.stop();
    removeNode(backdrop_);
    removeNode(clip_);
}

bool NotifyManager::check_update(int theme_id) const {
    const std::string base = "theme" + std::to_string(theme_id) + "-version";
    // For machine 1002 this compares "theme1002-version-new" with "theme1002-version". No recorded
    // newer version means no update; a newer one with no installed version counts as an update.
    const std::string newer = userdata_util::get_str(base + "-new", "");
    return !newer.empty() && newer != userdata_util::get_str(base, "");
}

nlohmann::json NotifyManager::popWnd(int theme_id) const {
    MainUIData* data = lobbyData();
    const bool playable = data && data->getThemeStateByID(theme_id);
    // The lock is tested first, so a locked machine gets tag 0 even when it is downloaded. Missing
    // lobby data also counts as locked.
    if (!playable) return {{"theme_id", theme_id}, {"tag", 0}, {"status_img", "common_lock.png"}};
    const bool downloaded = global().useroption && global().useroption->getOneThemeStateByID(theme_id) == 1;
    if (!downloaded || check_update(theme_id))
        return {{"theme_id", theme_id}, {"tag", 2}, {"status_img", "common_down.png"}};
    // No status_img here: the popup hides its status picture when the field is absent.
    return {{"theme_id", theme_id}, {"tag", 1}};
}
