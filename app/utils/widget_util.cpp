/*
 * Wires a release action to a widget, with the press zoom applied only to buttons.
 */
#include "app/utils/widget_util.h"

#include "engine/ui/widgets.h"

namespace widget_util {

void onRelease(const engine::NodePtr& node, std::function<void()> action, bool zoom) {
    auto widget = std::dynamic_pointer_cast<engine::ui::Widget>(node);
    if (!widget) return;
    widget->setTouchEnabled(true);
    if (auto button = std::dynamic_pointer_cast<engine::ui::Button>(widget)) button->setPressedActionEnabled(zoom);
    // The action is moved into the listener, so whatever it captures must stay valid as long as
    // the listener does.
    widget->addTouchEventListener([action = std::move(action)](engine::ui::Widget&, engine::ui::TouchEventType type) {
        if (type == engine::ui::TouchEventType::Ended) action();
    });
}

}  // namespace widget_util
