/*
 * Renders small node trees offscreen and reads the frame back, to pin down which pixels and how
 * many draws a scene gives. A test usually builds a tree under a root, passes it to render, then
 * compares chosen pixels with a colour, or all bytes with a reference frame drawn with one
 * shortcut switched off. Switches such as setOcclusion stay set from one render to the next, while
 * the per-frame counters tell of the latest frame, so they are read before another is drawn.
 * Scenes are placed in design units, 1536 high with y upwards; images are read in target pixels.
 */
#include "engine/render/sdl_renderer.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/clipping_node.h"
#include "engine/render/color_layer.h"
#include "engine/render/draw_node.h"
#include "engine/render/label.h"
#include "engine/render/texture.h"
#include "engine/render/sprite.h"
#include "engine/render/support/render_fixture.h"

namespace {
using namespace engine;
using testing_support::kBlack;
using testing_support::kRed;
using testing_support::near;

class SdlRendererTest : public testing_support::RenderTest {};

// The visible width is 1536 times the frame's aspect ratio: 1920x1080 gives 1536 * 1920 / 1080 =
// 2730.67. A frame narrower than 4:3 loses width, not height: 1280x1024 shows 1920 units, so a
// layout cannot count on 2048 being visible.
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
        // Frame y runs down and design y runs up, so the frame's top right corner, at y 0, must
        // land on the full visible width and on 1536. One point checks the scale and the flip
        // together.
        Vec2 corner = m.frameToDesign({c.frame.width, 0});
        EXPECT_NEAR(corner.x, c.visibleWidth, 0.01f);
        EXPECT_NEAR(corner.y, 1536, 0.01f);
    }
}
TEST_F(SdlRendererTest, DesignHeightFillsTheFrameAndTheVisibleWidthFollowsIt) {
    struct Case {
        int w, h;
    };
    // The column 15 from the right must lie clear of the strip at each size. Its 40 units cover 40
    // * 360 / 1536 = 9.4 pixels at 640x360, 7.8 at 400x300 and 7.0 at 630x270. A frame taller than
    // about 537 pixels would widen the strip past 14 pixels and break the black check.
    for (Case c : {Case{400, 300}, Case{640, 360}, Case{630, 270}}) {
        useFrameSize(c.w, c.h);
        Size visible = Director::instance().getVisibleSize();
        // A strip at the right end of the visible width, and one just beyond it.
        auto root = Node::create();
        auto strip = ColorLayer::create(kRed, 40, 1536);
        strip->setPosition(visible.width - 40, 0);
        root->addChild(strip);
        // Green begins exactly where the visible width ends, so it would show in the last column
        // if the design were mapped a little too narrow. The black check further in catches a
        // strip drawn too wide.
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
    // Alpha falls from 255 at the left to 192 at the right, and the sprite is turned and enlarged,
    // so sampling and blending both take part in the comparison.
    auto s = Sprite::create(writePng("g.png", 64, 64, [](int x, int y) {
        return Color4B{uint8_t(x * 4), uint8_t(y * 4), 128, uint8_t(255 - x)};
    }));
    s->setPosition(900, 700);
    s->setRotation(33);
    s->setScale(5);
    root->addChild(s);
    auto first = render(*root);
    // The target is set up again between the two renders. The bytes must then be equal with no
    // tolerance, so a result that leaned on anything left by the first frame would fail.
    useFrameSize(kWidth, kHeight);
    auto second = render(*root);
    EXPECT_EQ(first.rgb, second.rgb);
}

// Both the sprite showing a texture and the texture cache hold it, and its upload lasts as long as
// the texture does. That is why the second picture's sprite is removed and the cache emptied as
// well: either holder alone would keep the upload. Each count is read after a further render,
// because uploads are given up at the end of a frame.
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
    // The pop comes while no clip is open, and the push after it is left without a pop. Each
    // mistake is logged once and the frame still ends normally.
    renderer().popClip();
    renderer().pushClip({0, 0, 10, 10}, {}, false);
    renderer().endFrame();
    EXPECT_EQ(countLogged("popClip without a clip"), 1);
    EXPECT_EQ(countLogged("clip was left open"), 1);
    renderer().beginFrame();  // a new frame starts unclipped
    renderer().fillRect({0, 0, 2048, 1536}, {}, kRed);
    renderer().endFrame();
    // This pixel lies well outside the 10 by 10 units of the clip left open above, so red here
    // shows that the clip did not reach into the second frame.
    EXPECT_TRUE(near(renderer().readFrame().at(500, 300), kRed));
}

}  // namespace

