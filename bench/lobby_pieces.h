#pragma once
// Pieces the frame benchmarks share: an endless action and a renderer that draws nothing, so a
// benchmark measures the action manager and the tree walk, not a curve or a blitter.
#include <cstddef>
#include <memory>

#include "engine/actions/action.h"
#include "engine/core/node.h"
#include "engine/render/renderer.h"

namespace bench {

// A minimal endless interval action.
class Sway final : public engine::ActionInterval {
public:
    Sway() : ActionInterval(1.0f) {}
    void update(float t) override { getTarget()->setPositionX(t * 10.0f); }
    bool isDone() const override { return false; }
    void step(float dt) override {
        ActionInterval::step(dt);
        if (elapsed_ >= duration_) elapsed_ = 0;
    }
    std::shared_ptr<engine::Action> clone() const override { return std::make_shared<Sway>(); }
};

// Draws nothing.
class NullRenderer final : public engine::Renderer {
public:
    void beginFrame() override {}
    void endFrame() override {}
    void drawTexture(const engine::Texture&, const engine::TextureRegion&, const engine::Rect&,
                     const engine::AffineTransform&, engine::Color4B) override {}
    void drawTriangles(const engine::Texture*, const engine::Vertex*, std::size_t,
                       const engine::AffineTransform&) override {}
    void fillRect(const engine::Rect&, const engine::AffineTransform&, engine::Color4B) override {}
    void pushClip(const engine::Rect&, const engine::AffineTransform&, bool) override {}
    void popClip() override {}
};

}  // namespace bench
