/*
 * Builds small node trees, draws them into an offscreen target and checks single pixels of the
 * captured frame. A test writes its picture into the fixture's folder, hangs a sprite under a
 * root, calls render for a fresh image and reads it with at, which takes design coordinates with y
 * pointing up. Nodes are reused between renders, so a later check in a test rests on the
 * properties set before it. The last test steps the director instead, because an animation needs
 * time to pass.
 */
#include "engine/render/sprite.h"

#include "engine/core/scene.h"

#include "engine/render/support/render_fixture.h"

namespace {
using namespace engine;
using testing_support::kBlack;
using testing_support::kBlue;
using testing_support::kGreen;
using testing_support::kRed;
using testing_support::kWhite;
using testing_support::near;

// Adds nothing of its own. gtest builds a new fixture for each test, so the captured log starts
// empty each time.
class SpriteTest : public testing_support::RenderTest {};

TEST_F(SpriteTest, PictureIsDrawnAroundItsAnchorAtItsPosition) {
    auto root = Node::create();
    // Centred on (1000, 800), a 200 by 100 picture covers x 900 to 1100 and y 750 to 850. That
    // puts (905, 755) inside and (890, 800) and (1000, 860) outside.
    auto s = Sprite::create(writeSolidPng("red.png", 200, 100, kRed));
    s->setPosition(1000, 800);
    root->addChild(s);
    EXPECT_EQ(s->getContentSize(), (Size{200, 100}));

    auto image = render(*root);
    EXPECT_TRUE(near(at(image, {1000, 800}), kRed));
    EXPECT_TRUE(near(at(image, {905, 755}), kRed));     // just inside the lower-left corner
    EXPECT_TRUE(near(at(image, {890, 800}), kBlack));   // left of it
    EXPECT_TRUE(near(at(image, {1000, 860}), kBlack));  // above it

    // The anchor moves the picture, not the node: its lower-left corner now sits on (1000, 800),
    // so (995, 805), which was red before, turns black. The margin of 5 units is a little over one
    // pixel of 4 units.
    s->setAnchorPoint({0, 0});
    image = render(*root);
    EXPECT_TRUE(near(at(image, {1005, 805}), kRed));
    EXPECT_TRUE(near(at(image, {995, 805}), kBlack));
}

TEST_F(SpriteTest, HiddenNodesAndTheirChildrenAreNotDrawn) {
    auto root = Node::create();
    auto parent = Node::create();
    auto s = Sprite::create(writeSolidPng("white.png", 200, 200, kWhite));
    s->setPosition(400, 400);
    parent->addChild(s);
    root->addChild(parent);

    s->setVisible(false);
    EXPECT_TRUE(near(at(render(*root), {400, 400}), kBlack));
    s->setVisible(true);
    // The sprite itself is visible again here, so the black pixel can come only from its hidden
    // parent.
    parent->setVisible(false);
    EXPECT_TRUE(near(at(render(*root), {400, 400}), kBlack));
    parent->setVisible(true);
    EXPECT_TRUE(near(at(render(*root), {400, 400}), kWhite));
}

TEST_F(SpriteTest, OpacityAndColourCascadeToChildren) {
    auto root = Node::create();
    auto parent = Node::create();
    auto s = Sprite::create(writeSolidPng("white.png", 200, 200, kWhite));
    s->setPosition(400, 400);
    parent->addChild(s);
    root->addChild(parent);

    // White at opacity 128 over black gives 255 * 128 / 255 = 128 per channel; the tolerance of 3
    // leaves room for rounding. Opacity reaches the child without being switched on, while colour
    // below needs its cascade enabled.
    parent->setOpacity(128);
    EXPECT_TRUE(near(at(render(*root), {400, 400}), {128, 128, 128, 255}, 3));
    parent->setCascadeOpacityEnabled(false);
    EXPECT_TRUE(near(at(render(*root), {400, 400}), kWhite));
    parent->setOpacity(255);

    s->setColor({255, 0, 0});
    EXPECT_TRUE(near(at(render(*root), {400, 400}), kRed));
    // White again, so the green below can come only from the parent.
    s->setColor({255, 255, 255});
    parent->setColor({0, 255, 0});
    parent->setCascadeColorEnabled(true);
    EXPECT_TRUE(near(at(render(*root), {400, 400}), kGreen));
}

TEST_F(SpriteTest, DrawOrderFollowsStackingOrderThenArrival) {
    std::string red = writeSolidPng("red.png", 200, 200, kRed);
    std::string green = writeSolidPng("green.png", 200, 200, kGreen);
    std::string blue = writeSolidPng("blue.png", 400, 400, kBlue);
    auto root = Node::create();
    auto parent = Sprite::create(blue);
    // The parent covers 400 by 400 units, so its lower-left corner is at (800, 600). Child
    // positions count from that corner: (200, 200) puts both children on the parent's centre,
    // where the pixel is read.
    parent->setPosition(1000, 800);
    root->addChild(parent);
    auto top = Sprite::create(red);
    auto below = Sprite::create(green);
    top->setPosition(200, 200);
    below->setPosition(200, 200);
    // Red arrives first but has the higher order, so seeing red shows that order counts before
    // arrival.
    parent->addChild(top, 1);
    parent->addChild(below, 0);
    EXPECT_TRUE(near(at(render(*root), {1000, 800}), kRed));

    top->setLocalZOrder(0);  // a tie: the later arrival is drawn on top
    below->setLocalZOrder(0);
    EXPECT_TRUE(near(at(render(*root), {1000, 800}), kGreen));

    // Negative orders are drawn before the parent's own picture, which is larger than both
    // children and hides them.
    top->setLocalZOrder(-1);
    below->setLocalZOrder(-1);  // both behind their parent
    EXPECT_TRUE(near(at(render(*root), {1000, 800}), kBlue));
}

TEST_F(SpriteTest, FlipAndRotationTurnThePicture) {
    // Left half red, right half blue.
    auto file = writePng("halves.png", 200, 200, [](int x, int) { return x < 100 ? kRed : kBlue; });
    auto root = Node::create();
    auto s = Sprite::create(file);
    s->setPosition(1000, 800);
    root->addChild(s);
    auto image = render(*root);
    EXPECT_TRUE(near(at(image, {950, 800}), kRed));
    EXPECT_TRUE(near(at(image, {1050, 800}), kBlue));

    // The flip mirrors the picture about its centre, so the colours swap while the sprite stays in
    // place.
    s->setFlippedX(true);
    image = render(*root);
    EXPECT_TRUE(near(at(image, {950, 800}), kBlue));
    EXPECT_TRUE(near(at(image, {1050, 800}), kRed));

    s->setFlippedX(false);
    s->setRotation(90);  // clockwise: the left half goes to the top
    image = render(*root);
    EXPECT_TRUE(near(at(image, {1000, 850}), kRed));
    EXPECT_TRUE(near(at(image, {1000, 750}), kBlue));

    s->setRotation(45);  // a free angle
    image = render(*root);
    // At 45 degrees clockwise the left half points up and to the left. The offset (-40, 40) is
    // about 57 units out in that direction, inside the red half, which reaches 100.
    EXPECT_TRUE(near(at(image, {960, 840}), kRed));
    EXPECT_TRUE(near(at(image, {1040, 760}), kBlue));
    EXPECT_TRUE(near(at(image, {1000 + 150, 800}), kBlack));  // the corner reaches 141 out

    // A non-uniform scale above a turned child shears it; it is still drawn in place.
    auto stretched = Node::create();
    stretched->setScale(2, 1);
    stretched->setPosition(500, 400);
    root->removeAllChildren();
    root->addChild(stretched);
    s->removeFromParent(false);
    // At its new parent's origin the sprite is centred on (500, 400), still turned by 45 degrees
    // from the step above.
    s->setPosition(0, 0);
    stretched->addChild(s);
    image = render(*root);
    // The 200 by 200 unit rectangle is 50 by 50 pixels, so more than 100 of 2500 must be lit. This
    // checks the place, not the exact outline.
    EXPECT_GT(inkIn(image, {400, 300, 200, 200}), 100);
}

TEST_F(SpriteTest, MissingPictureIsLoggedOnceAndDrawnAsChecker) {
    auto root = Node::create();
    auto a = Sprite::create("no/such.png");
    auto b = Sprite::create("no/such.png");
    EXPECT_EQ(countLogged("no/such.png"), 1);
    a->setAnchorPoint({0, 0});
    a->setScale(8);  // 64 units, 8 per checker cell -> 64 units per cell on screen
    root->addChild(a);
    // Scaled by 8, the 64 by 64 checker covers 512 by 512 units from the origin. Its top row spans
    // y 448 to 512, and 512 - 30 = 482 lies in it.
    auto image = render(*root);
    // The picture's top-left cell is magenta; 8 cells down, the bottom-left one is black.
    EXPECT_TRUE(near(at(image, {30, 512 - 30}), {255, 0, 255, 255}));
    EXPECT_TRUE(near(at(image, {30, 30}), kBlack));
    // One cell to the right in the same row, x 64 to 128, the colour flips.
    EXPECT_TRUE(near(at(image, {94, 30}), {255, 0, 255, 255}));
    EXPECT_EQ(b->getContentSize(), (Size{64, 64}));
    EXPECT_EQ(b->spriteFrameName(), "no/such.png");
}

TEST_F(SpriteTest, FrameDisplayShowsFramesByName) {
    auto texture = TextureCache::instance().addImage(writeSolidPng("sheet.png", 64, 32, kRed));
    // The two frames differ in width, 32 and 16, so the content size tells which one is on
    // display.
    SpriteFrameCache::instance().addSpriteFrame(SpriteFrame::create(texture, {0, 0, 32, 32}, false, {}, {32, 32}),
                                                "a.png");
    SpriteFrameCache::instance().addSpriteFrame(SpriteFrame::create(texture, {32, 0, 16, 32}, false, {}, {16, 32}),
                                                "b.png");
    auto s = Sprite::createWithSpriteFrameName("a.png");
    FrameDisplay& display = *s;
    display.setSpriteFrameByName("b.png");
    EXPECT_EQ(display.spriteFrameName(), "b.png");
    EXPECT_EQ(s->getContentSize(), (Size{16, 32}));

    // A frame animation plays on a sprite through the same interface.
    auto scene = Node::create<Scene>();
    scene->addChild(s);
    Director::instance().runWithScene(scene);
    // Three frames of 0.1 s each: 0.15 s falls in the second, b.png. Thirty more steps add 0.5 s,
    // well past the total of 0.3 s, and the sprite keeps the last frame.
    s->runAction(Animate::create(Animation::create({"a.png", "b.png", "a.png"}, 0.1f)));
    Director::instance().stepFrames(9);  // 0.15 s
    EXPECT_EQ(s->spriteFrameName(), "b.png");
    Director::instance().stepFrames(30);
    EXPECT_EQ(s->spriteFrameName(), "a.png");
    EXPECT_EQ(s->getContentSize(), (Size{32, 32}));
    EXPECT_TRUE(Sprite::create("")->getSpriteFrame() == nullptr);
}

}  // namespace
