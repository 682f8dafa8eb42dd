#pragma once
// A renderer that draws nothing: for runs that visit a tree and look only at what its nodes did
// (tests, benchmarks of the scene walk).
#include <cstddef>

#include "engine/render/renderer.h"

namespace engine {

class NullRenderer final : public Renderer {
public:
    void beginFrame() override {}
    void endFrame() override {}
    void drawTexture(const Texture&, const TextureRegion&, const Rect&, const AffineTransform&, Color4B) override {}
    void drawTriangles(const Texture*, const Vertex*, std::size_t, const AffineTransform&) override {}
    void fillRect(const Rect&, const AffineTransform&, Color4B) override {}
    void pushClip(const Rect&, const AffineTransform&, bool) override {}
    void popClip() override {}
};

}  // namespace engine
