/*
 * Checks frame animations, the action that plays them and the cache that names them, using a
 * sprite that records every frame it is told to show. The fixture empties the shared cache before
 * and after each test and puts that sprite in a running scene. Tests then step the director at 60
 * fps and read the recorded frames, the current frame or the number of running actions. The first
 * step after runAction starts the action at time zero, so a frame due after n steps shows up at
 * index n.
 */
#include "engine/actions/animation.h"

#include <string>
#include <vector>

#include "engine/actions/interval_actions.h"
#include "engine/actions/support/action_test_support.h"
#include "support/engine_fixture.h"

using namespace engine;
using action_test::FrameNode;
using Frames = std::vector<std::string>;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class AnimationTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AnimationCache::instance().purge();
        scene = runScene();
        sprite = Node::create<FrameNode>();
        scene->addChild(sprite);
    }
    void TearDown() override {
        AnimationCache::instance().purge();
        EngineTest::TearDown();
    }
    // Steps at 60 fps and notes, for every frame change, the frame count since the first step.
    std::vector<std::pair<int, std::string>> play(int frames) {
        // Only changes made during this call are reported, and the index starts at 0 on each call.
        // The inner loop gives several changes in one step the same index.
        std::vector<std::pair<int, std::string>> changes;
        size_t seen = sprite->shown.size();
        for (int i = 0; i < frames; ++i) {
            director().stepFrames(1, kFrame);
            for (; seen < sprite->shown.size(); ++seen) changes.emplace_back(i, sprite->shown[seen]);
        }
        return changes;
    }

    std::shared_ptr<Scene> scene;
    std::shared_ptr<FrameNode> sprite;
};

TEST_F(AnimationTest, FramesChangeOnTheFrameTheirDelayIsUpAcrossEveryLoop) {
    // Three frames of 0.1 s make 0.3 s for one loop, which is what the animation reports; the
    // action made from it reports both loops, 0.6 s. That is 36 steps, so the 40 played below run
    // past the end.
    auto animation = Animation::create({"a.png", "b.png", "c.png"}, 0.1f, 2);
    EXPECT_NEAR(animation->getDuration(), 0.3f, 1e-6f);
    auto animate = Animate::create(animation);
    EXPECT_NEAR(animate->getDuration(), 0.6f, 1e-6f);
    sprite->runAction(animate);

    auto changes = play(40);
    // 0.1 s is six frames at 60 fps.
    using Changes = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(changes,
              (Changes{{0, "a.png"}, {6, "b.png"}, {12, "c.png"}, {18, "a.png"}, {24, "b.png"}, {30, "c.png"}}));
    EXPECT_EQ(sprite->spriteFrameName(), "c.png");  // ends on the last frame
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
}

TEST_F(AnimationTest, RestoreOriginalFrameBringsBackWhatWasShownBefore) {
    auto animation = Animation::create({"a.png", "b.png"}, 0.1f);
    animation->setRestoreOriginalFrame(true);
    sprite->runAction(Animate::create(animation));
    // Five steps reach 4/60 s, still short of the 0.1 s at which b.png is due. The 20 after that
    // pass the end at 0.2 s.
    play(5);
    EXPECT_EQ(sprite->spriteFrameName(), "a.png");
    play(20);
    EXPECT_EQ(sprite->spriteFrameName(), "idle.png");

    // Stopping half way restores it too.
    sprite->runAction(Animate::create(animation));
    // Eight steps reach 7/60 s, one step after the change to b.png, so the stop comes while the
    // second frame shows.
    play(8);
    EXPECT_EQ(sprite->spriteFrameName(), "b.png");
    sprite->stopAllActions();
    EXPECT_EQ(sprite->spriteFrameName(), "idle.png");
}

TEST_F(AnimationTest, ASpriteDestroyedWhileItsAnimationRunsIsNotTouchedAnymore) {
    auto animation = Animation::create({"a.png", "b.png"}, 0.1f);
    animation->setRestoreOriginalFrame(true);
    sprite->runAction(Animate::create(animation));
    play(3);
    // Dropped without cleanup: the animation stops while the sprite is being destroyed.
    scene->removeChild(sprite, false);
    // The scene has already let go of the sprite, so dropping this pointer destroys it. With
    // restoring switched on, stopping the animation must not write the old frame back to a node in
    // the middle of its destruction.
    sprite.reset();
    EXPECT_EQ(director().actionManager().totalActions(), 0u);
}

