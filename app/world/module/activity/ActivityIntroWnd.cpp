/*
 * Loads the help layout centred in the window and leads both a touch and the button's release to
 * one close, which hides the window by name.
 */
#include "app/world/module/activity/ActivityIntroWnd.h"

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/activity/activity_ui.h"
#include "engine/render/sprite_frame.h"

void ActivityIntroWnd::init() {
    BaseWnd::init();
    // Loaded first so that its frames are cached when the layout is built.
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile("ui/csdResources/activity/activity.plist");
    csb = activity_ui::loadCentred(*this, kLayout, 205);
    addTouchEvent([this](const engine::Touch&) { onCloseWnd(); });
    activity_ui::onRelease(activity_ui::control(csb, "Button_close"), [this] { onCloseWnd(); });
}

void ActivityIntroWnd::onCloseWnd() {
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) { w.hide(WND_NAME::ACTIVITY_INTRO_WND); });
}
