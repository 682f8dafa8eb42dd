/*
 * Plays timed actions and the composites built from them on nodes of a running scene, and checks
 * positions, angles, colours and call times at chosen moments. The fixture adds nodes at (10, 20);
 * a test runs an action on one of them, then advances the director in quarter seconds with steps
 * or at 60 fps with framesUntil. An action's first step is its time 0, so n steps reach (n - 1) *
 * dt, and the step counts include that extra one. Recording actions write to a shared log, which
 * shows what a composite passes to its children.
 */
#include "engine/actions/interval_actions.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/instant_actions.h"
#include "engine/actions/support/action_test_support.h"
#include "support/engine_fixture.h"

using namespace engine;
using action_test::RecordingAction;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class IntervalActionsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        // The scene has to be set first, because addNode attaches the new node to it.
        node = addNode();
    }
    NodePtr addNode() {
        auto n = Node::create();
        // A start away from the origin tells relative moves from absolute ones: MoveBy {5, -5}
        // must end at (15, 15), not at (5, -5).
        n->setPosition(10, 20);
        scene->addChild(n);
        return n;
    }
    // The first step of an action shows its start; each later one moves it on by dt.
    void steps(int n, float dt = 0.25f) { director().stepFrames(n, dt); }
    // Runs frames at 60 fps until `done` holds (at most `limit` frames); returns how many ran.
    int framesUntil(const std::function<bool()>& done, int limit = 1000) {
        int n = 0;
        // The limit keeps a condition that never holds from hanging the test; the checks after the
        // loop then fail instead.
        while (!done() && n < limit) {
            director().stepFrames(1, kFrame);
            ++n;
        }
        return n;
    }

    std::shared_ptr<Scene> scene;
    NodePtr node;
};

// The tolerance is for points on the way, where interpolation rounds. End values of absolute moves
// are compared with EXPECT_EQ instead, since an action must land on its target exactly.
void expectPosition(const NodePtr& n, float x, float y, float tolerance = 1e-3f) {
    EXPECT_NEAR(n->getPositionX(), x, tolerance);
    EXPECT_NEAR(n->getPositionY(), y, tolerance);
}

// ---------------------------------------------------------------- end and inner values

