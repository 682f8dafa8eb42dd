/*
 * Builds the top bar from its layout and keeps coins, level, sale clock and buttons current.
 * updateFrame is the clock: each tick moves the coin counter toward gold_aim, then adds the
 * elapsed time to sale_count, and a counted second serves both the wifi tap gesture and the sale.
 * The level bar and the idle animation run on named timers of their own. sale_time is shared by
 * init, the countdown, modifyBuyCoinsVisible and the shop's callback, and is written back to the
 * settings store as it counts down.
 */
#include "app/world/module/main_ui/TopWnd.h"

#include <algorithm>

#include "app/Global.h"
#include "app/define/sound_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/common_util.h"
#include "app/utils/num_node_util.h"
#include "app/utils/string_util.h"
#include "app/utils/time_util.h"
#include "app/utils/userdata_util.h"
#include "app/utils/widget_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/UIManager.h"
#include "app/world/module/dialog/DialogManager.h"
#include "app/world/module/game/GameData.h"
#include "app/world/module/game/GameManagerInterface.h"
#include "app/world/module/login/LoginManagerInterface.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "app/world/module/tournament/RaceManagerInterface.h"
#include "engine/actions/interval_actions.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/render/nine_slice_sprite.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace {

constexpr const char* kIdleFirst = "idle_first";
constexpr const char* kIdleSecond = "idle_second";
constexpr int kDialTag = 7101;

void openWnd(std::string_view name, WndArgs args = {}) {
    callMgr(global().popwndMgr, "popwndMgr:open", [&](PopWindowManager& w) { w.open(name, std::move(args)); });
}

using widget_util::onRelease;

// Layout controls may be image views or plain sprites, which take a frame through different calls.
// A null node fails both casts, so a control missing from the layout is passed over.
void setFrame(const engine::NodePtr& node, const std::string& frame) {
    if (auto image = std::dynamic_pointer_cast<engine::ui::ImageView>(node))
        image->loadTexture(frame);
    else if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(node))
        sprite->setSpriteFrame(frame);
}

void showNode(const engine::NodePtr& node, bool visible) {
    if (node) node->setVisible(visible);
}

int64::Int64 balance() { return global().role.getGold(); }

}  // namespace

TopWnd::TopWnd(std::string barMode) : mode(std::move(barMode)) {}

engine::NodePtr TopWnd::control(const std::string& name) const { return csb ? csb->findChildRecursive(name) : nullptr; }

