/*
 * Ties one scheduler job to its owner's lifetime, remembering the scheduler and its clean-up count
 * so that a handle is used only where it is still valid.
 */
#include "app/world/manager/RunJob.h"

#include <utility>

#include "app/Global.h"

bool RunJob::start(JobStruct::Listener listener, double intervalMs, bool isForever, bool notpause) {
    if (handle_ != 0) return true;
    std::shared_ptr<SchedulerManager> scheduler = Global::hasCurrent() ? global().schedulerMgr : nullptr;
    if (!scheduler) {
        logSkippedManagerCall("schedulerMgr:register");
        return false;
    }
    scheduler_ = scheduler;
    cleanCount_ = scheduler->cleanCount();
    handle_ = scheduler->register_(life_.guard(std::move(listener)), intervalMs, isForever, notpause);
    return true;
}

void RunJob::stop() {
    if (handle_ == 0) return;
    auto scheduler = scheduler_.lock();
    // A clean-up restarts handles at 1, so after one this number may name someone else's job.
    if (scheduler && scheduler->cleanCount() == cleanCount_) scheduler->unregister(handle_);
    scheduler_.reset();
    handle_ = 0;
}
