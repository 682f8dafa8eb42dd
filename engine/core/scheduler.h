#pragma once
// Timers and delayed calls, bound to a node (cancelled with it) or global.
// A timer added during a pass first runs in the next pass; removal takes effect at once.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

class Node;

class Scheduler {
public:
    static constexpr unsigned kRepeatForever = std::numeric_limits<unsigned>::max();
    using Callback = std::function<void(float)>;

    // Runs `callback` every `interval` seconds (0 = every frame) after `delay`, `repeat` extra times
    // (kRepeatForever for endless). A timer with the same key and target replaces the old one.
    // `target` may be null for a global timer; a node-bound timer is paused while the node
    // is not running and removed with the node's cleanup.
    void schedule(Callback callback, const Node* target, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void scheduleOnce(Callback callback, const Node* target, float delay, const std::string& key) {
        schedule(std::move(callback), target, 0, 0, delay, key);
    }
    void unschedule(const std::string& key, const Node* target);
    void unscheduleAllForTarget(const Node* target);
    void unscheduleAll();
    bool isScheduled(const std::string& key, const Node* target) const;
    size_t timerCount() const;

    // Per-node pause (independent of whether the node is running).
    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);
    bool isTargetPaused(const Node* target) const;

    // Advances every timer by dt seconds (already time-scaled by the director).
    void update(float dt);

private:
    struct Timer {
        Callback callback;
        const Node* target = nullptr;
        std::string key;
        float interval = 0, delay = 0, elapsed = 0;
        unsigned repeat = 0, timesRun = 0;
        bool useDelay = false;
        bool alive = true;
        bool pending = true;  // added during a pass: waits for the next one
    };
    // Marks the timer dead and drops it from its target's list.
    void kill(Timer& t);

    std::vector<std::shared_ptr<Timer>> timers_;  // in order of scheduling: the firing order
    // The live timers of each target (null for the global ones), so that removing a node's timers
    // or replacing one by key costs as much as that target's own timers.
    std::unordered_map<const Node*, std::vector<Timer*>> byTarget_;
    std::unordered_set<const Node*> pausedTargets_;
    bool updating_ = false;
};

}  // namespace engine
