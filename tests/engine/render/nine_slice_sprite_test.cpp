/*
 * Draws a red-bordered picture as a nine-slice sprite at sizes unlike its own and samples single
 * pixels to see where border and centre end up. The picture comes first from a loose file, then
 * from a sprite sheet where it is stored rotated. Every test goes through one helper that sets the
 * size and renders.
 */
#include "engine/render/nine_slice_sprite.h"

#include "engine/render/support/render_fixture.h"

namespace {
using namespace engine;
using testing_support::kBlack;
using testing_support::kBlue;
using testing_support::kRed;
using testing_support::near;

// 30 by 30: a red border 10 wide around a blue centre (the default slices are thirds).
Color4B framed(int x, int y) { return x >= 10 && x < 20 && y >= 10 && y < 20 ? kBlue : kRed; }

class NineSliceSpriteTest : public testing_support::RenderTest {
protected:
    // The lower-left corner is at (400, 400), so a size of 800 by 400 covers x 400 to 1200 and y
    // 400 to 800.
    FrameImage drawAt(const NineSliceSpritePtr& s, Size size) {
        auto root = Node::create();
        s->setAnchorPoint({0, 0});
        s->setPosition(400, 400);
        s->setPreferredSize(size);
        root->addChild(s);
        return render(*root);
    }
};

TEST_F(NineSliceSpriteTest, CornersKeepTheirSizeWhileTheMiddleStretches) {
    auto s = NineSliceSprite::create(writePng("frame.png", 30, 30, framed));
    EXPECT_EQ(s->getOriginalSize(), (Size{30, 30}));
    auto image = drawAt(s, {800, 400});
    EXPECT_EQ(s->getContentSize(), (Size{800, 400}));
    EXPECT_TRUE(near(at(image, {402, 402}), kRed));
    EXPECT_TRUE(near(at(image, {406, 600}), kRed));   // left edge, 10 wide
    // Plain scaling would widen the left border to 10 x 800 / 30, about 267 units, and this point
    // would still be red.
    EXPECT_TRUE(near(at(image, {416, 600}), kBlue));  // just past it
    EXPECT_TRUE(near(at(image, {800, 794}), kRed));   // top edge
    EXPECT_TRUE(near(at(image, {800, 600}), kBlue));
    EXPECT_TRUE(near(at(image, {1194, 600}), kRed));
    EXPECT_TRUE(near(at(image, {1210, 600}), kBlack));  // outside
}

TEST_F(NineSliceSpriteTest, CapInsetsChooseTheCentreAndSmallSizesShrinkTheBorders) {
    auto s = NineSliceSprite::create(writePng("frame.png", 30, 30, framed));
    s->setCapInsets({10, 10, 10, 10});
    // The two 10-wide borders need 20 units but only 10 are given. Something must still be drawn,
    // and nothing may reach (430, 430).
    auto image = drawAt(s, {10, 10});  // smaller than both borders together
    EXPECT_EQ(inkIn(image, {380, 380, 60, 60}) > 0, true);
    EXPECT_TRUE(near(at(image, {430, 430}), kBlack));
}

TEST_F(NineSliceSpriteTest, SheetFramesAndFrameNamesWork) {
    writePng("ui/s.png", 64, 64, [](int x, int y) {
        // the framed picture stored turned clockwise at (0,0): stored (sx,sy) = upright (sy, 29-sx)
        return x < 30 && y < 30 ? framed(y, 29 - x) : Color4B{0, 0, 0, 0};
    });
    writeSheet("ui/s.plist", "s.png",
               {{"panel.png", {{"frame", "{{0,0},{30,30}}"}, {"rotated", true}, {"sourceSize", "{30,30}"}}}});
    ASSERT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile("ui/s.plist"));
    // A frame is found by its name with or without the leading "#".
    for (const char* name : {"#panel.png", "panel.png"}) {
        auto image = drawAt(NineSliceSprite::create(name), {800, 400});
        EXPECT_TRUE(near(at(image, {406, 600}), kRed)) << name;
        EXPECT_TRUE(near(at(image, {800, 600}), kBlue)) << name;
    }
    auto missing = NineSliceSprite::createWithSpriteFrameName("nope.png");
    // A missing frame still gives a sprite that draws visibly, and its name is logged once.
    EXPECT_GT(inkIn(drawAt(missing, {400, 400}), {400, 400, 400, 400}), 1000);
    EXPECT_EQ(countLogged("nope.png"), 1);
}

}  // namespace
