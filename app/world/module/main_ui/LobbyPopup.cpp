#include "app/world/module/main_ui/LobbyPopup.h"

#include "app/Global.h"
#include "app/world/manager/PopWindowManager.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/color_layer.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/widgets.h"

void LobbyPopup::onCloseWnd() {
    callMgr(global().popwndMgr, "popwndMgr:hide", [this](PopWindowManager& w) { w.hide(closeName_); });
}

engine::NodePtr LobbyPopup::control(std::string_view name) const {
    return csb ? csb->findChildRecursive(name) : nullptr;
}

engine::Rect LobbyPopup::tapRect(const engine::Node& node) {
    const float shift = (engine::Director::instance().getVisibleSize().width - kDesignWidth) / 2;
    const engine::Vec2 at = node.getPosition();
    const engine::Size size = node.getContentSize();
    return {at.x + shift - size.width / 2, at.y - size.height / 2, size.width, size.height};
}

bool LobbyPopup::buildPopup(const char* layout) {
    bg_layer = engine::ColorLayer::create({0, 0, 0, kDimAlpha});
    bg_layer->setTouchBlocking(true);
    addChild(bg_layer, -1);

    auto loaded = engine::ui::LayoutLoader::instance().load(layout);
    if (!loaded) {
        engine::logError(closeName_ + ": the layout " + layout + " is missing; the window stays empty");
        return false;
    }
    csb = loaded.root;
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    csb->setAnchorPoint({0.5f, 0.5f});
    csb->setPosition(screen.width / 2, screen.height / 2);
    addChild(csb, 0);
    return true;
}

void LobbyPopup::onRelease(const engine::NodePtr& node, std::function<void()> action, bool zoom) {
    auto widget = std::dynamic_pointer_cast<engine::ui::Widget>(node);
    if (!widget) {
        engine::logWarning(closeName_ + ": a control of the layout is missing or is no widget");
        return;
    }
    widget->setTouchEnabled(true);
    if (auto button = std::dynamic_pointer_cast<engine::ui::Button>(widget)) button->setPressedActionEnabled(zoom);
    engine::NodeHandle self = handle();
    widget->addTouchEventListener(
        [self, action = std::move(action)](engine::ui::Widget&, engine::ui::TouchEventType type) {
            if (type != engine::ui::TouchEventType::Ended) return;
            auto keep = self.lock();  // the action may close the popup
            if (keep) action();
        });
}

void LobbyPopup::showControl(std::string_view name, bool visible) {
    if (auto node = control(name)) node->setVisible(visible);
}
