/*
 * Builds the lobby's bottom bar from a loaded layout, wires its buttons, slides the friends panel
 * in and out, and shows the treasure chest either as a countdown or as ready to collect. init()
 * has to come first, because it fills csb, bottomBG_ and cover_, which the other methods look
 * nodes up in or move. Whether cover_ is visible is the open or closed state of the panel:
 * isShowFriends() changes it and the button handlers and chest display read it. onLotterySuccess()
 * turns a server reply into a chest state and a starting number of seconds, which updateFrame()
 * then counts down.
 */
#include "app/world/module/main_ui/MainBottomWnd.h"

#include <algorithm>

#include "app/GameStart.h"
#include "app/Global.h"
#include "app/define/sound_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/time_util.h"
#include "app/utils/userdata_util.h"
#include "app/utils/widget_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/CollectCard/CollectCardManagerInterface.h"
#include "app/world/module/dialog/DialogManager.h"
#include "app/world/module/friend/FriendManagerInterface.h"
#include "app/world/module/login/LoginManagerInterface.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/interval_actions.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/platform/device.h"
#include "engine/render/nine_slice_sprite.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/widgets.h"

namespace {

// Keys of the two one-shot timers that loopAnim() chains together.
constexpr const char* kLightFirst = "light_first";
constexpr const char* kLightSecond = "light_second";
constexpr int kMaxShownSeconds = 100 * 3600 - 1;  // two hour digits: 99:59:59

void openWnd(std::string_view name) {
    callMgr(global().popwndMgr, "popwndMgr:open", [&](PopWindowManager& w) { w.open(name, {}); });
}

void show(const engine::NodePtr& node, bool visible) {
    if (node) node->setVisible(visible);
}

// A missing node counts as hidden, so a layout without a cover reads as a closed panel.
bool shown(const engine::NodePtr& node) { return node && node->isVisible(); }

// Accepts either an image widget or a sprite. A null node or any other node type fails both casts
// and is left alone.
void setFrame(const engine::NodePtr& node, const std::string& frame) {
    if (auto image = std::dynamic_pointer_cast<engine::ui::ImageView>(node))
        image->loadTexture(frame);
    else if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(node))
        sprite->setSpriteFrame(frame);
}

// A whole number field of a record; none when missing or not whole.
std::optional<long long> wholeField(const nlohmann::json& record, const char* key) {
    if (!record.is_object()) return std::nullopt;
    auto it = record.find(key);
    // The JSON type must be an integer: 1 passes, while 1.0, "1" and true are all refused.
    if (it == record.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<long long>();
}

}  // namespace

void MainBottomWnd::installFactory() {
    auto& factory = lobbyWindowFactories().bottomBar;
    // The reference writes into the shared registry, and a factory that is already set is kept.
    if (!factory) factory = [] { return engine::Node::create<MainBottomWnd>(); };
}

MainBottomWnd::MainBottomWnd() { facebook_ = bridge::facebookHelperFor(engine::Device::instance().getPlatformName()); }

// Searches the layout by name on each call. The result is null when no layout was loaded or the
// name is absent, so callers must cope with null.
engine::NodePtr MainBottomWnd::control(const std::string& name) const {
    return csb ? csb->findChildRecursive(name) : nullptr;
}

void MainBottomWnd::init() {
    LobbyBottomBar::init();
    auto& frames = engine::SpriteFrameCache::instance();
    frames.addSpriteFramesWithFile(kSheet);
    frames.addSpriteFramesWithFile(kFriendsSheet);

    auto layout = engine::ui::LayoutLoader::instance().load(kLayout);
    // Returning here skips the button wiring and leaves the bar without a background or cover;
    // isShowFriends() then only resets the friends and runs its callback.
    if (!layout) {
        engine::logError(std::string("MainBottom: the layout ") + kLayout + " is missing; the bar stays empty");
        return;
    }
    csb = layout.root;
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    const engine::Size size = csb->getContentSize();
    csb->setAnchorPoint({0.5f, 0.5f});
    csb->setPosition(screen.width / 2, screen.height / 2);
    addChild(csb);
    // The layout's origin relative to the screen's lower-left corner.
    const engine::Vec2 screenOrigin{size.width / 2 - screen.width / 2, size.height / 2 - screen.height / 2};

    // Art is scaled by width against 2048. With a 2048x1536 layout on a 1024x768 screen, nscale is
    // 0.5 and screenOrigin is (512, 384), which is the screen's lower-left corner in layout
    // coordinates because the layout is centred.
    nscale = screen.width / 2048.0f;
    bottomBG_ = control("Node_bottomBG");
    if (bottomBG_) {
        bottomBG_->setScale(nscale);
        bottomBG_->setPosition(screenOrigin);
    }
    // Height used when the friends_bg.png frame is not in the cache. The scaled height is also the
    // distance the panel slides: 440 at nscale 0.5 gives 220.
    float frameHeight = 440;
    if (auto frame = frames.getSpriteFrameByName("friends_bg.png")) frameHeight = frame->getOriginalSize().height;
    bottomSize = {screen.width, frameHeight * nscale};

    cover_ = control("Panel_cover");
    if (cover_) {
        cover_->setPosition(screenOrigin);
        cover_->setContentSize(screen);
        // Hidden means closed, so the bar starts with the panel down.
        cover_->setVisible(false);
    }

    if (auto snow = control("Node_snow")) {
        if (auto particles = engine::ParticleSystem::create(kSnow)) {
            particles->setScale(1.3f);
            snow->addChild(particles);
        }
    }
    loopAnim();
    setAnim("Node_vanto", "vanto", 1.0f, 1.0f, true);
    setAnim("FX_03", "baoxiang_down", 1.1f, 1.0f, true);
    show(control("Node_spcialBound"), false);
    show(control("bottom_label"), false);

    moved = false;
    initFriendsArea();
    wireButtons();
}