TEST_F(IntervalActionsTest, EveryActionEndsExactlyOnItsValue) {
    // Each case builds its action through a function and checks the node through another, so one
    // loop can drive every kind of action through the same frames.
    struct Case {
        const char* name;
        std::function<FiniteActionPtr()> make;
        std::function<void(const Node&)> check;
    };
    const Case cases[] = {
        {"MoveTo",
         [] {
             return MoveTo::create(1, {100, 50});
         },
         [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(100, 50)); }},
        {"MoveBy",
         [] {
             return MoveBy::create(1, {5, -5});
         },
         [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(15, 15)); }},
        {"ScaleTo", [] { return ScaleTo::create(1, 0.3f, 3); },
         [](const Node& n) {
             EXPECT_EQ(n.getScaleX(), 0.3f);
             EXPECT_EQ(n.getScaleY(), 3.0f);
         }},
        {"ScaleBy", [] { return ScaleBy::create(1, 2, 0.5f); },
         [](const Node& n) {
             // Scaling multiplies the start scale of 2 set in the loop: 2 * 2 = 4 across and 2 *
             // 0.5 = 1 down.
             EXPECT_EQ(n.getScaleX(), 4.0f);
             EXPECT_EQ(n.getScaleY(), 1.0f);
         }},
        {"RotateBy", [] { return RotateBy::create(1, 450); },
         [](const Node& n) { EXPECT_EQ(n.getRotation(), 480.0f); }},
        {"RotateTo", [] { return RotateTo::create(1, 10); }, [](const Node& n) { EXPECT_EQ(n.getRotation(), 10.0f); }},
        {"FadeIn", [] { return FadeIn::create(1); }, [](const Node& n) { EXPECT_EQ(n.getOpacity(), 255); }},
        {"FadeOut", [] { return FadeOut::create(1); }, [](const Node& n) { EXPECT_EQ(n.getOpacity(), 0); }},
        {"FadeTo", [] { return FadeTo::create(1, 128); }, [](const Node& n) { EXPECT_EQ(n.getOpacity(), 128); }},
        {"TintTo", [] { return TintTo::create(1, 10, 20, 30); },
         [](const Node& n) {
             EXPECT_EQ(n.getColor(), (Color3B{10, 20, 30}));
         }},
        {"BezierBy",
         [] {
             return BezierBy::create(1, {{0, 100}, {100, 100}, {100, 0}});
         },
         [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(110, 20)); }},
        {"BezierTo",
         [] {
             return BezierTo::create(1, {{0, 0}, {50, 50}, {-40.3f, 7.1f}});
         },
         [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(-40.3f, 7.1f)); }},
        {"JumpBy",
         [] {
             return JumpBy::create(1, {30, 0}, 50, 3);
         },
         [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(40, 20)); }},
        {"JumpTo",
         [] {
             return JumpTo::create(1, {0.1f, 0.7f}, 50, 2);
         },
         [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(0.1f, 0.7f)); }},
        {"DelayTime", [] { return DelayTime::create(1); },
         [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(10, 20)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto n = addNode();
        // The start values differ from the defaults so that an action doing nothing is noticed.
        // FadeIn has to climb from 100 to 255, and RotateBy has to give 30 + 450 = 480, with the
        // whole turn kept.
        n->setScale(2, 2);
        n->setRotation(30);
        n->setOpacity(100);
        n->runAction(c.make());
        steps(4);  // t = 0, 0.25, 0.5, 0.75
        // At 0.75 s the action must still be running. Quarters are exact in binary floating point,
        // so the next step lands on exactly 1 and not just short of it.
        EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
        steps(1);  // t = 1
        c.check(*n);
        steps(1);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(IntervalActionsTest, PathsPassThroughTheirCurvesOnTheWay) {
    auto bezier = addNode();
    auto jump = addNode();
    auto fade = addNode();
    auto tint = addNode();
    bezier->runAction(BezierBy::create(1, {{0, 100}, {100, 100}, {100, 0}}));
    jump->runAction(JumpBy::create(1, {40, 0}, 50, 2));
    fade->runAction(FadeTo::create(1, 0));
    tint->runAction(TintTo::create(1, 55, 155, 255));
    node->runAction(MoveTo::create(1, {110, 120}));

    steps(2);  // t = 0.25: the top of the first hop
    // A quarter of the way along 40 is 10, so x is 20. Two hops in one second put the first peak
    // at this moment, 50 above the start height of 20.
    expectPosition(jump, 20, 70);
    expectPosition(node, 35, 45);
    steps(1);  // t = 0.5
    // (1-t)^3 P0 + 3(1-t)^2 t P1 + 3(1-t) t^2 P2 + t^3 P3 at one half, from (10, 20).
    expectPosition(bezier, 10 + 50, 20 + 75);
    expectPosition(jump, 30, 20);  // landed between the two hops
    expectPosition(node, 60, 70);
    EXPECT_EQ(fade->getOpacity(), 128);  // 127.5 rounded
    // The tint starts from white, so halfway each channel is the mean of 255 and its target: (255
    // + 55) / 2 = 155, then 205 and 255.
    EXPECT_EQ(tint->getColor(), (Color3B{155, 205, 255}));
    // The curve function works in offsets from the start, so it gives (50, 75) here while the node
    // that began at (10, 20) stands at (60, 95).
    EXPECT_EQ(bezierPoint({{0, 100}, {100, 100}, {100, 0}}, 0.5f), Vec2(50, 75));
}

TEST_F(IntervalActionsTest, RotateToTakesTheShorterWayRound) {
    struct Case {
        float from, to, halfway;
    };
    const Case cases[] = {
        {350, 10, 360},     // 20 degrees forward across 0
        {10, 350, 0},       // 20 degrees back across 0
        {0, 180, 90},       // a half turn goes clockwise
        {720, 90, 765},     // whole turns in the start do not count
        {-170, 170, -180},  // across 180
        {0, 450, 45},       // nor in the target
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        auto n = addNode();
        n->setRotation(c.from);
        n->runAction(RotateTo::create(1, c.to));
        steps(3);
        // The halfway angle shows which way the turn goes, which the end value cannot. From 350 to
        // 10 it passes 360; the long way round would pass 180.
        EXPECT_NEAR(n->getRotation(), c.halfway, 1e-3f);
        steps(2);
        // The turn may run through 370 to get from 350 to 10, but the end has to be the angle as
        // it was given, so code that compares rotations finds 10.
        EXPECT_EQ(n->getRotation(), c.to);
    }
}

TEST_F(IntervalActionsTest, RelativeMovesStackWhileAbsoluteOnesReachTheirTarget) {
    // Two relative moves side by side add up.
    node->runAction(
        Spawn::create({MoveBy::create(1, {100, 0}), MoveBy::create(1, {0, 50}), JumpBy::create(1, {10, 0}, 30, 1)}));
    auto absolute = addNode();
    absolute->runAction(MoveTo::create(1, {100, 50}));
    auto relative = addNode();
    relative->runAction(MoveBy::create(1, {100, 0}));

    steps(3);
    // Someone else moves the nodes halfway.
    absolute->setPosition(500, 500);
    // Only y is changed from outside, by 1000. A relative move has to add its progress to where
    // the node is now; one that wrote start plus progress would throw this shift away.
    relative->setPosition(relative->getPositionX(), 1020);
    steps(2);

    // The sum is 10 + 100 + 10 = 120 across and 20 + 50 = 70 up. The hop height of 30 is gone
    // because the jump has landed by its end.
    expectPosition(node, 120, 70);
    EXPECT_EQ(absolute->getPosition(), Vec2(100, 50));
    expectPosition(relative, 110, 1020);  // the shift is kept, the move still adds its 100
}

// ---------------------------------------------------------------- Sequence

TEST_F(IntervalActionsTest, SequenceFiresCallsOnTheFrameTheirMomentIsReached) {
    std::vector<std::pair<std::string, uint64_t>> fired;
    auto mark = [&](std::string name) {
        // The name is captured by copy because mark returns long before the call fires. The list
        // and the director are captured by reference, as both outlive the action.
        return CallFunc::create(
            [&fired, &director = director(), name] { fired.emplace_back(name, director.frameCount()); });
    };
    node->runAction(Sequence::create(
        {mark("start"), DelayTime::create(0.5f), mark("half"), DelayTime::create(0.25f), mark("end")}));
    // The count is read before any frame runs, so the first step falls on the next one. Every
    // expected frame below is an offset from it.
    const uint64_t first = director().frameCount() + 1;  // the frame of the first step (time 0)

    framesUntil([&] { return node->getNumberOfRunningActions() == 0; });

    // 0.5 s after the first step is 30 frames at 60 fps, 0.75 s is 45.
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0], (std::pair<std::string, uint64_t>{"start", first}));
    EXPECT_EQ(fired[1], (std::pair<std::string, uint64_t>{"half", first + 30}));
    EXPECT_EQ(fired[2], (std::pair<std::string, uint64_t>{"end", first + 45}));
}