// The renderer's own drawing must give SDL's pixels: copies made ahead (stretched across the target's
// edge, flipped, turned, stored turned, tinted, faded and clipped), unscaled copies and a dim.
TEST_F(SdlRendererTest, CopiesMadeAheadDrawTheSamePixelsAsSdl) {
    // Column 0 is fully transparent and the others run from alpha 45 to 220, so no pixel is
    // opaque. The factors keep each channel within a byte: 36 * 7 = 252, 22 * 11 = 242 and 200 -
    // 36 * 3 = 92.
    auto picture = TextureCache::instance().addImage(writePng("p.png", 37, 23, [](int x, int y) {
        return Color4B{uint8_t(x * 7), uint8_t(y * 11), uint8_t(200 - x * 3), uint8_t(x == 0 ? 0 : 40 + x * 5)};
    }));
    // The same picture stored turned clockwise, as a sheet keeps it.
    auto stored = TextureCache::instance().addImage(writePng("turned.png", 23, 37, [](int x, int y) {
        // Finds the upright pixel that belongs at stored (x, y). Upright (0, 0) sits at stored
        // (22, 0), the top right corner, which is where a clockwise quarter turn takes the top
        // left one.
        const int ux = y, uy = 22 - x;
        return Color4B{uint8_t(ux * 7), uint8_t(uy * 11), uint8_t(200 - ux * 3), uint8_t(ux == 0 ? 0 : 40 + ux * 5)};
    }));
    auto root = Node::create();
    auto backdrop = Sprite::create(writePng("back.png", 16, 12, [](int x, int y) {
        return Color4B{uint8_t(x * 16), uint8_t(y * 20), uint8_t((x + y) * 9), 255};
    }));
    backdrop->setAnchorPoint({0, 0});
    backdrop->setScale(2048.0f / 16, 1536.0f / 12);
    root->addChild(backdrop);
    root->addChild(ColorLayer::create({20, 10, 40, 140}, 2048, 700));  // a dim over the lower half
    struct Case {
        Vec2 at;
        float scaleX, scaleY, rotation;
        bool flipX, flipY, storedTurned;
        uint8_t opacity;
        Color3B color;
    };
    const Color3B white = Color3B::white(), warm{230, 140, 60};
    const Case cases[] = {
        {{-30, 300}, 9.5f, 7.25f, 0, false, false, false, 255, white},  // across the left edge
        {{2000, 1500}, 6, 5, 0, false, false, false, 180, warm},       // across the top-right corner
        {{400, 400}, 4.5f, 3, 0, true, false, false, 255, white},
        {{700, 400}, 3, 4.5f, 0, false, true, false, 128, white},
        {{1000, 400}, 5, 5, 180, false, false, false, 255, warm},
        {{1300, 500}, 4, 6, 90, false, false, false, 255, white},
        {{1600, 500}, 6.5f, 3.5f, 270, true, false, false, 90, white},
        {{400, 1000}, 3, 3, -90, false, false, true, 255, white},
        {{800, 1000}, 4.25f, 2.5f, 90, false, true, true, 200, warm},
        {{1200, 1100}, 7, 7, 33, false, false, false, 255, white},
        {{1450, 1000}, 5, 8, 0, true, true, false, 255, white},  // across the clip's right edge
    };
    // The four cases with y from 900 to 1200 hang under this clip and the others under the root.
    // Both nodes stay at the origin, so a case's position means the same place in either. The last
    // case is 37 * 5 = 185 wide around 1450, reaching from 1357.5 to 1542.5, and the clip ends at
    // 1500.
    auto clip = ClippingNode::create({300, 900, 1200, 300});  // cuts through the lower row
    root->addChild(clip);
    for (const Case& c : cases) {
        // The rectangle gives the upright size, 37 by 23, although the stored picture is 23 wide
        // and 37 high; the flag after it says that the pixels are turned.
        SpriteFramePtr frame = c.storedTurned ? SpriteFrame::create(stored, {0, 0, 37, 23}, true, {0, 0}, {37, 23})
                                              : SpriteFrame::createWithTexture(picture);
        auto s = Sprite::createWithSpriteFrame(frame);
        s->setPosition(c.at);
        s->setScaleX(c.scaleX);
        s->setScaleY(c.scaleY);
        s->setRotation(c.rotation);
        s->setFlippedX(c.flipX);
        s->setFlippedY(c.flipY);
        s->setOpacity(c.opacity);
        s->setColor(c.color);
        (c.at.y >= 900 && c.at.y <= 1200 ? static_cast<Node&>(*clip) : *root).addChild(s);
    }
    renderer().setDamageTracking(false);  // each frame drawn whole, so that its copies are made and drawn
    // The reference comes from the same renderer, tree and target, so a differing byte can only
    // come from the way of drawing. The switch must go back before the loop, or SDL would be
    // compared with itself.
    renderer().setSdlOnly(true);
    const FrameImage bySdl = render(*root);
    renderer().setSdlOnly(false);
    // Several frames are needed because copies are made as frames are drawn: an early frame may
    // still draw without them and a later one draws from them, and both must match. After the loop
    // the count must be 11, one for each case, with none for the backdrop.
    for (int frame = 1; frame <= 3; ++frame) {
        const FrameImage made = render(*root);
        // An assert and not an expect, since the loop below indexes the reference by this frame's
        // size and would read past its end if that were smaller.
        ASSERT_EQ(made.rgb.size(), bySdl.rgb.size());
        size_t differing = 0;
        for (size_t i = 0; i < made.rgb.size(); ++i) differing += made.rgb[i] != bySdl.rgb[i];
        EXPECT_EQ(differing, 0u) << "frame " << frame;
    }
    EXPECT_EQ(renderer().preparedCopyCount(), std::size(cases)) << "every copy was made ahead";
}

