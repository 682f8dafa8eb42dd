#pragma once
// Actions that run over time: movement, scale, rotation, opacity, colour, curves and jumps, and the
// composites that arrange other actions in time (Sequence, Spawn, Repeat, RepeatForever, Speed).
//
// Relative actions (MoveBy, JumpBy, BezierBy) are stackable: each adds its own displacement on top of
// whatever else moves the node meanwhile, so two of them in a Spawn add up. The absolute ones (MoveTo,
// JumpTo, BezierTo) end exactly where they were told to.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/actions/action.h"
#include "engine/base/types.h"

namespace engine {

// Time a composite may be short of a boundary and still count as having reached it. Frame times
// summed in float drift by far less; a frame lasts far more, so nothing fires a frame early.
inline constexpr float kActionTimeEpsilon = 1e-4f;

// The clone of a finite action, typed as one (every finite action clones into its own kind).
inline FiniteActionPtr cloneFinite(const FiniteTimeAction& action) {
    return std::static_pointer_cast<FiniteTimeAction>(action.clone());
}

// ---------------------------------------------------------------- position

// Common ground of the actions that move a node along a path relative to where it started.
class PathAction : public ActionInterval {
public:
    void startWithTarget(Node* target) override;

protected:
    PathAction(float duration, bool stackable) : ActionInterval(duration), stackable_(stackable) {}
    // Puts the target at start + offset, first taking in what others moved it by since the last call.
    void placeAtOffset(Vec2 offset);

