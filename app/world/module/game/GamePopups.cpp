/*
 * Builds the popups for big wins, free-spin totals, level-ups and leaving the machine, and fills
 * the factory table that opens them. A popup does not remove itself: it asks the window manager to
 * hide its name, and the close function registered for that name reports any result and destroys
 * it. The big-win and level-up popups also live by the manager's frame clock and close on a touch
 * or when their time is up. Layouts and controls may be missing, so what depends on them is
 * skipped and the window can still be closed.
 */
#include "app/world/module/game/GamePopups.h"

#include <cmath>

#include "app/Global.h"
#include "app/define/layer_define.h"
#include "app/define/sound_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/num_node_util.h"
#include "app/utils/string_util.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/module/game/GameEvents.h"
#include "app/world/module/game/GameManager.h"
#include "app/world/module/game/GameWnd.h"
#include "app/world/module/game/PaytableWnd.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/interval_actions.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/color_layer.h"
#include "engine/render/sprite_frame.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace {

// Opacity of the black layer behind a popup, out of 255: about 80 percent.
constexpr std::uint8_t kPopupDim = 205;
constexpr const char* kNumberSheet = "ui/csdResources/number/number.plist";

void setText(const BaseWnd& wnd, std::string_view name, const std::string& text) {
    // A control that is missing or is not a text is skipped silently.
    if (auto t = std::dynamic_pointer_cast<engine::ui::Text>(game_popups::control(wnd, name))) t->setString(text);
}

// The seconds of the frame job's clock since the previous frame (0 on the first).
double stepSeconds(std::optional<std::int64_t>& lastTime, std::int64_t now) {
    // The clock counts milliseconds: 5000 followed by 5016 gives 0.016. Starting from 0 means time
    // that passed before the popup's first frame is not charged to it.
    const double dt = lastTime ? static_cast<double>(now - *lastTime) / 1000.0 : 0.0;
    lastTime = now;
    return dt;
}

// A swallowing listener whose touch end calls `callback` only while `gate` is open.
template <class W>
void gatedTouch(W& wnd, BaseWnd::TouchEndCallback callback) {
    // The listener holds a handle, not a shared pointer, so the window does not keep itself alive
    // through its own listener. `wnd` is touched only after the lock succeeds, and `keep` holds
    // the window while the callback may be closing it.
    engine::NodeHandle self = wnd.handle();
    // The qualified call is required: the popups override addTouchEvent to come here, so a virtual
    // call would recurse without end.
    wnd.BaseWnd::addTouchEvent([self, &wnd, callback = std::move(callback)](const engine::Touch& touch) {
        auto keep = self.lock();
        if (keep && wnd.isActionFinished && callback) callback(touch);
    });
}

}  // namespace