// A long list under a clip: only the rows the clip shows are drawn, whatever the list's length.
TEST_F(SdlRendererTest, RowsOutsideTheClipAreNotDrawn) {
    auto root = Node::create();
    auto clip = ClippingNode::create({0, 400, 2048, 500});
    root->addChild(clip);
    const std::string row = writeSolidPng("row.png", 40, 10, kRed);
    // Row i covers y from 100i + 25 to 100i + 75, being 10 pixels high at scale 5. Row 3 ends at
    // 375, below the clip's 400, and row 9 starts at 925, above its 900. The gaps of 25 keep the
    // count of 5 free of rounding at the edges.
    for (int i = 0; i < 1000; ++i) {
        auto s = Sprite::create(row);
        s->setAnchorPoint({0, 0});
        s->setPosition(100, static_cast<float>(i * 100 + 25));  // rows 4 to 8 fall inside
        s->setScale(5);
        clip->addChild(s);
    }
    render(*root);
    EXPECT_EQ(renderer().drawCallsThisFrame(), 5u);
}

namespace {

// A layer is placed by its lower left corner, so the rectangle is taken as it stands in the
// parent's units. It may start below zero, which is how a fill is made to reach past the target.
NodePtr fill(Color4B colour, Rect r) {
    auto l = ColorLayer::create(colour, r.size.width, r.size.height);
    l->setPosition(r.origin);
    return l;
}

// The clipping node stays at the origin unscaled, so the clip and the child are given in the same
// units.
NodePtr clipped(Rect clip, NodePtr child) {
    auto c = ClippingNode::create(clip);
    c->addChild(child);
    return c;
}

// Bytes that differ between two frames of one size (all of them when the sizes differ).
size_t differingBytes(const FrameImage& a, const FrameImage& b) {
    if (a.rgb.size() != b.rgb.size()) return std::max(a.rgb.size(), b.rgb.size());
    size_t n = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) n += a.rgb[i] != b.rgb[i];
    return n;
}