// The sprite sheets are loaded first because the strips, the status picture and the digits are all
// fetched by frame name. If the layout is missing, csb stays null, control() then returns null for
// every name, and the updates that go through it have no effect.
void TopWnd::init() {
    auto& frames = engine::SpriteFrameCache::instance();
    frames.addSpriteFramesWithFile(kSheet);
    frames.addSpriteFramesWithFile(kNumberSheet);

    // Starting from zero makes the first ticks count up to the player's balance instead of showing
    // it at once.
    last_gold = int64::i64(0);
    gold_per_frame = int64::i64(0);

    auto layout = engine::ui::LayoutLoader::instance().load(kLayout);
    if (!layout) {
        engine::logError("TopWnd: the layout " + std::string(kLayout) + " is missing; the bar stays empty");
        return;
    }
    csb = layout.root;
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    const engine::Size size = csb->getContentSize();
    // Anchored at its top centre and placed at the middle of the screen's upper edge, the bar
    // hangs from that edge at any screen height.
    csb->setAnchorPoint({0.5f, 1.0f});
    csb->setPosition(screen.width / 2, screen.height);
    addChild(csb);

    // The two background strips run across the whole screen, whatever its width.
    struct Strip {
        const char* holder;
        const char* frame;
        float heightFactor;
    };
    for (const Strip& strip :
         {Strip{"Node_bg_top", "common_vLine.png", 1.32f}, Strip{"Node_bg", "common_topLine.png", 1.1f}}) {
        auto holder = control(strip.holder);
        auto slice = engine::NineSliceSprite::createWithSpriteFrameName(strip.frame);
        if (!holder || !slice) continue;
        slice->setContentSize({screen.width, size.height * strip.heightFactor});
        slice->setAnchorPoint({0.5f, 0.5f});
        // The negative order draws the strip behind the holder's other children.
        holder->addChild(slice, -1);
    }

    Text_goldenNum = std::dynamic_pointer_cast<engine::ui::Text>(control("Text_goldenNum"));
    Text_lv = std::dynamic_pointer_cast<engine::ui::Text>(control("Text_lv"));
    LoadingBar = std::dynamic_pointer_cast<engine::ui::LoadingBar>(control("LoadingBar"));

    wireButtons();
    if (auto vip = control("Sprite_vip")) {
        const std::string pic = callMgr(
            global().uicenterMgr, "uicenterMgr:m_data",
            [](UICenterManagerInterface& m) { return m.m_data() ? m.m_data()->getCurRewardsPic() : std::string(); },
            std::string());
        // Without a manager, its data or a picture name, the icon from the layout stays.
        if (!pic.empty()) setFrame(vip, pic);
        vip->setScale(0.75f);
    }
    showNode(control("free_spin_border"), false);
    showNode(control("Button_dial"), false);
    loopAnim();
    callMgr(global().uiManager, "uiManager:alignTopUI", [this](UIManager& ui) { ui.alignTopUI(csb.get()); });

    sale_time = userdata_util::get_int(setting_key::SHOP_SALE, 0);
    // Only a negative value means that the sale has run out. A stored 0 keeps the button hidden
    // here, and the first counted second then shows it.
    showNode(control("Button_bigBuyCoins"), sale_time < 0);

    showMode(mode != "game");
    // This may already open the daily wheel window, see the end of updateDailyState.
    updateDailyState(userdata_util::get_bool(setting_key::daily, false));
    updateFacebookPic();
}

void TopWnd::wireButtons() {
    onRelease(control("Image_lvBg"), [this] { onLevel(); });
    onRelease(control("Panel_vip"), [] { openWnd(WND_NAME::REWARDS_WND); });
    onRelease(control("Button_bigBuyCoins"), [this] { onBuyCoins(); });
    onRelease(control("Button_smallBC"), [this] { onBuyCoins(); });
    onRelease(control("Button_deal"), [this] { onDeal(); });
    onRelease(control("Button_goldegg"), [] { openWnd(WND_NAME::UNOPENED_WND); });
    onRelease(control("Button_option"), [] { openWnd(WND_NAME::SETTINGS_WND); });
    onRelease(control("Button_facebook"), [this] { onFacebook(); });
    onRelease(control("Button_wifi"), [this] { onWifi(); });
    onRelease(control("Button_lobby"), [this] { onLobby(); });
    onRelease(control("Button_dial"), [] { openWnd(WND_NAME::ACTIVITY_DAILY_WND); });
}

void TopWnd::onExit() {
    // The timer's lambda uses this bar, so it is stopped before the base class takes the node off
    // the stage.
    stopLevelBar();
    BaseWnd::onExit();
}

// ---- the coin counter ----

void TopWnd::showGold(const int64::Int64& amount) {
    if (Text_goldenNum) Text_goldenNum->setString(string_util::i64ToStr(amount));
}

// Shows the balance, or the given text, at once. Setting last_gold and gold_aim to the same amount
// leaves updatePayout nothing to do, so the next tick does not overwrite a custom text.
void TopWnd::SetCredits(std::optional<std::string> text) {
    last_gold = balance();
    gold_aim = balance();
    if (!Text_goldenNum) return;
    Text_goldenNum->setString(text ? *text : string_util::i64ToStr(last_gold));
}

