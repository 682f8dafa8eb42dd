/*
 * Turns a time fraction into changes of a node's position, scale, rotation, opacity and colour,
 * and runs other actions in order, together, repeatedly or at another speed. Starting an action
 * records the node's present state, and updates compute from that record instead of adding small
 * steps. Containers take a child through start, updates, a closing update(1) and stop. After a
 * child's closing update they check target_ again, because a callback may have ended the run.
 * Clones get children of their own, since a running action holds state.
 */
#include "engine/actions/interval_actions.h"

#include <algorithm>
#include <cmath>

#include "engine/base/log.h"
#include "engine/core/node.h"

namespace engine {
namespace {

// Works in float because the difference can be negative and an overshooting ease can hand in t
// outside 0..1. Clamping comes before the cast: 0 to 255 at t = 1.1 is 280.5 and becomes 255,
// where a bare cast could not represent it.
uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
    float v = static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t;
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

// Null entries are dropped with a warning and the others keep their order, so the containers can
// dereference their children without checks.
std::vector<FiniteActionPtr> withoutEmpty(std::vector<FiniteActionPtr> actions, const char* who) {
    std::erase_if(actions, [who](const FiniteActionPtr& a) {
        if (!a) logWarning(std::string(who) + ": skipped an empty action");
        return !a;
    });
    return actions;
}

// The entries must not be null. Each clone is a separate object, so two containers can run at once
// without disturbing each other's progress.
std::vector<FiniteActionPtr> clonedAll(const std::vector<FiniteActionPtr>& actions) {
    std::vector<FiniteActionPtr> out;
    out.reserve(actions.size());
    for (auto& a : actions) out.push_back(cloneFinite(*a));
    return out;
}

}  // namespace

// ---------------------------------------------------------------- position

void PathAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Both start equal, so the first placement finds no outside movement to add.
    start_ = previous_ = target->getPosition();
}

void PathAction::placeAtOffset(Vec2 offset) {
    if (!target_) return;
    // Whatever the node moved since this action last placed it came from elsewhere, and is added
    // to the start so that it is kept. With start 0, last placement 10 and the node now at 15, the
    // start becomes 5, and an offset of 12 puts the node at 17.
    if (stackable_) start_ = start_ + (target_->getPosition() - previous_);
    Vec2 p = start_ + offset;
    target_->setPosition(p);
    previous_ = p;
}

std::shared_ptr<MoveBy> MoveBy::create(float duration, Vec2 delta) { return std::make_shared<MoveBy>(duration, delta); }
void MoveBy::update(float t) { placeAtOffset(delta_ * t); }
ActionPtr MoveBy::clone() const { return create(duration_, delta_); }
FiniteActionPtr MoveBy::reverse() const { return create(duration_, {-delta_.x, -delta_.y}); }

std::shared_ptr<MoveTo> MoveTo::create(float duration, Vec2 position) {
    return std::make_shared<MoveTo>(duration, position);
}
void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // Worked out on each start, from wherever the node then is, so a repeated run still heads for
    // the same end_.
    delta_ = end_ - start_;
}
void MoveTo::update(float t) {
    // Start plus delta can miss the goal by a rounding error, so the last step sets it directly.
    // This also overrides movement that other actions added on the way.
    if (t == 1.0f && target_) {
        target_->setPosition(end_);
        // Without this, a later placement would take the jump to end_ for outside movement.
        previous_ = end_;
        return;
    }
    MoveBy::update(t);
}
ActionPtr MoveTo::clone() const { return create(duration_, end_); }

