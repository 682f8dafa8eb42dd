/*
 * Checks how a skeleton node plays, reports and draws its animations. The fixture gives it a
 * skeleton parsed from text plus a blank in-memory texture, and a recording renderer turns one
 * visit of the node tree into a list of quads to compare. Time moves in one of two ways: step()
 * calls update() by hand with exact 1/64 s frames, or the director runs a scene and updates the
 * node itself. Notifications land in the fixture's seen list with their frame number, so order and
 * moment can both be compared.
 */
#include "engine/skeleton/skeleton_animation.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/skeleton/support/skeleton_fixture.h"

using engine::SkeletonAnimation;
using skeleton_test::kFrame;

namespace {

// Keeps what the node asks to draw.
class RecordingRenderer final : public engine::Renderer {
public:
    struct Quad {
        engine::Rect region, dest;
        engine::AffineTransform transform;
        engine::Color4B tint;
        bool placeholder;
    };
    void beginFrame() override {}
    void endFrame() override {}
    void drawTexture(const engine::Texture& texture, const engine::TextureRegion& region, const engine::Rect& dest,
                     const engine::AffineTransform& transform, engine::Color4B tint) override {
        quads.push_back({region.rect, dest, transform, tint, texture.isPlaceholder()});
    }
    void drawTriangles(const engine::Texture*, const engine::Vertex*, size_t, const engine::AffineTransform&) override {
    }
    void fillRect(const engine::Rect&, const engine::AffineTransform&, engine::Color4B) override {}
    void pushClip(const engine::Rect&, const engine::AffineTransform&, bool) override {}
    void popClip() override {}
    std::vector<Quad> quads;
};

class SkeletonAnimationTest : public skeleton_test::SkeletonTest {
protected:
    // The base SetUp comes first because it brings up the engine fixture. Its data is then
    // replaced by a second parse of the same text that has a texture to draw with; the texture is
    // set while the pointer still allows changes.
    void SetUp() override {
        SkeletonTest::SetUp();
        auto drawable =
            engine::SkeletonData::parse(skeleton_test::kSkeletonText, skeleton_test::kAtlasText, 1, "test.json");
        drawable->setTexture(engine::Texture::fromSurface(
            SDL_CreateRGBSurfaceWithFormat(0, 512, 64, 32, SDL_PIXELFORMAT_ARGB8888), "test.png"));
        data = drawable;
        node = SkeletonAnimation::createWithData(data);
        listen(*node);
    }
    std::vector<RecordingRenderer::Quad> drawn(engine::Node& n) {
        RecordingRenderer r;
        n.visit(r, engine::DrawState{});
        return r.quads;
    }
    std::shared_ptr<SkeletonAnimation> node;
};

TEST_F(SkeletonAnimationTest, PassesEveryNotificationOnAndAnswersWhatPlays) {
    EXPECT_EQ(node->getCurrentAnimationName(0), "");
    EXPECT_FALSE(node->isCurrentLooping(0));
    node->setAnimation(0, "walk", true);
    EXPECT_EQ(node->getCurrentAnimationName(0), "walk");
    EXPECT_TRUE(node->isCurrentLooping(0));
    EXPECT_EQ(node->getCurrentRegionName(0), "default/walk/0");
    // 64 frames of 1/64 s make exactly 1 s, the length of walk. Wrapping that to 0 would show
    // frame 0, so the end of a pass has to keep frame 3. 16 frames later the second pass is at
    // 0.25 s and shows frame 1.
    step(*node, 64);
    EXPECT_EQ(node->getCurrentRegionName(0), "default/walk/3") << "a loop that just played through shows its end";
    step(*node, 16);
    EXPECT_EQ(node->getCurrentRegionName(0), "default/walk/1");
    node->setAnimation(0, "jump", false);
    EXPECT_FALSE(node->isCurrentLooping(0));
    // Frame 80 is 64 + 16, so the event at 0.25 s fires again in the second pass. Replacing walk
    // reports its end before the start of jump, both at frame 80 because setAnimation() notifies
    // without waiting for an update.
    EXPECT_EQ(seen, (std::vector<Seen>{{"start walk", 0},
                                       {"event walk step", 16},
                                       {"complete walk", 64},
                                       {"event walk step", 80},
                                       {"end walk", 80},
                                       {"start jump", 80}}));
}

TEST_F(SkeletonAnimationTest, TheEventListenerGetsTheKeyedValues) {
    engine::SkeletonEventData got;
    node->setEventListener([&](const engine::TrackEntry&, const engine::SkeletonEventData& e) { got = e; });
    node->setAnimation(0, "walk", true);
    step(*node, 16);
    EXPECT_EQ(got.name, "step");
    EXPECT_EQ(got.intValue, 7);
    EXPECT_FLOAT_EQ(got.floatValue, 1.5f);
    EXPECT_EQ(got.stringValue, "left");
}

TEST_F(SkeletonAnimationTest, TimeScaleSpeedsTheAnimationUp) {
    node->setTimeScale(2);
    node->setAnimation(0, "walk", true);
    // Each update now moves the track by 2/64 s: the event at 0.25 s comes at frame 8 and the end
    // of the 1 s walk at frame 32.
    step(*node, 32);
    EXPECT_EQ(seen, (std::vector<Seen>{{"start walk", 0}, {"event walk step", 8}, {"complete walk", 32}}));
    EXPECT_FLOAT_EQ(node->getTimeScale(), 2);
}

TEST_F(SkeletonAnimationTest, SkinsPickTheirOwnFramesAndFallBackToTheDefault) {
    EXPECT_EQ(node->getSkin(), "default");
    EXPECT_TRUE(node->setSkin("gold"));
    node->setAnimation(0, "walk", true);
    EXPECT_EQ(node->getCurrentRegionName(0), "gold/walk/0");
    node->setAnimation(0, "jump", false);
    EXPECT_EQ(node->getCurrentRegionName(0), "default/jump/0");
    EXPECT_FALSE(node->setSkin("silver"));
    EXPECT_EQ(node->getSkin(), "gold");
    EXPECT_TRUE(logged("has no skin \"silver\""));
}

TEST_F(SkeletonAnimationTest, DrawsTheFrameAtTheOffsetMovedByThePose) {
    node->setPosition(300, 200);
    node->setAnimation(0, "walk", true);
    step(*node, 32);  // halfway: x moved by 20, frame 2
    auto quads = drawn(*node);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].region, engine::Rect(200, 0, 100, 50));
    EXPECT_EQ(quads[0].dest, engine::Rect(-50, -25, 100, 50)) << "centred on the skeleton's origin";
    // The destination covers size and centring; offset and pose movement sit in the transform: 300
    // + 10 + 20 = 330 and 200 - 5 = 195.
    engine::Vec2 centre = quads[0].transform.apply({0, 0});
    EXPECT_FLOAT_EQ(centre.x, 300 + 10 + 20);
    EXPECT_FLOAT_EQ(centre.y, 200 - 5);
    EXPECT_EQ(quads[0].tint.a, 255);

    node->setAnimation(0, "jump", false);
    step(*node, 40);  // held at its end: twice the size, turned a quarter clockwise
    quads = drawn(*node);
    ASSERT_EQ(quads.size(), 1u);
    // The difference of two mapped points drops the translation and leaves the picture's x axis.
    // With y pointing up, (1, 0) doubled and turned 90 degrees clockwise is (0, -2).
    engine::Vec2 right = quads[0].transform.apply({1, 0}) - quads[0].transform.apply({0, 0});
    EXPECT_NEAR(right.x, 0, 1e-4);
    EXPECT_NEAR(right.y, -2, 1e-4);
}

