#include "engine/core/counters.h"

#include <atomic>

#include "engine/actions/action.h"
#include "engine/core/director.h"
#include "engine/core/scheduler.h"
#include "engine/input/event_dispatcher.h"

namespace engine {
namespace {
// Nodes are made on the frame loop; relaxed atomics keep a stray test thread from tearing the count.
std::atomic<size_t> liveNodes{0};
}  // namespace

size_t liveNodeCount() { return liveNodes.load(std::memory_order_relaxed); }

EngineCounters engineCounters() {
    EngineCounters counts;
    counts.nodes = liveNodeCount();
    if (!Director::alive()) return counts;
    auto& director = Director::instance();
    counts.timers = director.scheduler().timerCount();
    counts.actions = director.actionManager().totalActions();
    counts.touchListeners = director.eventDispatcher().touchListenerCount();
    counts.keyListeners = director.eventDispatcher().keyListenerCount();
    return counts;
}

namespace detail {
void countNodeMade() { liveNodes.fetch_add(1, std::memory_order_relaxed); }
void countNodeGone() { liveNodes.fetch_sub(1, std::memory_order_relaxed); }
}  // namespace detail

}  // namespace engine
