/*
 * Steps a scheduler of the test's own, with frame times the tests choose, and checks when timers
 * fire, repeat, catch up, wait or get replaced. A timer is known by its key and its target
 * together, and a null target serves where no node matters. What a timer throws ends up in the
 * fixture's list of errors.
 */
#include "engine/core/scheduler.h"

#include "support/engine_fixture.h"

using namespace engine;

namespace {

class SchedulerTest : public testing_support::EngineTest {
protected:
    Scheduler scheduler;
    // Makes one pass for each frame, so a large dt is a single long frame and not several short
    // ones.
    void frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) scheduler.update(dt);
    }
};

TEST_F(SchedulerTest, DelayedCallFiresOnceAfterItsDelay) {
    int fired = 0;
    scheduler.scheduleOnce([&](float) { ++fired; }, nullptr, 0.5f, "once");
    // 29 frames are 0.483 s, just short of the delay; two more make 0.517 s. Stopping at 30 would
    // rest on how the sum rounds.
    frames(29);
    EXPECT_EQ(fired, 0);
    frames(2);
    EXPECT_EQ(fired, 1);
    frames(120);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(scheduler.timerCount(), 0u);
}

TEST_F(SchedulerTest, RepeatingTimerHonoursIntervalRepeatAndCatchesUpLongFrames) {
    int fired = 0;
    scheduler.schedule([&](float) { ++fired; }, nullptr, 0.1f, 2, 0, "r");  // 3 runs in all
    // One frame of 0.35 s holds three intervals of 0.1 s, and all three runs happen within it. The
    // timer is then used up, so the ten frames after it add nothing.
    frames(1, 0.35f);
    EXPECT_EQ(fired, 3);
    frames(10, 0.1f);
    EXPECT_EQ(fired, 3);

    int fast = 0;
    scheduler.schedule([&](float) { ++fast; }, nullptr, 0.01f, Scheduler::kRepeatForever, 0, "fast");
    frames(1, 0.1f);
    EXPECT_EQ(fast, 10);
}

TEST_F(SchedulerTest, TimerAddedDuringAPassRunsFromTheNextPass) {
    std::vector<std::string> order;
    scheduler.schedule(
        [&](float) {
            order.push_back("outer");
            // The inner timer has no delay and is due at once, but it still waits for the next
            // pass.
            scheduler.schedule([&](float) { order.push_back("inner"); }, nullptr, 0, 0, 0, "inner");
        },
        nullptr, 0, 0, 0, "outer");
    frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"outer"}));
    frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(SchedulerTest, TimerRemovedDuringAPassDoesNotRun) {
    int second = 0;
    // Timers run in the order they were added, so this one takes the second out before its turn in
    // the same pass.
    scheduler.schedule([&](float) { scheduler.unschedule("second", nullptr); }, nullptr, 0, 0, 0, "first");
    scheduler.schedule([&](float) { ++second; }, nullptr, 0, 0, 0, "second");
    frames(3);
    EXPECT_EQ(second, 0);
}

// The second call takes the place of the first timer before any pass, so the first callback does
// not run even once.
TEST_F(SchedulerTest, SameKeyAndTargetReplacesTheTimer) {
    int a = 0, b = 0;
    scheduler.schedule([&](float) { ++a; }, nullptr, 0, Scheduler::kRepeatForever, 0, "k");
    scheduler.schedule([&](float) { ++b; }, nullptr, 0, Scheduler::kRepeatForever, 0, "k");
    frames(2);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 2);
}

TEST_F(SchedulerTest, PausedTargetWaitsAndAThrowingTimerIsReported) {
    // The address is made up and only tells the target apart for pausing and resuming. Nothing may
    // look into it.
    Node* target = reinterpret_cast<Node*>(0x10);
    int fired = 0;
    scheduler.schedule([&](float) { ++fired; }, target, 0, Scheduler::kRepeatForever, 0, "p");
    scheduler.schedule([&](float) { throw std::runtime_error("timer failed"); }, nullptr, 0, 0, 0, "bad");
    scheduler.pauseTarget(target);
    frames(5);
    EXPECT_EQ(fired, 0);
    scheduler.resumeTarget(target);
    frames(5);
    // Five and not ten: the passes missed while paused are not made up for.
    EXPECT_EQ(fired, 5);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("timer failed"), std::string::npos);
}

}  // namespace
