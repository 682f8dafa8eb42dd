#pragma once
// The drawing interface the scene graph talks to. Backends (a window, an offscreen target)
// implement it; nodes only describe what to draw, in design space.
#include "engine/base/types.h"

namespace engine {

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void beginFrame() {}
    virtual void endFrame() {}
};

}  // namespace engine
