/*
 * Holds the helpers the shop windows build on: layouts load through one path that logs a missing
 * file, sit at z 0 over a backdrop at z -1, and a purchase goes to the charge manager with a
 * callback that credits the status points.
 */
#include "app/world/module/shop/shop_ui.h"

#include "app/Global.h"
#include "app/world/base/BaseWnd.h"
#include "app/world/module/charge/ChargeManagerInterface.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/color_layer.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace shop_ui {

void setText(const engine::NodePtr& root, std::string_view name, const std::string& text) {
    if (auto label = control<engine::ui::Text>(root, name)) label->setString(text);
}

void show(const engine::NodePtr& node, bool visible) {
    if (node) node->setVisible(visible);
}

void addDimBackdrop(BaseWnd& wnd, bool takesTouches) {
    wnd.bg_layer = engine::ColorLayer::create({0, 0, 0, BaseWnd::kDimAlpha});
    if (takesTouches) wnd.bg_layer->setTouchBlocking(true);
    wnd.addChild(wnd.bg_layer, -1);
}

engine::NodePtr loadLayout(const std::string& layout, std::string_view without) {
    auto loaded = engine::ui::LayoutLoader::instance().load(layout);
    if (!loaded) engine::logError("shop: the layout " + layout + " is missing; " + std::string(without));
    return loaded.root;
}

engine::NodePtr loadCentred(BaseWnd& wnd, const std::string& layout) {
    engine::NodePtr root = loadLayout(layout, "the window stays empty");
    if (!root) return nullptr;
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    wnd.csb = root;
    wnd.csb->setAnchorPoint({0.5f, 0.5f});
    wnd.csb->setPosition(screen.width / 2, screen.height / 2);
    wnd.addChild(wnd.csb, 0);
    return wnd.csb;
}

// Adding 9 before the whole-number division rounds up: 499 cents give 508 / 10 = 50 points, 490
// give 49. A price of zero or less earns none.
int statusPoints(int cent) { return cent > 0 ? (cent + 9) / 10 : 0; }

void buyForStatusPoints(const ShopItem& item) {
    const int points = statusPoints(item.cent);
    callMgr(global().chargeMgr, "chargeMgr:buy", [&](ChargeManagerInterface& charge) {
        charge.buy(item.goodsid, [points](bool credited) {
            // The result may arrive after this function has returned, so the points are captured
            // by value and the global state is checked again before it is used.
            if (!credited || points <= 0 || !Global::hasCurrent()) return;
            callMgr(global().uicenterMgr, "uicenterMgr:modifyVip",
                    [points](UICenterManagerInterface& lobby) { lobby.modifyVip(points); });
        });
    });
}

}  // namespace shop_ui
