/*
 * Keeps timers in one vector that owns them and sets the firing order, plus an index of raw
 * pointers per target for lookups by node and key. Cancelling marks a timer dead and drops it from
 * the index at once, but the object stays until the sweep that ends update(). Callbacks may
 * therefore schedule, replace or cancel timers, their own included, during a pass.
 */
#include "engine/core/scheduler.h"

#include <algorithm>

#include "engine/base/error_boundary.h"
#include "engine/core/node.h"

namespace engine {

void Scheduler::schedule(Callback callback, const Node* target, float interval, unsigned repeat, float delay,
                         const std::string& key) {
    // Has to run before the new timer is indexed, or the new one would be killed along with the
    // old.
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
    byTarget_[target].push_back(timer.get());
    timers_.push_back(std::move(timer));
}

void Scheduler::kill(Timer& t) {
    if (!t.alive) return;
    t.alive = false;
    auto it = byTarget_.find(t.target);
    if (it == byTarget_.end()) return;
    std::erase(it->second, &t);
    if (it->second.empty()) byTarget_.erase(it);
}

void Scheduler::unschedule(const std::string& key, const Node* target) {
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return;
    auto own = it->second;  // kill edits the list
    for (Timer* t : own)
        if (t->key == key) kill(*t);
}

void Scheduler::unscheduleAllForTarget(const Node* target) {
    // The pause mark goes even when the target has no timers, so a later node at the same address
    // does not start out paused.
    pausedTargets_.erase(target);
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return;
    for (Timer* t : it->second) t->alive = false;
    byTarget_.erase(it);
}

void Scheduler::unscheduleAll() {
    for (auto& t : timers_) t->alive = false;
    byTarget_.clear();
    pausedTargets_.clear();
}

bool Scheduler::isScheduled(const std::string& key, const Node* target) const {
    auto it = byTarget_.find(target);
    return it != byTarget_.end() &&
           std::any_of(it->second.begin(), it->second.end(), [&](const Timer* t) { return t->key == key; });
}

size_t Scheduler::timerCount() const {
    size_t n = 0;
    for (auto& [target, own] : byTarget_) n += own.size();
    return n;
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
        // A shared copy, not a reference: a callback that schedules a timer can make timers_
        // reallocate.
        std::shared_ptr<Timer> t = timers_[i];
        if (!t->alive || t->pending) continue;
        if (t->target && isTargetPaused(t->target)) continue;
        t->elapsed += dt;
        // Fire as often as the elapsed time allows (at most once per interval), so long frames catch up.
        while (t->alive) {
            float due = t->useDelay ? t->delay : t->interval;
            if (t->elapsed < due) break;
            // Subtracting keeps the remainder: interval 0.5 with 1.25 elapsed fires twice and
            // leaves 0.25.
            t->elapsed -= due;
            t->useDelay = false;
            // timesRun does not count this call yet, so repeat 0 fires once and repeat 2 three
            // times.
            bool last = t->repeat != kRepeatForever && t->timesRun >= t->repeat;
            float fired = due > 0 ? due : dt;
            guardCall("timer callback", [&] { t->callback(fired); });
            ++t->timesRun;
            if (last) kill(*t);
            // Here due is 0 too, so without the break an endless timer would never leave the loop.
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