TEST_F(IntervalActionsTest, SequenceBringsEveryActionToItsEndEvenWhenAFrameSkipsPastIt) {
    auto a = std::make_shared<RecordingAction::Log>();
    auto b = std::make_shared<RecordingAction::Log>();
    auto c = std::make_shared<RecordingAction::Log>();
    node->runAction(Sequence::create(
        {RecordingAction::create(0.1f, a), RecordingAction::create(0.1f, b), RecordingAction::create(0.1f, c)}));
    steps(1);
    // Starting hands down a fraction of 0, so an action can show its start state before any time
    // has passed.
    EXPECT_EQ(a->updates, (std::vector<float>{0}));
    EXPECT_EQ(b->starts, 0);  // starts only when its turn comes
    steps(1, 10.0f);          // one long frame
    for (auto* log : {a.get(), b.get(), c.get()}) {
        // The long frame covers far more than the 0.3 s of the whole sequence, yet each child
        // still gets a start, a final update of 1 and a stop, exactly once. Skipping any of these
        // would leave a node short of its end value or a child never stopped.
        EXPECT_EQ(log->starts, 1);
        EXPECT_TRUE(log->reachedEnd());
        EXPECT_EQ(log->stops, 1);
    }
}

TEST_F(IntervalActionsTest, SequenceStartsEachActionFromWhereTheOneBeforeLeftTheNode) {
    // Each child has to read its start state when its turn comes, not when the sequence is
    // started. Otherwise the second move would rise from (10, 20) instead of (100, 0), and the
    // last one would ignore the placing at (1, 2).
    node->runAction(Sequence::create({MoveTo::create(0.5f, {100, 0}), MoveBy::create(0.5f, {0, 10}),
                                      ScaleTo::create(0, 3), Place::create({1, 2}), MoveBy::create(0.5f, {1, 1})}));
    steps(3);  // t = 0.5 s: the first move is done, the second starts at once
    expectPosition(node, 100, 0);
    steps(1);
    expectPosition(node, 100, 5);
    steps(1);  // t = 1 s: the second move ends, the scale and the placing come at the same moment
    EXPECT_EQ(node->getScaleX(), 3.0f);
    expectPosition(node, 1, 2);
    steps(2);
    // The last move began at (1, 2) with no time used, so half a second later it has added its
    // whole (1, 1).
    expectPosition(node, 2, 3);
}

