#pragma once
// The drawing interface the scene graph talks to. Backends (a window, an offscreen target)
// implement it; nodes only describe what to draw, in their own space, with the transform that
// takes that space to design space (origin bottom-left, y up).
#include <cstddef>
#include <cstdint>

#include "engine/base/types.h"

namespace engine {

class Texture;

// Which part of a texture a quad shows. `rect` is in texture pixels, origin top-left, and its
// size is the upright picture's. A rotated region is stored turned 90 degrees clockwise, so in
// the texture it spans rect.size.height across and rect.size.width down.
struct TextureRegion {
    Rect rect;
    bool rotated = false;
};

// One corner of a triangle: node-space position, colour, and a point of the texture in texture
// pixels (ignored when no texture is given).
struct Vertex {
    Vec2 position;
    Color4B color;
    Vec2 texCoord;
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // A frame starts cleared and unclipped; endFrame shows it (a window) or keeps it (offscreen).
    virtual void beginFrame() = 0;
    virtual void endFrame() = 0;

    // Draws `region` of `texture` stretched over the node-space rectangle `dest`.
    // `tint` multiplies the colours; its alpha is the opacity.
    virtual void drawTexture(const Texture& texture, const TextureRegion& region, const Rect& dest,
                             const AffineTransform& transform, Color4B tint) = 0;
    // A list of triangles (count a multiple of 3), textured when `texture` is given.
    virtual void drawTriangles(const Texture* texture, const Vertex* vertices, size_t count,
                               const AffineTransform& transform) = 0;
    virtual void fillRect(const Rect& rect, const AffineTransform& transform, Color4B color) = 0;

    // Restricts drawing to a node-space rectangle (its bounding box when turned) or, inverted, to
    // everything outside it. Clips nest: each one narrows what the enclosing ones allow.
    virtual void pushClip(const Rect& rect, const AffineTransform& transform, bool inverted) = 0;
    virtual void popClip() = 0;

    // ---- shapes made of the primitives above ----
    // A line `radius` wide on each side with round ends.
    void drawSegment(Vec2 from, Vec2 to, float radius, const AffineTransform& transform, Color4B color);
    // An unfilled rectangle whose border, `lineWidth` wide, is centred on the rectangle's edges.
    void strokeRect(const Rect& rect, float lineWidth, const AffineTransform& transform, Color4B color);
};

// Texture point of an upright fraction of a region (0,0 top-left, 1,1 bottom-right of the upright picture).
Vec2 regionPoint(const TextureRegion& region, Vec2 uprightFraction);
// The part of a region under an upright sub-rectangle (pixels from the upright picture's top-left).
TextureRegion subRegion(const TextureRegion& region, const Rect& uprightPart);

}  // namespace engine