// ---- animation ----

void MainBottomWnd::setAnim(const std::string& holderName, const std::string& name, float scale, float timeScale,
                            bool loop, engine::Vec2 offset) {
    auto holder = control(holderName);
    if (!holder) return;
    // Clearing the holder first makes a replay replace the old animation instead of stacking on
    // it. If the skeleton cannot be created, the holder stays empty.
    holder->removeAllChildren();
    auto anim = engine::SkeletonAnimation::create(kSkeleton, kAtlas);
    if (!anim) return;
    anim->setScale(scale);
    anim->setTimeScale(timeScale);
    anim->setPosition(offset);
    anim->setAnimation(0, name, loop);
    holder->addChild(anim);
}

// Alternates two lights for as long as both holders exist: FX_02 gets 2 seconds and is cleared,
// FX_05 gets 4 seconds and is cleared, then the method calls itself, a cycle of about 6 seconds. A
// missing holder ends the chain at that point.
void MainBottomWnd::loopAnim() {
    setAnim("FX_02", "guang_down", 1.1f, 0.6f, false);
    auto first = control("FX_02");
    if (!first) return;
    first->scheduleOnce(
        [this](float) {
            if (auto fx = control("FX_02")) fx->removeAllChildren();
            setAnim("FX_05", "xing_L", 1.1f, 0.6f, false, {20, -3});
            if (auto second = control("FX_05"))
                second->scheduleOnce(
                    [this](float) {
                        if (auto fx = control("FX_05")) fx->removeAllChildren();
                        loopAnim();
                    },
                    4.0f, kLightSecond);
        },
        2.0f, kLightFirst);
}

// ---- the controls ----

void MainBottomWnd::wireButtons() {
    // The handlers are kept by nodes inside this bar, so a strong pointer would form an ownership
    // cycle. shared_from_this() also requires that a shared_ptr already owns the bar, which rules
    // out calling this from the constructor.
    std::weak_ptr<MainBottomWnd> weak = std::static_pointer_cast<MainBottomWnd>(shared_from_this());
    auto onRelease = [weak](const engine::NodePtr& node, std::function<void(MainBottomWnd&)> action) {
        widget_util::onRelease(node, [weak, action = std::move(action)] {
            if (auto self = weak.lock()) action(*self);
        });
    };
    onRelease(control("Button_cup"),
              [](MainBottomWnd& bar) { bar.closeThen([] { openWnd(WND_NAME::UNOPENED_WND); }); });
    onRelease(control("Button_selecCard"), [](MainBottomWnd& bar) {
        PlayMusic(ENTER_CARDS_SOUND);
        bar.closeThen([] {
            callMgr(global().cardMgr, "cardMgr:send_query_card_info_c2s",
                    [](CollectCardManagerInterface& c) { c.send_query_card_info_c2s(true); });
        });
    });
    onRelease(control("Panel_Collect"), [](MainBottomWnd& bar) {
        // The chest reacts only while it is collectable. With the panel open, a tap just closes
        // the panel and the treasure window needs a second tap.
        if (!shown(bar.control("Node_collect"))) return;
        if (bar.panelOpen())
            bar.isShowFriends(false);
        else
            openWnd(WND_NAME::ACTIVITY_TREASURE_WND);
    });
    onRelease(control("Button_Gift"), [](MainBottomWnd& bar) {
        PlayMusic(ENTER_GIFTS_SOUND);
        bar.closeThen([] { openWnd(WND_NAME::GIFTS_WND); });
    });
    onRelease(control("Button_invent"), [](MainBottomWnd& bar) {
        PlayMusic(INVENT_SOUND);
        bar.requestFriendsInfo();
    });
    onRelease(control("Button_facebook"), [](MainBottomWnd&) {
        callMgr(global().loginMgr, "loginMgr:startBindPlat", [](LoginManagerInterface& l) { l.startBindPlat(); });
    });
    onRelease(control("Button_add_friends"), [](MainBottomWnd& bar) {
        bar.closeThen([] {
            callMgr(global().friendMgr, "friendMgr:invite_friends",
                    [](FriendManagerInterface& f) { f.invite_friends(""); });
        });
    });
    // The cover can be tapped only while visible, which is the open state, so this call without a
    // state closes the panel.
    onRelease(cover_, [](MainBottomWnd& bar) { bar.isShowFriends(); });
    if (auto cover = std::dynamic_pointer_cast<engine::ui::Widget>(cover_)) cover->setSwallowTouches(true);
}