std::shared_ptr<JumpBy> JumpBy::create(float duration, Vec2 delta, float height, int jumps) {
    return std::make_shared<JumpBy>(duration, delta, height, jumps);
}
void JumpBy::update(float t) {
    // Each hop is a parabola over its share of the time: 0 at both ends, `height` in the middle.
    float hop = std::fmod(t * static_cast<float>(jumps_), 1.0f);
    // 4 * hop * (1 - hop) peaks at 1 when hop is 0.5. With 2 jumps, t = 0.25 gives hop 0.5 and the
    // full height; t = 1 gives hop 0, so the node lands without lift.
    float lift = height_ * 4 * hop * (1 - hop);
    placeAtOffset({delta_.x * t, delta_.y * t + lift});
}
ActionPtr JumpBy::clone() const { return create(duration_, delta_, height_, jumps_); }
FiniteActionPtr JumpBy::reverse() const { return create(duration_, {-delta_.x, -delta_.y}, height_, jumps_); }

std::shared_ptr<JumpTo> JumpTo::create(float duration, Vec2 position, float height, int jumps) {
    return std::make_shared<JumpTo>(duration, position, height, jumps);
}
void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    // JumpBy's start has to run first, as it records the start_ used here.
    delta_ = end_ - start_;
}
void JumpTo::update(float t) {
    if (t == 1.0f && target_) {
        target_->setPosition(end_);
        previous_ = end_;
        return;
    }
    JumpBy::update(t);
}
ActionPtr JumpTo::clone() const { return create(duration_, end_, height_, jumps_); }

// A cubic Bezier curve whose first point is the origin, so that point's weight drops out of the
// sum. At t = 0.5 the weights are 0.375, 0.375 and 0.125; at t = 1 just endPosition is left.
Vec2 bezierPoint(const BezierConfig& c, float t) {
    float u = 1 - t;
    float w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    return c.controlPoint1 * w1 + c.controlPoint2 * w2 + c.endPosition * w3;
}

std::shared_ptr<BezierBy> BezierBy::create(float duration, const BezierConfig& curve) {
    return std::make_shared<BezierBy>(duration, curve);
}
void BezierBy::update(float t) { placeAtOffset(bezierPoint(config_, t)); }
ActionPtr BezierBy::clone() const { return create(duration_, config_); }
FiniteActionPtr BezierBy::reverse() const {
    // The same curve walked from its end: offsets are taken from the end point.
    const Vec2 end = config_.endPosition;
    // The control points swap places and the old origin becomes the end. Points (0, 50), (100, 50)
    // and end (100, 0) turn into (0, 50), (-100, 50) and end (-100, 0).
    return create(duration_, {config_.controlPoint2 - end, config_.controlPoint1 - end, Vec2{} - end});
}

std::shared_ptr<BezierTo> BezierTo::create(float duration, const BezierConfig& curve) {
    return std::make_shared<BezierTo>(duration, curve);
}
void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    // The absolute points stay untouched and the relative ones are derived again on each start, so
    // a second run from another place still ends at the same point. clone() passes on the absolute
    // points for the same reason.
    config_ = {absolute_.controlPoint1 - start_, absolute_.controlPoint2 - start_, absolute_.endPosition - start_};
}
void BezierTo::update(float t) {
    if (t == 1.0f && target_) {
        target_->setPosition(absolute_.endPosition);
        previous_ = absolute_.endPosition;
        return;
    }
    BezierBy::update(t);
}
ActionPtr BezierTo::clone() const { return create(duration_, absolute_); }

// ---------------------------------------------------------------- scale and rotation

std::shared_ptr<ScaleTo> ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }
std::shared_ptr<ScaleTo> ScaleTo::create(float duration, float scaleX, float scaleY) {
    return std::make_shared<ScaleTo>(duration, scaleX, scaleY);
}
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}
void ScaleTo::update(float t) {
    if (!target_) return;
    // The end values are set as given, free of rounding from the interpolation.
    if (t == 1.0f)
        target_->setScale(endX_, endY_);
    else
        target_->setScale(startX_ + (endX_ - startX_) * t, startY_ + (endY_ - startY_) * t);
}
ActionPtr ScaleTo::clone() const { return create(duration_, endX_, endY_); }