TEST_F(IntervalActionsTest, NestedSpawnRepeatAndSequenceKeepExactTimes) {
    std::vector<std::pair<std::string, uint64_t>> fired;
    auto mark = [&](std::string name) {
        return CallFunc::create(
            [&fired, &director = director(), name] { fired.emplace_back(name, director.frameCount()); });
    };
    // This child lasts 0.5 s and the sequence beside it 0.25 s; the spawn is as long as the longer
    // one, so the repeat begins at 0.5 s.
    auto longest = std::make_shared<RecordingAction::Log>();
    node->runAction(Sequence::create({
        Spawn::create(
            {RecordingAction::create(0.5f, longest), Sequence::create({DelayTime::create(0.25f), mark("a")})}),
        Repeat::create(Sequence::create({DelayTime::create(0.25f), mark("r")}), 2),
        mark("end"),
    }));
    const uint64_t first = director().frameCount() + 1;
    framesUntil([&] { return node->getNumberOfRunningActions() == 0; });

    using Fired = std::vector<std::pair<std::string, uint64_t>>;
    // In seconds the calls come at 0.25, 0.5 + 0.25 = 0.75, then 1.0. At frame 60 the second round
    // of the repeat ends and the closing call fires in the same frame, after it, so the order in
    // the list matters.
    EXPECT_EQ(fired, (Fired{{"a", first + 15}, {"r", first + 45}, {"r", first + 60}, {"end", first + 60}}));
    EXPECT_TRUE(longest->reachedEnd());
    EXPECT_EQ(longest->stops, 1);
}

TEST_F(IntervalActionsTest, SequenceSkipsEmptyEntriesAndReversesBackToTheStart) {
    // The empty entry adds neither a child nor time: two halves make a duration of 1 and two
    // actions remain. The skip is logged so that it does not pass unseen.
    auto seq = Sequence::create({MoveBy::create(0.5f, {100, 0}), nullptr, RotateBy::create(0.5f, 90)});
    EXPECT_TRUE(logged("skipped an empty action"));
    EXPECT_EQ(seq->getDuration(), 1.0f);
    EXPECT_EQ(seq->actions().size(), 2u);

    auto back = seq->reverse();
    ASSERT_TRUE(back);
    // Forward and back last one second each. Five steps reach the turning point at (110, 20) and
    // 90 degrees, and four more bring both values back to the start.
    node->runAction(Sequence::create({seq, back}));
    steps(5);
    expectPosition(node, 110, 20);
    EXPECT_EQ(node->getRotation(), 90.0f);
    steps(4);
    expectPosition(node, 10, 20);
    EXPECT_EQ(node->getRotation(), 0.0f);

    // A sequence with an action that has no reverse has none either.
    EXPECT_EQ(Sequence::create({MoveBy::create(1, {1, 1}), MoveTo::create(1, {0, 0})})->reverse(), nullptr);
}