// Sets the goal and a step that reaches it in about ten ticks. From 0 to 1000 the step is 1000 /
// 10 + 1 = 101: nine ticks give 909, and the tenth would give 1010 and is cut to 1000. The added 1
// keeps gaps below ten moving. A lower goal leaves the step alone, because updatePayout jumps down
// without it.
void TopWnd::updateCredits(std::optional<int64::Int64> target) {
    gold_aim = target ? *target : balance();
    if (int64::i64_gt(*gold_aim, last_gold)) {
        int64::Int64 step = int64::i64_sub(*gold_aim, last_gold);
        int64::div(step, 10);
        gold_per_frame = int64::i64_add(step, int64::i64(1));
    }
}

void TopWnd::updatePayout() {
    // The balance is read here only while no goal exists. Later changes of the balance reach the
    // counter through updateCredits or SetCredits.
    if (!gold_aim) gold_aim = balance();
    // A target set without updateCredits (the first tick) would never be reached with a step of 0.
    if (int64::i64_lt(last_gold, *gold_aim) && int64::i64_eq(gold_per_frame, int64::i64(0))) updateCredits(*gold_aim);
    if (int64::i64_lt(last_gold, *gold_aim)) {
        const int64::Int64 next = int64::i64_add(last_gold, gold_per_frame);
        last_gold = int64::i64_gt(next, *gold_aim) ? *gold_aim : next;
        showGold(last_gold);
    } else if (int64::i64_gt(last_gold, *gold_aim)) {
        last_gold = *gold_aim;
        showGold(last_gold);
    }
}

void TopWnd::updateFrame(std::int64_t now) {
    updatePayout();
    // The time is in milliseconds. The first tick has no predecessor and counts as zero seconds.
    const double seconds = lastTime ? static_cast<double>(now - *lastTime) / 1000.0 : 0.0;
    lastTime = now;
    updateSaleTime(seconds);
}

// ---- counted seconds: the gesture, then the sale ----

void TopWnd::updateSaleTime(double seconds) {
    // Ticks add up until a full second has passed. One call counts at most one second and drops
    // the rest, so a gap of 5 s between two ticks lowers the sale clock by 1.
    sale_count += seconds;
    if (sale_count < 1) return;
    sale_count = 0;
    countedSecond();
}

void TopWnd::countedSecond() {
    if (wifi_timer) {
        ++*wifi_timer;
        if (*wifi_timer >= 3) {
            // The third counted second after the first tap closes the gesture. The window opens
            // only with 13 or more taps; either way the timer and the count are cleared, so the
            // next tap starts afresh.
            if (wifi_count > 12)
                callMgr(global().dialogMgr, "dialogMgr:CreatSurfaceWnd", [](DialogManager& d) { d.CreatSurfaceWnd(); });
            wifi_timer.reset();
            wifi_count = 0;
        }
    }
    // Shown first, lowered afterwards: from 2 the digits go 2, 1, 0, the big button appears
    // together with the 0, and sale_time then rests at -1, where this return ends the countdown.
    // The stored value is therefore one below the digits on display.
    if (sale_time < 0) return;
    showSaleDigits(sale_time);
    if (sale_time == 0) showNode(control("Button_bigBuyCoins"), true);
    --sale_time;
    userdata_util::save_int(setting_key::SHOP_SALE, sale_time);
}

void TopWnd::showSaleDigits(int seconds) {
    const time_util::TimeParams t = time_util::getTimeParams(seconds);
    const std::int64_t hours = std::min<std::int64_t>(t.hours, 99);  // two digit images only
    // Each value is split into tens and ones: 3725 seconds are 1 h 2 min 5 s and give the digits 0
    // 1, 0 2, 0 5.
    const std::pair<const char*, std::int64_t> digits[] = {
        {"Image_smallDealH1", hours / 10},          {"Image_smallDealH2", hours % 10},
        {"Image_smallDealMinute1", t.minutes / 10}, {"Image_smallDealMinute2", t.minutes % 10},
        {"Image_smallDealSec1", t.seconds / 10},    {"Image_smallDealSec2", t.seconds % 10}};
    for (const auto& [name, digit] : digits) setFrame(control(name), "number_bm_" + std::to_string(digit) + ".png");
}

