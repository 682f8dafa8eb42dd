/*
 * Shows the prize handed to it, plays the win animation, and closes the popup together with the
 * machine. init loads the sheets before the layout, starts the animation with its delayed close,
 * then hooks up the touch handler and the share button. The delayed action, the frame timer, a
 * touch and Collect all end in onCloseWnd, where closing_ lets only the first through.
 */
#include "app/world/module/activity/ActivityShareWnd.h"

#include "app/Global.h"
#include "app/define/sound_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/num_node_util.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/activity/activity_ui.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/interval_actions.h"
#include "engine/core/director.h"
#include "engine/render/sprite_frame.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/ui/widgets.h"

ActivityShareWnd::ActivityShareWnd(std::int64_t total) : total_(total) {}

void ActivityShareWnd::init() {
    BaseWnd::init();
    auto& frames = engine::SpriteFrameCache::instance();
    frames.addSpriteFramesWithFile(kNumberSheet);
    frames.addSpriteFramesWithFile("ui/csdResources/activity/activity.plist");
    csb = activity_ui::loadCentred(*this, kLayout, 205);

    if (auto place = activity_ui::control(csb, "Node_FX")) {
        auto win = engine::SkeletonAnimation::create("spine/vanto.json", "spine/vanto.atlas");
        win->setPosition(0, -150);
        win->setAnimation(0, "vanto_win", false);
        place->addChild(win);
        // This timer runs on the animation node, so it exists only when the layout has Node_FX;
        // updateFrame counts the same four seconds separately.
        win->runAction(engine::Sequence::create({engine::DelayTime::create(static_cast<float>(kStaySeconds)),
                                                 engine::CallFunc::create([this] { onCloseWnd(); })}));
    }
    // Swallows every touch; one ending on the screen's border or beyond closes the popup.
    addTouchEvent([this](const engine::Touch& touch) {
        const engine::Size screen = engine::Director::instance().getVisibleSize();
        if (!activity_ui::strictlyInside({0, 0, screen.width, screen.height}, touch.getLocation())) onCloseWnd();
    });
    auto box = activity_ui::control<engine::ui::CheckBox>(csb, "CheckBox_1");
    if (box) box->setSelected(userdata_util::get_bool(setting_key::IS_SHARE, true));

    // Built before the listener is registered, which takes the finished text.
    shareText_ = activity_ui::shareText(2, std::to_string(total_));
    callMgr(global().uicenterMgr, "uicenterMgr:addShareListener", [&](UICenterManagerInterface& lobby) {
        lobby.addShareListener(activity_ui::control(csb, "Panel_share"), activity_ui::control(csb, "Button_1"), box, 2,
                               shareText_, [this] { eventCallback(); });
    });
    if (auto num = activity_ui::control(csb, "Node_num"))
        num_node_util::addNumToNode(static_cast<double>(total_), *num, "number_card_", 1.0f, true);
}

void ActivityShareWnd::eventCallback() {
    PlayMusic(std::string(COL_COINS_SOUND));
    onCloseWnd();
}

void ActivityShareWnd::updateFrame(std::int64_t now) {
    const double frame = frameClock_.tick(now);
    shown_ += frame;
    // Counts only the frames the manager passes on, which it does while neither the wheel nor the
    // machine is open.
    if (shown_ > kStaySeconds) onCloseWnd();
}

void ActivityShareWnd::onCloseWnd() {
    if (closing_) return;
    // Set before the hides, so a second trigger, such as the delayed action firing after Collect,
    // sends no further requests.
    closing_ = true;
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) {
        w.hide(WND_NAME::ACTIVITY_SHARE_WND);
        w.hide(WND_NAME::ACTIVITY_TREASURE_WND);
    });
}
