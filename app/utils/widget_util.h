#pragma once
// Button and panel releases as the windows wire them.
#include <functional>

#include "engine/core/node.h"

namespace widget_util {

// Makes the widget touchable and runs `action` when a touch ends on it (a button zooms while pressed
// when `zoom` is set); the new handler replaces an earlier one. A node that is no widget (or none) gets
// nothing.
void onRelease(const engine::NodePtr& node, std::function<void()> action, bool zoom = true);

}  // namespace widget_util
