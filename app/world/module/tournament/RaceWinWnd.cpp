/*
 * Shows the win popup and closes it either by its button or after enough ticks from the manager.
 * Both paths meet in onCloseWnd, which runs once and also takes down the lobby.
 */
#include "app/world/module/tournament/RaceWinWnd.h"

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/utils/widget_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/tournament/RaceManager.h"
#include "app/world/module/tournament/race_ui.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/color_layer.h"
#include "engine/render/sprite_frame.h"
#include "engine/ui/layout_loader.h"

void RaceWinWnd::init() {
    BaseWnd::init();
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kNumberSheet);
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(race_ui::kSheet);
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    csb = race_ui::loadOnBackdrop(*this, kLayout, 205, {0.5f, 0.5f}, {screen.width / 2, screen.height / 3});
    race_ui::setText(csb, "Text_rank", "#2");
    race_ui::setText(csb, "Text_prize", "9999M");
    widget_util::onRelease(race_ui::control(csb, "Button_1"), [this] { onCloseWnd(); });
    addTouchEvent();  // swallows every touch; a release on the backdrop does nothing
}

void RaceWinWnd::updateFrame(std::int64_t now) {
    // Ticks are in milliseconds and the sum in seconds. With ticks exactly one second apart, the
    // first adds 0 and the sixth reaches 5.0, which is not past the limit, so the seventh closes
    // the popup.
    shown_ += lastTick_ ? static_cast<double>(now - *lastTick_) / 1000.0 : 0.0;
    lastTick_ = now;
    if (shown_ > TIME_STAY) {
        shown_ = 0;
        onCloseWnd();
    }
}

void RaceWinWnd::onCloseWnd() {
    if (closing_) return;
    closing_ = true;
    auto manager = std::dynamic_pointer_cast<RaceManager>(global().raceMgr);
    // The lobby has to be looked up before the hides below, which close it and would leave nothing
    // to find.
    if (manager && manager->m_racelobbywnd()) race_ui::topBarTournament(false);
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) {
        w.hide(WND_NAME::RACEWINWND);
        w.hide(WND_NAME::RACELOBBYWND);
        w.open(WND_NAME::MAIN_BOTTOM_WND);
    });
}
