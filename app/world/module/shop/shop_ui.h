#pragma once
// What the shop's three windows share: finding their layouts' controls, wiring a control's release,
// loading a layout centred on the screen with a dim backdrop, and buying an item for its status
// points.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/utils/widget_util.h"
#include "app/world/module/shop/ShopWndData.h"
#include "engine/core/node.h"

class BaseWnd;

namespace shop_ui {

using widget_util::control;

// Sets the text of the layout's text control `name`; a missing control is skipped.
void setText(const engine::NodePtr& root, std::string_view name, const std::string& text);
void show(const engine::NodePtr& node, bool visible);

using widget_util::onRelease;

// Adds a full-screen dim backdrop beneath the window's layouts; `takesTouches` makes it swallow the
// touches that reach it.
void addDimBackdrop(BaseWnd& wnd, bool takesTouches);
// The layout's root; null, with a log line saying what goes `without` it, when it is missing.
engine::NodePtr loadLayout(const std::string& layout, std::string_view without);
// Loads the layout, centres it on the screen and adds it to the window (kept in `csb`); a missing
// layout is logged and gives null.
engine::NodePtr loadCentred(BaseWnd& wnd, const std::string& layout);

// The status points a package earns: the price in cents divided by 10, rounded up.
int statusPoints(int cent);

// Buys the item through the purchase driver; a credited purchase adds the item's status points to the
// player record. The result function holds only the price, so it works after the window has closed.
void buyForStatusPoints(const ShopItem& item);

}  // namespace shop_ui
