/*
 * Steps the director frame by frame and checks scene changes, error handling, time scale, calls
 * queued for the end of a frame, and how the design area fits the screen. replaceScene only queues
 * a scene and the next frame makes the switch, so the scene tests queue, step and then compare.
 * Recording scenes write their enter, exit and destruction into one list, which makes the order
 * visible.
 */
#include "engine/core/director.h"

#include "support/engine_fixture.h"

using namespace engine;

namespace {

class DirectorTest : public testing_support::EngineTest {
protected:
    std::vector<std::string> log;  // outlives the scenes: TearDown resets the director first
};

// Calls the base hook first and then notes the event. It holds a reference to the list, so the
// line its destructor writes can be read after the scene is gone.
struct RecordingScene : Scene {
    RecordingScene(std::string name, std::vector<std::string>& log) : Scene(name), log_(log) {}
    ~RecordingScene() override { log_.push_back("destroy " + getName()); }
    void onEnter() override {
        Scene::onEnter();
        log_.push_back("enter " + getName());
    }
    void onExit() override {
        Scene::onExit();
        log_.push_back("exit " + getName());
    }
    std::vector<std::string>& log_;
};

TEST_F(DirectorTest, OldSceneExitsAndIsDestroyedBeforeTheNewOneEnters) {
    // Both scenes are passed as temporaries, so the test keeps no pointer that would hold back the
    // destruction of A.
    director().runWithScene(Node::create<RecordingScene>("A", log));
    director().replaceScene(Node::create<RecordingScene>("B", log));

    // The new scene is current for lookups at once, while A is still the one on screen.
    EXPECT_EQ(director().currentScene()->getName(), "B");
    EXPECT_EQ(director().getRunningScene()->getName(), "A");
    EXPECT_EQ(log, (std::vector<std::string>{"enter A"}));

    director().stepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "exit A", "destroy A", "enter B"}));
    EXPECT_EQ(director().getRunningScene()->getName(), "B");
}

TEST_F(DirectorTest, ASceneCanReplaceItselfByANewSceneOfTheSameKind) {
    director().runWithScene(Node::create<RecordingScene>("L1", log));
    director().stepFrames(1);
    director().replaceScene(Node::create<RecordingScene>("L2", log));
    director().replaceScene(Node::create<RecordingScene>("L3", log));  // only the last one counts
    director().stepFrames(1);
    // L2 is destroyed as soon as L3 takes its place in the queue. It was not entered, so it has no
    // enter or exit line, and L1 leaves only in the next frame.
    EXPECT_EQ(log, (std::vector<std::string>{"enter L1", "destroy L2", "exit L1", "destroy L1", "enter L3"}));
}

TEST_F(DirectorTest, SkippedExitKeepsTheOldRunsHooksAway) {
    auto a = Node::create<Scene>("A");
    bool exitHookRan = false;
    a->setOnExitCallback([&] { exitHookRan = true; });
    director().runWithScene(a);
    // Without this the test would keep the old scene alive past its replacement.
    a.reset();
    director().skipExitOfReplacedScene();
    director().replaceScene(Node::create<RecordingScene>("B", log));
    director().stepFrames(1);
    EXPECT_FALSE(exitHookRan);
    EXPECT_EQ(log, (std::vector<std::string>{"enter B"}));
}

TEST_F(DirectorTest, AnExceptionInACallbackReachesTheHandlerAndTheNextFrameRuns) {
    runScene();
    int hookCalls = 0;
    director().setUpdateHook([&](float) {
        ++hookCalls;
        // Only the first frame throws. The timer below still reaches 3, so the failing frame ran
        // its timers as well.
        if (hookCalls == 1) throw std::runtime_error("boom in hook");
    });
    int timerCalls = 0;
    director().scheduler().schedule([&](float) { ++timerCalls; }, nullptr, 0, Scheduler::kRepeatForever, 0, "t");
    director().stepFrames(3);
    EXPECT_EQ(hookCalls, 3);
    EXPECT_EQ(timerCalls, 3);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("boom in hook"), std::string::npos);
}

TEST_F(DirectorTest, TimeScaleSlowsTimersAndHookTime) {
    runScene();
    float seen = 0;
    director().setUpdateHook([&](float dt) { seen += dt; });
    director().setTimeScale(0.5f);
    director().stepFrames(60);
    // 60 frames of 1/60 s are one second, halved by the scale.
    EXPECT_NEAR(seen, 0.5f, 1e-3);
}

TEST_F(DirectorTest, FrameEndCallsRunAfterTimersAndMayQueueMore) {
    runScene();
    std::vector<std::string> order;
    director().scheduler().scheduleOnce(
        [&](float) {
            order.push_back("timer");
            director().callAtFrameEnd([&] {
                order.push_back("end 1");
                director().callAtFrameEnd([&] { order.push_back("end 2"); });
            });
        },
        nullptr, 0, "t");
    // A single frame runs all three: a call queued while the end calls are running still belongs
    // to the same frame.
    director().stepFrames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"timer", "end 1", "end 2"}));
}

TEST_F(DirectorTest, DroppingFrameEndCallsStopsTheRunningBatchAndKeepsLaterOnes) {
    runScene();
    std::vector<std::string> order;
    // The drop clears what was queued before it, both the rest of the running batch and the call
    // added a line earlier. A call queued after the drop survives.
    director().callAtFrameEnd([&] {
        order.push_back("drops");
        director().callAtFrameEnd([&] { order.push_back("queued before the drop"); });
        director().dropFrameEndCalls();
        director().callAtFrameEnd([&] { order.push_back("queued after the drop"); });
    });
    director().callAtFrameEnd([&] { order.push_back("rest of the batch"); });
    // Two frames, so that a dropped call which was only put off would show up.
    director().stepFrames(2);
    EXPECT_EQ(order, (std::vector<std::string>{"drops", "queued after the drop"}));
}

struct Fitting {
    float w, h, visibleWidth;
};
// Width is 1536 * w / h: 1536 * 1024 / 768 = 2048, and a square frame gives 1536. The height stays
// 1536 throughout.
TEST_F(DirectorTest, VisibleWidthFollowsTheAspectRatioAtFixedHeight) {
    for (auto c : {Fitting{1024, 768, 2048}, Fitting{1920, 1080, 2730.6667f}, Fitting{2400, 1080, 3413.3333f},
                   Fitting{1536, 1536, 1536}}) {
        director().screen().frameSize = {c.w, c.h};
        EXPECT_NEAR(director().getVisibleSize().width, c.visibleWidth, 0.01) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(director().getVisibleSize().height, 1536);
    }
    director().screen().frameSize = {1024, 768};
    // Frame pixels count down from the top and design units up from the bottom, so pixel row 0
    // lands at 1536.
    Vec2 p = director().screen().frameToDesign({0, 0});  // top-left pixel
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_FLOAT_EQ(p.y, 1536);
}

}  // namespace
