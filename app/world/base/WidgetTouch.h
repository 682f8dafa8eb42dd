#pragma once
// Wiring a layout's widget to act when a touch ends on it, as most controls of the windows do.
#include <functional>
#include <memory>

#include "engine/ui/widgets.h"

namespace widget_touch {

// Makes the widget take touches and run `action` when a touch ends on it; a button also zooms while
// pressed when `zoom` is set. Nothing for a node that is not a widget (a layout without the control).
inline void onRelease(const engine::NodePtr& node, std::function<void()> action, bool zoom = true) {
    auto widget = std::dynamic_pointer_cast<engine::ui::Widget>(node);
    if (!widget) return;
    widget->setTouchEnabled(true);
    if (auto button = std::dynamic_pointer_cast<engine::ui::Button>(widget)) button->setPressedActionEnabled(zoom);
    widget->addTouchEventListener([action = std::move(action)](engine::ui::Widget&, engine::ui::TouchEventType type) {
        if (type == engine::ui::TouchEventType::Ended) action();
    });
}

}  // namespace widget_touch
