#pragma once
// Finding a layout's controls, and button and panel releases as the windows wire them.
#include <functional>
#include <memory>
#include <string_view>

#include "engine/core/node.h"

namespace widget_util {

// A control of a layout by name, searched through the whole tree below `root`; null when missing or of
// another type.
template <class T = engine::Node>
std::shared_ptr<T> control(const engine::NodePtr& root, std::string_view name) {
    return root ? std::dynamic_pointer_cast<T>(root->findChildRecursive(name)) : nullptr;
}

// Makes the widget touchable and runs `action` when a touch ends on it (a button zooms while pressed
// when `zoom` is set); the new handler replaces an earlier one. A node that is no widget (or none) gets
// nothing.
void onRelease(const engine::NodePtr& node, std::function<void()> action, bool zoom = true);

}  // namespace widget_util
