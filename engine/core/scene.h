#pragma once
// A scene is the root of what is on screen; a layer is a full-screen node.
#include <string>

#include "engine/core/node.h"

namespace engine {

class Scene : public Node {
public:
    Scene();
    explicit Scene(std::string name);
};

// A node the size of the visible screen, anchored at its lower-left corner.
class Layer : public Node {
public:
    Layer();
};

}  // namespace engine