void TopWnd::modifyBuyCoinsVisible(bool visible, std::optional<int> seconds) {
    showNode(control("Button_bigBuyCoins"), visible);
    // Not saved here; the next counted second writes it back if it is not negative.
    if (seconds) sale_time = *seconds;
}

bool TopWnd::getBuyCoinsVisible() const {
    auto big = control("Button_bigBuyCoins");
    return big && big->isVisible();
}

void TopWnd::onBuyCoins() {
    std::weak_ptr<TopWnd> weak = std::static_pointer_cast<TopWnd>(shared_from_this());
    // The shop may close after this bar has gone (a scene change): then it does nothing.
    std::function<void()> callback = [weak] {
        if (auto bar = weak.lock()) bar->shopCallback();
    };
    openWnd(WND_NAME::SHOP_WND, {callback});
}

void TopWnd::shopCallback() {
    // The store is read again rather than trusting the member. A running sale goes on, while 0 or
    // less starts a new one of SALE_TIME seconds, saved at once.
    sale_time = userdata_util::get_int(setting_key::SHOP_SALE, 0);
    if (sale_time <= 0) {
        sale_time = global().SALE_TIME;
        userdata_util::save_int(setting_key::SHOP_SALE, sale_time);
    }
    // The visibility must be tested before the next line hides the button; in the other order the
    // sale window would never open.
    if (getBuyCoinsVisible()) openWnd(WND_NAME::SHOP_SALE_WND);
    showNode(control("Button_bigBuyCoins"), false);
}

void TopWnd::onDeal() {
    common_util::appPlaySound(CHANGE_UI_SOUND, false, userdata_util::get_bool(setting_key::Sounds_ON_OFF, true));
    openWnd(WND_NAME::SHOP_SALE_WND);
}

// ---- the level bar and its tip ----

void TopWnd::setLevelBar(int percent) {
    if (LoadingBar) LoadingBar->setPercent(static_cast<float>(percent));
}

void TopWnd::stopLevelBar() {
    // The flag makes repeated calls harmless, so exit, refresh, the lobby button and each new
    // animation can all call this without asking whether a timer runs.
    if (!handle_process) return;
    unschedule(kLevelBarTimer);
    handle_process = false;
}

void TopWnd::updateLvExp(int percent) {
    percent = std::clamp(percent, 0, 100);
    stopLevelBar();
    if (Text_lv) Text_lv->setString(std::to_string(global().role.getlv()));
    const int from = process;
    // The target is recorded before the animation starts, so the next call counts from this target
    // even if the bar was stopped on the way.
    process = percent;
    // From 0 to 100 the step is 100 / 50 + 1 = 3, which shows 3, 6, up to 99 and then 100 on the
    // 34th run. Integer division rounds toward zero, so a negative remainder takes off one more to
    // get the floor.
    const int step = (percent - from) / 50 + ((percent - from) % 50 < 0 ? -1 : 0) + 1;  // floor, then + 1
    // The counter lives behind a shared pointer because the lambda is not mutable and could not
    // change a plain captured copy.
    auto value = std::make_shared<int>(from);
    handle_process = true;
    schedule(
        [this, value, step, percent](float) {
            *value += step;
            // A fall ends on the first run: from 90 to 5 the step is -1, 89 is not below 5, and
            // the bar jumps straight to 5.
            if (*value < percent) {
                setLevelBar(*value);
                return;
            }
            setLevelBar(percent);
            stopLevelBar();
        },
        0.01f, kLevelBarTimer);
}

void TopWnd::onLevel() {
    initLvTip();
    if (!lvTip) return;
    lvTip->setVisible(true);
    const Role& role = global().role;
    // The experience needed is asked from the game manager's data for the current level, with 0 as
    // the fallback.
    const std::uint64_t levelExp = callMgr(
        global().gameMgr, "gameMgr:m_data",
        [&](GameManagerInterface& game) { return game.m_data().getRoleExp(role.getlv()); }, std::uint64_t{0});
    auto exp = std::dynamic_pointer_cast<engine::ui::Text>(lvTip->findChildRecursive("Text_exp"));
    auto next = std::dynamic_pointer_cast<engine::ui::Text>(lvTip->findChildRecursive("Text_nextLevelNum"));
    if (exp)
        exp->setString(string_util::i64ToStr(role.getExp()) + "/" +
                       string_util::numToStr(static_cast<double>(levelExp)));
    // The next level is capped, so level 100 names 100 again.
    if (next) next->setString(string_util::numToStr(std::min(100, role.getlv() + 1)));
}

