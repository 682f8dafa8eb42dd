/*
 * Builds frame animations with animate and checks how they are cached, how long a pass lasts,
 * whether it repeats and when the kept function is called. Builds go through the shared
 * AnimationCache and SpriteFrameCache, so a name built once is found again by later builds until
 * TearDown empties both. The returned node carries the animated sprite as its first child, and the
 * playback test attaches it to the scene before stepping frames.
 */
#include "app/base_ui/animate.h"

#include "engine/actions/animation.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "support/app_fixture.h"

namespace {

class AnimateTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        engine::FileUtils::instance().setSearchPaths({LUMATIDE_TEST_GENERATED_ASSET_DIR});
        scene = runScene();
    }
    void TearDown() override {
        // The caches are singletons that outlive a test; a leftover theme_load_text would be
        // reused by the next one instead of being built.
        engine::AnimationCache::instance().purge();
        engine::SpriteFrameCache::instance().removeSpriteFrames();
        AppTest::TearDown();
    }
    static AnimateParams loadingText(bool loop) {
        AnimateParams p;
        // Frame names are this prefix, a number from 1 to len and ".png", so eight frames run from
        // theme_load_text_1.png to theme_load_text_8.png.
        p.picType = "theme_load_text_";
        p.pic = "res/ani/theme_load.png";
        p.plist = "res/ani/theme_load.plist";
        p.loop = loop;
        p.aniName = "theme_load_text";
        p.len = 8;
        return p;
    }
    std::shared_ptr<engine::Sprite> spriteOf(const engine::NodePtr& node) {
        scene->addChild(node);
        return std::dynamic_pointer_cast<engine::Sprite>(node->getChildren().at(0));
    }
    std::shared_ptr<engine::Scene> scene;
};

TEST_F(AnimateTest, ANamedAnimationIsBuiltOnceAndPlaysForHalfASecondAPass) {
    animate builder;
    auto sprite = spriteOf(builder.create(loadingText(false)));
    EXPECT_TRUE(engine::SpriteFrameCache::instance().isSpriteFramesWithFileLoaded("res/ani/theme_load.plist"));
    auto cached = engine::AnimationCache::instance().getAnimation("theme_load_text");
    ASSERT_TRUE(cached);
    // Half a second shared by 8 frames is 0.0625 seconds each.
    EXPECT_FLOAT_EQ(cached->getDelayPerUnit(), 0.0625f);
    EXPECT_EQ(cached->getFrameNames().front(), "theme_load_text_1.png");

    director().stepFrames(40);  // once: done after half a second, on the last frame
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(sprite->spriteFrameName(), "theme_load_text_8.png");

    // A cached name is reused, and still played once when the build asks for once.
    auto again = spriteOf(builder.create(loadingText(false)));
    // Compares pointers, so an equal but newly built animation would fail.
    EXPECT_EQ(engine::AnimationCache::instance().getAnimation("theme_load_text"), cached);
    director().stepFrames(40);
    EXPECT_EQ(again->getNumberOfRunningActions(), 0u);

    // The same cached animation now repeats: looping follows the build's own loop flag, not the
    // earlier builds that played once. 120 frames cover about four passes.
    auto endless = spriteOf(builder.create(loadingText(true)));
    director().stepFrames(120);
    EXPECT_EQ(endless->getNumberOfRunningActions(), 1u);
}

TEST_F(AnimateTest, TheKeptFunctionIsCalledSixTenthsOfASecondAfterFinishCB) {
    animate builder;
    int calls = 0;
    AnimateParams p = loadingText(false);
    p.fun = [&] { ++calls; };
    // The node is not added to the scene, yet the call is still expected.
    builder.create(p);
    builder.finishCB();
    // 30 frames are 0.5 seconds, short of the delay; the next 10 carry the total past 0.6.
    director().stepFrames(30);
    EXPECT_EQ(calls, 0);
    director().stepFrames(10);
    EXPECT_EQ(calls, 1);

    // The new function replaces the kept one: 1 + 10 gives 11, whereas running both would give 12.
    builder.onChangedcallback([&] { calls += 10; });
    builder.finishCB();
    director().stepFrames(40);
    EXPECT_EQ(calls, 11);
}

}  // namespace