TEST_F(SkeletonAnimationTest, TheLoadScaleSizesTheDrawing) {
    auto big = SkeletonAnimation::createWithData(skeleton_test::testData(2));
    // testData() sets no texture, and the node hands its data out as const, hence the cast before
    // the fixture's texture is lent to it.
    auto drawable = std::const_pointer_cast<engine::SkeletonData>(big->getSkeletonData());
    drawable->setTexture(data->texture());
    big->setAnimation(0, "idle", true);
    auto quads = drawn(*big);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].dest, engine::Rect(-100, -50, 200, 100));
    EXPECT_FLOAT_EQ(quads[0].transform.apply({0, 0}).x, 20);
}

TEST_F(SkeletonAnimationTest, AMixDrawsBothEntriesWithWeightsThatAddUp) {
    node->setMix("walk", "idle", 0.25f);
    node->setOpacity(255);
    node->setAnimation(0, "walk", true);
    step(*node, 4);
    node->setAnimation(0, "idle", true);
    // A 0.25 s mix lasts 16 frames, so after 8 each weight is 0.5 and each alpha about 127.5. Walk
    // has played at most 12 frames, 0.1875 s, and still shows frame 0. The 8 steps below finish
    // the mix and leave idle alone.
    step(*node, 8);
    auto quads = drawn(*node);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].region, engine::Rect(0, 0, 100, 50)) << "the outgoing walk first";
    EXPECT_EQ(quads[1].region, engine::Rect(100, 0, 100, 50));
    EXPECT_NEAR(quads[0].tint.a, 128, 1);
    EXPECT_NEAR(quads[1].tint.a, 128, 1);
    step(*node, 8);
    EXPECT_EQ(drawn(*node).size(), 1u);
}