// A frame's calls under an opaque cover of the whole target are left out, and the pixels are those
// of every call drawn; a cover that is translucent, clipped, turned, flipped or not quite whole
// leaves everything drawn.
TEST_F(SdlRendererTest, WhatAnOpaqueCoverHidesIsNotDrawnAndThePixelsStayTheSame) {
    // Alpha runs from 40 to 229, so this picture can never hide what it is drawn over, however
    // large it gets.
    const std::string gradient = writePng("gradient.png", 64, 48, [](int x, int y) {
        return Color4B{uint8_t(x * 4), uint8_t(y * 5), uint8_t(x * y % 256), uint8_t(40 + x * 3)};
    });
    const std::string opaque = writePng("opaque.png", kWidth, kHeight, [](int x, int y) {
        return Color4B{uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255};
    });
    const std::string holed = writePng("holed.png", kWidth, kHeight, [](int x, int y) {
        return Color4B{uint8_t(x), uint8_t(y), 90, uint8_t(x == 7 && y == 9 ? 254 : 255)};
    });
    constexpr float kScale = 1536.0f / kHeight;  // design units per target pixel
    // What lies beneath: a stretched and turned translucent picture, a blended fill and clipped rows.
    auto lobby = [&](Node& root) {
        auto s = Sprite::create(gradient);
        s->setPosition(1000, 700);
        s->setScale(9);
        s->setRotation(20);
        root.addChild(s);
        root.addChild(ColorLayer::create({0, 0, 255, 120}, 2048, 1536));
        auto clip = ClippingNode::create({100, 100, 900, 600});
        // The rows are 48 * 3 = 144 high with centres from 150 to 700, so each of the six meets
        // the clip, which spans y 100 to 700. A row moved out of it could be dropped for that
        // reason and upset the count of hidden draws expected below.
        for (int i = 0; i < 6; ++i) {
            auto row = Sprite::create(gradient);
            row->setPosition(300, 150.0f + 110 * static_cast<float>(i));
            row->setScale(3);
            clip->addChild(row);
        }
        root.addChild(clip);
    };
    // What is drawn over the cover, part of it clipped.
    auto above = [&](Node& root) {
        // At scale 12 the picture spans x 316 to 1084 and y 262 to 838, so the clip trims it at
        // the left, bottom and top. Both draws here are translucent and blend with the cover, so a
        // wrong pixel in the cover would show through them.
        auto clip = ClippingNode::create({400, 300, 700, 500});
        auto s = Sprite::create(gradient);
        s->setPosition(700, 550);
        s->setScale(12);
        clip->addChild(s);
        root.addChild(clip);
        root.addChild(ColorLayer::create({255, 255, 0, 90}, 600, 400));
    };
    // With the anchor at the lower left corner, a negative x scale makes the picture extend to the
    // left of its position. That is why the flipped cover is placed at x 2048 and not at 0.
    auto picture = [&](const std::string& file, float scale, Vec2 at, float rotation = 0, bool flipped = false) {
        auto s = Sprite::create(file);
        s->setAnchorPoint({0, 0});
        s->setScale(scale);
        if (flipped) s->setScaleX(-scale);
        s->setPosition(at);
        s->setRotation(rotation);
        return NodePtr(s);
    };
    struct Case {
        const char* what;
        std::function<NodePtr()> cover;
        bool skips;
    };
    const Color4B kDark{10, 20, 30, 255};
    // Each case that must not skip differs from a working cover in one respect only, such as one
    // alpha step, one target pixel, or a clip that leaves the last 48 units open. The stretched
    // picture does cover: 2048 * 1.3 - 150 = 2512 and 1536 * 1.3 - 120 = 1876.8, both past the
    // edges.
    const Case cases[] = {
        {"an opaque fill of the screen", [&] { return fill(kDark, {0, 0, 2048, 1536}); }, true},
        {"an opaque fill beyond every edge", [&] { return fill(kDark, {-100, -100, 2400, 1800}); }, true},
        {"an opaque picture copied unscaled", [&] { return picture(opaque, kScale, {0, 0}); }, true},
        {"an opaque picture stretched past the edges", [&] { return picture(opaque, kScale * 1.3f, {-150, -120}); },
         true},
        {"an opaque fill under a clip wider than the target",
         [&] { return clipped({-50, -50, 2200, 1700}, fill(kDark, {0, 0, 2048, 1536})); }, true},
        {"a fill one alpha step short of opaque", [&] { return fill({10, 20, 30, 254}, {0, 0, 2048, 1536}); },
         false},
        {"an opaque fill a pixel short of the right edge", [&] { return fill(kDark, {0, 0, 2048 - kScale, 1536}); },
         false},
        {"an opaque fill under a clip", [&] { return clipped({0, 0, 2000, 1536}, fill(kDark, {0, 0, 2048, 1536})); },
         false},
        {"a picture with one pixel not opaque", [&] { return picture(holed, kScale, {0, 0}); }, false},
        {"an opaque picture turned", [&] { return picture(opaque, kScale * 2, {1024, -1536}, 45); }, false},
        {"an opaque picture flipped", [&] { return picture(opaque, kScale, {2048, 0}, 0, true); }, false},
        {"an opaque picture made translucent",
         [&] {
             // The picture itself stays opaque here and only the node's opacity lowers it, so
             // looking at the texture alone would hide draws that still show through.
             auto s = picture(opaque, kScale, {0, 0});
             s->setOpacity(250);
             return s;
         },
         false},
    };
    renderer().setDamageTracking(false);  // each frame drawn whole: what a frame draws is what is checked
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = Node::create();
        lobby(*root);
        root->addChild(c.cover());
        above(*root);
        renderer().setOcclusion(false);
        const FrameImage drawn = render(*root);
        EXPECT_EQ(renderer().occludedThisFrame(), 0u);
        renderer().setOcclusion(true);
        for (int frame = 0; frame < 3; ++frame) {  // copies are made ahead from the second frame on
            EXPECT_EQ(differingBytes(render(*root), drawn), 0u) << "frame " << frame;
            // Eight is all that lobby draws: the turned picture, the blended fill and the six
            // rows. The cover and the two draws above it must remain. For the other covers nothing
            // may be left out, not even a part. Adding a draw to lobby changes this number.
            if (c.skips)
                EXPECT_EQ(renderer().occludedThisFrame(), 8u) << "frame " << frame;
            else
                EXPECT_EQ(renderer().occludedThisFrame(), 0u) << "frame " << frame;
        }
    }
}