std::shared_ptr<ScaleBy> ScaleBy::create(float duration, float scale) { return create(duration, scale, scale); }
std::shared_ptr<ScaleBy> ScaleBy::create(float duration, float scaleX, float scaleY) {
    return std::make_shared<ScaleBy>(duration, scaleX, scaleY);
}
// The goal is the scale found at the start times the factor, so repeated runs build up: a factor
// of 2 run twice takes 1 to 2 and then to 4. ScaleTo's start must come first because it reads
// startX_ and startY_.
void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    endX_ = startX_ * byX_;
    endY_ = startY_ * byY_;
}
// Passes the factors, not endX_ and endY_, which depend on the node of the current run.
ActionPtr ScaleBy::clone() const { return create(duration_, byX_, byY_); }
FiniteActionPtr ScaleBy::reverse() const {
    // A factor of 0 has no inverse, so there is no reverse and a container holding this action has
    // none either.
    if (byX_ == 0 || byY_ == 0) return nullptr;
    return create(duration_, 1 / byX_, 1 / byY_);
}

std::shared_ptr<RotateTo> RotateTo::create(float duration, float degrees) {
    return std::make_shared<RotateTo>(duration, degrees);
}
void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
    float diff = std::fmod(end_ - start_, 360.0f);  // (-360, 360)
    // Brings the turn into (-180, 180], the shorter way round. From 350 to 10 the difference is
    // -340 and becomes 20; from 10 to 350 it is 340 and becomes -20. An exact half turn comes out
    // as +180.
    if (diff > 180) diff -= 360;
    if (diff <= -180) diff += 360;
    delta_ = diff;
}
void RotateTo::update(float t) {
    if (!target_) return;
    // The path can end whole turns away from end_: 350 plus 20 is 370, while the final step stores
    // 10.
    target_->setRotation(t == 1.0f ? end_ : start_ + delta_ * t);
}
ActionPtr RotateTo::clone() const { return create(duration_, end_); }

std::shared_ptr<RotateBy> RotateBy::create(float duration, float degrees) {
    return std::make_shared<RotateBy>(duration, degrees);
}
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}
void RotateBy::update(float t) {
    // The angle is not shortened as in RotateTo, so 720 makes two full turns.
    if (target_) target_->setRotation(start_ + delta_ * t);
}
ActionPtr RotateBy::clone() const { return create(duration_, delta_); }
FiniteActionPtr RotateBy::reverse() const { return create(duration_, -delta_); }

// ---------------------------------------------------------------- opacity and colour

std::shared_ptr<FadeTo> FadeTo::create(float duration, uint8_t opacity) {
    return std::make_shared<FadeTo>(duration, opacity);
}
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}
void FadeTo::update(float t) {
    // Interpolates from the opacity recorded at the start, so the rounding of one step does not
    // add up over the next ones.
    if (target_) target_->setOpacity(lerpByte(start_, end_, t));
}
ActionPtr FadeTo::clone() const { return create(duration_, end_); }

std::shared_ptr<FadeIn> FadeIn::create(float duration) { return std::make_shared<FadeIn>(duration); }
ActionPtr FadeIn::clone() const { return create(duration_); }
FiniteActionPtr FadeIn::reverse() const { return FadeOut::create(duration_); }

std::shared_ptr<FadeOut> FadeOut::create(float duration) { return std::make_shared<FadeOut>(duration); }
ActionPtr FadeOut::clone() const { return create(duration_); }
FiniteActionPtr FadeOut::reverse() const { return FadeIn::create(duration_); }

std::shared_ptr<TintTo> TintTo::create(float duration, Color3B color) {
    return std::make_shared<TintTo>(duration, color);
}
std::shared_ptr<TintTo> TintTo::create(float duration, uint8_t r, uint8_t g, uint8_t b) {
    return create(duration, Color3B{r, g, b});
}
void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getColor();
}
void TintTo::update(float t) {
    if (!target_) return;
    target_->setColor({lerpByte(start_.r, end_.r, t), lerpByte(start_.g, end_.g, t), lerpByte(start_.b, end_.b, t)});
}
ActionPtr TintTo::clone() const { return create(duration_, end_); }

