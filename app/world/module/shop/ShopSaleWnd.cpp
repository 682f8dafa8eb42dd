/*
 * Opens the sale offer in a fixed order: the sprite sheets and layout first, then the background's
 * bounds, then the two catalogue items, and from those the amount and the price. The coins drawn
 * and the package sold are different items, so shownItem feeds the digits while soldItem feeds the
 * button's title and buy(). The countdown lives in sale_time and in a stored setting, so closing
 * the window keeps the remaining time for the next opening.
 */
#include "app/world/module/shop/ShopSaleWnd.h"

#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/num_node_util.h"
#include "app/utils/string_util.h"
#include "app/utils/time_util.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "app/world/module/shop/ShopManager.h"
#include "app/world/module/shop/ShopWnd.h"
#include "app/world/module/shop/shop_ui.h"
#include "engine/base/log.h"
#include "engine/render/sprite_frame.h"
#include "engine/ui/widgets.h"

using shop_ui::control;

void ShopSaleWnd::init() {
    auto& frames = engine::SpriteFrameCache::instance();
    frames.addSpriteFramesWithFile(kSheet);
    frames.addSpriteFramesWithFile(kNumberSheet);  // nothing else in the lobby is sure to have loaded it
    shop_ui::addDimBackdrop(*this, true);
    shop_ui::loadCentred(*this, kLayout);

    // The window is a full-screen layer at the screen's origin, so its own space is the screen's.
    if (auto background = control(csb, "Image_2")) {
        // If the layout has no such node, the four bounds stay 0 and insideBackground is false for
        // each point, so a touch anywhere closes the window.
        const engine::Rect box = background->getWorldBoundingBox();
        left = box.minX();
        right = box.maxX();
        bottom = box.minY();
        top = box.maxY();
    }
    addTouchEvent([this](const engine::Touch& touch) {
        if (!insideBackground(touch.location)) onCloseWnd();
    });

    callMgr(global().shopMgr, "shopMgr:getInfobyCent", [this](ShopManager& shop) {
        shownItem = shop.getInfobyCent(kShownCent);
        soldItem = shop.getInfobyCent(kSoldCent);
    });
    // Needs both lookups above, because an item that is still empty here hides the amount and
    // disables the button.
    showAmount();
    startPeriod();
    shop_ui::onRelease(control(csb, "Button_buy"), [this] { buy(); });
}

void ShopSaleWnd::showAmount() {
    auto holder = control(csb, "Node_coins");
    auto icon = control(csb, "game_common_coin1");
    auto button = control<engine::ui::Button>(csb, "Button_buy");
    if (!shownItem || !soldItem) {
        engine::logWarning(std::string("ShopSaleWnd: the catalogue has no item priced ") + (shownItem ? "99" : "999") +
                           " cents; the offer shows no amount and cannot be bought");
        shop_ui::show(holder, false);
        shop_ui::show(icon, false);
        if (button) button->setEnabled(false);
        return;
    }
    const double amount = ShopWnd::packageCoins(*shownItem);
    if (holder) num_node_util::addNumToNode(amount, *holder, kDigitPrefix, kDigitScale);
    // The shift is relative to the icon's present place, so a second call on the same layout would
    // move it again.
    if (icon) icon->setPositionX(icon->getPositionX() - coinIconShift(amount));
    // Dividing by 100.0 keeps the cents: 99 becomes 0.99, where an integer division would give 0.
    if (button) button->setTitleText("$" + string_util::numToPlainStr(soldItem->cent / 100.0));
}

float ShopSaleWnd::coinIconShift(double amount) {
    // The larger limit is tested first, and both tests are strict: 10,000,000 exactly moves the
    // icon by 50, and 100,000 exactly leaves it in place.
    if (amount > 10'000'000) return 100;
    if (amount > 100'000) return 50;
    return 0;
}

void ShopSaleWnd::startPeriod() {
    sale_time = userdata_util::get_int(setting_key::SHOP_SALE, 0);
    // An unset, used-up or negative setting starts a new full period; a positive one is resumed.
    if (sale_time <= 0) {
        sale_time = global().SALE_TIME;
        userdata_util::save_int(setting_key::SHOP_SALE, sale_time);
    }
    callMgr(global().uicenterMgr, "uicenterMgr:m_topwnd", [this](UICenterManagerInterface& lobby) {
        if (auto bar = lobby.m_topwnd()) bar->modifyBuyCoinsVisible(false, sale_time);
    });
}

void ShopSaleWnd::updateFrame(std::int64_t) {
    // With 1 left, one call shows 1 and stores 0, the next shows 0 and stores -1, and later calls
    // stop here. The stored -1 makes startPeriod begin a new period at the next opening.
    if (sale_time < 0) return;
    shop_ui::setText(csb, "Text_timer", time_util::getTimeString(sale_time));
    --sale_time;
    userdata_util::save_int(setting_key::SHOP_SALE, sale_time);
}

bool ShopSaleWnd::insideBackground(engine::Vec2 p) const {
    return p.x > left && p.x < right && p.y > bottom && p.y < top;
}

void ShopSaleWnd::buy() {
    if (!soldItem) return;  // the button is disabled then
    shop_ui::buyForStatusPoints(*soldItem);
}

void ShopSaleWnd::onCloseWnd() {
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) { w.hide(WND_NAME::SHOP_SALE_WND); });
}