    Vec2 start_;
    Vec2 previous_;
    bool stackable_;
};

class MoveBy : public PathAction {
public:
    static std::shared_ptr<MoveBy> create(float duration, Vec2 delta);
    MoveBy(float duration, Vec2 delta) : PathAction(duration, true), delta_(delta) {}
    void update(float t) override;
    ActionPtr clone() const override;
    FiniteActionPtr reverse() const override;

protected:
    MoveBy(float duration, bool stackable) : PathAction(duration, stackable) {}
    Vec2 delta_;
};

class MoveTo : public MoveBy {
public:
    static std::shared_ptr<MoveTo> create(float duration, Vec2 position);
    MoveTo(float duration, Vec2 position) : MoveBy(duration, false), end_(position) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ActionPtr clone() const override;
    FiniteActionPtr reverse() const override { return nullptr; }

private:
    Vec2 end_;
};

// Hops along a straight line: `jumps` arcs of `height` above the line, landing on it at the end.
class JumpBy : public PathAction {
public:
    static std::shared_ptr<JumpBy> create(float duration, Vec2 delta, float height, int jumps);
    JumpBy(float duration, Vec2 delta, float height, int jumps)
        : PathAction(duration, true), delta_(delta), height_(height), jumps_(jumps) {}
    void update(float t) override;
    ActionPtr clone() const override;
    FiniteActionPtr reverse() const override;

protected:
    JumpBy(float duration, float height, int jumps, bool stackable)
        : PathAction(duration, stackable), height_(height), jumps_(jumps) {}
    Vec2 delta_;
    float height_;
    int jumps_;
};

class JumpTo : public JumpBy {
public:
    static std::shared_ptr<JumpTo> create(float duration, Vec2 position, float height, int jumps);
    JumpTo(float duration, Vec2 position, float height, int jumps)
        : JumpBy(duration, height, jumps, false), end_(position) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ActionPtr clone() const override;
    FiniteActionPtr reverse() const override { return nullptr; }

private:
    Vec2 end_;
};

// A cubic curve: from the start through the pull of two control points to the end point.
struct BezierConfig {
    Vec2 controlPoint1;
    Vec2 controlPoint2;
    Vec2 endPosition;
};

// The cubic curve's point at t for a curve that starts at the origin.
Vec2 bezierPoint(const BezierConfig& curve, float t);

// The points of the configuration are offsets from where the node starts.
class BezierBy : public PathAction {
public:
    static std::shared_ptr<BezierBy> create(float duration, const BezierConfig& curve);
    BezierBy(float duration, const BezierConfig& curve) : PathAction(duration, true), config_(curve) {}
    void update(float t) override;
    ActionPtr clone() const override;
    FiniteActionPtr reverse() const override;

protected:
    BezierBy(float duration, const BezierConfig& curve, bool stackable)
        : PathAction(duration, stackable), config_(curve) {}
    BezierConfig config_;  // relative to the start while running
};

// The points of the configuration are positions in the parent's space.
class BezierTo : public BezierBy {
public:
    static std::shared_ptr<BezierTo> create(float duration, const BezierConfig& curve);
    BezierTo(float duration, const BezierConfig& curve) : BezierBy(duration, curve, false), absolute_(curve) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ActionPtr clone() const override;
    FiniteActionPtr reverse() const override { return nullptr; }

private:
    BezierConfig absolute_;
};

// ---------------------------------------------------------------- scale and rotation

class ScaleTo : public ActionInterval {
public:
    static std::shared_ptr<ScaleTo> create(float duration, float scale);
    static std::shared_ptr<ScaleTo> create(float duration, float scaleX, float scaleY);
    ScaleTo(float duration, float scaleX, float scaleY) : ActionInterval(duration), endX_(scaleX), endY_(scaleY) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ActionPtr clone() const override;

protected:
    float endX_, endY_;  // where this run ends
    float startX_ = 1, startY_ = 1;
};

// Multiplies the scale the node has when it starts.
class ScaleBy : public ScaleTo {
public:
    static std::shared_ptr<ScaleBy> create(float duration, float scale);
    static std::shared_ptr<ScaleBy> create(float duration, float scaleX, float scaleY);
    ScaleBy(float duration, float scaleX, float scaleY)
        : ScaleTo(duration, scaleX, scaleY), byX_(scaleX), byY_(scaleY) {}
    void startWithTarget(Node* target) override;
    ActionPtr clone() const override;
    // None for a factor of 0, which cannot be undone.
    FiniteActionPtr reverse() const override;

private:
    float byX_, byY_;
};

// Turns to an angle in degrees (clockwise) the short way round: from 350 to 10 it turns 20 degrees
// forward, not 340 back; a half turn goes clockwise. The angle moves on from the one the node had and
// at the end is set to exactly the angle asked for, which may read whole turns away from where the
// path arrived (from 350 to 10 the path ends at 370, then reads 10) and looks the same on screen.
class RotateTo : public ActionInterval {
public:
    static std::shared_ptr<RotateTo> create(float duration, float degrees);
    RotateTo(float duration, float degrees) : ActionInterval(duration), end_(degrees) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ActionPtr clone() const override;

private:
    float end_;
    float start_ = 0, delta_ = 0;
};

// Turns by an angle in degrees (clockwise; 360 is one full turn, for endless spins).
class RotateBy : public ActionInterval {
public:
    static std::shared_ptr<RotateBy> create(float duration, float degrees);
    RotateBy(float duration, float degrees) : ActionInterval(duration), delta_(degrees) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ActionPtr clone() const override;
    FiniteActionPtr reverse() const override;

private:
    float delta_;
    float start_ = 0;
};

// ---------------------------------------------------------------- opacity and colour

// Fades from the opacity the node has when it starts to `opacity` (0..255).
class FadeTo : public ActionInterval {
public:
    static std::shared_ptr<FadeTo> create(float duration, uint8_t opacity);
    FadeTo(float duration, uint8_t opacity) : ActionInterval(duration), end_(opacity) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ActionPtr clone() const override;

protected:
    uint8_t end_;
    uint8_t start_ = 255;
};

class FadeIn : public FadeTo {
public:
    static std::shared_ptr<FadeIn> create(float duration);
    explicit FadeIn(float duration) : FadeTo(duration, 255) {}
    ActionPtr clone() const override;
    FiniteActionPtr reverse() const override;
};

class FadeOut : public FadeTo {
public:
    static std::shared_ptr<FadeOut> create(float duration);
    explicit FadeOut(float duration) : FadeTo(duration, 0) {}
    ActionPtr clone() const override;
    FiniteActionPtr reverse() const override;
};

// Tints from the colour the node has when it starts to `color`.
class TintTo : public ActionInterval {
public:
    static std::shared_ptr<TintTo> create(float duration, Color3B color);
    static std::shared_ptr<TintTo> create(float duration, uint8_t r, uint8_t g, uint8_t b);
    TintTo(float duration, Color3B color) : ActionInterval(duration), end_(color) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ActionPtr clone() const override;

private:
    Color3B end_;
    Color3B start_;
};

// ---------------------------------------------------------------- time

// Waits; in a Sequence it spaces the other actions out.
class DelayTime : public ActionInterval {
public:
    static std::shared_ptr<DelayTime> create(float duration);
    explicit DelayTime(float duration) : ActionInterval(duration) {}
    ActionPtr clone() const override;
    FiniteActionPtr reverse() const override;
};

// Runs its actions one after another. Time is split exactly: each action gets its own share, reaches
// its end value before the next starts, and an instant action fires at the moment its turn comes
// (a call between two delays of 0.5 s fires on the frame at which 0.5 s have passed). An action
// starts only when its turn comes, so a "To" action starts from where the one before left the node.
// The final update is exactly 1. Eased with an overshooting curve, time beyond either end goes to the
// first or the last action (so the overshoot shows); in between, time only runs forward: an action
// that has finished is not wound back.
class Sequence : public ActionInterval {
public:
    // Empty entries are skipped (logged).
    static std::shared_ptr<Sequence> create(std::initializer_list<FiniteActionPtr> actions);
    static std::shared_ptr<Sequence> create(std::vector<FiniteActionPtr> actions);
    explicit Sequence(std::vector<FiniteActionPtr> actions);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionPtr clone() const override;
    // The reverses in reverse order; none when one of them has no reverse.
    FiniteActionPtr reverse() const override;
    const std::vector<FiniteActionPtr>& actions() const { return actions_; }

private:
    std::vector<FiniteActionPtr> actions_;
    std::vector<float> starts_;  // when each action's turn comes, in seconds from the start
    size_t current_ = 0;         // the actions before it are finished
    bool currentStarted_ = false;
};

// Runs its actions side by side from the same moment; it lasts as long as the longest of them.
class Spawn : public ActionInterval {
public:
    static std::shared_ptr<Spawn> create(std::initializer_list<FiniteActionPtr> actions);
    static std::shared_ptr<Spawn> create(std::vector<FiniteActionPtr> actions);
    explicit Spawn(std::vector<FiniteActionPtr> actions);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionPtr clone() const override;
    FiniteActionPtr reverse() const override;

private:
    std::vector<FiniteActionPtr> actions_;
    std::vector<bool> finished_;
};

// Runs an action `times` times in a row; each run starts afresh (a "To" action from where the
// previous run left the node).
class Repeat : public ActionInterval {
public:
    static std::shared_ptr<Repeat> create(FiniteActionPtr action, unsigned times);
    Repeat(FiniteActionPtr action, unsigned times);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionPtr clone() const override;
    FiniteActionPtr reverse() const override;
    unsigned times() const { return times_; }

private:
    FiniteActionPtr inner_;
    unsigned times_;
    unsigned completed_ = 0;
    bool innerStarted_ = false;
};

// Runs an action again and again until stopped. Time left over at the end of a run goes to the next,
// so runs keep their exact rhythm whatever the frame length.
class RepeatForever : public Action {
public:
    static std::shared_ptr<RepeatForever> create(FiniteActionPtr action);
    explicit RepeatForever(FiniteActionPtr action) : inner_(std::move(action)) {}

    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    ActionPtr clone() const override;
    std::shared_ptr<RepeatForever> reverse() const;
    const FiniteActionPtr& inner() const { return inner_; }

private:
    FiniteActionPtr inner_;
    float elapsed_ = 0;  // within the current run
    bool firstTick_ = true;
};

// Plays another action faster (speed above 1) or slower (below 1).
class Speed : public Action {
public:
    static std::shared_ptr<Speed> create(ActionPtr action, float speed);
    Speed(ActionPtr action, float speed) : inner_(std::move(action)), speed_(speed) {}

    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return inner_->isDone(); }
    ActionPtr clone() const override;
    float getSpeed() const { return speed_; }
    void setSpeed(float speed) { speed_ = speed; }
    const ActionPtr& inner() const { return inner_; }

private:
    ActionPtr inner_;
    float speed_;
};

}  // namespace engine