// ---------------------------------------------------------------- time

std::shared_ptr<DelayTime> DelayTime::create(float duration) { return std::make_shared<DelayTime>(duration); }
ActionPtr DelayTime::clone() const { return create(duration_); }
// A pause is the same backwards. Returning one, and not null, lets a Sequence with pauses be
// reversed.
FiniteActionPtr DelayTime::reverse() const { return create(duration_); }

// ---------------------------------------------------------------- Sequence

std::shared_ptr<Sequence> Sequence::create(std::initializer_list<FiniteActionPtr> actions) {
    return create(std::vector<FiniteActionPtr>(actions));
}
std::shared_ptr<Sequence> Sequence::create(std::vector<FiniteActionPtr> actions) {
    return std::make_shared<Sequence>(withoutEmpty(std::move(actions), "Sequence"));
}

// starts_ holds the sum of the durations before each child: 1, 0 and 2 give starts of 0, 1 and 1
// and a total of 3. The base begins with 0 because the total is known after the loop. Children
// must not be null here; create() filters them.
Sequence::Sequence(std::vector<FiniteActionPtr> actions) : ActionInterval(0), actions_(std::move(actions)) {
    float at = 0;
    starts_.reserve(actions_.size());
    for (auto& a : actions_) {
        starts_.push_back(at);
        at += a->getDuration();
    }
    duration_ = at;
}

// No child is started yet. Each one starts when its turn comes, so it records the node as the
// child before it left it.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

void Sequence::stop() {
    // Children before current_ were stopped when they finished, and later ones have not started,
    // so there is at most one to stop.
    if (currentStarted_ && current_ < actions_.size()) actions_[current_]->stop();
    currentStarted_ = false;
    ActionInterval::stop();
}

void Sequence::update(float t) {
    const bool atEnd = t == 1.0f;
    const float now = atEnd ? duration_ : t * duration_;
    while (target_ && current_ < actions_.size()) {
        // The copied pointer keeps the child alive while its own update and stop run.
        FiniteActionPtr action = actions_[current_];
        const float start = starts_[current_];
        // A length of 0 counts as finished below, which also keeps it out of the division.
        const float length = action->getDuration();
        const bool last = current_ + 1 == actions_.size();
        if (!currentStarted_) {
            action->startWithTarget(target_);
            currentStarted_ = true;
        }
        // The last action also takes the time beyond the end, so an overshooting ease shows.
        const bool finished = atEnd || length <= 0 || (!last && now + kActionTimeEpsilon >= start + length);
        if (!finished) {
            action->update((now - start) / length);
            return;
        }
        // Even a child that was passed over in one step gets its final value before it is stopped,
        // so the next one starts from the right state.
        action->update(1);
        if (!target_) return;  // a callback stopped this sequence or removed its node
        action->stop();
        currentStarted_ = false;
        ++current_;
    }
}

ActionPtr Sequence::clone() const { return std::make_shared<Sequence>(clonedAll(actions_)); }

// Children are reversed one by one and lined up from last to first. A single child without a
// reverse makes the whole sequence irreversible.
FiniteActionPtr Sequence::reverse() const {
    std::vector<FiniteActionPtr> reversed;
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
        auto r = (*it)->reverse();
        if (!r) return nullptr;
        reversed.push_back(std::move(r));
    }
    return std::make_shared<Sequence>(std::move(reversed));
}

// ---------------------------------------------------------------- Spawn

std::shared_ptr<Spawn> Spawn::create(std::initializer_list<FiniteActionPtr> actions) {
    return create(std::vector<FiniteActionPtr>(actions));
}
std::shared_ptr<Spawn> Spawn::create(std::vector<FiniteActionPtr> actions) {
    return std::make_shared<Spawn>(withoutEmpty(std::move(actions), "Spawn"));
}