namespace game_popups {

// The dimming layer goes in before the layout is loaded, so touches are blocked even when the
// layout is missing. On false `csb` stays unset, and callers must stop before wiring controls.
bool buildPopup(BaseWnd& wnd, const char* layout, std::string_view who) {
    wnd.bg_layer = engine::ColorLayer::create({0, 0, 0, kPopupDim});
    wnd.bg_layer->setTouchBlocking(true);
    wnd.addChild(wnd.bg_layer, -1);
    auto loaded = engine::ui::LayoutLoader::instance().load(layout);
    if (!loaded) {
        engine::logError(std::string(who) + ": the layout " + layout + " is missing; the window stays empty");
        return false;
    }
    wnd.csb = loaded.root;
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    wnd.csb->setAnchorPoint({0.5f, 0.5f});
    wnd.csb->setPosition(screen.width / 2, screen.height / 2);
    wnd.addChild(wnd.csb, 0);
    return true;
}

engine::NodePtr control(const BaseWnd& wnd, std::string_view name) {
    // Null without a layout, so callers test the result before using it.
    return wnd.csb ? wnd.csb->findChildRecursive(name) : nullptr;
}

void onRelease(BaseWnd& wnd, std::string_view name, std::function<void()> action) {
    auto widget = std::dynamic_pointer_cast<engine::ui::Widget>(control(wnd, name));
    if (!widget) {
        engine::logWarning(std::string(wnd.getName()) + ": the control " + std::string(name) + " is missing");
        return;
    }
    widget->setTouchEnabled(true);
    // The listener sits on a control inside the window; a shared pointer here would form a cycle
    // and the window would never be freed.
    engine::NodeHandle self = wnd.handle();
    widget->addTouchEventListener([self, action = std::move(action)](engine::ui::Widget&, engine::ui::TouchEventType t) {
        if (t != engine::ui::TouchEventType::Ended) return;
        auto keep = self.lock();  // the action may close the popup
        if (keep) action();
    });
}

void hideByName(std::string_view name) {
    callMgr(global().popwndMgr, "popwndMgr:hide", [&](PopWindowManager& w) { w.hide(name); });
}

void wireShare(BaseWnd& wnd, std::string_view button, int templateId, std::vector<std::string> values,
               std::function<void()> close) {
    auto box = std::dynamic_pointer_cast<engine::ui::CheckBox>(control(wnd, "CheckBox_share"));
    // Sharing is ticked by default until the player has stored a choice.
    if (box) box->setSelected(userdata_util::get_bool(setting_key::IS_SHARE, true));
    // The player's name becomes the first template value and the caller's values follow it. The
    // level-up popup, for instance, ends up with name, level and reward in that order.
    values.insert(values.begin(), userdata_util::get_str(setting_key::fbusername, "I"));
    auto confirm = control(wnd, button);
    // Set inside the lobby call, so it stays false when there is no lobby to run it. A missing
    // share row still counts as wired, only with an empty text.
    bool wired = false;
    callMgr(global().uicenterMgr, "uicenterMgr:addShareListener", [&](UICenterManagerInterface& lobby) {
        const ShareRecord* row = lobby.m_data() ? lobby.m_data()->getShareInfoById(templateId) : nullptr;
        const std::string text = row ? string_util::fillTemplate(row->desc, values) : std::string();
        lobby.addShareListener(control(wnd, "Panel_share"), confirm, box, templateId, text, close);
        wired = true;
    });
    // Without a lobby the confirm button only closes.
    if (!wired) onRelease(wnd, button, close);
}

std::int64_t specialBonus(int level) {
    // Integer division puts five levels in each step, and every step adds 30 more than the one
    // before. Levels up to 5 give 100, levels 6 to 10 give 130, and level 11 has x = 2, so 100 +
    // 30 * 2 * 3 / 2 = 190. The halving is exact because x * (1 + x) is even.
    const std::int64_t x = level > 1 ? (level - 1) / 5 : 0;
    return 100 + 30 * x * (1 + x) / 2;
}

// Rounds level / 30 up: levels 1 to 30 give 1, level 31 gives 2, and 0 or below gives 0.
int statusPoints(int level) { return level > 0 ? (level + 29) / 30 : 0; }

std::string machineName() {
    auto* mgr = dynamic_cast<GameManager*>(global().gameMgr.get());
    if (!mgr) return {};
    // An unknown id falls back to the first row of the machine table, and an empty table to an
    // empty name.
    const int id = mgr->machineId().value_or(0);
    if (const ThemeRecord* row = mgr->m_data().getThemeInfoById(id)) return row->name;
    const auto& rows = mgr->m_data().getConfigTheme();
    return rows.empty() ? std::string() : rows.front().name;
}

void install() {
    // Only empty slots are filled, so a factory put in earlier stays in force.
    GameWindowFactories& f = gameWindowFactories();
    if (!f.bigWin)
        f.bigWin = [](const std::any& record) -> std::shared_ptr<FramePopupWnd> {
            // The pointer form of any_cast yields null for an empty value or another type instead
            // of throwing. The record must hold exactly a GameWnd::Event.
            const auto* e = std::any_cast<GameWnd::Event>(&record);
            if (!e) {
                engine::logWarning("BigWinWnd: opened without an event record; nothing opens");
                return nullptr;
            }
            return engine::Node::create<BigWinWnd>(e->name, game_events::amountOf(e->params));
        };
    if (!f.freeSpin)
        f.freeSpin = [](const std::any& record) -> std::shared_ptr<BaseWnd> {
            const auto* t = std::any_cast<FreeSpinTotal>(&record);
            // Unlike the big-win popup this one opens without a record too, showing zero coins and
            // zero spins.
            return t ? engine::Node::create<FreeSpinWnd>(t->free_coins, t->free_counts)
                     : engine::Node::create<FreeSpinWnd>(int64::i64(0), 0);
        };
    if (!f.levelUp)
        f.levelUp = [](int level) -> std::shared_ptr<FramePopupWnd> { return engine::Node::create<LevelUpWnd>(level); };
    if (!f.paytable) f.paytable = []() -> std::shared_ptr<BaseWnd> { return engine::Node::create<PaytableWnd>(); };
    if (!f.gameLeave) f.gameLeave = []() -> std::shared_ptr<BaseWnd> { return engine::Node::create<GameLeaveWnd>(); };
}

}  // namespace game_popups

// ---- big and mega win ----