// Runs the action once the panel is down: at the end of the slide if it was open, or immediately
// if it was already closed.
void MainBottomWnd::closeThen(std::function<void()> action) { isShowFriends(false, std::move(action)); }

void MainBottomWnd::onCloseWnd() {
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) { w.hide(WND_NAME::MAIN_BOTTOM_WND); });
}

void MainBottomWnd::showReconnectDialog() {
    DialogParams params = blankDialog(
        [] {
            callMgr(global().loginMgr, "loginMgr:startBindPlat", [](LoginManagerInterface& l) { l.startBindPlat(); });
        },
        [] { GameStart::exit(); });
    callMgr(global().dialogMgr, "dialogMgr:CreatDialog", [&](DialogManager& d) { d.CreatDialog(params); });
}

// ---- the readiness reply and the treasure countdown ----

void MainBottomWnd::onLotterySuccess(const nlohmann::json& msg) {
    const CollectCardDataInterface* cards = callMgr(
        global().cardMgr, "cardMgr:cardData", [](CollectCardManagerInterface& c) { return c.cardData(); },
        static_cast<const CollectCardDataInterface*>(nullptr));
    // Requests the cards when there is no card data or it is empty. This comes before the lottery
    // checks, so it happens even if the rest of the reply is unusable.
    if (!cards || cards->getAllCardsInfo().empty())
        callMgr(global().cardMgr, "cardMgr:send_query_card_info_c2s",
                [](CollectCardManagerInterface& c) { c.send_query_card_info_c2s(false); });

    auto field = msg.find("lottery_info");
    if (field == msg.end()) return;
    // lottery_info is a string that itself holds JSON text. Starting from discarded, which is also
    // what a failed non-throwing parse returns, lets the one array check below reject a wrong type
    // and bad text alike.
    nlohmann::json info = nlohmann::json::value_t::discarded;
    if (field->is_string()) info = nlohmann::json::parse(field->get<std::string>(), nullptr, false);
    if (!info.is_array() || info.size() < 3) {
        engine::logWarning(
            "query_lottery_info_success_s2c: lottery_info is not a list of three records; "
            "the chest and the wheel stay as they were");
        return;
    }

    if (auto daily = wholeField(info[2], "daily_clt")) {
        // Exactly 1 means playable; any other whole number is saved and passed on as false.
        const bool playable = *daily == 1;
        userdata_util::save_bool(setting_key::daily, playable);
        if (auto top = callMgr(
                global().uicenterMgr, "uicenterMgr:m_topwnd", [](UICenterManagerInterface& m) { return m.m_topwnd(); },
                std::shared_ptr<TopWndInterface>()))
            top->updateDailyState(playable);
    } else {
        engine::logWarning("query_lottery_info_success_s2c: daily_clt is not a whole number; the wheel stays");
    }

    const auto chest = wholeField(info[1], "trea_clt");
    const auto secs = wholeField(info[1], "secs");
    // secs is needed only when the chest is not ready, so a reply with trea_clt 1 is accepted
    // without it.
    if (chest && *chest == 1) {
        showCollectable();
    } else if (chest && secs && *secs >= 0) {
        // Capped before narrowing so the value fits an int: 5000000000 seconds is stored as
        // 1073741824.
        trea_time = static_cast<int>(std::min<long long>(*secs, 1LL << 30));
        showCountdown();
    } else {
        engine::logWarning(
            "query_lottery_info_success_s2c: trea_clt or secs is not a whole number of 0 or more; "
            "the chest stays");
    }
}

void MainBottomWnd::showCollectable() {
    show(control("Node_collect"), true);
    // The chest effect stays hidden while the panel is open; closing the panel brings it back if
    // Node_collect is visible.
    show(control("FX_03"), !panelOpen());
    show(control("Node_spcialBound"), false);
}

