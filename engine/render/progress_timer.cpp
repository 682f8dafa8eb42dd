/*
 * Draws part of a sprite's picture by a percentage and tweens that percentage with actions. The
 * draw call works out the tint once, then hands over to a radial or a bar routine. Both start from
 * the same pairing of a node-space box with a texture region, because a trimmed picture can be
 * smaller than the node. The radial route cuts a fan of triangles to that box, while the bar route
 * cuts one rectangle out of it. The actions write through the clamping setter and leave targets of
 * another type alone.
 */
#include "engine/render/progress_timer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/render/renderer.h"

namespace engine {
namespace {
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// Where a ray from `c` at `angle` (clockwise from straight up) leaves the box (0,0)-(w,h).
Vec2 edgePoint(Vec2 c, float angle, float w, float h, bool reverse) {
    // Angle 0 gives (0, 1), straight up, and `reverse` mirrors x, so the same angle runs the other
    // way round.
    Vec2 d{std::sin(angle) * (reverse ? -1.0f : 1.0f), std::cos(angle)};
    // The nearest side the ray heads for wins. From (50, 50) in a 100 by 100 box at a quarter
    // turn, d is about (1, 0), t is 50 and the point is (100, 50). The 1e-6 limits keep a nearly
    // parallel side from dividing by almost zero.
    float t = std::numeric_limits<float>::max();
    if (d.x > 1e-6f) t = std::min(t, (w - c.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, -c.x / d.x);
    if (d.y > 1e-6f) t = std::min(t, (h - c.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, -c.y / d.y);
    return c + d * std::max(0.0f, t);
}

// Inverse of edgePoint's direction. Passing x before y to atan2 puts zero at straight up, and the
// result lies between 0 and a full turn: a point directly right gives a quarter turn, or three
// quarters when reversed.
float sweepAngleOf(Vec2 c, Vec2 p, bool reverse) {
    float dx = reverse ? c.x - p.x : p.x - c.x;
    float a = std::atan2(dx, p.y - c.y);
    return a < 0 ? a + kTwoPi : a;
}

// Sutherland-Hodgman: the part of a convex polygon inside a rectangle.
std::vector<Vec2> clipToRect(std::vector<Vec2> poly, const Rect& r) {
    // Walks the closed outline once per rectangle side. `cross` runs only when the two ends lie on
    // opposite sides, so the divisions in atX and atY do not meet equal coordinates.
    auto clipEdge = [&](auto inside, auto cross) {
        std::vector<Vec2> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
            bool ia = inside(a), ib = inside(b);
            if (ia) out.push_back(a);
            if (ia != ib) out.push_back(cross(a, b));
        }
        poly = std::move(out);
    };
    auto atX = [](Vec2 a, Vec2 b, float x) { return Vec2{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
    auto atY = [](Vec2 a, Vec2 b, float y) { return Vec2{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
    clipEdge([&](Vec2 p) { return p.x >= r.minX(); }, [&](Vec2 a, Vec2 b) { return atX(a, b, r.minX()); });
    if (!poly.empty())
        clipEdge([&](Vec2 p) { return p.x <= r.maxX(); }, [&](Vec2 a, Vec2 b) { return atX(a, b, r.maxX()); });
    if (!poly.empty())
        clipEdge([&](Vec2 p) { return p.y >= r.minY(); }, [&](Vec2 a, Vec2 b) { return atY(a, b, r.minY()); });
    if (!poly.empty())
        clipEdge([&](Vec2 p) { return p.y <= r.maxY(); }, [&](Vec2 a, Vec2 b) { return atY(a, b, r.maxY()); });
    return poly;
}

// The picture's rectangle in node space and the texture part it shows.
struct Picture {
    Rect box;
    TextureRegion region;
};

Picture pictureOf(const SpriteFrame& frame, Size contentSize) {
    if (frame.isPlaceholder()) {
        Size s = frame.getTexture()->size();
        return {{0, 0, contentSize.width, contentSize.height}, {{0, 0, s.width, s.height}, false}};
    }
    return {frame.trimmedRect(), frame.region()};
}

Vertex vertexAt(const Picture& pic, Vec2 p, Color4B tint) {
    // Node y points up but region fractions count from the top, hence the flip: with a box from y
    // 10 to 50, p.y = 50 gives 0. The box must have a size above zero, which drawRadial checks
    // first.
    Vec2 f{(p.x - pic.box.minX()) / pic.box.size.width, 1 - (p.y - pic.box.minY()) / pic.box.size.height};
    return {p, tint, regionPoint(pic.region, f)};
}
}  // namespace

ProgressTimer::ProgressTimer() { setAnchorPoint({0.5f, 0.5f}); }

ProgressTimerPtr ProgressTimer::create(const SpritePtr& sprite) {
    auto p = Node::create<ProgressTimer>();
    p->setSprite(sprite);
    return p;
}

void ProgressTimer::setSprite(const SpritePtr& sprite) {
    sprite_ = sprite;
    // The size is taken over at this moment; a null sprite leaves the old one in place.
    if (sprite_) setContentSize(sprite_->getContentSize());
}

void ProgressTimer::setPercentage(float percent) { percent_ = std::clamp(percent, 0.0f, 100.0f); }

void ProgressTimer::draw(Renderer& renderer, const DrawState& state) {
    if (!sprite_ || !sprite_->getSpriteFrame() || percent_ <= 0) return;
    const SpriteFrame& frame = *sprite_->getSpriteFrame();
    if (!frame.getTexture()) return;
    Color3B own = sprite_->getColor();
    // The half rounds to nearest when narrowed; full opacity gives 255.5, which the min below
    // brings back to 255.
    float alpha = state.opacity * static_cast<float>(sprite_->getOpacity()) + 0.5f;
    Color4B tint{static_cast<uint8_t>(own.r * state.color.r / 255), static_cast<uint8_t>(own.g * state.color.g / 255),
                 static_cast<uint8_t>(own.b * state.color.b / 255), static_cast<uint8_t>(std::min(255.0f, alpha))};
    if (tint.a == 0) return;
    if (type_ == ProgressType::Radial)
        drawRadial(renderer, frame, state.transform, tint);
    else
        drawBar(renderer, frame, state.transform, tint);
}

void ProgressTimer::drawRadial(Renderer& renderer, const SpriteFrame& frame, const AffineTransform& t, Color4B tint) {
    Size size = getContentSize();
    Picture pic = pictureOf(frame, size);
    if (pic.box.size.width <= 0 || pic.box.size.height <= 0) return;
    if (percent_ >= 100) {
        renderer.drawTexture(*frame.getTexture(), pic.region, pic.box, t, tint);
        return;
    }
    float w = size.width, h = size.height;
    Vec2 c{midpoint_.x * w, midpoint_.y * h};
    float sweep = percent_ / 100.0f * kTwoPi;
    // The swept outline: the top point, the corners passed, the point reached.
    std::vector<std::pair<float, Vec2>> corners;
    for (Vec2 k : {Vec2{0, 0}, Vec2{w, 0}, Vec2{0, h}, Vec2{w, h}}) {
        float a = sweepAngleOf(c, k, reverse_);
        // Corners exactly at either end are left out, since the end points already stand there.
        // For a centred square at 40 % the sweep is 144 degrees, so the corners at 45 and 135 are
        // kept and the fan has three triangles.
        if (a > 0 && a < sweep) corners.emplace_back(a, k);
    }
    std::sort(corners.begin(), corners.end(), [](auto& x, auto& y) { return x.first < y.first; });
    std::vector<Vec2> outline{edgePoint(c, 0, w, h, reverse_)};
    for (auto& [a, k] : corners) outline.push_back(k);
    outline.push_back(edgePoint(c, sweep, w, h, reverse_));

    std::vector<Vertex> vertices;
    for (size_t i = 0; i + 1 < outline.size(); ++i) {
        // The outline follows the node's full size, so each triangle is cut to the picture. The
        // cut piece stays convex and can be fanned from its first point; fewer than three points
        // yield nothing.
        std::vector<Vec2> piece = clipToRect({c, outline[i], outline[i + 1]}, pic.box);
        for (size_t k = 1; k + 1 < piece.size(); ++k) {
            vertices.push_back(vertexAt(pic, piece[0], tint));
            vertices.push_back(vertexAt(pic, piece[k], tint));
            vertices.push_back(vertexAt(pic, piece[k + 1], tint));
        }
    }
    renderer.drawTriangles(frame.getTexture().get(), vertices.data(), vertices.size(), t);
}

void ProgressTimer::drawBar(Renderer& renderer, const SpriteFrame& frame, const AffineTransform& t, Color4B tint) {
    Size size = getContentSize();
    Picture pic = pictureOf(frame, size);
    float alpha = percent_ / 100.0f;
    float fx = 1 - barChangeRate_.x * (1 - alpha), fy = 1 - barChangeRate_.y * (1 - alpha);
    // The unshown share is split by the midpoint: at 25 % of a 100 wide node with rate 1 and
    // midpoint 0.5, the bar is 25 wide and starts at 37.5.
    Rect shown{midpoint_.x * (1 - fx) * size.width, midpoint_.y * (1 - fy) * size.height, fx * size.width,
               fy * size.height};
    float x0 = std::max(shown.minX(), pic.box.minX()), x1 = std::min(shown.maxX(), pic.box.maxX());
    float y0 = std::max(shown.minY(), pic.box.minY()), y1 = std::min(shown.maxY(), pic.box.maxY());
    if (x1 <= x0 || y1 <= y0) return;
    // Picture pixels per node unit (1 for a sheet frame, other for the stretched placeholder).
    float kx = pic.region.rect.size.width / pic.box.size.width, ky = pic.region.rect.size.height / pic.box.size.height;
    // Region parts are measured down from the top, so the offset runs from the box's upper edge to
    // y1.
    Rect part{(x0 - pic.box.minX()) * kx, (pic.box.maxY() - y1) * ky, (x1 - x0) * kx, (y1 - y0) * ky};
    renderer.drawTexture(*frame.getTexture(), subRegion(pic.region, part), {x0, y0, x1 - x0, y1 - y0}, t, tint);
}

// ---------------------------------------------------------------- actions

std::shared_ptr<ProgressTo> ProgressTo::create(float duration, float percent) {
    return std::make_shared<ProgressTo>(duration, percent);
}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    auto* timer = dynamic_cast<ProgressTimer*>(target);
    // Read when the action starts rather than when it is created, so a clone begins from wherever
    // its own timer stands.
    from_ = timer ? timer->getPercentage() : 0;
}

void ProgressTo::update(float t) {
    if (auto* timer = dynamic_cast<ProgressTimer*>(target_)) timer->setPercentage(from_ + (to_ - from_) * t);
}

ActionPtr ProgressTo::clone() const { return create(duration_, to_); }

std::shared_ptr<ProgressFromTo> ProgressFromTo::create(float duration, float from, float to) {
    return std::make_shared<ProgressFromTo>(duration, from, to);
}

void ProgressFromTo::update(float t) {
    if (auto* timer = dynamic_cast<ProgressTimer*>(target_)) timer->setPercentage(from_ + (to_ - from_) * t);
}

ActionPtr ProgressFromTo::clone() const { return create(duration_, from_, to_); }
FiniteActionPtr ProgressFromTo::reverse() const { return create(duration_, to_, from_); }

}  // namespace engine
