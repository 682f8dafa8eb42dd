/*
 * Builds the maintenance window from back to front, with the dim layer at order -1, the layout at
 * 0 and the touch listener last. Closing goes through the popup manager by name.
 */
#include "app/world/module/maintain/MaintainWnd.h"

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/PopWindowManager.h"
#include "engine/core/director.h"
#include "engine/render/color_layer.h"
#include "engine/ui/layout_loader.h"

void MaintainWnd::init() {
    bg_layer = engine::ColorLayer::create({0, 0, 0, kDimAlpha});
    bg_layer->setTouchBlocking(true);
    addChild(bg_layer, -1);

    // If the layout cannot be loaded, the dim layer and the listener still go up.
    if (auto layout = engine::ui::LayoutLoader::instance().load(kLayout)) {
        csb = layout.root;
        const engine::Size screen = engine::Director::instance().getVisibleSize();
        csb->setAnchorPoint({0.5f, 0.5f});
        csb->setPosition(screen.width / 2, screen.height / 2);
        addChild(csb, 0);
    }
    addTouchEvent();
}

void MaintainWnd::onCloseWnd() {
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) { w.hide(WND_NAME::MAINTAIN_WND); });
}