BigWinWnd::BigWinWnd(std::string name, const int64::Int64& win) : eventName(std::move(name)), gold_aim(win) {
    // ceil(win / 100), on the whole 64-bit amount
    int64::Int64 q = win;
    // div leaves the quotient in `q` and returns the remainder. A win of 12345 gives 123 rest 45,
    // so 124 per frame, which passes the aim after 100 steps; a win of 7 gives 0 rest 7 and still
    // moves by 1.
    const std::int64_t rest = int64::div(q, 100);
    gold_per_frame = rest != 0 ? int64::i64_add(q, int64::i64(1)) : q;
}

void BigWinWnd::init() {
    BaseWnd::PlayMusic(COL_COINS_SOUND);
    // The digit images must be in the frame cache before showCount builds numbers from them.
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kNumberSheet);
    const bool built = game_popups::buildPopup(*this, kLayout, "BigWinWnd");
    // Added before the layout check, so a window left empty still has its listener. It also times
    // out as usual, since updateFrame needs no layout.
    addTouchEvent([this](const engine::Touch&) { onCloseWnd(); });
    if (!built) return;
    if (auto holder = game_popups::control(*this, "Node_9")) {
        auto spine = engine::SkeletonAnimation::create("spine/win.json", "spine/win.atlas");
        // Any event name other than the big-win one plays the mega-win animation, once and without
        // looping.
        spine->setAnimation(0, eventName == game_events::BIG_WIN ? "bigwin" : "megawin", false);
        holder->addChild(spine);
    }
    Node_space = game_popups::control(*this, "Node_space");
    if (Node_space) Node_space->setLocalZOrder(1000);
}

void BigWinWnd::addTouchEvent(TouchEndCallback callback) { gatedTouch(*this, std::move(callback)); }

void BigWinWnd::showCount() {
    if (!Node_space) return;
    Node_space->removeAllChildren();
    // The running count may overshoot, so it is capped for display: with 124 per frame the
    // hundredth step reaches 12400, but 12345 is shown. The digits are rebuilt on each call, hence
    // the clearing above.
    const int64::Int64& shown = int64::i64_gt(last_gold, gold_aim) ? gold_aim : last_gold;
    num_node_util::addNumToNode(int64::i64_toInt(shown), *Node_space, "number_win_");
}

void BigWinWnd::updatePayout(const int64::Int64& step) {
    // A win of 0 never counts. Otherwise the sum keeps growing past the aim, and only showCount
    // limits what is seen.
    if (int64::i64_gt(gold_aim, int64::i64(0))) last_gold = int64::i64_add(last_gold, step);
}

void BigWinWnd::updateFrame(std::int64_t now) {
    if (closed_) return;
    start_time += stepSeconds(lastTime, now);
    // Drawn before the step is added, so a frame shows the sum of the frames before it.
    showCount();
    updatePayout(gold_per_frame);
    // The popup closes by time alone, whether or not the count has reached the aim.
    if (start_time > TIME_STAY) onCloseWnd();
}

void BigWinWnd::onCloseWnd() {
    if (closed_) return;
    // Set before hiding, because a touch and the timeout can both lead here and hiding destroys
    // the window. The flag also stops further frame work.
    closed_ = true;
    game_popups::hideByName(WND_NAME::BIG_WIN_WND);
}

// ---- free-spin total ----

FreeSpinWnd::FreeSpinWnd(const int64::Int64& coins, int counts) : free_coins(coins), free_counts(counts) {}

void FreeSpinWnd::init() {
    BaseWnd::PlayMusic(FREE_GAME_SOUND);
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kNumberSheet);
    const bool built = game_popups::buildPopup(*this, kLayout, "FreeSpinWnd");
    // No callback is given, so touching the background does not close the total; the button does.
    BaseWnd::addTouchEvent();
    if (!built) return;
    game_popups::wireShare(*this, "Button_back", 3, {game_popups::machineName()}, [this] { eventCallback(); });
    setText(*this, "Text_free_counts", std::to_string(free_counts));
    if (auto coins = game_popups::control(*this, "Node_free_coins"))
        num_node_util::addNumToNode(int64::i64_toInt(free_coins), *coins, "number_card_");
}

void FreeSpinWnd::eventCallback() { onCloseWnd(); }

// Needs no closed flag: after the first hide the close function finds no window held and reports
// nothing.
void FreeSpinWnd::onCloseWnd() { game_popups::hideByName(WND_NAME::FREE_SPIN_WND); }

// ---- level-up ----

LevelUpWnd::LevelUpWnd(int lv) : level(lv) {}

