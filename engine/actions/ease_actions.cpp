/*
 * Plays an inner action along a curve without changing its length. Start and stop are passed on to
 * the inner action, and each update bends the time fraction through easing::apply before the inner
 * action sees it.
 */
#include "engine/actions/ease_actions.h"

#include "engine/actions/interval_actions.h"
#include "engine/base/log.h"

namespace engine {

std::shared_ptr<ActionEase> ActionEase::create(FiniteActionPtr inner, EaseKind kind, float period) {
    if (!inner) {
        logWarning("ActionEase: no action to ease");
        return nullptr;
    }
    return std::make_shared<ActionEase>(std::move(inner), kind, period);
}

// The base is initialised before inner_, so the duration is read while `inner` still holds the
// action. It is dereferenced unchecked, which is why create() turns null away first.
ActionEase::ActionEase(FiniteActionPtr inner, EaseKind kind, float period)
    : ActionInterval(inner->getDuration()), inner_(std::move(inner)), kind_(kind), period_(period) {}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    // The inner stop depends on target_, so it comes before the base class ends the run.
    if (target_) inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    // The end points are handed on exactly, whatever rounding the curve does there.
    if (t <= 0)
        inner_->update(0);
    else if (t >= 1)
        inner_->update(1);
    else
        inner_->update(easing::apply(kind_, t, period_));
}

ActionPtr ActionEase::clone() const { return std::make_shared<ActionEase>(cloneFinite(*inner_), kind_, period_); }

FiniteActionPtr ActionEase::reverse() const {
    auto r = inner_->reverse();
    if (!r) return nullptr;
    return std::make_shared<ActionEase>(std::move(r), easing::reversed(kind_), period_);
}

}  // namespace engine