// A texture the scene lets go of while its frame is still held is drawn, then freed with its upload.
TEST_F(SdlRendererTest, AHeldCallKeepsItsTextureUntilTheFrameIsDrawn) {
    auto root = Node::create();
    auto s = Sprite::create(writeSolidPng("short-lived.png", 8, 8, kRed));
    s->setPosition(1024, 768);
    s->setScale(40);
    root->addChild(s);
    s.reset();
    TextureCache::instance().removeAllTextures();
    // The steps of a frame are run by hand, because the scene has to change between visit and
    // endFrame. With the test's pointer, the cache and then the tree letting go, the recorded call
    // is the last thing holding the texture. It must keep it until endFrame has drawn it.
    renderer().beginFrame();
    root->visit(renderer(), DrawState{});
    root->removeAllChildren();
    renderer().endFrame();
    EXPECT_TRUE(near(renderer().readFrame().at(kWidth / 2, kHeight / 2), kRed));
    EXPECT_EQ(renderer().uploadedTextureCount(), 0u) << "its upload goes at the end of the frame";
}

}  // namespace

namespace {

// Fills are drawn only around what later opaque draws hide (a plain fill, an opaque part of a sheet
// copied or stretched, under a clip or not), with the pixels of every call drawn; a draw that is not
// wholly opaque, or a stretch its clip cuts, hides nothing.
TEST_F(SdlRendererTest, FillsAreCutAroundWhatLaterOpaqueDrawsHideAndThePixelsStayTheSame) {
    // A sheet whose left half is opaque and right half translucent.
    const std::string sheet = writePng("sheet.png", 256, 128, [](int x, int y) {
        return Color4B{uint8_t(x), uint8_t(y * 2), uint8_t(x ^ y), uint8_t(x < 128 ? 255 : 90)};
    });
    // The area is in sheet pixels and the frame is not trimmed, so the drawn size is the area
    // times the scale. {8, 8, 40, 30} at 21.7 is 868 by 651 units, reaching from (333, 251) to
    // (1201, 902).
    auto part = [&](Rect inSheet, Vec2 at, float scale) {
        auto s = Sprite::createWithSpriteFrame(
            SpriteFrame::create(TextureCache::instance().addImage(sheet), inSheet, false, {0, 0}, inSheet.size));
        s->setAnchorPoint({0, 0});
        s->setPosition(at);
        s->setScale(scale);
        return NodePtr(s);
    };
    struct Case {
        const char* what;
        std::function<NodePtr()> over;
        bool cuts;
    };
    // A clip from (200, 100) to (1700, 1400) holds the whole stretched part, so that part still
    // cuts. One from (600, 500) to (1100, 900) slices it, and then it may hide nothing. A copied
    // part may be sliced and still hides what is left of it. The part 129 columns wide takes in
    // column 128, the first with alpha 90.
    const Case cases[] = {
        {"an opaque fill", [&] { return fill({9, 99, 199, 255}, {300, 200, 900, 700}); }, true},
        {"an opaque part of a sheet copied", [&] { return part({0, 0, 128, 128}, {500, 400}, 4); }, true},
        {"an opaque part stretched", [&] { return part({8, 8, 40, 30}, {333, 251}, 21.7f); }, true},
        {"an opaque part stretched inside its clip",
         [&] { return clipped({200, 100, 1500, 1300}, part({8, 8, 40, 30}, {333, 251}, 21.7f)); }, true},
        {"an opaque part stretched and cut by its clip",
         [&] { return clipped({600, 500, 500, 400}, part({8, 8, 40, 30}, {333, 251}, 21.7f)); }, false},
        {"an opaque part copied and cut by its clip",
         [&] { return clipped({700, 500, 600, 500}, part({0, 0, 128, 128}, {500, 400}, 4)); }, true},
        {"a part reaching one column into the translucent half", [&] { return part({0, 0, 129, 128}, {500, 400}, 4); },
         false},
        {"an opaque part made translucent",
         [&] {
             auto s = part({0, 0, 128, 128}, {500, 400}, 4);
             s->setOpacity(254);
             return s;
         },
         false},
    };
    renderer().setDamageTracking(false);  // each frame drawn whole: what a frame draws is what is checked
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = Node::create();
        // The two fills beneath are the ones expected to be cut, which gives the count of 2. The
        // sheet part after them spans columns 100 to 159, opaque up to 127 and translucent beyond,
        // so it must hide nothing. The last fill is drawn after the tested one, so nothing opaque
        // lies over it.
        root->addChild(fill({200, 30, 30, 255}, {0, 0, 2048, 1536}));  // the frame's cover, itself cut
        root->addChild(fill({30, 200, 30, 140}, {100, 100, 1600, 1200}));
        root->addChild(part({100, 0, 60, 60}, {700, 600}, 6));  // partly translucent, beneath
        root->addChild(c.over());
        root->addChild(fill({255, 255, 0, 90}, {400, 300, 600, 600}));  // over everything
        renderer().setOcclusion(false);
        const FrameImage drawn = render(*root);
        renderer().setOcclusion(true);
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(differingBytes(render(*root), drawn), 0u) << "frame " << frame;
            EXPECT_EQ(renderer().cutFillsThisFrame(), c.cuts ? 2u : 0u) << "frame " << frame;
        }
    }
}

}  // namespace

