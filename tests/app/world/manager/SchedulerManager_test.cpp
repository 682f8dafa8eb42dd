/*
 * Checks a scheduler that runs registered jobs in passes, either called directly or from the
 * director's frame hook. A pass goes in handle order and runs each job whose interval has passed
 * on the test clock. Jobs added or removed during a pass are applied at its end, also when a
 * listener throws. The rest covers how handles are issued, which jobs survive a pause, and
 * doClean, which empties the table and starts the handles from 1 again.
 */
#include "app/world/manager/SchedulerManager.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

namespace {

class SchedulerManagerTest : public testing_support::EngineTest {
protected:
    // One pass at the test clock's time after moving it by `ms`.
    void pass(std::int64_t ms, float dt = 1.0f / 60) {
        // The clock moves first, so the pass already sees the new time and an interval of exactly
        // `ms` is due in it.
        clock.advanceMillis(ms);
        scheduler.global_update(dt);
    }
    // A listener that writes its name into the run list.
    JobStruct::Listener recorder(const std::string& name) {
        return [this, name](float, std::int64_t) { runs.push_back(name); };
    }

    SchedulerManager scheduler;
    std::vector<std::string> runs;
};

TEST_F(SchedulerManagerTest, AJobRunsOnceItsIntervalHasPassedSinceItsLastRunWithoutCatchingUp) {
    scheduler.register_(recorder("tick"), 1000);
    pass(999);
    EXPECT_TRUE(runs.empty());
    pass(1);  // exactly T + 1000
    EXPECT_EQ(runs.size(), 1u);
    pass(500);
    pass(499);
    EXPECT_EQ(runs.size(), 1u);
    pass(1);  // the next interval counts from the pass it ran in
    EXPECT_EQ(runs.size(), 2u);
    pass(3000);  // a long frame: once, not three times
    EXPECT_EQ(runs.size(), 3u);
    // The interval counts from the long frame, so 999 ms later is still too early; nothing is owed
    // for the intervals it skipped.
    pass(999);
    EXPECT_EQ(runs.size(), 3u);
}

TEST_F(SchedulerManagerTest, ListenersGetTheFrameTimeAndThePassTime) {
    float seenDt = 0;
    std::int64_t seenNow = 0;
    scheduler.register_([&](float dt, std::int64_t now) {
        seenDt = dt;
        seenNow = now;
    });
    // The frame time is handed on as given and has no part in the pass time, which comes from the
    // clock.
    pass(16, 0.25f);
    EXPECT_FLOAT_EQ(seenDt, 0.25f);
    EXPECT_EQ(seenNow, clock.nowMillis());
}

TEST_F(SchedulerManagerTest, AnEveryFrameJobRegisteredDuringAPassStartsOnTheFrameAfter) {
    scheduler.register_(recorder("outside"));
    bool added = false;
    scheduler.register_([&](float, std::int64_t) {
        // Without this guard each pass would register one more job.
        if (added) return;
        added = true;
        scheduler.register_(recorder("inside"));
    });
    pass(16);
    EXPECT_EQ(runs, (std::vector<std::string>{"outside"}));
    pass(16);
    EXPECT_EQ(runs, (std::vector<std::string>{"outside", "outside", "inside"}));
}

TEST_F(SchedulerManagerTest, AFractionalIntervalRunsWheneverTheClockHasMovedAMillisecond) {
    // An interval below the clock's step of 1 ms: any movement is enough, standing still is not.
    // The moves 0, 1, 0 and 2 therefore give two runs.
    scheduler.register_(recorder("fine"), 0.01);
    pass(0);
    EXPECT_TRUE(runs.empty());
    pass(1);
    pass(0);
    pass(2);
    EXPECT_EQ(runs.size(), 2u);
}

TEST_F(SchedulerManagerTest, RemovalsDuringAPassWaitForItsEnd) {
    int self = 0, victim = 0, addedAndRemoved = 0;
    int selfRuns = 0, victimRuns = 0, ghostRuns = 0;
    // Handles follow registration order, and the pass goes in handle order.
    self = scheduler.register_([&](float, std::int64_t) {
        ++selfRuns;
        // self is captured by reference and gets its value when register_ returns, which is before
        // the first pass, so the listener knows its own handle.
        scheduler.unregister(self);
        scheduler.unregister(victim);  // removed by another job: may still run in this pass
        // This job is still waiting to join when it is removed, so it must be dropped from the
        // waiting jobs and never run.
        addedAndRemoved = scheduler.register_([&](float, std::int64_t) { ++ghostRuns; });
        scheduler.unregister(addedAndRemoved);
    });
    victim = scheduler.register_([&](float, std::int64_t) { ++victimRuns; });
    pass(16);
    EXPECT_EQ(selfRuns, 1);
    EXPECT_EQ(victimRuns, 1);
    EXPECT_FALSE(scheduler.hasJob(self));
    EXPECT_FALSE(scheduler.hasJob(victim));
    EXPECT_FALSE(scheduler.hasJob(addedAndRemoved));
    pass(16);
    // One run each for self and victim and none for the third job make 2, so the second pass added
    // nothing.
    EXPECT_EQ(selfRuns + victimRuns + ghostRuns, 2);
    EXPECT_EQ(scheduler.jobCount(), 0u);
}

TEST_F(SchedulerManagerTest, UnregisterIgnoresZeroAndUnknownHandles) {
    int handle = scheduler.register_(recorder("kept"));
    scheduler.unregister(0);
    scheduler.unregister(handle + 1000);
    EXPECT_TRUE(scheduler.hasJob(handle));
    EXPECT_EQ(scheduler.jobCount(), 1u);
}

TEST_F(SchedulerManagerTest, HandlesWrapAfterTheLargestAndPassOverHandlesInUse) {
    EXPECT_EQ(scheduler.register_(recorder("a")), 1);
    EXPECT_EQ(scheduler.register_(recorder("b")), 2);
    // Leaves the largest handle as the next one. After it the search starts again at 1, passes
    // over 1 and 2, and gives 3.
    scheduler.setLastHandleForTest(SchedulerManager::MAX_HANDLER_INDEX - 1);
    EXPECT_EQ(scheduler.register_(recorder("c")), SchedulerManager::MAX_HANDLER_INDEX);
    EXPECT_EQ(scheduler.register_(recorder("d")), 3);  // 1 and 2 are still held
    scheduler.setLastHandleForTest(SchedulerManager::MAX_HANDLER_INDEX);
    // Frees handle 1, so this time the search can stop there.
    scheduler.unregister(1);
    EXPECT_EQ(scheduler.register_(recorder("e")), 1);
}

TEST_F(SchedulerManagerTest, HandlesOfJobsWaitingToJoinAreNotIssuedTwice) {
    int first = 0, second = 0;
    scheduler.register_([&](float, std::int64_t) {
        if (first != 0) return;
        // Makes the search start at 1 for both registrations; otherwise the second would get a new
        // number without having to look at the waiting jobs.
        scheduler.setLastHandleForTest(0);
        first = scheduler.register_(recorder("pending 1"));
        scheduler.setLastHandleForTest(0);
        second = scheduler.register_(recorder("pending 2"));
    });
    pass(16);
    // Handle 1 is the running job; 2 waits to join when the second registration asks.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 3);
}

TEST_F(SchedulerManagerTest, KindsFollowTheFlags) {
    // runsWhilePaused and survivesPause are separate because a FOREVER job stays registered
    // through a pause without running in it.
    struct Case {
        bool isForever, notpause;
        bool runsWhilePaused, survivesPause;
    };
    const Case cases[] = {
        {true, true, true, true},      // NOPAUSE_FOREVER
        {true, false, false, true},    // FOREVER
        {false, false, false, false},  // TMP
        {false, true, false, false},   // only notpause: TMP as well
    };
    for (const Case& c : cases) {
        // A new scheduler for each case, as the purge and the pause would carry over to the next
        // one.
        SchedulerManager s;
        int runsOfJob = 0;
        int handle = s.register_([&](float, std::int64_t) { ++runsOfJob; }, 0, c.isForever, c.notpause);
        s.pauseAndPurge();
        s.global_update(0.016f);
        EXPECT_EQ(runsOfJob, c.runsWhilePaused ? 1 : 0) << c.isForever << c.notpause;
        EXPECT_EQ(s.hasJob(handle), c.survivesPause) << c.isForever << c.notpause;
        s.resume();
        s.global_update(0.016f);
        // Counts both passes: NOPAUSE_FOREVER gives 1 + 1 = 2, FOREVER 0 + 1 = 1, and TMP 0, since
        // it was purged before the first pass.
        EXPECT_EQ(runsOfJob, (c.runsWhilePaused ? 1 : 0) + (c.survivesPause ? 1 : 0)) << c.isForever << c.notpause;
    }
}

TEST_F(SchedulerManagerTest, TheHookRunsPassesFromTheFrameLoopUntilStopped) {
    scheduler.register_(recorder("job"));
    director().stepFrames(2);
    EXPECT_TRUE(runs.empty());  // nothing before start
    scheduler.start();
    scheduler.start();  // called many times: one hook
    director().stepFrames(2);
    EXPECT_EQ(runs.size(), 2u);
    scheduler.stop();
    director().stepFrames(2);
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_FALSE(director().hasUpdateHook());
}

TEST_F(SchedulerManagerTest, AReplacedSchedulerDoesNotRemoveTheHookOfItsSuccessor) {
    auto old = std::make_unique<SchedulerManager>();
    old->start();
    // Takes over the director's hook from old, which still believes it is started.
    scheduler.start();
    scheduler.register_(recorder("new"));
    old.reset();  // its destructor stops only its own hook
    director().stepFrames(1);
    // One run shows that the hook outlived old; if its destructor had cleared the hook without
    // checking the owner, no pass would have run.
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(SchedulerManagerTest, DoCleanForgetsEverythingAndResetsTheTimeScale) {
    scheduler.register_(recorder("old"));
    scheduler.register_(recorder("old2"));
    scheduler.start();
    scheduler.pauseAndPurge();
    director().setTimeScale(3);
    scheduler.doClean();
    EXPECT_FALSE(director().hasUpdateHook());
    EXPECT_FALSE(scheduler.isPaused());
    EXPECT_EQ(scheduler.jobCount(), 0u);
    EXPECT_FLOAT_EQ(director().getTimeScale(), 1.0f);
    // The handle count starts again too, so a handle kept from before the clean may now belong to
    // another job.
    EXPECT_EQ(scheduler.register_(recorder("new")), 1);
    director().stepFrames(1);
    EXPECT_TRUE(runs.empty());  // no job until start
    scheduler.start();
    director().stepFrames(1);
    EXPECT_EQ(runs, (std::vector<std::string>{"new"}));
}

TEST_F(SchedulerManagerTest, NoJobOfTheDiscardedTableRunsAfterACleanInsideAPass) {
    scheduler.register_(recorder("before"), 0, true, true);
    scheduler.register_([&](float, std::int64_t) {
        runs.push_back("cleaner");
        // Throws away the table the running pass is going through, so the pass has to notice and
        // stop before the two jobs registered after this one.
        scheduler.doClean();
        scheduler.register_(recorder("fresh"));  // straight into the new table
    });
    scheduler.register_(recorder("after NOPAUSE_FOREVER"), 0, true, true);
    scheduler.register_(recorder("after TMP"));
    pass(16);
    // fresh is missing although it was added straight to the new table: the interrupted pass does
    // not go on into it.
    EXPECT_EQ(runs, (std::vector<std::string>{"before", "cleaner"}));
    EXPECT_EQ(scheduler.jobCount(), 1u);
    EXPECT_FALSE(scheduler.isLooping());
    pass(16);
    EXPECT_EQ(runs, (std::vector<std::string>{"before", "cleaner", "fresh"}));
}

TEST_F(SchedulerManagerTest, AThrowingJobEndsThePassButThePendingChangesStillApply) {
    // The long interval keeps this job out of the first pass. It would be due after the 6000 ms
    // below, so its absence there proves the removal.
    int removable = scheduler.register_(recorder("removable"), 5000);
    int thrower = scheduler.register_([&](float, std::int64_t) {
        runs.push_back("thrower");
        scheduler.unregister(removable);
        scheduler.register_(recorder("added"));
        throw std::runtime_error("job failed");
    });
    scheduler.register_(recorder("later"));
    pass(16);
    EXPECT_EQ(runs, (std::vector<std::string>{"thrower"}));
    // The exception ends up in the error log and does not leave global_update, so the frame loop
    // goes on.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("job failed"), std::string::npos);
    // The pass ended normally: not looping, the removal and the addition applied.
    EXPECT_FALSE(scheduler.isLooping());
    EXPECT_FALSE(scheduler.hasJob(removable));
    clock.advanceMillis(6000);
    scheduler.unregister(thrower);  // removed between passes: gone at once
    scheduler.global_update(0.016f);
    // later was cut off in the first pass but keeps its place. With thrower gone, the second pass
    // runs later and then added, in handle order.
    EXPECT_EQ(runs, (std::vector<std::string>{"thrower", "later", "added"}));
}

}  // namespace