// Lasts as long as the longest child; without children the duration stays 0.
Spawn::Spawn(std::vector<FiniteActionPtr> actions) : ActionInterval(0), actions_(std::move(actions)) {
    for (auto& a : actions_) duration_ = std::max(duration_, a->getDuration());
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // finished_ runs parallel to actions_ and is reset on each start, so a spawn can be played
    // again.
    finished_.assign(actions_.size(), false);
    for (auto& a : actions_) a->startWithTarget(target);
}

void Spawn::stop() {
    // Children marked finished were already stopped in update(), so this does not stop them twice.
    for (size_t i = 0; i < actions_.size() && i < finished_.size(); ++i)
        if (!finished_[i]) actions_[i]->stop();
    // Marking all as finished makes a second stop() pass over the children.
    finished_.assign(actions_.size(), true);
    ActionInterval::stop();
}

// Each child gets the time as a fraction of its own length. With lengths 1 and 2, t = 0.75 means
// 1.5 seconds: the first is finished and the second gets 0.75.
void Spawn::update(float t) {
    const bool atEnd = t == 1.0f;
    const float now = atEnd ? duration_ : t * duration_;
    // target_ is tested for each child, because a callback in one may stop the spawn before the
    // others have had their turn.
    for (size_t i = 0; i < actions_.size() && target_; ++i) {
        if (finished_[i]) continue;
        FiniteActionPtr action = actions_[i];
        const float length = action->getDuration();
        // An action as long as the spawn also takes the time beyond the end (an overshooting ease).
        const bool fullLength = length + kActionTimeEpsilon >= duration_;
        const bool finished = atEnd || length <= 0 || (!fullLength && now + kActionTimeEpsilon >= length);
        if (!finished) {
            action->update(now / length);
            continue;
        }
        action->update(1);
        if (!target_) return;
        action->stop();
        finished_[i] = true;
    }
}

ActionPtr Spawn::clone() const { return std::make_shared<Spawn>(clonedAll(actions_)); }

// All reversed children start together again, so their order is kept. One without a reverse gives
// null for the whole spawn.
FiniteActionPtr Spawn::reverse() const {
    std::vector<FiniteActionPtr> reversed;
    for (auto& a : actions_) {
        auto r = a->reverse();
        if (!r) return nullptr;
        reversed.push_back(std::move(r));
    }
    return std::make_shared<Spawn>(std::move(reversed));
}

// ---------------------------------------------------------------- Repeat

std::shared_ptr<Repeat> Repeat::create(FiniteActionPtr action, unsigned times) {
    if (!action) {
        logWarning("Repeat: no action to repeat");
        return nullptr;
    }
    return std::make_shared<Repeat>(std::move(action), times);
}

// The base reads the duration before the action is moved into inner_. With `times` 0 the duration
// is 0 and update() does nothing.
Repeat::Repeat(FiniteActionPtr action, unsigned times)
    : ActionInterval(action->getDuration() * static_cast<float>(times)), inner_(std::move(action)), times_(times) {}

// The inner action is started by update() at the beginning of each run, so a relative movement
// goes on from where the last run ended.
void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    innerStarted_ = false;
}

void Repeat::stop() {
    // Between two runs the inner action is already stopped, and innerStarted_ keeps it from being
    // stopped again.
    if (innerStarted_) inner_->stop();
    innerStarted_ = false;
    ActionInterval::stop();
}

