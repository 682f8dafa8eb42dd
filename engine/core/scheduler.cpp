#include "engine/core/scheduler.h"

#include <algorithm>

#include "engine/base/error_boundary.h"
#include "engine/core/node.h"

namespace engine {

void Scheduler::schedule(Callback callback, const Node* target, float interval, unsigned repeat, float delay,
                         const std::string& key) {
    unschedule(key, target);
    auto timer = std::make_shared<Timer>();
    timer->callback = std::move(callback);
    timer->target = target;
    timer->key = key;
    timer->interval = std::max(0.0f, interval);
    timer->repeat = repeat;
    timer->delay = std::max(0.0f, delay);
    timer->useDelay = delay > 0;
    timer->pending = updating_;
    timers_.push_back(std::move(timer));
}

void Scheduler::unschedule(const std::string& key, const Node* target) {
    for (auto& t : timers_)
        if (t->alive && t->target == target && t->key == key) t->alive = false;
}

void Scheduler::unscheduleAllForTarget(const Node* target) {
    for (auto& t : timers_)
        if (t->target == target) t->alive = false;
    pausedTargets_.erase(target);
}

void Scheduler::unscheduleAll() {
    for (auto& t : timers_) t->alive = false;
    pausedTargets_.clear();
}

bool Scheduler::isScheduled(const std::string& key, const Node* target) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](auto& t) { return t->alive && t->target == target && t->key == key; });
}

size_t Scheduler::timerCount() const {
    return static_cast<size_t>(std::count_if(timers_.begin(), timers_.end(), [](auto& t) { return t->alive; }));
}

void Scheduler::pauseTarget(const Node* target) {
    if (target) pausedTargets_.insert(target);
}

void Scheduler::resumeTarget(const Node* target) { pausedTargets_.erase(target); }

bool Scheduler::isTargetPaused(const Node* target) const {
    return !pausedTargets_.empty() && pausedTargets_.count(target) != 0;
}

void Scheduler::update(float dt) {
    updating_ = true;
    // Index loop: timers added by callbacks are appended and wait for the next pass.
    size_t count = timers_.size();
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<Timer> t = timers_[i];
        if (!t->alive || t->pending) continue;
        if (t->target && isTargetPaused(t->target)) continue;
        t->elapsed += dt;
        // Fire as often as the elapsed time allows (at most once per interval), so long frames catch up.
        while (t->alive) {
            float due = t->useDelay ? t->delay : t->interval;
            if (t->elapsed < due) break;
            t->elapsed -= due;
            t->useDelay = false;
            bool last = t->repeat != kRepeatForever && t->timesRun >= t->repeat;
            float fired = due > 0 ? due : dt;
            guardCall("timer callback", [&] { t->callback(fired); });
            ++t->timesRun;
            if (last) t->alive = false;
            if (t->interval == 0) {
                t->elapsed = 0;
                break;  // every-frame timers run once per frame
            }
        }
    }
    updating_ = false;
    std::erase_if(timers_, [](auto& t) { return !t->alive; });
    for (auto& t : timers_) t->pending = false;
}

}  // namespace engine
