#pragma once
// Touches and keys as the engine hands them to listeners.
#include <functional>
#include <memory>

#include "engine/base/types.h"

namespace engine {

class Node;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct Touch {
    int id = 0;
    Vec2 location;  // design space
    Vec2 previousLocation;
    Vec2 startLocation;
    Vec2 getLocation() const { return location; }
    Vec2 getDelta() const { return location - previousLocation; }
};

enum class KeyCode { Unknown, Back, F5, Enter, Space, Left, Right, Up, Down, Backspace };

// A listener for one touch at a time.
class TouchListener {
public:
    std::function<bool(const Touch&)> onTouchBegan;  // returns whether the listener claims the touch
    std::function<void(const Touch&)> onTouchMoved;
    std::function<void(const Touch&)> onTouchEnded;
    std::function<void(const Touch&)> onTouchCancelled;
    // A swallowing listener that claims a touch hides it from every listener behind it.
    bool swallowTouches = false;
    bool enabled = true;

    static std::shared_ptr<TouchListener> create() { return std::make_shared<TouchListener>(); }
};

class KeyListener {
public:
    std::function<void(KeyCode)> onKeyPressed;
    std::function<void(KeyCode)> onKeyReleased;
    bool enabled = true;

    static std::shared_ptr<KeyListener> create() { return std::make_shared<KeyListener>(); }
};

using TouchListenerPtr = std::shared_ptr<TouchListener>;
using KeyListenerPtr = std::shared_ptr<KeyListener>;

}  // namespace engine