void MainBottomWnd::showCountdown() {
    show(control("Node_collect"), false);
    show(control("FX_03"), false);
    show(control("Node_spcialBound"), true);
}

void MainBottomWnd::showDigits(int seconds) {
    // The cap keeps the tens digit of the hours to a single figure; 100 hours would otherwise ask
    // for a frame numbered 10.
    const time_util::TimeParams t = time_util::getTimeParams(std::min(seconds, kMaxShownSeconds));
    const std::pair<const char*, std::int64_t> values[] = {
        {"Image_hour", t.hours}, {"Image_minute", t.minutes}, {"Image_sec", t.seconds}};
    for (const auto& [prefix, value] : values) {
        // Splits each value into two digit frames. For 3725 seconds the values are 1, 2 and 5,
        // shown as 01, 02 and 05.
        const std::int64_t tens = value / 10;
        setFrame(control(std::string(prefix) + "1"), "number_bc_" + std::to_string(tens) + ".png");
        setFrame(control(std::string(prefix) + "2"), "number_bc_" + std::to_string(value - tens * 10) + ".png");
    }
}

// Takes one second off per call and ignores its argument, so the pace of the calls is the pace of
// the countdown. From 2, three calls show 2, 1 and 0; the last also makes the chest collectable
// and leaves -1, which stops further work until a new reply. Before any countdown reply trea_time
// is empty and nothing happens.
void MainBottomWnd::updateFrame(std::int64_t) {
    if (!trea_time || *trea_time < 0) return;
    showDigits(*trea_time);
    if (*trea_time == 0) showCollectable();
    --*trea_time;
}

// ---- the slide ----

bool MainBottomWnd::panelOpen() const { return shown(cover_); }

void MainBottomWnd::isShowFriends(std::optional<bool> state, std::function<void()> callback) {
    if (!bottomBG_ || !cover_) {
        resetFriends();
        if (callback) callback();
        return;
    }
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    const engine::Size size = csb->getContentSize();
    const engine::Vec2 closedAt{size.width / 2 - screen.width / 2, size.height / 2 - screen.height / 2};
    std::weak_ptr<MainBottomWnd> weak = std::static_pointer_cast<MainBottomWnd>(shared_from_this());
    // An open panel closes whatever the state says; a closed one opens unless the state is false.
    // The callback belongs to closing and is not run after an opening slide.
    const bool closing = (state && !*state) || panelOpen();
    if (closing) {
        // Nothing to slide, so the callback runs inside this call.
        if (!panelOpen()) {
            resetFriends();
            if (callback) callback();
            return;
        }
        cover_->setVisible(false);
        cover_->setPosition(closedAt);
        // Opening leaves the cover shrunk to the area above the panel, so its full size is
        // restored here.
        cover_->setContentSize(screen);
        show(control("bottom_label"), false);
        show(control("FX_03"), shown(control("Node_collect")));
        show(control("Node_treasure"), true);
        // Stops an unfinished slide along with its final step. In the opening branch this keeps an
        // earlier close from resetting friends under a rising panel, and it also drops that
        // close's callback.
        bottomBG_->stopAllActions();
        sliding_ = true;
        bottomBG_->runAction(engine::Sequence::create(
            {engine::MoveTo::create(kSlideSeconds, closedAt), engine::CallFunc::create([weak, callback] {
                 auto self = weak.lock();
                 if (!self) return;
                 self->sliding_ = false;
                 // The friends are reset only once the panel is down, and before the callback
                 // runs.
                 self->resetFriends();
                 if (callback) callback();
             })}));
        return;
    }
    // The cover spans the whole screen during the rise, and the end step then uncovers the panel
    // for use.
    cover_->setVisible(true);
    cover_->setPosition(closedAt);
    cover_->setContentSize(screen);
    show(control("bottom_label"), true);
    show(control("FX_03"), false);
    show(control("Node_treasure"), false);
    bottomBG_->stopAllActions();
    sliding_ = true;
    bottomBG_->runAction(engine::Sequence::create(
        {engine::MoveTo::create(kSlideSeconds, closedAt + engine::Vec2{0, bottomSize.height}),
         engine::CallFunc::create([weak, closedAt] {
             auto self = weak.lock();
             if (!self) return;
             self->sliding_ = false;
             // The cover shrinks to the screen above the panel.
             const engine::Size screenNow = engine::Director::instance().getVisibleSize();
             self->cover_->setPosition(closedAt + engine::Vec2{0, self->bottomSize.height});
             // On a 1024x768 screen with a panel height of 220, the cover moves up by 220 and
             // becomes 548 high.
             self->cover_->setContentSize({screenNow.width, screenNow.height - self->bottomSize.height});
         })}));
}
