#pragma once
// One timed job of a feature on the scheduler of the run that was current when it started. stop() and
// the destructor remove it from that scheduler only: a job kept across a soft restart never removes a
// job of the new run that happens to have the same handle. The listener does nothing once the RunJob
// is gone, even in the rest of the pass it was removed in.
//
//     RunJob tick_;                                   // a member of the owner
//     tick_.start([this](float dt, std::int64_t now) { onUpdate(dt, now); }, 1000);
#include <cstdint>
#include <memory>

#include "app/world/manager/LifeToken.h"
#include "app/world/manager/SchedulerManager.h"

class RunJob {
public:
    RunJob() = default;
    ~RunJob() { stop(); }
    RunJob(const RunJob&) = delete;
    RunJob& operator=(const RunJob&) = delete;

    // Registers the job on the current run's scheduler (see SchedulerManager::register_ for the
    // interval and the flags) unless it holds one already. False, with a log line, when the run has
    // no scheduler.
    bool start(JobStruct::Listener listener, double intervalMs = 0, bool isForever = false, bool notpause = false);
    // Removes the job from the scheduler it was registered with, if that still exists and has not been
    // cleaned since; the handle is 0 afterwards. Stopping a stopped job does nothing.
    void stop();

    // The handle on its scheduler, 0 when not started (or stopped).
    int handle() const { return handle_; }
    bool started() const { return handle_ != 0; }

private:
    std::weak_ptr<SchedulerManager> scheduler_;
    std::uint64_t cleanCount_ = 0;  // the scheduler's clean-up count when the job was registered
    int handle_ = 0;
    LifeToken life_;
};
