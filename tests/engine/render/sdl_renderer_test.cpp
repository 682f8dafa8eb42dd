#include "engine/render/sdl_renderer.h"

#include "engine/render/color_layer.h"
#include "engine/render/sprite.h"
#include "engine/render/support/render_fixture.h"

namespace {
using namespace engine;
using testing_support::kBlack;
using testing_support::kRed;
using testing_support::near;

class SdlRendererTest : public testing_support::RenderTest {};

TEST(ScreenMetricsTest, VisibleWidthFollowsTheAspectRatioAtFixedHeight) {
    struct Case {
        Size frame;
        float visibleWidth;
    };
    for (Case c : {Case{{1024, 768}, 2048}, Case{{2048, 1536}, 2048}, Case{{1920, 1080}, 2730.67f},
                   Case{{2400, 1080}, 3413.33f}, Case{{1280, 1024}, 1920}}) {
        ScreenMetrics m;
        m.frameSize = c.frame;
        EXPECT_NEAR(m.visibleSize().width, c.visibleWidth, 0.01f) << c.frame.width << "x" << c.frame.height;
        EXPECT_EQ(m.visibleSize().height, 1536);
        Vec2 corner = m.frameToDesign({c.frame.width, 0});
        EXPECT_NEAR(corner.x, c.visibleWidth, 0.01f);
        EXPECT_NEAR(corner.y, 1536, 0.01f);
    }
}
TEST_F(SdlRendererTest, DesignHeightFillsTheFrameAndTheVisibleWidthFollowsIt) {
    struct Case {
        int w, h;
    };
    for (Case c : {Case{400, 300}, Case{640, 360}, Case{630, 270}}) {
        useFrameSize(c.w, c.h);
        Size visible = Director::instance().getVisibleSize();
        // A strip at the right end of the visible width, and one just beyond it.
        auto root = Node::create();
        auto strip = ColorLayer::create(kRed, 40, 1536);
        strip->setPosition(visible.width - 40, 0);
        root->addChild(strip);
        auto beyond = ColorLayer::create({0, 255, 0, 255}, 400, 1536);
        beyond->setPosition(visible.width, 0);
        root->addChild(beyond);
        auto image = render(*root);
        EXPECT_EQ(renderer().pixelScale(), float(c.h) / 1536);
        EXPECT_TRUE(near(image.at(c.w - 1, 0), kRed)) << c.w << "x" << c.h;
        EXPECT_TRUE(near(image.at(c.w - 1, c.h - 1), kRed)) << c.w << "x" << c.h;
        EXPECT_TRUE(near(image.at(c.w - 15, c.h / 2), kBlack)) << c.w << "x" << c.h;
    }
}

TEST_F(SdlRendererTest, SameSceneGivesTheSamePixelsOnAnyTarget) {
    auto root = Node::create();
    auto s = Sprite::create(writePng("g.png", 64, 64, [](int x, int y) {
        return Color4B{uint8_t(x * 4), uint8_t(y * 4), 128, uint8_t(255 - x)};
    }));
    s->setPosition(900, 700);
    s->setRotation(33);
    s->setScale(5);
    root->addChild(s);
    auto first = render(*root);
    useFrameSize(kWidth, kHeight);
    auto second = render(*root);
    EXPECT_EQ(first.rgb, second.rgb);
}

TEST_F(SdlRendererTest, TheUploadOfADroppedTextureGoesAtTheEndOfTheFrameThatDroppedIt) {
    auto root = Node::create();
    root->addChild(Sprite::create(writeSolidPng("kept.png", 8, 8, kRed)));
    root->addChild(Sprite::create(writeSolidPng("a.png", 8, 8, kRed)));
    render(*root);
    EXPECT_EQ(renderer().uploadedTextureCount(), 2u);

    root->removeChild(root->getChildren().back());
    TextureCache::instance().removeAllTextures();
    render(*root);
    EXPECT_EQ(renderer().uploadedTextureCount(), 1u) << "the sprite still shown keeps its upload";
    root->removeAllChildren();
    render(*root);
    EXPECT_EQ(renderer().uploadedTextureCount(), 0u);
}

TEST_F(SdlRendererTest, UnbalancedClipsAreReportedNotFatal) {
    renderer().beginFrame();
    renderer().popClip();
    renderer().pushClip({0, 0, 10, 10}, {}, false);
    renderer().endFrame();
    EXPECT_EQ(countLogged("popClip without a clip"), 1);
    EXPECT_EQ(countLogged("clip was left open"), 1);
    renderer().beginFrame();  // a new frame starts unclipped
    renderer().fillRect({0, 0, 2048, 1536}, {}, kRed);
    renderer().endFrame();
    EXPECT_TRUE(near(renderer().readFrame().at(500, 300), kRed));
}

}  // namespace
