#pragma once
// A layer filled with one colour (a dimming backdrop, an opaque black screen).
#include <memory>

#include "engine/core/scene.h"
#include "engine/input/touch.h"

namespace engine {

class ColorLayer;
using ColorLayerPtr = std::shared_ptr<ColorLayer>;

// The fill's alpha is its own: the node's opacity (which children inherit) stays 255, so a dim
// layer does not dim what is put on it. The node colour is the fill's colour (TintTo works).
class ColorLayer : public Layer {
public:
    // The size of the visible screen.
    static ColorLayerPtr create(Color4B color);
    static ColorLayerPtr create(Color4B color, float width, float height);

    void setFillColor(Color4B color);
    Color4B getFillColor() const;
    uint8_t getFillAlpha() const { return alpha_; }
    void setFillAlpha(uint8_t alpha) { alpha_ = alpha; }

    // Whether the layer takes every touch that starts on it (nothing behind it sees them).
    void setTouchBlocking(bool blocking);
    bool isTouchBlocking() const { return blocker_ != nullptr; }

    void draw(Renderer& renderer, const DrawState& state) override;

private:
    uint8_t alpha_ = 255;
    TouchListenerPtr blocker_;
};

}  // namespace engine
