/*
 * Ties a scheduler job to a widget's life: start() registers a wrapped tick under a handle, and
 * stop() unregisters it and drops the token that the wrapper checks.
 */
#include "app/base_ui/KitFrameJob.h"

#include "app/Global.h"
#include "app/world/manager/SchedulerManager.h"

namespace base_ui {

void KitFrameJob::start(std::function<void(float dt)> tick) {
    if (handle_ != 0) return;
    std::shared_ptr<SchedulerManager> scheduler = Global::hasCurrent() ? global().schedulerMgr : nullptr;
    if (!scheduler) {
        logSkippedManagerCall("schedulerMgr:register");
        return;
    }
    // A new token for each job, so a tick left over from a stopped one stays silent after a
    // restart.
    alive_ = std::make_shared<int>(0);
    std::weak_ptr<int> alive = alive_;
    scheduler_ = scheduler;
    handle_ = scheduler->register_([alive, tick = std::move(tick)](float dt, std::int64_t) {
        if (!alive.expired()) tick(dt);
    });
}

void KitFrameJob::stop() {
    if (handle_ == 0) return;
    if (auto scheduler = scheduler_.lock()) scheduler->unregister(handle_);
    handle_ = 0;
    alive_.reset();
}

}  // namespace base_ui