TEST_F(IntervalActionsTest, ClonesRunOnTheirOwnAndReversesUndoTheirAction) {
    auto seq = Sequence::create({MoveBy::create(0.5f, {100, 0}), RotateBy::create(0.5f, 90)});
    auto other = addNode();
    node->runAction(seq);
    steps(2);
    // The clone must take its start from the node it runs on and keep its own elapsed time, though
    // the original is already 0.25 s in. Shared state would leave the two nodes in different
    // places.
    other->runAction(seq->clone());  // starts half a move later, from its own position
    steps(10);
    EXPECT_EQ(node->getPosition(), other->getPosition());
    EXPECT_EQ(node->getRotation(), other->getRotation());

    struct Case {
        const char* name;
        FiniteActionPtr action;
    };
    const Case cases[] = {
        {"MoveBy", MoveBy::create(1, {30, -40})},
        {"ScaleBy", ScaleBy::create(1, 4, 0.5f)},
        {"RotateBy", RotateBy::create(1, -75)},
        {"JumpBy", JumpBy::create(1, {30, 10}, 20, 2)},
        {"BezierBy", BezierBy::create(1, {{0, 40}, {60, 80}, {100, 10}})},
        {"Repeat", Repeat::create(MoveBy::create(0.25f, {3, 4}), 3)},
        {"Spawn", Spawn::create({MoveBy::create(1, {5, 5}), ScaleBy::create(0.5f, 2)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto n = addNode();
        // The reverse is made before the action has ever run, so it has to follow from the
        // parameters alone and not from a start position stored while running.
        auto back = c.action->reverse();
        ASSERT_TRUE(back);
        n->runAction(Sequence::create({c.action, back}));
        // Twelve steps reach 2.75 s, more than the longest pair, which takes 2 s; the three
        // repeated moves need only 0.75 s each way.
        steps(12);
        expectPosition(n, 10, 20);
        EXPECT_NEAR(n->getScaleX(), 1, 1e-5f);
        EXPECT_NEAR(n->getScaleY(), 1, 1e-5f);
        EXPECT_NEAR(n->getRotation(), 0, 1e-4f);
    }
    // A scale of zero cannot be undone.
    EXPECT_EQ(ScaleBy::create(1, 0)->reverse(), nullptr);
}

TEST_F(IntervalActionsTest, BezierReverseWalksTheSameCurveBack) {
    const BezierConfig curve{{0, 40}, {60, 80}, {100, 10}};
    auto reverse = BezierBy::create(1, curve)->reverse();
    node->setPosition(110, 30);  // the forward curve's end, from (10, 20)
    node->runAction(reverse);
    steps(2);  // t = 0.25 of the way back is t = 0.75 of the way there
    // At 0.75 the weights of the three points are 0.140625, 0.421875 and 0.421875, which gives the
    // offset (67.5, 43.59375). The node should therefore be near (77.5, 63.594).
    Vec2 expected = Vec2(10, 20) + bezierPoint(curve, 0.75f);
    expectPosition(node, expected.x, expected.y);
}

// ---------------------------------------------------------------- repeats and speed

TEST_F(IntervalActionsTest, RepeatRunsItsActionAfreshEachTime) {
    auto log = std::make_shared<RecordingAction::Log>();
    int calls = 0;
    // Each round moves on from where the last one ended, so three rounds of 10 give 10 + 30 = 40
    // after 1.5 s.
    node->runAction(Repeat::create(MoveBy::create(0.5f, {10, 0}), 3));
    auto other = addNode();
    other->runAction(Repeat::create(RecordingAction::create(0.5f, log), 3));
    auto instant = addNode();
    instant->runAction(Repeat::create(CallFunc::create([&] { ++calls; }), 3));

    steps(1);
    EXPECT_EQ(calls, 3);  // an instant action repeated takes no time at all
    steps(6);
    expectPosition(node, 40, 20);
    EXPECT_EQ(log->starts, 3);
    EXPECT_EQ(log->stops, 3);
    // Every round has to bring the child to exactly 1 before it restarts, even though the end of
    // one round and the start of the next share a frame.
    EXPECT_EQ(std::count(log->updates.begin(), log->updates.end(), 1.0f), 3);
    // A repeat needs something to play, so create gives back null and logs the reason; callers
    // have to expect a null result.
    EXPECT_EQ(Repeat::create(nullptr, 2), nullptr);
    EXPECT_TRUE(logged("Repeat: no action"));
}

TEST_F(IntervalActionsTest, RepeatForeverKeepsItsRhythmWhateverTheFrameLength) {
    int calls = 0;
    node->runAction(
        RepeatForever::create(Sequence::create({DelayTime::create(0.5f), CallFunc::create([&] { ++calls; })})));
    steps(1, 0.3f);
    steps(10, 0.3f);  // 3 s: the leftover of each frame counts toward the next run
    // 3 s hold six runs of 0.5 s. If the leftover were dropped, each run would need two frames of
    // 0.3 s and only five calls would come.
    EXPECT_EQ(calls, 6);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);

    auto spinner = addNode();
    spinner->runAction(RepeatForever::create(RotateBy::create(1, 360)));
    // The extra frame is the step at time 0. The remaining 150 frames at 60 fps are 2.5 turns, or
    // 900 degrees; the angle keeps growing and is not wrapped at 360.
    director().stepFrames(1 + 150, kFrame);  // 2.5 s
    EXPECT_NEAR(spinner->getRotation(), 900, 0.05f);
    director().stepFrames(600, kFrame);
    // The tolerance is wider here because rounding adds up over 600 more additions of a frame time
    // that is not exact in binary.
    EXPECT_NEAR(spinner->getRotation(), 900 + 3600, 0.5f);
    EXPECT_EQ(spinner->getNumberOfRunningActions(), 1u);
}

TEST_F(IntervalActionsTest, SpeedScalesTheTimeOfWhatItPlays) {
    auto fast = Speed::create(MoveBy::create(1, {100, 0}), 2);
    node->runAction(fast);
    auto slow = addNode();
    auto slowSpeed = Speed::create(MoveBy::create(1, {100, 0}), 1);
    slow->runAction(slowSpeed);
    int calls = 0;
    auto looping = addNode();
    looping->runAction(Speed::create(
        RepeatForever::create(Sequence::create({DelayTime::create(0.5f), CallFunc::create([&] { ++calls; })})), 2));

    steps(2);
    // The speed changes in the middle of a move and counts only for time still to come. The 25
    // covered in the first 0.25 s stays, and the next frame adds 100 * 0.25 * 0.5 = 12.5.
    slowSpeed->setSpeed(0.5f);
    steps(1);
    expectPosition(node, 110, 20);
    // At double speed the one-second move is over after 0.5 s of frame time, and the wrapper has
    // to finish along with it.
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    expectPosition(slow, 10 + 25 + 12.5f, 20);
    steps(1);
    EXPECT_EQ(calls, 3);  // after the first step, each frame of 0.25 s is a whole run of 0.5 s
    EXPECT_EQ(slowSpeed->getSpeed(), 0.5f);
}

TEST_F(IntervalActionsTest, ZeroDurationActionsFinishOnTheirFirstStep) {
    // With no duration, progress cannot be elapsed time divided by duration, which would be 0 / 0;
    // the action has to go straight to its end on the step at time 0.
    node->runAction(MoveTo::create(0, {5, 6}));
    steps(1);
    EXPECT_EQ(node->getPosition(), Vec2(5, 6));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// ---------------------------------------------------------------- running, stopping, pausing

TEST_F(IntervalActionsTest, StopByTagStopsOnlyThatAction) {
    auto move = MoveBy::create(1, {100, 0});
    move->setTag(1);
    auto turn = RotateBy::create(1, 100);
    turn->setTag(2);
    Action* raw = node->runAction(move);
    node->runAction(turn);
    // The pointer from runAction and the lookup by tag must name the same action, so running it
    // does not put a copy in its place.
    EXPECT_EQ(node->getActionByTag(1), raw);

    steps(3);
    node->stopActionByTag(1);
    steps(2);
    expectPosition(node, 60, 20);  // stays where it was stopped
    // The turn carries on to its full 100 degrees at 1 s, while the move stays at 10 + 50 = 60
    // from its stop at 0.5 s.
    EXPECT_EQ(node->getRotation(), 100.0f);
    EXPECT_EQ(node->getActionByTag(1), nullptr);
}

TEST_F(IntervalActionsTest, StoppingASequenceStopsItsRunningActionAndNothingLaterFires) {
    auto log = std::make_shared<RecordingAction::Log>();
    bool fired = false;
    node->runAction(Sequence::create({RecordingAction::create(1, log), CallFunc::create([&] { fired = true; })}));
    steps(2);
    node->stopAllActions();
    // Stopping the outer sequence has to reach the child that is running, or the child would miss
    // its chance to clean up.
    EXPECT_EQ(log->stops, 1);
    steps(10);
    EXPECT_FALSE(fired);
    // The two updates are the ones at 0 and 0.25 s; the ten frames after the stop must add none.
    EXPECT_EQ(log->updates.size(), 2u);
}

TEST_F(IntervalActionsTest, ActionsWaitWhileTheirNodeIsPausedOrOffScreen) {
    node->runAction(MoveBy::create(1, {100, 0}));
    steps(2);  // t = 0.25
    node->pause();
    steps(10);
    expectPosition(node, 35, 20);
    node->resume();
    steps(2);  // t = 0.75: the paused frames did not count
    expectPosition(node, 85, 20);

    auto offScreen = Node::create();
    // An action may be given to a node outside the scene. Its clock stands still until the node
    // joins, so the first step after addChild is its time 0 and three steps give half the move.
    offScreen->runAction(MoveBy::create(1, {100, 0}));
    steps(5);
    EXPECT_EQ(offScreen->getPosition(), Vec2(0, 0));
    scene->addChild(offScreen);
    steps(3);
    expectPosition(offScreen, 50, 0);
}

TEST_F(IntervalActionsTest, AThrowingCallReachesTheErrorHandlerAndTheFrameGoesOn) {
    bool after = false;
    node->runAction(Sequence::create({CallFunc::create([] { throw std::runtime_error("broken callback"); }),
                                      CallFunc::create([&] { after = true; })}));
    auto other = addNode();
    other->runAction(MoveBy::create(0.25f, {100, 0}));
    steps(2);
    // The exception must not leave the frame loop. It arrives once in the fixture's error list,
    // with both the place and the message, while the sequence goes on to its next call and the
    // other node still moves.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("action callback"), std::string::npos);
    EXPECT_NE(errors[0].find("broken callback"), std::string::npos);
    EXPECT_TRUE(after);
    expectPosition(other, 110, 20);
}

TEST_F(IntervalActionsTest, ACallThatStopsOrRemovesItsNodeEndsTheSequenceSafely) {
    bool after = false;
    // This call stops the very sequence that is playing it, so the sequence has to notice on
    // return that it was stopped and leave the second call out.
    node->runAction(Sequence::create(
        {CallFunc::create([this] { node->stopAllActions(); }), CallFunc::create([&] { after = true; })}));
    steps(3);
    EXPECT_FALSE(after);

    // The node's only owner is its parent: removing it destroys it in the middle of its own sequence.
    auto doomed = addNode();
    NodeHandle handle = doomed->handle();
    bool afterRemoval = false;
    Node* raw = doomed.get();
    // The callback holds a plain pointer on purpose. A shared one would be owned by the node's own
    // action, keep the node alive past its removal and defeat the test.
    doomed->runAction(Sequence::create({DelayTime::create(0.25f), CallFunc::create([raw] { raw->removeFromParent(); }),
                                        CallFunc::create([&] { afterRemoval = true; })}));
    doomed.reset();
    steps(3);
    // The handle can be asked about after the node is gone, when the raw pointer must no longer be
    // used.
    EXPECT_FALSE(nodeExists(handle));
    EXPECT_FALSE(afterRemoval);
    // No entry may stay behind for either node, whether its actions were stopped or the node
    // itself was destroyed in mid-run.
    EXPECT_EQ(director().actionManager().totalActions(), 0u);
}

}  // namespace