// Made on the first press and kept, so later presses only show the layer again. If the layout is
// missing, lvTip stays null and onLevel stops there.
void TopWnd::initLvTip() {
    if (lvTip) return;
    auto layout = engine::ui::LayoutLoader::instance().load(kTipLayout);
    if (!layout) {
        engine::logError("TopWnd: the layout " + std::string(kTipLayout) + " is missing");
        return;
    }
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    lvTip = engine::Node::create<engine::Layer>();
    lvTip->setContentSize(screen);
    addChild(lvTip, kTipOrder);
    // Under the level display.
    engine::Vec2 below{screen.width * 0.8f, screen.height - 260};
    if (auto lvBg = control("Image_lvBg")) {
        const engine::Vec2 at = lvBg->convertToWorldSpace({lvBg->getContentSize().width / 2, 0});
        // Puts the tip's upper edge 10 below the level display. With that display's lower edge at
        // 1000 and a tip 200 high, the centre is at 1000 - 100 - 10 = 890. The position is worked
        // out once, when the tip is made.
        below = {at.x, at.y - layout.root->getContentSize().height / 2 - 10};
    }
    layout.root->setAnchorPoint({0.5f, 0.5f});
    layout.root->setPosition(below.x, below.y);
    lvTip->addChild(layout.root);

    // While shown, the tip's layer takes every touch; its end hides the tip.
    auto listener = engine::TouchListener::create();
    listener->swallowTouches = true;
    // A weak pointer, so that the listener does not keep the layer alive. Refusing the touch while
    // the layer is hidden lets it pass to the controls below.
    std::weak_ptr<engine::Node> tip = lvTip;
    listener->onTouchBegan = [tip](const engine::Touch&) {
        auto node = tip.lock();
        return node && node->isVisible();
    };
    listener->onTouchMoved = [](const engine::Touch&) {};
    listener->onTouchEnded = [this](const engine::Touch&) { hideLvTip(); };
    engine::Director::instance().eventDispatcher().addListenerWithSceneGraphPriority(listener, lvTip.get());
}

void TopWnd::hideLvTip() {
    if (lvTip) lvTip->setVisible(false);
    callMgr(global().gameMgr, "gameMgr:hideSpinAutoBtn", [](GameManagerInterface& game) {
        if (game.hasGameWnd()) game.hideSpinAutoBtn();
    });
}

// ---- free spins, modes, the wheel, the photo ----

void TopWnd::modifyFreeSpin(int count, bool shown) {
    // A count of 27 shows 2 and 7; a count of 7 uses the first image alone and hides the second;
    // 130 shows as 99.
    count = std::clamp(count, 0, 99);  // two digit images only
    const int tens = count / 10;
    const int ones = count - 10 * tens;
    auto first = control("freespin_number0");
    auto second = control("freespin_number1");
    if (count >= 10) {
        setFrame(first, "number_free_spin_" + std::to_string(tens) + ".png");
        setFrame(second, "number_free_spin_" + std::to_string(ones) + ".png");
        showNode(second, true);
    } else {
        setFrame(first, "number_free_spin_" + std::to_string(ones) + ".png");
        showNode(second, false);
    }
    showNode(control("free_spin_border"), shown);
}

void TopWnd::refresh() {
    stopLevelBar();
    updateDailyState(userdata_util::get_bool(setting_key::daily, false));
    // With no target given, the goal becomes the current balance, and a higher one is counted up
    // to rather than shown at once.
    updateCredits(std::nullopt);
}

void TopWnd::showMode(bool lobbyControls) {
    showNode(control("Button_wifi"), lobbyControls);
    showNode(control("Button_lobby"), !lobbyControls);
    showNode(control("Image_facebookbg"), lobbyControls);
}

