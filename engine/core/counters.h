#pragma once
// What the engine holds right now, for tests and soak runs that check a screen leaves nothing behind:
// live nodes (made and not yet destroyed, attached or not), timers, running actions and input
// listeners. Reading them costs a few counts, no walk of the scene graph.
#include <cstddef>

namespace engine {

struct EngineCounters {
    size_t nodes = 0;
    size_t timers = 0;
    size_t actions = 0;
    size_t touchListeners = 0;
    size_t keyListeners = 0;

    bool operator==(const EngineCounters&) const = default;
};

// Nodes constructed and not yet destroyed, in this process.
size_t liveNodeCount();
// The counts of the director's scheduler, action manager and event dispatcher, and the live nodes.
EngineCounters engineCounters();

namespace detail {
// Kept by Node's constructor and destructor only.
void countNodeMade();
void countNodeGone();
}  // namespace detail

}  // namespace engine
