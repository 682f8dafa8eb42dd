/*
 * Builds the golden-egg window from its sprite sheet, a dim backdrop and the centred layout, and
 * leaves closing to the popup manager.
 */
#include "app/world/module/shop/GoldenEggWnd.h"

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/shop/shop_ui.h"
#include "engine/render/sprite_frame.h"

void GoldenEggWnd::init() {
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kSheet);
    shop_ui::addDimBackdrop(*this, true);
    shop_ui::loadCentred(*this, kLayout);
    addTouchEvent();
    shop_ui::onRelease(shop_ui::control(csb, "Button_close"), [this] { onCloseWnd(); });
}

void GoldenEggWnd::onCloseWnd() {
    // This must be the name ShopManager registers its open and close functions under, since
    // ShopManager holds the window.
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) { w.hide(WND_NAME::GOLDEN_EGG_WND); });
}