void TopWnd::enterTournament() {
    enterRace = true;
    showMode(false);
}

void TopWnd::leaveTournament() {
    enterRace = false;
    showMode(true);
}

void TopWnd::onLobby() {
    stopLevelBar();
    // enterRace is unset until a tournament is first entered, and unset counts as not being in
    // one.
    if (enterRace.value_or(false))
        callMgr(global().raceMgr, "raceMgr:closeRaceLobby", [](RaceManagerInterface& r) { r.closeRaceLobby(); });
    else
        openWnd(WND_NAME::GAMELEAVE_WND);
}

void TopWnd::onWifi() {
    // The first tap of a series starts the window that countedSecond closes; later taps only raise
    // the count.
    if (wifi_count == 0) wifi_timer = 0;
    ++wifi_count;
}

void TopWnd::updateDailyState(bool shown) {
    auto dial = control("Button_dial");
    if (!shown) {
        // A played wheel's button goes, and its turning with it.
        showNode(dial, false);
        if (dial) dial->stopActionByTag(kDialTag);
        return;
    }
    if (dial) {
        dial->setVisible(true);
        // The tag marks the turning, so repeated calls do not stack a second rotation on the first
        // and speed up the wheel.
        if (!dial->getActionByTag(kDialTag)) {
            auto turn = engine::RepeatForever::create(engine::RotateBy::create(1.5f, 360));
            turn->setTag(kDialTag);
            dial->runAction(turn);
        }
    }
    if (userdata_util::get_bool(setting_key::DailyFirstIn, false) && global().FIRST_DAILY) {
        // Cleared before opening, so a further call, such as one from refresh, does not open the
        // window again.
        global().FIRST_DAILY = false;
        openWnd(WND_NAME::ACTIVITY_DAILY_WND);
    }
}

void TopWnd::updateFacebookPic() {
    // The name is remembered even when the photo file is missing, because onFacebook uses it to
    // ignore presses once an account is connected.
    fbname = userdata_util::get_str(setting_key::fbusername, "");
    if (fbname.empty()) return;
    const std::string photo = engine::FileUtils::instance().getWritablePath() + "userPhoto/user.png";
    if (!engine::FileUtils::instance().isFileExist(photo)) return;
    if (auto button = control("Button_facebook")) num_node_util::addSpriteToNode(*button, "user.png");
}

void TopWnd::onFacebook() {
    if (!fbname.empty()) return;
    callMgr(global().loginMgr, "loginMgr:startBindPlat", [](LoginManagerInterface& l) { l.startBindPlat(); });
}

// ---- the idle animation: "guang_up" in FX_01, 4 s later "xing_R" in FX_06, 8 s a cycle ----

void TopWnd::setAnim(const std::string& holderName, const std::string& name, float timeScale) {
    auto holder = control(holderName);
    if (!holder) return;
    // Emptying the holder first keeps skeletons from piling up over the cycles. The animation
    // plays once without looping, since loopAnim does the repeating.
    holder->removeAllChildren();
    auto anim = engine::SkeletonAnimation::create(kSkeleton, kAtlas);
    if (!anim) return;
    anim->setScale(1.1f);
    anim->setTimeScale(timeScale);
    anim->setAnimation(0, name, false);
    holder->addChild(anim);
}

// Each callback schedules the other timer's key, never the one it is running under, and the second
// calls loopAnim again, so the cycle goes on by itself.
void TopWnd::loopAnim() {
    setAnim("FX_01", "guang_up", 0.5f);
    scheduleOnce(
        [this](float) {
            if (auto fx = control("FX_01")) fx->removeAllChildren();
            setAnim("FX_06", "xing_R", 0.6f);
            scheduleOnce(
                [this](float) {
                    if (auto fx = control("FX_06")) fx->removeAllChildren();
                    loopAnim();
                },
                4.0f, kIdleSecond);
        },
        4.0f, kIdleFirst);
}