// With a length of 2 and 3 runs, t = 0.5 means 3 seconds: the first run is finished and the second
// gets (3 - 2) / 2 = 0.5.
void Repeat::update(float t) {
    const bool atEnd = t == 1.0f;
    const float length = inner_->getDuration();
    const float now = atEnd ? duration_ : t * duration_;
    while (target_ && completed_ < times_) {
        if (!innerStarted_) {
            inner_->startWithTarget(target_);
            innerStarted_ = true;
        }
        const float runStart = static_cast<float>(completed_) * length;
        const bool last = completed_ + 1 == times_;
        // The tolerance ends a run that rounding left just short of its end. The last run is
        // exempt, so it can take fractions above 1 from an overshooting ease. An inner action of
        // length 0 goes through all its runs in one step.
        const bool finished = atEnd || length <= 0 || (!last && now + kActionTimeEpsilon >= runStart + length);
        if (!finished) {
            inner_->update((now - runStart) / length);
            return;
        }
        inner_->update(1);
        if (!target_) return;
        inner_->stop();
        innerStarted_ = false;
        ++completed_;
    }
}

ActionPtr Repeat::clone() const { return std::make_shared<Repeat>(cloneFinite(*inner_), times_); }

FiniteActionPtr Repeat::reverse() const {
    auto r = inner_->reverse();
    if (!r) return nullptr;
    return std::make_shared<Repeat>(std::move(r), times_);
}

// ---------------------------------------------------------------- RepeatForever

std::shared_ptr<RepeatForever> RepeatForever::create(FiniteActionPtr action) {
    if (!action) {
        logWarning("RepeatForever: no action to repeat");
        return nullptr;
    }
    return std::make_shared<RepeatForever>(std::move(action));
}

// Has no end, so it starts as a plain Action and keeps its own clock in elapsed_. Unlike in
// Repeat, the inner action is started right away.
void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    firstTick_ = true;
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    // Checked before the base class stop, so the inner action is stopped while this one still has
    // a target.
    if (target_) inner_->stop();
    Action::stop();
}

void RepeatForever::step(float dt) {
    if (!target_) return;
    if (firstTick_) {
        firstTick_ = false;  // like every interval action, the first step shows the start
    } else {
        elapsed_ += dt;
    }
    const float length = inner_->getDuration();
    // With no length, the loop below would not end, since elapsed_ would not shrink, and the last
    // line would divide by zero.
    if (length <= 0) {
        // An instant action runs once per frame.
        inner_->update(1);
        if (!target_) return;
        inner_->stop();
        inner_->startWithTarget(target_);
        return;
    }
    // Time left over from a finished run goes into the next, so the rhythm does not drift: length
    // 1, elapsed 0.9 and a step of 0.3 finish one run and show the next at 0.2. A step of several
    // lengths plays each run to its end.
    while (elapsed_ + kActionTimeEpsilon >= length) {
        inner_->update(1);
        if (!target_) return;
        inner_->stop();
        // Restarting records the node's state anew, so a MoveBy carries on from where it arrived.
        inner_->startWithTarget(target_);
        // The tolerance can end a run slightly early, which would leave a small negative
        // remainder.
        elapsed_ = std::max(0.0f, elapsed_ - length);
    }
    inner_->update(elapsed_ / length);
}

ActionPtr RepeatForever::clone() const { return std::make_shared<RepeatForever>(cloneFinite(*inner_)); }

// Null if the inner action cannot be reversed.
std::shared_ptr<RepeatForever> RepeatForever::reverse() const {
    auto r = inner_->reverse();
    if (!r) return nullptr;
    return std::make_shared<RepeatForever>(std::move(r));
}

// ---------------------------------------------------------------- Speed

std::shared_ptr<Speed> Speed::create(ActionPtr action, float speed) {
    if (!action) {
        logWarning("Speed: no action to play");
        return nullptr;
    }
    return std::make_shared<Speed>(std::move(action), speed);
}

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void Speed::stop() {
    inner_->stop();
    Action::stop();
}

// Scales the time step, not a fraction, so the inner action needs no known duration and may be a
// RepeatForever. A speed of 2 turns a step of 0.02 into 0.04; 0 holds the inner action's time
// still.
void Speed::step(float dt) { inner_->step(dt * speed_); }

ActionPtr Speed::clone() const { return std::make_shared<Speed>(inner_->clone(), speed_); }

}  // namespace engine
