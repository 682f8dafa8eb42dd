/*
 * Checks that the counts of held windows, jobs and engine nodes rise while something is open and
 * return to their starting values afterwards. Each test takes a snapshot through clientCounters
 * and compares it with an earlier snapshot or with the engine's own node count.
 */
#include "app/world/manager/ClientCounters.h"

#include "app/define/layer_define.h"
#include "app/world/manager/SchedulerManager.h"
#include "app/world/support/windows_fixture.h"

namespace {

class ClientCountersTest : public testing_support::WindowsTest {};

TEST_F(ClientCountersTest, AWindowOpenedAndClosedAndAJobAddedAndRemovedBringEveryCountBack) {
    runLobby();
    feature.add("A", MSG_LAYER);
    director().mainLoop(0.0f);
    const ClientCounters baseline = clientCounters();

    popwnd().open("A");
    const int job = global().schedulerMgr->register_([](float, std::int64_t) {}, 1000);
    const ClientCounters open = clientCounters();
    EXPECT_EQ(open.heldWindows, baseline.heldWindows + 1);
    EXPECT_EQ(open.jobs, baseline.jobs + 1);
    EXPECT_GT(open.engine.nodes, baseline.engine.nodes);

    popwnd().hide("A");
    global().schedulerMgr->unregister(job);
    // A frame is run before both snapshots that must be equal, so they are taken at the same point
    // of the loop.
    director().mainLoop(0.0f);
    EXPECT_EQ(clientCounters(), baseline) << clientCounters().describe() << "\nbaseline: " << baseline.describe();
}

TEST_F(ClientCountersTest, WithoutARunOnlyTheEngineCounts) {
    Global::endRun();
    const ClientCounters counts = clientCounters();
    EXPECT_EQ(counts.jobs, 0u);
    EXPECT_EQ(counts.heldWindows, 0u);
    EXPECT_EQ(counts.engine.nodes, engine::liveNodeCount());
}

}  // namespace