TEST_F(AnimationTest, AnEndlessAnimationKeepsLooping) {
    sprite->runAction(RepeatForever::create(Animate::create(Animation::create({"x1.png", "x2.png"}, 0.25f))));
    // Each frame lasts 15 steps, so changes fall at 0, 15 and so on up to 180. The last is the
    // twelfth after the first, an even number, which makes it x1.png again.
    auto changes = play(1 + 60 * 3);  // 3 s: twelve frame changes of 0.25 s each after the first
    EXPECT_EQ(changes.size(), 13u);
    EXPECT_EQ(changes.back(), (std::pair<int, std::string>{180, "x1.png"}));
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 1u);
}

TEST_F(AnimationTest, ReverseAndCloneAndLaterChangesToTheAnimation) {
    auto animation = Animation::create({"a.png", "b.png", "c.png"}, 0.1f);
    auto forward = Animate::create(animation);
    animation->addSpriteFrameName("d.png");  // a running or made play keeps the frames it was made with
    sprite->runAction(Sequence::create({forward, forward->reverse(), cloneFinite(*forward)}));
    play(120);
    // Every play shows its own first frame, so c.png and a.png appear twice in a row where two
    // plays meet. The late d.png turns up in none of them, the reverse and the clone included.
    // Nine frames of six steps need 54 of the 120 steps.
    EXPECT_EQ(sprite->shown, (Frames{"a.png", "b.png", "c.png", "c.png", "b.png", "a.png", "a.png", "b.png", "c.png"}));
}

TEST_F(AnimationTest, ANodeThatShowsNoFramesIsLeftAloneAndLoggedOnce) {
    auto plain = Node::create();
    scene->addChild(plain);
    plain->setName("plain");
    plain->runAction(RepeatForever::create(Animate::create(Animation::create({"a.png"}, 0.1f))));
    // In these 60 steps the animation loops nine times and is in its tenth, so a message per loop
    // or per frame would push the count above one.
    director().stepFrames(60, kFrame);
    int lines = 0;
    for (auto& l : logLines)
        if (l.find("plain") != std::string::npos && l.find("Animate") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(Animate::create(nullptr), nullptr);
}

TEST_F(AnimationTest, TheCacheKeepsAnimationsByNameUntilRemovedOrPurged) {
    auto& cache = AnimationCache::instance();
    auto first = Animation::create({"a.png"}, 0.1f);
    auto second = Animation::create({"b.png"}, 0.1f);
    cache.addAnimation("theme_load", first);
    EXPECT_EQ(cache.getAnimation("theme_load"), first);
    EXPECT_EQ(cache.getAnimation("missing"), nullptr);
    cache.addAnimation("theme_load", second);  // a new one under the same name replaces the old
    EXPECT_EQ(cache.getAnimation("theme_load"), second);
    cache.addAnimation("other", nullptr);
    EXPECT_EQ(cache.getAnimation("other"), nullptr);
    EXPECT_TRUE(logged("no animation given for 'other'"));

    cache.addAnimation("theme_load_bg", first);
    cache.removeAnimation("theme_load");
    EXPECT_EQ(cache.getAnimation("theme_load"), nullptr);
    // Only theme_load_bg is left: the null given for "other" was logged and not stored.
    EXPECT_EQ(cache.size(), 1u);

    // A play already made keeps its frames after the purge.
    sprite->runAction(Animate::create(cache.getAnimation("theme_load_bg")));
    cache.purge();
    EXPECT_EQ(cache.size(), 0u);
    play(2);
    EXPECT_EQ(sprite->spriteFrameName(), "a.png");
}

TEST_F(AnimationTest, LoopsBelowOneCountAsOne) {
    auto animation = Animation::create({"a.png", "b.png"}, 0.1f, 0);
    // Zero is raised to one both on creation and in the setter, so the play lasts 2 * 0.1 s and
    // not zero.
    EXPECT_EQ(animation->getLoops(), 1u);
    animation->setLoops(0);
    EXPECT_EQ(animation->getLoops(), 1u);
    EXPECT_NEAR(Animate::create(animation)->getDuration(), 0.2f, 1e-6f);
}

}  // namespace