TEST_F(SkeletonAnimationTest, TracksDrawInOrderAndOpacityCascades) {
    auto parent = engine::Node::create();
    parent->setOpacity(128);
    parent->addChild(node);
    // Track 1 is started before track 0, so the expected order can come from the track numbers and
    // not from the order of the calls.
    node->setAnimation(1, "idle", true);
    node->setAnimation(0, "walk", true);
    auto quads = drawn(*parent);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].region, engine::Rect(0, 0, 100, 50));    // track 0: walk
    EXPECT_EQ(quads[1].region, engine::Rect(100, 0, 100, 50));  // track 1: idle
    EXPECT_EQ(quads[0].tint.a, 128);
}

TEST_F(SkeletonAnimationTest, PlaysByItselfInTheRunningSceneAndStopsWhenPaused) {
    auto scene = runScene();
    scene->addChild(node);
    node->setAnimation(0, "walk", true);
    director().stepFrames(30);
    float played = node->getCurrent(0)->trackTime;
    EXPECT_NEAR(played, 30 / 60.0f, 1e-3);

    node->pause();
    director().stepFrames(30);
    EXPECT_FLOAT_EQ(node->getCurrent(0)->trackTime, played);
    node->resume();

    // removed with cleanup and added again, it goes on playing
    node->removeFromParent(true);
    scene->addChild(node);
    director().stepFrames(30);
    EXPECT_NEAR(node->getCurrent(0)->trackTime, played + 0.5f, 1e-3);

    director().setTimeScale(0.5f);
    // 60 frames at half speed add 0.5 s. trackTime reaches about 1.5 s although walk loops at 1 s,
    // so it is not wrapped at the loop.
    director().stepFrames(60);
    EXPECT_NEAR(node->getCurrent(0)->trackTime, played + 1.0f, 1e-3) << "the director's time scale applies";
}

TEST_F(SkeletonAnimationTest, AListenerMayRemoveTheNodeItBelongsTo) {
    auto scene = runScene();
    scene->addChild(node);
    // The node holds its listener, so capturing a shared_ptr to the node there would make a cycle
    // and it could never expire.
    std::weak_ptr<SkeletonAnimation> watch = node;
    node->setCompleteListener([watch](const engine::TrackEntry&) {
        if (auto n = watch.lock()) n->removeFromParent(true);
    });
    node->setAnimation(0, "jump", false);
    node.reset();  // the scene holds the only reference now
    // jump lasts 0.5 s, which is 30 frames of 1/60 s; 40 frames leave room for its completion.
    director().stepFrames(40);
    EXPECT_TRUE(watch.expired());
}

TEST_F(SkeletonAnimationTest, AMissingSkeletonGivesANodeThatShowsTheStandIn) {
    // create() still returns a node when the files cannot be loaded. Without data, starting an
    // animation yields null, queries give empty answers and drawing gives one placeholder quad.
    auto missing = SkeletonAnimation::create("spine/none_such.json", "spine/none_such.atlas");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getSkeletonData(), nullptr);
    EXPECT_EQ(missing->setAnimation(0, "animation", true), nullptr);
    EXPECT_EQ(missing->getCurrentAnimationName(0), "");
    EXPECT_FALSE(missing->hasAnimation("animation"));
    missing->update(1);
    auto quads = drawn(*missing);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_TRUE(quads[0].placeholder);
    EXPECT_TRUE(logged("spine/none_such.json"));
}

}  // namespace
