#include "app/world/manager/RunJob.h"

#include <memory>
#include <string>
#include <vector>

#include "app/Global.h"
#include "app/world/manager/LifeToken.h"
#include "support/app_fixture.h"

namespace {

class RunJobTest : public testing_support::AppTest {
protected:
    // Begins a run with its own scheduler and gives that scheduler.
    SchedulerManager& beginRun() {
        Global& run = Global::beginRun();
        run.schedulerMgr = std::make_shared<SchedulerManager>();
        return *run.schedulerMgr;
    }
    JobStruct::Listener recorder(const std::string& name) {
        return [this, name](float, std::int64_t) { runs.push_back(name); };
    }

    std::vector<std::string> runs;
};

TEST_F(RunJobTest, AJobOfAnEndedRunStoppedLaterLeavesTheNewRunsJobWithTheSameHandleRunning) {
    beginRun();
    RunJob old;
    ASSERT_TRUE(old.start(recorder("old")));
    const int oldHandle = old.handle();

    // The soft restart: the first run's registry is kept alive a little longer, as at a frame boundary.
    std::unique_ptr<Global> ended = Global::endRun();
    SchedulerManager& current = beginRun();
    RunJob fresh;
    ASSERT_TRUE(fresh.start(recorder("new")));
    ASSERT_EQ(fresh.handle(), oldHandle);

    old.stop();
    EXPECT_TRUE(current.hasJob(fresh.handle()));
    EXPECT_EQ(old.handle(), 0);
    current.global_update(0);
    EXPECT_EQ(runs, std::vector<std::string>{"new"});

    // Its own scheduler still loses it, and a scheduler already gone is no trouble.
    EXPECT_FALSE(ended->schedulerMgr->hasJob(oldHandle));
    RunJob orphan;
    {
        Global::endRun();
        beginRun();
        orphan.start(recorder("orphan"));
        Global::endRun();
    }
    orphan.stop();
    EXPECT_FALSE(orphan.started());
}

TEST_F(RunJobTest, StartsOnceStopsOnDestructionAndNeverRunsAfterItIsGone) {
    SchedulerManager& scheduler = beginRun();
    auto job = std::make_unique<RunJob>();
    RunJob killer;  // registered first, so it runs first in a pass
    ASSERT_TRUE(killer.start([&](float, std::int64_t) {
        if (runs.size() == 1) job.reset();
    }));
    ASSERT_TRUE(job->start(recorder("a"), 0, true));
    const int handle = job->handle();
    EXPECT_TRUE(job->start(recorder("b")));  // already started: the first listener stays
    EXPECT_EQ(job->handle(), handle);
    EXPECT_EQ(scheduler.jobCount(), 2u);
    scheduler.global_update(0);
    EXPECT_EQ(runs, std::vector<std::string>{"a"});

    // Destroyed by an earlier job of the same pass: the removal waits for the pass to end, but its
    // listener does not run in the rest of it.
    scheduler.global_update(0);
    EXPECT_EQ(runs, std::vector<std::string>{"a"});
    EXPECT_FALSE(scheduler.hasJob(handle));
}

TEST_F(RunJobTest, AJobTakenBeforeACleanUpNeverRemovesAJobRegisteredAfterIt) {
    SchedulerManager& scheduler = beginRun();
    RunJob before;
    ASSERT_TRUE(before.start(recorder("before")));
    scheduler.doClean();  // handles count from 1 again
    RunJob after;
    ASSERT_TRUE(after.start(recorder("after")));
    ASSERT_EQ(after.handle(), before.handle());
    before.stop();
    EXPECT_TRUE(scheduler.hasJob(after.handle()));
}

TEST_F(RunJobTest, WithoutASchedulerNothingStartsAndALineIsLogged) {
    Global::beginRun();
    RunJob job;
    EXPECT_FALSE(job.start(recorder("a")));
    EXPECT_FALSE(job.started());
    EXPECT_TRUE(logged("schedulerMgr:register skipped"));
    job.stop();
}

TEST(LifeTokenTest, AGuardedCallbackDoesNothingOnceItsOwnerIsGone) {
    int calls = 0;
    auto owner = std::make_unique<LifeToken>();
    auto count = owner->guard([&calls](int by) { calls += by; });
    auto twice = owner->guard([](int v) { return v * 2; });
    auto watch = owner->watch();
    count(2);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(twice(4), 8);
    owner.reset();
    count(5);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(twice(4), 0);  // a value-initialised result
    EXPECT_TRUE(watch.expired());
}

}  // namespace
