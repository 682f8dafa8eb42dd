/*
 * Holds the process's one current registry in a function-local static and numbers every registry
 * built, whether begun explicitly or made on demand.
 */
#include "app/Global.h"

#include <string>

#include "app/GameStart.h"
#include "engine/base/log.h"

namespace {
std::unique_ptr<Global>& currentRun() {
    static std::unique_ptr<Global> run;
    return run;
}
std::uint64_t& runsStarted() {
    static std::uint64_t count = 0;
    return count;
}
}  // namespace

Global::Global() : runNumber_(++runsStarted()) {}

Global::~Global() = default;

Global& Global::current() {
    auto& run = currentRun();
    if (!run) run = std::make_unique<Global>();
    return *run;
}

bool Global::hasCurrent() { return currentRun() != nullptr; }

Global& Global::beginRun() {
    auto& run = currentRun();
    // Without this reset the new registry would be built while the old one still lived.
    run.reset();
    run = std::make_unique<Global>();
    return *run;
}

// Moving from the unique_ptr leaves it null, so hasCurrent() is false afterwards.
std::unique_ptr<Global> Global::endRun() { return std::move(currentRun()); }

void Global::exit() { GameStart::exit(); }

void logSkippedManagerCall(std::string_view call) {
    engine::logDebug("Global." + std::string(call) + " skipped: no such manager in this run");
}
