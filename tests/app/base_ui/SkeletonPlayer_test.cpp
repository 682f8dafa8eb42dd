/*
 * Runs a SkeletonPlayer inside a live scene and checks track playback, notifications, skins and
 * the delayed finish call. A test fills SkeletonParams and hands it to play, which creates the
 * container and attaches it to the scene; results are then read from the skeleton, the log or the
 * shared list of calls. Time advances through stepFrames, so the queued animations, the keyed
 * event and the finish callback depend on how many frames a test steps before it looks.
 */
#include "app/base_ui/SkeletonPlayer.h"

#include <string>
#include <vector>

#include "engine/skeleton/skeleton_animation.h"
#include "support/kit_fixture.h"

namespace {

using base_ui::SkeletonParams;
using base_ui::SkeletonPlayer;

class SkeletonPlayerTest : public testing_support::KitTest {
protected:
    void SetUp() override {
        // The base SetUp creates the scene that play attaches containers to, so it has to come
        // first.
        KitTest::SetUp();
        engine::FileUtils::instance().setSearchPaths({LUMATIDE_TEST_GENERATED_ASSET_DIR, LUMATIDE_TEST_ASSET_DIR});
    }
    // The returned handle is a second reference beside the one the scene holds. A test that wants
    // the container gone must remove it from its parent and reset the handle too.
    engine::NodePtr play(SkeletonPlayer& player, const SkeletonParams& p) {
        auto container = player.create(p);
        scene->addChild(container);
        return container;
    }
    // Notifications in the order they arrive, each written as kind:parameter, for example
    // "start:s".
    std::vector<std::string> calls;
};

TEST_F(SkeletonPlayerTest, OneAnimationPlaysOnItsTrackAndAnEmptyNamePlaysNothing) {
    SkeletonPlayer player;
    auto p = SkeletonParams::create();
    p.Scale = 1.5f;
    play(player, p);
    ASSERT_TRUE(player.skeleton());
    EXPECT_EQ(player.skeleton()->getCurrentAnimationName(0), "animation");
    EXPECT_TRUE(player.skeleton()->isCurrentLooping(0));
    EXPECT_FLOAT_EQ(player.skeleton()->getScale(), 1.5f);

    player.setAnimation(0, "walk", false);
    EXPECT_EQ(player.skeleton()->getCurrentAnimationName(0), "walk");
    EXPECT_FALSE(player.skeleton()->isCurrentLooping(0));
    // Neither call may replace walk: the first gives no track and the second gives no animation
    // name.
    player.setAnimation(std::nullopt, "jump", true);
    player.setAnimation(0, "", true);
    EXPECT_EQ(player.skeleton()->getCurrentAnimationName(0), "walk");

    SkeletonPlayer quiet;
    p.curAni = "";
    play(quiet, p);
    EXPECT_EQ(quiet.skeleton()->getCurrentAnimationName(0), "");

    SkeletonPlayer noChain;
    p = SkeletonParams::create();
    p.aniType = true;
    // Fresh parameters still name the default animation that the first player ran, but in chain
    // mode a missing sequence starts nothing and queues nothing.
    p.aniSeq.reset();
    play(noChain, p);
    EXPECT_EQ(noChain.skeleton()->getCurrentAnimationName(0), "");
    EXPECT_TRUE(noChain.skeleton()->state().getQueue(0).empty());
}

TEST_F(SkeletonPlayerTest, TheDefaultChainMixesAndQueuesJumpThenWalk) {
    SkeletonPlayer player;
    auto p = SkeletonParams::create();
    p.aniType = true;
    play(player, p);
    const auto& skeleton = *player.skeleton();
    EXPECT_FLOAT_EQ(skeleton.state().getMix("walk", "jump"), 0.2f);
    EXPECT_FLOAT_EQ(skeleton.state().getMix("jump", "walk"), 0.2f);
    const auto queue = skeleton.state().getQueue(0);
    // Fatal on purpose, because the lines below index both queue entries.
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0]->animationName, "jump");
    EXPECT_FALSE(queue[0]->loop);
    EXPECT_FLOAT_EQ(queue[0]->delay, 1);
    EXPECT_EQ(queue[1]->animationName, "walk");
    EXPECT_TRUE(queue[1]->loop);
    EXPECT_EQ(skeleton.getCurrentAnimationName(0), "animation");
    // Jump waits behind a delay of 1 second, and 62 frames at 60 a second are about 1.03 seconds,
    // just past it.
    director().stepFrames(62);
    EXPECT_EQ(skeleton.getCurrentAnimationName(0), "jump");
    // Jump does not loop, so walk takes over once it has ended and then keeps repeating.
    director().stepFrames(62);
    EXPECT_EQ(skeleton.getCurrentAnimationName(0), "walk");
    EXPECT_TRUE(skeleton.isCurrentLooping(0));
}

