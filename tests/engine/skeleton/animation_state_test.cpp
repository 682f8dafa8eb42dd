/*
 * Steps an AnimationState frame by frame and compares its notifications with the frames at which
 * they are due. The fixture supplies the skeleton data, the step helper and the listener that
 * fills seen with pairs of text and frame number. A frame is 1/64 s, which a float holds exactly,
 * so summing steps adds no rounding error at these lengths. The expected numbers follow from two
 * animations: walk lasts 64 frames and sends step at 16, jump lasts 32 and sends land at its end.
 */
#include "engine/skeleton/animation_state.h"

#include <gtest/gtest.h>

#include "engine/skeleton/support/skeleton_fixture.h"

using engine::AnimationState;
using skeleton_test::kFrame;

namespace {

// Gives each test a new state with the recording listener already attached, so the start sent from
// inside setAnimation is noted too.
class AnimationStateTest : public skeleton_test::SkeletonTest {
protected:
    void SetUp() override {
        SkeletonTest::SetUp();
        state = std::make_unique<AnimationState>(data);
        listen(*state);
    }
    std::unique_ptr<AnimationState> state;
};

TEST_F(AnimationStateTest, LoopStartsAtOnceCompletesEveryLoopAndSendsItsEventEachTime) {
    auto entry = state->setAnimation(0, "walk", true);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(seen, (std::vector<Seen>{{"start walk", 0}}));  // before any frame
    // Two loops of 64 frames: the event at 16 comes again at 64 + 16 = 80. trackTime does not wrap
    // with the loop but grows to 128 / 64 = 2 s.
    step(*state, 128);
    EXPECT_EQ(seen, (std::vector<Seen>{{"start walk", 0},
                                       {"event walk step", 16},
                                       {"complete walk", 64},
                                       {"event walk step", 80},
                                       {"complete walk", 128}}));
    EXPECT_EQ(state->getCurrent(0), entry);
    EXPECT_TRUE(entry->loop);
    EXPECT_FLOAT_EQ(entry->trackTime, 2.0f);
}

TEST_F(AnimationStateTest, PlayOnceCompletesOnceAndHoldsItsLastPose) {
    auto entry = state->setAnimation(0, "jump", false);
    // The land event lies on the last frame, 32, and is sent before complete in that same step.
    step(*state, 32);
    EXPECT_EQ(seen, (std::vector<Seen>{{"start jump", 0}, {"event jump land", 32}, {"complete jump", 32}}));
    step(*state, 100);
    EXPECT_EQ(seen.size(), 3u) << "nothing more while it holds";
    EXPECT_EQ(state->getCurrent(0), entry) << "still the track's entry";
    EXPECT_TRUE(entry->isComplete());
    // 100 frames past the end, the entry's animation time still yields the final pose.
    auto pose = entry->animation->poseAt(entry->animationTime());
    EXPECT_EQ(pose.frame, 1);
    EXPECT_FLOAT_EQ(pose.scale, 2.0f);
    EXPECT_FLOAT_EQ(pose.rotation, 90.0f);
}

TEST_F(AnimationStateTest, QueuedEntriesStartWhenTheirDelayIsDue) {
    struct Case {
        const char* name;
        bool firstLoops;
        float delay;
        int startFrame;  // of the queued "idle"
    };
    // A delay of zero or less counts from the end of the entry before, which for a loop is the end
    // of its first play: 32 or 64 frames for 0, and 32 - 16 = 16 for -0.25 s. A positive delay
    // counts from that entry's start, so 0.75 s gives 48 although walk lasts 64.
    const Case cases[] = {
        {"after a play-once ends", false, 0, 32},
        {"after a loop's first play", true, 0, 64},
        {"earlier by a negative delay", false, -0.25f, 16},
        {"a positive delay counts from the previous start", true, 0.75f, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        // The counter belongs to the fixture and outlives a case, so it is reset along with seen;
        // recorded frames then count from the start of this case.
        frame = 0;
        AnimationState s(data);
        listen(s);
        s.setAnimation(0, c.firstLoops ? "walk" : "jump", c.firstLoops);
        auto idle = s.addAnimation(0, "idle", false, c.delay);
        ASSERT_NE(idle, nullptr);
        EXPECT_EQ(s.getQueue(0).size(), 1u);
        // 70 steps go past the latest start, 64, so the switch has happened in all four cases.
        step(s, 70);
        std::string first = c.firstLoops ? "walk" : "jump";
        // Keeps only the switch itself: end of the first entry, then start of idle, both in the
        // same frame.
        std::vector<Seen> switches;
        for (const auto& e : seen)
            if (e.what == "end " + first || e.what == "start idle") switches.push_back(e);
        EXPECT_EQ(switches, (std::vector<Seen>{{"end " + first, c.startFrame}, {"start idle", c.startFrame}}));
        EXPECT_EQ(s.getCurrent(0), idle);
        EXPECT_TRUE(s.getQueue(0).empty());
        // the time past the switch belongs to the new entry
        EXPECT_FLOAT_EQ(idle->trackTime, (70 - c.startFrame) * kFrame);
    }
}

TEST_F(AnimationStateTest, AChainPlaysInOrderAndOnAnEmptyTrackTheDelayCountsFromTheCall) {
    // Nothing precedes jump on this track, so 0.25 s from the call is frame 16. Jump ends at 16 +
    // 32 = 48, walk starts in that same frame, and its first play ends at 48 + 64 = 112.
    state->addAnimation(1, "jump", false, 0.25f);
    state->addAnimation(1, "walk", true, 0);
    EXPECT_EQ(state->getCurrent(1), nullptr);
    step(*state, 16 + 32 + 64);
    EXPECT_EQ(seen, (std::vector<Seen>{{"start jump", 16},
                                       {"event jump land", 48},
                                       {"complete jump", 48},
                                       {"end jump", 48},
                                       {"start walk", 48},
                                       {"event walk step", 64},
                                       {"complete walk", 112}}));
    EXPECT_EQ(state->getCurrent(1)->animationName, "walk");
    EXPECT_EQ(state->getCurrent(0), nullptr) << "tracks are apart";
}

TEST_F(AnimationStateTest, SetAnimationReplacesTheEntryAndDropsTheQueue) {
    state->setAnimation(0, "walk", true);
    state->addAnimation(0, "jump", false, 0);
    step(*state, 8);
    // The call itself sends end for the old entry and then start for the new one, without waiting
    // for a step.
    state->setAnimation(0, "idle", true);
    EXPECT_EQ(seen, (std::vector<Seen>{{"start walk", 0}, {"end walk", 8}, {"start idle", 8}}));
    EXPECT_TRUE(state->getQueue(0).empty());
    // Long enough to pass frame 64, where the queued jump would have started after walk's first
    // play.
    step(*state, 200);
    EXPECT_EQ(state->getCurrent(0)->animationName, "idle") << "the dropped jump never comes";
}

TEST_F(AnimationStateTest, AMixFadesTheOldEntryOutWhileItKeepsMoving) {
    // 0.25 s is 16 frames, so 8 steps after the switch the alpha is 8 / 16 = 0.5, and after 16 it
    // is 1 and the old entry is let go.
    state->setMix("walk", "jump", 0.25f);
    EXPECT_FLOAT_EQ(state->getMix("walk", "jump"), 0.25f);
    EXPECT_FLOAT_EQ(state->getMix("jump", "walk"), 0.0f) << "a mix has a direction";
    auto walk = state->setAnimation(0, "walk", true);
    step(*state, 8);
    auto jump = state->setAnimation(0, "jump", false);
    EXPECT_EQ(state->getMixingFrom(0), walk);
    EXPECT_FLOAT_EQ(jump->mixAlpha(), 0.0f);
    step(*state, 8);
    EXPECT_FLOAT_EQ(jump->mixAlpha(), 0.5f);
    // At 16 frames walk stands on its step event, which makes the check at the end of this test
    // meaningful.
    EXPECT_FLOAT_EQ(walk->trackTime, 16 * kFrame) << "the outgoing entry keeps moving";
    step(*state, 8);
    EXPECT_EQ(state->getMixingFrom(0), nullptr);
    EXPECT_FLOAT_EQ(jump->mixAlpha(), 1.0f);
    for (const auto& e : seen) EXPECT_NE(e.what, "event walk step") << "a fading entry sends nothing";
}

TEST_F(AnimationStateTest, AQueuedEntryWithAMixStartsEarlySoTheMixEndsOnTime) {
    state->setMix("jump", "idle", 0.125f);
    state->setAnimation(0, "jump", false);
    state->addAnimation(0, "idle", true, 0);
    // 0.125 s is 8 frames, so idle starts at 32 - 8 = 24 and the mix is over at 32, when jump
    // ends. The step that makes the switch leaves idle at time 0.
    step(*state, 24);
    EXPECT_EQ(state->getCurrent(0)->animationName, "idle");
    EXPECT_EQ(state->getCurrent(0)->trackTime, 0.0f);
    EXPECT_NE(state->getMixingFrom(0), nullptr);
}

TEST_F(AnimationStateTest, ListenersMayChangeTheStateAndHearAboutItInOrder) {
    // Replaces the recording listener from SetUp. This one ignores skeleton events, so jump's land
    // is absent from the expected list.
    state->setListener(
        [this](engine::TrackEventType type, const engine::TrackEntryPtr& e, const engine::SkeletonEventData*) {
            if (type == engine::TrackEventType::Complete) {
                note("complete " + e->animationName);
                // Changes the track from inside a notification; the end of jump and the start of
                // walk must still be heard, after the complete that caused them.
                state->setAnimation(0, "walk", true);
            } else if (type == engine::TrackEventType::Start) {
                note("start " + e->animationName);
            } else if (type == engine::TrackEventType::End) {
                note("end " + e->animationName);
            }
        });
    state->setAnimation(0, "jump", false);
    // Stops before walk's own complete, which would set walk again.
    step(*state, 32);
    EXPECT_EQ(seen,
              (std::vector<Seen>{{"start jump", 0}, {"complete jump", 32}, {"end jump", 32}, {"start walk", 32}}));
}

TEST_F(AnimationStateTest, AThrowingListenerIsReportedAndTheRestGoOn) {
    int calls = 0;
    // Throws on every call. The later notifications are counted too, so one throw must not stop
    // the next from being sent, and each throw is reported once.
    state->setListener([&](engine::TrackEventType, const engine::TrackEntryPtr&, const engine::SkeletonEventData*) {
        ++calls;
        throw std::runtime_error("listener fault");
    });
    state->setAnimation(0, "jump", false);
    step(*state, 32);
    EXPECT_EQ(calls, 3);  // start, the event, complete
    EXPECT_EQ(errors.size(), 3u);
}

TEST_F(AnimationStateTest, ClearTrackEndsTheEntry) {
    state->setAnimation(2, "walk", true);
    // Clearing sends end at once, so both notes carry frame 0 without any step.
    state->clearTrack(2);
    EXPECT_EQ(seen, (std::vector<Seen>{{"start walk", 0}, {"end walk", 0}}));
    EXPECT_EQ(state->getCurrent(2), nullptr);
    state->setAnimation(0, "walk", true);
    state->setAnimation(1, "idle", true);
    seen.clear();
    // The ends come in track order, 0 before 1.
    state->clearTracks();
    EXPECT_EQ(seen, (std::vector<Seen>{{"end walk", 0}, {"end idle", 0}}));
}

TEST_F(AnimationStateTest, UnknownNamesAndTracksOutOfRangeChangeNothing) {
    state->setAnimation(0, "walk", true);
    EXPECT_EQ(state->setAnimation(0, "fly", true), nullptr);
    EXPECT_EQ(state->addAnimation(0, "", true, 0), nullptr);
    EXPECT_EQ(state->setAnimation(-1, "walk", true), nullptr);
    // kMaxTracks is itself out of range, one past the last valid index. The refused calls neither
    // replace walk nor add a track, as the checks below show.
    EXPECT_EQ(state->setAnimation(AnimationState::kMaxTracks, "walk", true), nullptr);
    EXPECT_EQ(state->getCurrent(0)->animationName, "walk");
    EXPECT_EQ(state->trackCount(), 1);
    EXPECT_TRUE(logged("has no animation \"fly\""));
    EXPECT_TRUE(logged("track -1 is out of range"));
}

TEST_F(AnimationStateTest, AHugeStepOverAShortLoopStaysBounded) {
    state->setAnimation(0, "jump", true);
    // One step of 10000 s over a loop of 0.5 s spans 20000 plays. The complete notifications must
    // stay within 101 instead of one per play, while trackTime still takes the whole step.
    state->update(10000.0f);
    int completes = 0;
    for (const auto& e : seen) completes += e.what == "complete jump";
    EXPECT_LE(completes, 101);
    EXPECT_GE(completes, 1);
    EXPECT_FLOAT_EQ(state->getCurrent(0)->trackTime, 10000.0f);
}

}  // namespace
