#pragma once
// The engine's counters plus what the client's run holds: the main loop's timed jobs and the windows
// on the window stack. A screen that closes cleanly brings every count back to where it was before
// it opened; tests and the soak run compare them at each lobby visit.
#include <cstddef>
#include <string>

#include "engine/core/counters.h"

struct ClientCounters {
    engine::EngineCounters engine;
    size_t jobs = 0;         // timed jobs of the run's scheduler
    size_t heldWindows = 0;  // windows on the run's window stack

    bool operator==(const ClientCounters&) const = default;
    // One line naming every count, for test messages and summaries.
    std::string describe() const;
};

// The counts now; the run's parts count 0 when no run is current.
ClientCounters clientCounters();
