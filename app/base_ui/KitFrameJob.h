#pragma once
// A per-frame job of the run's scheduler held by a widget: it ends when the widget stops it or goes
// away, and a tick never reaches a widget that is gone.
#include <functional>
#include <memory>

class SchedulerManager;

namespace base_ui {

class KitFrameJob {
public:
    KitFrameJob() = default;
    ~KitFrameJob() { stop(); }
    KitFrameJob(const KitFrameJob&) = delete;
    KitFrameJob& operator=(const KitFrameJob&) = delete;

    // Registers `tick` (called with the frame time in seconds, from the next pass on) unless a job is
    // registered. Without a scheduler in the run it writes one log line and registers nothing.
    void start(std::function<void(float dt)> tick);
    // Unregisters the job; nothing when none is registered.
    void stop();
    bool isRegistered() const { return handle_ != 0; }

private:
    std::weak_ptr<SchedulerManager> scheduler_;
    int handle_ = 0;
    std::shared_ptr<int> alive_;  // a tick still queued in the pass checks it
};

}  // namespace base_ui
