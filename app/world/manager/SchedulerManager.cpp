/*
 * Keeps timed jobs in a table sorted by handle and runs the due ones from a single director hook.
 * start installs the hook, which calls global_update each frame; while that pass walks the table,
 * register_ and unregister only queue their changes, and finishPass applies them. doClean can
 * interrupt a pass, which notices it through the clean-up count.
 */
#include "app/world/manager/SchedulerManager.h"

#include <algorithm>

#include "engine/base/clock.h"
#include "engine/base/error_boundary.h"
#include "engine/core/director.h"

namespace {
// The scheduler whose hook the director holds: a replaced or destroyed one must not remove another's.
const SchedulerManager* hookOwner = nullptr;

bool byHandle(const JobStruct& job, int handle) { return job.scheduler_handler < handle; }
}  // namespace

SchedulerManager::~SchedulerManager() { stop(); }

std::int64_t SchedulerManager::getTime() { return engine::clock().nowMillis(); }

bool SchedulerManager::hasJob(int handle) const {
    auto it = std::lower_bound(m_observers.begin(), m_observers.end(), handle, byHandle);
    return it != m_observers.end() && it->scheduler_handler == handle;
}

// Jobs queued in the running pass count too, or after a wrap two registrations could share a
// handle.
bool SchedulerManager::handleInUse(int handle) const {
    if (hasJob(handle)) return true;
    return std::any_of(m_loopAdd.begin(), m_loopAdd.end(),
                       [&](const JobStruct& j) { return j.scheduler_handler == handle; });
}

// Searches onward from the last handle and wraps past the maximum to 1, skipping 0: after
// 10000000, with 1 and 2 still registered, the next handle is 3.
int SchedulerManager::nextHandle() const {
    int candidate = m_handler_index;
    do {
        candidate = candidate >= MAX_HANDLER_INDEX ? 1 : candidate + 1;
    } while (handleInUse(candidate));
    return candidate;
}

// Keeps the handle order that the binary searches rely on. Growing handles are simply appended;
// after a wrap, 7 goes between 5 and 9.
void SchedulerManager::insertJob(JobStruct job) {
    if (m_observers.empty() || m_observers.back().scheduler_handler < job.scheduler_handler) {
        m_observers.push_back(std::move(job));
        return;
    }
    auto at = std::lower_bound(m_observers.begin(), m_observers.end(), job.scheduler_handler, byHandle);
    m_observers.insert(at, std::move(job));
}

void SchedulerManager::removeJob(int handle) {
    auto it = std::lower_bound(m_observers.begin(), m_observers.end(), handle, byHandle);
    if (it != m_observers.end() && it->scheduler_handler == handle) m_observers.erase(it);
}

int SchedulerManager::register_(JobStruct::Listener listener, double time, bool isForever, bool notpause) {
    JobStruct job;
    job.job_type = isForever && notpause ? JOBTYPE::NOPAUSE_FOREVER : isForever ? JOBTYPE::FOREVER : JOBTYPE::TMP;
    job.scheduler_handler = nextHandle();
    m_handler_index = job.scheduler_handler;
    job.timeinterval = time;
    // Counting from registration delays the first run: an interval of 1000 registered at 5000 is
    // first due at 6000.
    job.lastruntime = getTime();
    job.listener = std::move(listener);
    int handle = job.scheduler_handler;
    if (m_isLooping)
        m_loopAdd.push_back(std::move(job));
    else
        insertJob(std::move(job));
    return handle;
}

void SchedulerManager::unregister(int handle) {
    if (handle == 0) return;
    if (m_isLooping) {
        m_loopDelete.push_back(handle);
        return;
    }
    removeJob(handle);
}

void SchedulerManager::start() {
    auto& director = engine::Director::instance();
    // Also reinstalls when another scheduler has taken the hook or the director has lost it, since
    // the flag alone would not show that.
    if (m_schedulerHandle && hookOwner == this && director.hasUpdateHook()) return;
    director.setUpdateHook([this](float dt) { global_update(dt); });
    hookOwner = this;
    m_schedulerHandle = true;
}

void SchedulerManager::stop() {
    if (hookOwner == this) {
        engine::Director::instance().setUpdateHook(nullptr);
        hookOwner = nullptr;
    }
    m_schedulerHandle = false;
}

void SchedulerManager::doClean() {
    stop();
    m_handler_index = 0;
    m_isPuase = false;
    // The listener that called this may live in the table, and destroying it while it runs would
    // pull its captures from under it.
    if (m_isLooping) m_discarded.push_back(std::move(m_observers));
    m_observers = {};
    // From here a registration by the same listener goes straight into the new table.
    m_isLooping = false;
    m_loopAdd.clear();
    m_loopDelete.clear();
    ++m_cleanCount;
    engine::Director::instance().setTimeScale(1.0f);
}

void SchedulerManager::pauseAndPurge() {
    std::vector<int> temporary;
    for (auto& job : m_observers)
        if (job.job_type == JOBTYPE::TMP) temporary.push_back(job.scheduler_handler);
    // Handles are collected first because unregister erases from the table at once outside a pass.
    for (int handle : temporary) unregister(handle);
    m_isPuase = true;
}

void SchedulerManager::resume() { m_isPuase = false; }

void SchedulerManager::global_update(float dt) {
    const std::int64_t now = getTime();
    const std::uint64_t cleanAtStart = m_cleanCount;
    m_isLooping = true;
    // A plain loop over the table as it stands: nothing is added to or removed from it while the
    // pass runs, and a clean-up moves it aside whole (its storage stays put) and ends the pass.
    JobStruct* const jobs = m_observers.data();
    const size_t count = m_observers.size();
    for (size_t i = 0; i < count; ++i) {
        JobStruct& job = jobs[i];
        if (job.timeinterval != 0 && static_cast<double>(now - job.lastruntime) < job.timeinterval) continue;
        if (m_isPuase && job.job_type != JOBTYPE::NOPAUSE_FOREVER) continue;
        bool ran = engine::guardCall("scheduler job", [&] { job.listener(dt, now); });
        if (m_cleanCount != cleanAtStart) {
            // Cleaned from inside the job: the table it belonged to is gone, and so is this pass.
            m_discarded.clear();
            return;
        }
        // A failed job keeps its old run time, so it is due again on the next pass.
        if (!ran) break;
        job.lastruntime = now;
    }
    finishPass();
}

void SchedulerManager::finishPass() {
    m_isLooping = false;
    // Additions go before removals, so a job both registered and removed in one pass does not
    // survive.
    for (auto& job : m_loopAdd) insertJob(std::move(job));
    m_loopAdd.clear();
    for (int handle : m_loopDelete) removeJob(handle);
    m_loopDelete.clear();
}
