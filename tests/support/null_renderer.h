#pragma once
// A renderer that draws nothing, for tests that visit a tree and look only at what the nodes saw.
#include "engine/render/renderer.h"

namespace testing_support {

class NullRenderer final : public engine::Renderer {
public:
    void beginFrame() override {}
    void endFrame() override {}
    void drawTexture(const engine::Texture&, const engine::TextureRegion&, const engine::Rect&,
                     const engine::AffineTransform&, engine::Color4B) override {}
    void drawTriangles(const engine::Texture*, const engine::Vertex*, size_t, const engine::AffineTransform&) override {}
    void fillRect(const engine::Rect&, const engine::AffineTransform&, engine::Color4B) override {}
    void pushClip(const engine::Rect&, const engine::AffineTransform&, bool) override {}
    void popClip() override {}
};

}  // namespace testing_support
