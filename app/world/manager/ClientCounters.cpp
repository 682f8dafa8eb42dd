/*
 * Takes a snapshot of the engine's counters and the current run's jobs and stacked windows, and
 * can print it as one line.
 */
#include "app/world/manager/ClientCounters.h"

#include "app/Global.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/SchedulerManager.h"

std::string ClientCounters::describe() const {
    return "nodes " + std::to_string(engine.nodes) + ", timers " + std::to_string(engine.timers) + ", actions " +
           std::to_string(engine.actions) + ", touch listeners " + std::to_string(engine.touchListeners) +
           ", key listeners " + std::to_string(engine.keyListeners) + ", jobs " + std::to_string(jobs) +
           ", held windows " + std::to_string(heldWindows);
}

ClientCounters clientCounters() {
    ClientCounters counts;
    counts.engine = engine::engineCounters();
    // The check comes before any use of global(); without a run only the engine part is filled and
    // the other counts keep 0.
    if (!Global::hasCurrent()) return counts;
    if (auto scheduler = global().schedulerMgr) counts.jobs = scheduler->jobCount();
    if (auto windows = global().popwndMgr) counts.heldWindows = windows->stack().size();
    return counts;
}
