/*
 * Records shapes with 8-bit colours and replays them in the order they were added, so later ones
 * lie on top. Lines, dots and polygon borders are all stored as segments, which leaves four kinds
 * for draw() to handle. The list lasts from frame to frame until it is cleared; tint, opacity and
 * transform are applied at replay and not stored.
 */
#include "engine/render/draw_node.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Accepts the corners in either order: (5, 1) and (2, 7) give origin (2, 1) and size 3 by 6.
Rect between(Vec2 a, Vec2 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// Integer division by 255 keeps a channel unchanged under a white tint; 200 under 128 becomes 100.
Color4B tinted(Color4B c, const DrawState& state) {
    return {static_cast<uint8_t>(c.r * state.color.r / 255), static_cast<uint8_t>(c.g * state.color.g / 255),
            static_cast<uint8_t>(c.b * state.color.b / 255),
            static_cast<uint8_t>(std::lround(c.a * std::clamp(state.opacity, 0.0f, 1.0f)))};
}
}  // namespace

Color4B Color4F::to4B() const { return {toByte(r), toByte(g), toByte(b), toByte(a)}; }

void DrawNode::drawSegment(Vec2 from, Vec2 to, float radius, Color4F color) {
    shapes_.push_back({Kind::Segment, from, to, radius, color.to4B(), {}});
}

void DrawNode::drawLine(Vec2 from, Vec2 to, Color4F color) { drawSegment(from, to, lineWidth_ / 2, color); }

void DrawNode::drawRect(Vec2 origin, Vec2 destination, Color4F color) {
    shapes_.push_back({Kind::Stroke, origin, destination, lineWidth_, color.to4B(), {}});
}

void DrawNode::drawSolidRect(Vec2 origin, Vec2 destination, Color4F color) {
    shapes_.push_back({Kind::Fill, origin, destination, 0, color.to4B(), {}});
}

void DrawNode::drawDot(Vec2 centre, float radius, Color4F color) { drawSegment(centre, centre, radius, color); }

void DrawNode::drawPolygon(const std::vector<Vec2>& points, Color4F fill, float borderWidth, Color4F border) {
    if (points.size() < 3) return;
    shapes_.push_back({Kind::Polygon, {}, {}, 0, fill.to4B(), points});
    // The border goes in after the fill so that it covers the fill's edge; the modulo joins the
    // last point back to the first.
    if (borderWidth > 0)
        for (size_t i = 0; i < points.size(); ++i)
            drawSegment(points[i], points[(i + 1) % points.size()], borderWidth / 2, border);
}

void DrawNode::draw(Renderer& renderer, const DrawState& state) {
    if (state.opacity <= 0) return;
    std::vector<Vertex> fan;
    for (const Shape& s : shapes_) {
        Color4B c = tinted(s.color, state);
        if (c.a == 0) continue;
        switch (s.kind) {
            case Kind::Segment: renderer.drawSegment(s.a, s.b, s.width, state.transform, c); break;
            case Kind::Stroke: renderer.strokeRect(between(s.a, s.b), s.width, state.transform, c); break;
            case Kind::Fill: renderer.fillRect(between(s.a, s.b), state.transform, c); break;
            case Kind::Polygon:
                fan.clear();
                // Triangles fan out from point 0, which fills correctly only if the polygon is
                // convex. Five points give (0,1,2), (0,2,3) and (0,3,4), nine vertices.
                for (size_t i = 1; i + 1 < s.points.size(); ++i)
                    fan.insert(fan.end(), {{s.points[0], c, {}}, {s.points[i], c, {}}, {s.points[i + 1], c, {}}});
                renderer.drawTriangles(nullptr, fan.data(), fan.size(), state.transform);
                break;
        }
    }
}

}  // namespace engine
