/*
 * Runs the life of a timed popup: build the backdrop and layout, fade in, then close on a tap or
 * when the stay time is up. A subclass calls buildLayout first, fills the controls it finds by
 * name, and calls fadeIn last; both ways out end in its onCloseWnd.
 */
#include "app/world/module/CollectCard/CardPopupWnd.h"

#include "app/define/userdata_define.h"
#include "app/utils/userdata_util.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/interval_actions.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/color_layer.h"
#include "engine/ui/layout_loader.h"

// Times are in milliseconds. With ticks one second apart the count runs 0, 1, 2, 3, 4, and the
// fifth tick closes, since 3 is not above TIME_STAY.
void CardPopupWnd::updateFrame(std::int64_t currenttime) {
    const double elapsed = lastTime ? static_cast<double>(currenttime - *lastTime) / 1000.0 : 0.0;
    lastTime = currenttime;
    start_time += elapsed;
    if (start_time > TIME_STAY) {
        // Reset before the close, because closing may destroy this window.
        start_time = 0;
        onCloseWnd();
    }
}

bool CardPopupWnd::shareTicked() { return userdata_util::get_bool(setting_key::IS_SHARE, true); }

bool CardPopupWnd::buildLayout(const std::string& path) {
    auto backdrop = engine::ColorLayer::create({0, 0, 0, kBackdropAlpha});
    addChild(backdrop);
    bg_layer = backdrop;
    auto layout = engine::ui::LayoutLoader::instance().load(path);
    if (!layout) {
        // csb stays empty on this path, so control() gives null for every name and callers must
        // check.
        engine::logError("cards: the layout " + path + " is missing; the popup shows only its backdrop");
        return false;
    }
    csb = layout.root;
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    csb->setAnchorPoint({0.5f, 0.5f});
    csb->setPosition(screen.width / 2, screen.height / 2);
    backdrop->addChild(csb);
    // Every touch is the popup's; one that ends after the fade-in closes it.
    addTouchEvent([this](const engine::Touch&) {
        if (isActionFinished) onCloseWnd();
    });
    return true;
}

// The stay count restarts here, so the fade's second is part of the stay.
void CardPopupWnd::fadeIn(engine::Node& node) {
    node.setOpacity(0);
    start_time = 0;
    isActionFinished = false;
    node.runAction(engine::Sequence::create(
        {engine::FadeIn::create(kFadeSeconds), engine::CallFunc::create([this] { isActionFinished = true; })}));
}

engine::NodePtr CardPopupWnd::control(const std::string& name) const {
    return csb ? csb->findChildRecursive(name) : nullptr;
}
