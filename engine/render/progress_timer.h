#pragma once
// Shows part of a sprite's picture by a percentage: a radial sweep (clockwise from the top around
// the midpoint) or a bar growing from the midpoint along the change rate's axes.
#include <memory>

#include "engine/actions/action.h"
#include "engine/render/sprite.h"

namespace engine {

enum class ProgressType { Radial, Bar };

class ProgressTimer;
using ProgressTimerPtr = std::shared_ptr<ProgressTimer>;

class ProgressTimer : public Node {
public:
    ProgressTimer();
    // Starts radial and empty (0 %).
    static ProgressTimerPtr create(const SpritePtr& sprite);

    void setSprite(const SpritePtr& sprite);
    const SpritePtr& getSprite() const { return sprite_; }
    void setType(ProgressType type) { type_ = type; }
    ProgressType getType() const { return type_; }
    // 0 to 100; values outside are clamped.
    void setPercentage(float percent);
    float getPercentage() const { return percent_; }
    // Radial only: sweep counter-clockwise.
    void setReverseDirection(bool reverse) { reverse_ = reverse; }
    bool isReverseDirection() const { return reverse_; }
    // Radial: the centre of the sweep; bar: where the bar grows from (fractions of the size).
    void setMidpoint(Vec2 midpoint) { midpoint_ = midpoint; }
    Vec2 getMidpoint() const { return midpoint_; }
    // Bar: 1 on an axis grows along it, 0 keeps it whole; (1, 0) is a horizontal bar.
    void setBarChangeRate(Vec2 rate) { barChangeRate_ = rate; }
    Vec2 getBarChangeRate() const { return barChangeRate_; }

    void draw(Renderer& renderer, const DrawState& state) override;

private:
    void drawRadial(Renderer& renderer, const SpriteFrame& frame, const AffineTransform& t, Color4B tint);
    void drawBar(Renderer& renderer, const SpriteFrame& frame, const AffineTransform& t, Color4B tint);

    SpritePtr sprite_;
    ProgressType type_ = ProgressType::Radial;
    float percent_ = 0;
    bool reverse_ = false;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 barChangeRate_{1, 1};
};

// Tweens a progress timer's percentage from where it is to `percent`.
class ProgressTo : public ActionInterval {
public:
    static std::shared_ptr<ProgressTo> create(float duration, float percent);
    ProgressTo(float duration, float percent) : ActionInterval(duration), to_(percent) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ActionPtr clone() const override;

private:
    float from_ = 0, to_;
};

class ProgressFromTo : public ActionInterval {
public:
    static std::shared_ptr<ProgressFromTo> create(float duration, float from, float to);
    ProgressFromTo(float duration, float from, float to) : ActionInterval(duration), from_(from), to_(to) {}
    void update(float t) override;
    ActionPtr clone() const override;
    FiniteActionPtr reverse() const override;

private:
    float from_, to_;
};

}  // namespace engine
