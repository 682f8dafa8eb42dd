#include "engine/render/renderer.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace engine {
namespace {
constexpr int kCapSteps = 8;  // triangles per round end

// Half a disc at `centre`, bulging towards `outward`, as a fan of triangles.
void appendCap(std::vector<Vertex>& out, Vec2 centre, Vec2 normal, Vec2 outward, Color4B color) {
    for (int i = 0; i < kCapSteps; ++i) {
        float a0 = std::numbers::pi_v<float> * static_cast<float>(i) / kCapSteps;
        float a1 = std::numbers::pi_v<float> * static_cast<float>(i + 1) / kCapSteps;
        Vec2 p0 = centre + normal * std::cos(a0) + outward * std::sin(a0);
        Vec2 p1 = centre + normal * std::cos(a1) + outward * std::sin(a1);
        out.push_back({centre, color, {}});
        out.push_back({p0, color, {}});
        out.push_back({p1, color, {}});
    }
}
}  // namespace

void Renderer::drawSegment(Vec2 from, Vec2 to, float radius, const AffineTransform& transform, Color4B color) {
    if (radius <= 0) return;
    Vec2 d = to - from;
    float len = d.length();
    std::vector<Vertex> v;
    if (len < 1e-4f) {
        // A zero-length segment is a dot: two caps back to back.
        appendCap(v, from, {radius, 0}, {0, radius}, color);
        appendCap(v, from, {-radius, 0}, {0, -radius}, color);
    } else {
        Vec2 along = d * (radius / len);
        Vec2 n{-along.y, along.x};
        Vec2 a = from + n, b = to + n, c = to - n, e = from - n;
        v.insert(v.end(),
                 {{a, color, {}}, {b, color, {}}, {c, color, {}}, {a, color, {}}, {c, color, {}}, {e, color, {}}});
        appendCap(v, to, n, along, color);
        appendCap(v, from, n * -1.0f, along * -1.0f, color);
    }
    drawTriangles(nullptr, v.data(), v.size(), transform);
}

void Renderer::strokeRect(const Rect& r, float lineWidth, const AffineTransform& transform, Color4B color) {
    if (lineWidth <= 0) return;
    float h = lineWidth / 2;
    float w = r.size.width, ht = r.size.height;
    // Top and bottom bars run the full width; the sides fill between them, so corners are drawn once.
    fillRect({r.minX() - h, r.minY() - h, w + lineWidth, lineWidth}, transform, color);
    fillRect({r.minX() - h, r.maxY() - h, w + lineWidth, lineWidth}, transform, color);
    float sideHeight = ht - lineWidth;
    if (sideHeight > 0) {
        fillRect({r.minX() - h, r.minY() + h, lineWidth, sideHeight}, transform, color);
        fillRect({r.maxX() - h, r.minY() + h, lineWidth, sideHeight}, transform, color);
    }
}

Vec2 regionPoint(const TextureRegion& region, Vec2 f) {
    const Rect& r = region.rect;
    float w = r.size.width, h = r.size.height;
    if (!region.rotated) return {r.origin.x + f.x * w, r.origin.y + f.y * h};
    // Turned clockwise: the upright left edge lies along the stored top edge, the top along the right.
    return {r.origin.x + (1 - f.y) * h, r.origin.y + f.x * w};
}

TextureRegion subRegion(const TextureRegion& region, const Rect& part) {
    const Rect& r = region.rect;
    if (!region.rotated) {
        return {{r.origin.x + part.origin.x, r.origin.y + part.origin.y, part.size.width, part.size.height}, false};
    }
    float h = r.size.height;
    return {{r.origin.x + h - part.origin.y - part.size.height, r.origin.y + part.origin.x, part.size.width,
             part.size.height},
            true};
}

}  // namespace engine