namespace {

// The same scene drawn by the fixture's renderer, which draws only where a frame changed, and by one
// that draws every frame whole.
class DamageTest : public SdlRendererTest {
protected:
    // The base sets up the fixture's own renderer first. Damage tracking is turned off on the
    // second one only, which makes it the reference for the whole test.
    void SetUp() override {
        SdlRendererTest::SetUp();
        ASSERT_TRUE(whole_.valid());
        whole().setDamageTracking(false);
    }
    SdlRenderer& whole() { return whole_.renderer(); }
    FrameImage renderWhole(Node& root) {
        whole().beginFrame();
        root.visit(whole(), DrawState{});
        whole().endFrame();
        return whole().readFrame();
    }
    // Adds up the areas of the damaged rectangles as a share of the target's pixels. Where
    // rectangles overlap, the common area counts twice, so the share can come out larger than the
    // area really redrawn.
    float damagedShare() const {
        float area = 0;
        for (const Rect& d : target->renderer().damageThisFrame()) area += d.size.width * d.size.height;
        return area / static_cast<float>(kWidth * kHeight);
    }

private:
    OffscreenTarget whole_{kWidth, kHeight};
};

// Over frames that change in every way a frame can, drawing only the damage gives the pixels of
// drawing each frame whole; a frame like the last draws nothing, and a scroll only its clip.
TEST_F(DamageTest, FramesDrawnOnlyWhereTheyChangedHaveThePixelsOfFramesDrawnWhole) {
    const std::string gradient = writePng("gradient.png", 64, 48, [](int x, int y) {
        return Color4B{uint8_t(x * 4), uint8_t(y * 5), uint8_t(x * y % 256), uint8_t(40 + x * 3)};
    });
    const std::string other = writePng("other.png", 64, 48, [](int x, int y) {
        return Color4B{uint8_t(255 - x * 4), uint8_t(y * 3), 90, uint8_t(x < 32 ? 255 : 120)};
    });
    const std::string opaque = writePng("opaque.png", 16, 12, [](int x, int y) {
        return Color4B{uint8_t(x * 16), uint8_t(y * 20), uint8_t((x + y) * 9), 255};
    });
    auto picture = [](const std::string& file, Vec2 at, float scaleX, float scaleY) {
        auto s = Sprite::create(file);
        s->setAnchorPoint({0, 0});
        s->setPosition(at);
        s->setScaleX(scaleX);
        s->setScaleY(scaleY);
        return s;
    };
    auto root = Node::create();
    root->addChild(picture(opaque, {200, 150}, 1600.0f / 16 + 0.3f, 1200.0f / 12 - 0.7f));  // stretched backdrop
    auto dim = fill({20, 10, 40, 140}, {100, 900, 1200, 500});
    root->addChild(dim);
    // A list scrolled under a clip: stretched and unscaled rows, translucent.
    auto list = ClippingNode::create({300, 300, 1400, 800});
    auto rows = Node::create();
    std::vector<SpritePtr> row;
    // Odd rows show one picture and even rows the other, so giving row 2 the odd rows' texture
    // later is a real change. Rows are 90 units apart but over 200 wide, and each starts 150
    // higher while being 156 or more tall, so neighbours overlap and their order shows.
    for (int i = 0; i < 8; ++i) {
        row.push_back(picture(i % 2 ? gradient : other, {350.0f + 90 * static_cast<float>(i), 150.0f * static_cast<float>(i)},
                              i == 3 ? 4 : 3.5f, i == 3 ? 4 : 3.25f));
        rows->addChild(row.back());
    }
    list->addChild(rows);
    root->addChild(list);
    auto edge = picture(gradient, {-30, 600}, 5.5f, 4.5f);  // stretched across the target's left edge
    root->addChild(edge);
    auto turned = picture(gradient, {1500, 1000}, 4, 4);
    turned->setRotation(20);
    root->addChild(turned);
    auto shape = DrawNode::create();
    shape->drawDot({1700, 400}, 90, {0.2f, 0.9f, 0.4f, 0.7f});
    root->addChild(shape);
    auto label = Label::createWithSystemFont("1/10", "Arial", 60);
    label->setPosition(400, 1300);
    root->addChild(label);
    // Inverted, the clip lets the fill show only outside it: a frame 100 units wide at the sides
    // and 50 at the top and bottom.
    auto hole = ClippingNode::create({900, 100, 300, 200});
    hole->setInverted(true);
    hole->addChild(fill({250, 250, 250, 100}, {800, 50, 500, 300}));
    root->addChild(hole);
    root->addChild(fill({60, 60, 90, 255}, {0, 1420, 2048, 116}));  // a bar over everything
    auto mover = picture(other, {60, 660}, 1, 1);  // small and unscaled: it cuts what it passes over
    root->addChild(mover);
    // Stays null until the step that brings the cover in. The step that removes it relies on that
    // one having run before.
    NodePtr cover;

    enum class Expect { Nothing, Part, Any };
    struct Step {
        const char* what;
        std::function<void()> change;
        Expect damage;
    };
    // The steps share one scene and build on each other, so their order matters. Any sets no bound
    // on the damage and leaves only the pixels to be compared.
    const Step steps[] = {
        {"the first frame", [] {}, Expect::Any},
        {"nothing changes", [] {}, Expect::Nothing},
        {"the list scrolls", [&] { rows->setPositionY(rows->getPositionY() + 37); }, Expect::Part},
        {"the list scrolls on", [&] { rows->setPositionY(rows->getPositionY() + 41); }, Expect::Part},
        {"a label gets new text", [&] { label->setString("2/10"); }, Expect::Part},
        {"a picture gets another texture", [&] { row[2]->setTexture(gradient); }, Expect::Part},
        {"a picture fades", [&] { row[4]->setOpacity(120); }, Expect::Part},
        {"a picture is tinted", [&] { row[5]->setColor({200, 100, 50}); }, Expect::Part},
        {"the clip moves", [&] { list->setClippingRegion({320, 280, 1400, 820}); }, Expect::Part},
        {"a turned picture turns", [&] { turned->setRotation(27); }, Expect::Part},
        {"a shape changes", [&] {
             shape->clear();
             shape->drawDot({1650, 450}, 70, {0.9f, 0.2f, 0.4f, 0.5f});
         }, Expect::Part},
        {"overlapping pictures swap", [&] { row[3]->setLocalZOrder(5); }, Expect::Part},
        {"a picture moves over a stretch across the edge", [&] { mover->setPosition(110, 690); }, Expect::Part},
        {"a picture moves over a turned one", [&] { mover->setPosition(1560, 1080); }, Expect::Part},
        {"a picture moves over a shape", [&] { mover->setPosition(1690, 390); }, Expect::Part},
        {"a stretch across the edge moves", [&] { edge->setPositionY(640); }, Expect::Any},
        {"a picture goes", [&] { row[6]->removeFromParent(); }, Expect::Part},
        {"a picture comes", [&] { root->addChild(picture(other, {1000, 700}, 2.5f, 2.5f)); }, Expect::Part},
        {"a fill is hidden", [&] { dim->setVisible(false); }, Expect::Part},
        {"the clear colour changes", [&] {
             // State kept in a renderer and not in the tree has to be given to both. Otherwise the
             // two frames would differ for a reason that has nothing to do with damage.
             renderer().setClearColor({30, 0, 0, 255});
             whole().setClearColor({30, 0, 0, 255});
         }, Expect::Any},
        {"a cover comes beneath the list", [&] {
             cover = fill({10, 20, 30, 255}, {0, 0, 2048, 1536});
             root->addChild(cover, -1);
         }, Expect::Any},
        {"the list scrolls over the cover", [&] { rows->setPositionY(rows->getPositionY() - 60); }, Expect::Part},
        {"the cover goes", [&] { cover->removeFromParent(); }, Expect::Any},
        {"a fill drawn outside a frame", [&] {
             // This paints over the target behind the back of damage tracking. The next frame must
             // still match a whole one, so the tracked renderer cannot go on trusting the pixels
             // it drew before.
             for (SdlRenderer* r : {&renderer(), &whole()}) r->fillRect({0, 0, 900, 900}, {}, {255, 0, 255, 255});
         }, Expect::Any},
        {"the design height changes", [&] {
             for (SdlRenderer* r : {&renderer(), &whole()}) r->setDesignHeight(1400);
         }, Expect::Any},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        for (int frame = 0; frame < 2; ++frame) {  // the second frame is like the first
            const FrameImage drawn = render(*root);
            EXPECT_EQ(differingBytes(drawn, renderWhole(*root)), 0u) << "frame " << frame;
            // Whatever the step did, drawing the same tree again must damage nothing. This catches
            // a change that is never marked as dealt with and is redrawn in each frame.
            const Expect expected = frame == 0 ? step.damage : Expect::Nothing;
            if (expected == Expect::Nothing) {
                EXPECT_EQ(damagedShare(), 0.0f) << "frame " << frame;
            } else if (expected == Expect::Part) {
                EXPECT_GT(damagedShare(), 0.0f);
                // The list's clip alone is 1400 * 800 of 2048 * 1536 units, about 0.36 of the
                // target. The bound leaves room for that and still fails when a local change
                // redraws nearly everything.
                EXPECT_LT(damagedShare(), 0.7f);
            }
        }
    }
}

}  // namespace