void LevelUpWnd::init() {
    BaseWnd::PlayMusic(LEVELUP_SOUND);
    // Built by hand instead of with buildPopup, because the animation has to lie between the
    // dimming layer at -2 and the layout at 0.
    bg_layer = engine::ColorLayer::create({0, 0, 0, kPopupDim});
    bg_layer->setTouchBlocking(true);
    addChild(bg_layer, -2);
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    auto spine = engine::SkeletonAnimation::create("spine/collect.json", "spine/collect.atlas");
    spine->setPosition(screen.width / 2, screen.height / 2);
    spine->setTimeScale(0.75f);
    spine->setAnimation(0, "animation", false);
    addChild(spine, -1);
    // The override gates this listener, so touches do nothing until showAction has run.
    addTouchEvent([this](const engine::Touch&) { eventCallback(); });
    // Credited at once, however the popup closes.
    callMgr(global().uicenterMgr, "uicenterMgr:modifyVip",
            [&](UICenterManagerInterface& lobby) { lobby.modifyVip(game_popups::statusPoints(level)); });
    auto loaded = engine::ui::LayoutLoader::instance().load(kLayout);
    if (!loaded) {
        engine::logError(std::string("LevelUpWnd: the layout ") + kLayout + " is missing");
        return;
    }
    csb = loaded.root;
    csb->setAnchorPoint({0.5f, 0.5f});
    csb->setPosition(screen.width / 2, screen.height / 2);
    // Scale 0 keeps the panel invisible while the animation plays; showAction brings it to full
    // size.
    csb->setScale(0);
    addChild(csb, 0);
    panel = csb;
    // Widened before multiplying, so a high level cannot overflow an int. Level 7 shows a reward
    // of 600, a special bonus of 130, a mega bonus of 6500 and 1 status point.
    const std::int64_t reward = (static_cast<std::int64_t>(level) - 1) * 100;
    const std::int64_t special = game_popups::specialBonus(level);
    setText(*this, "Text_level", std::to_string(level));
    setText(*this, "Text_gold", string_util::numToStr(static_cast<double>(reward)));
    setText(*this, "Text_specialbonus", string_util::numToStr(static_cast<double>(special)));
    setText(*this, "Text_megabonus", string_util::numToStr(static_cast<double>(special * 50)));
    setText(*this, "Text_statuspoints", std::to_string(game_popups::statusPoints(level)));
    game_popups::wireShare(*this, "Button_collect", 5, {std::to_string(level), std::to_string(reward)},
                           [this] { eventCallback(); });
}

void LevelUpWnd::addTouchEvent(TouchEndCallback callback) { gatedTouch(*this, std::move(callback)); }

void LevelUpWnd::showAction() {
    // The panel is missing when the layout did not load, but the gate opens all the same, so a
    // touch can still close the popup.
    if (panel) panel->setScale(1);
    isActionFinished = true;
}

void LevelUpWnd::updateFrame(std::int64_t now) {
    if (closed_) return;
    start_time += stepSeconds(lastTime, now);
    // The flag makes the reveal happen once. The stay time below counts from the first frame, so
    // it includes the wait for the reveal.
    if (!isActionFinished && start_time >= kShowAfter) showAction();
    if (start_time > TIME_STAY) eventCallback();
}

void LevelUpWnd::eventCallback() { onCloseWnd(); }

void LevelUpWnd::onCloseWnd() {
    if (closed_) return;
    // Touch, button and timeout all end here, and only the first one hides the window.
    closed_ = true;
    game_popups::hideByName(WND_NAME::LEVELUP_WND);
}

// ---- leave ----

void GameLeaveWnd::init() {
    const bool built = game_popups::buildPopup(*this, kLayout, "GameLeaveWnd");
    BaseWnd::addTouchEvent();
    if (!built) return;
    game_popups::onRelease(*this, "Button_yes", [this] {
        // The machine window goes before the scene changes, so popups closed from here on have no
        // machine window to report to. The popup itself survives this whole action because
        // onRelease holds it until the action returns.
        if (auto* mgr = dynamic_cast<GameManager*>(global().gameMgr.get())) mgr->_closeWnd();
        BaseWnd::PlayMusic(GAMEEND_SOUND);
        SceneParams params;
        params.wnd_name = std::string(WND_NAME::GAME_WND);
        callMgr(global().sceneMgr, "sceneMgr:enterLoadingScene",
                [&](SceneManager& s) { s.enterLoadingScene(std::move(params)); });
        onCloseWnd();
    });
    game_popups::onRelease(*this, "Button_no", [this] { onCloseWnd(); });
}

void GameLeaveWnd::onCloseWnd() { game_popups::hideByName(WND_NAME::GAMELEAVE_WND); }
