#pragma once
// A node that keeps a list of shapes and draws them each frame: line segments with a radius,
// filled and unfilled rectangles, dots and filled polygons.
#include <memory>
#include <vector>

#include "engine/core/node.h"
#include "engine/render/renderer.h"

namespace engine {

// A colour with components from 0 to 1.
struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
    Color4B to4B() const;
    static Color4F from(Color4B c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }
};

class DrawNode;
using DrawNodePtr = std::shared_ptr<DrawNode>;

class DrawNode : public Node {
public:
    static DrawNodePtr create() { return Node::create<DrawNode>(); }

    // A line `radius` wide on each side of from-to, with round ends.
    void drawSegment(Vec2 from, Vec2 to, float radius, Color4F color);
    // A line of the current line width.
    void drawLine(Vec2 from, Vec2 to, Color4F color);
    // The outline of the rectangle between two corners, in the current line width.
    void drawRect(Vec2 origin, Vec2 destination, Color4F color);
    void drawSolidRect(Vec2 origin, Vec2 destination, Color4F color);
    void drawDot(Vec2 centre, float radius, Color4F color);
    // A convex polygon, filled, with an optional border of `borderWidth`.
    void drawPolygon(const std::vector<Vec2>& points, Color4F fill, float borderWidth, Color4F border);
    void setLineWidth(float width) { lineWidth_ = width; }
    float getLineWidth() const { return lineWidth_; }
    void clear() { shapes_.clear(); }
    size_t shapeCount() const { return shapes_.size(); }

    void draw(Renderer& renderer, const DrawState& state) override;

private:
    enum class Kind { Segment, Stroke, Fill, Polygon };
    struct Shape {
        Kind kind;
        Vec2 a, b;  // segment ends, or the rectangle's corners
        float width = 0;
        Color4B color;
        std::vector<Vec2> points;
    };
    std::vector<Shape> shapes_;
    float lineWidth_ = 1;
};

}  // namespace engine