TEST_F(SkeletonPlayerTest, TheFourNotificationsCallTheirCallbacksWithTheirRecords) {
    SkeletonPlayer player;
    auto p = SkeletonParams::create();
    auto record = [this](const std::string& kind) {
        return
            [this, kind](const std::any& params) { calls.push_back(kind + ":" + std::any_cast<std::string>(params)); };
    };
    p.aniStartCB = record("start");
    // The parameter must be a real std::string: a bare literal would be stored in std::any as a
    // const char*, and the any_cast in the recorder would throw.
    p.aniStartCB_params = std::string("s");
    p.aniEndCB = record("end");
    p.aniEndCB_params = std::string("e");
    p.aniComCB = record("complete");
    p.aniComCB_params = std::string("c");
    p.aniEvtCB = record("event");
    p.aniEvtCB_params = std::string("v");
    play(player, p);
    // The start notification arrives while the player is being created, before a single frame is
    // stepped.
    EXPECT_EQ(calls, (std::vector<std::string>{"start:s"}));
    EXPECT_TRUE(logged("SkeletonPlayer: start track 0 animation"));
    director().stepFrames(32);  // the keyed event at 0.5 s
    EXPECT_EQ(calls.back(), "event:v");
    director().stepFrames(30);  // one loop done
    EXPECT_EQ(calls.back(), "complete:c");
    // Emptied so that the next comparison holds just what the switch to walk causes: the end of
    // the old animation, then the start of the new one, both without stepping a frame.
    calls.clear();
    player.setAnimation(0, "walk", true);
    EXPECT_EQ(calls, (std::vector<std::string>{"end:e", "start:s"}));

    // Absent callbacks are skipped.
    SkeletonPlayer silent;
    play(silent, SkeletonParams::create());
    // 70 frames run past the keyed event and the end of the first loop, so those moments are
    // reached with no callback set.
    director().stepFrames(70);
}

TEST_F(SkeletonPlayerTest, ASkinIsChosenByNameOrByItsNumber) {
    SkeletonPlayer player;
    auto p = SkeletonParams::create();
    p.skin = {"gold", "night"};
    play(player, p);
    player.setSkin("night");
    EXPECT_EQ(player.curskin, "night");
    EXPECT_EQ(player.skeleton()->getSkin(), "night");
    // Skin numbers count from 1 in the order of the skin list, so 1 is gold and 2 would be night.
    player.setSkin(1);
    EXPECT_EQ(player.curskin, "gold");
    // One past the end, one below the start and one unknown name: each leaves the previous skin in
    // place.
    player.setSkin(3);
    player.setSkin(0);
    player.setSkin("nonesuch");
    EXPECT_EQ(player.curskin, "gold");
    EXPECT_EQ(player.skeleton()->getSkin(), "gold");
}

TEST_F(SkeletonPlayerTest, FinishCBCallsBackAfterSixTenthsOfASecondWhileTheContainerLives) {
    SkeletonPlayer player;
    auto p = SkeletonParams::create();
    int finished = 0;
    p.fun = [&] { ++finished; };
    auto container = play(player, p);
    player.finishCB();
    // The delay of 0.6 seconds is 36 frames at 60 a second, so 35 frames are too few and 37 are
    // enough.
    director().stepFrames(35);
    EXPECT_EQ(finished, 0);
    director().stepFrames(2);
    EXPECT_EQ(finished, 1);

    // Adding 10 instead of 1 shows which function ran; a total that stays at 1 proves that neither
    // did after the container went away with a call pending.
    player.onChangedcallback([&] { finished += 10; });
    player.finishCB();
    container->removeFromParent();
    container.reset();
    director().stepFrames(60);
    EXPECT_EQ(finished, 1);
    player.finishCB();  // no container: nothing is scheduled
    director().stepFrames(60);
    EXPECT_EQ(finished, 1);
}

}  // namespace
