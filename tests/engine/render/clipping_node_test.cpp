/*
 * Checks which pixels survive a clipping node by drawing a red fill larger than the region and
 * sampling either side of its edges. The fixture builds the tree and the tests then invert, nest,
 * scale or hide the clip before rendering. Red means the fill got through, black means it was cut.
 */
#include "engine/render/clipping_node.h"

#include "engine/render/color_layer.h"
#include "engine/render/support/render_fixture.h"

namespace {
using namespace engine;
using testing_support::kBlack;
using testing_support::kRed;
using testing_support::near;

class ClippingNodeTest : public testing_support::RenderTest {
protected:
    // A clipping node at (400, 300) holding a red layer over the whole screen.
    ClippingNodePtr clipWithFill(const Rect& region) {
        // The tree is kept in the fixture because callers get back the clip alone but render from
        // the root. The fill's offset cancels the clip's position, so the fill starts at the
        // screen's origin.
        root = Node::create();
        auto clip = ClippingNode::create(region);
        clip->setPosition(400, 300);
        auto fill = ColorLayer::create(kRed, 2048, 1536);
        fill->setPosition(-400, -300);
        clip->addChild(fill);
        root->addChild(clip);
        return clip;
    }
    NodePtr root;
};

TEST_F(ClippingNodeTest, ChildrenAreCutOffAtTheRegion) {
    // With the node at (400, 300) the region covers x 400 to 1000 and y 300 to 700 on screen; the
    // samples lie 10 units from its edges.
    clipWithFill({0, 0, 600, 400});
    auto image = render(*root);
    EXPECT_TRUE(near(at(image, {410, 310}), kRed));
    EXPECT_TRUE(near(at(image, {990, 690}), kRed));
    EXPECT_TRUE(near(at(image, {1010, 500}), kBlack));
    EXPECT_TRUE(near(at(image, {700, 710}), kBlack));
    EXPECT_TRUE(near(at(image, {390, 500}), kBlack));
}

TEST_F(ClippingNodeTest, InvertedRegionShowsEverythingButTheRectangle) {
    auto clip = clipWithFill({0, 0, 600, 400});
    clip->setInverted(true);
    auto image = render(*root);
    EXPECT_TRUE(near(at(image, {700, 500}), kBlack));
    // One point on each side of the rectangle and one diagonally off its corner, so that a side
    // left undrawn would show.
    for (Vec2 outside : {Vec2{100, 100}, Vec2{1500, 500}, Vec2{700, 1200}, Vec2{700, 100}, Vec2{200, 500}})
        EXPECT_TRUE(near(at(image, outside), kRed)) << outside.x << "," << outside.y;
}

TEST_F(ClippingNodeTest, ClipsNestAndFollowTheNodesTransform) {
    auto outer = clipWithFill({0, 0, 600, 400});
    auto fill = outer->getChildren().front();
    // The fill is detached before it moves under the inner clip; the local pointer keeps it alive
    // in between. Its new offset of -900 undoes 400 + 500, so it still covers the whole screen.
    fill->removeFromParent(false);
    auto inner = ClippingNode::create({0, 0, 200, 200});
    inner->setPosition(500, 0);  // reaches past the outer region's right edge
    inner->addChild(fill);
    fill->setPosition(-900, -300);
    outer->addChild(inner);
    auto image = render(*root);
    EXPECT_TRUE(near(at(image, {950, 400}), kRed));     // inside both
    EXPECT_TRUE(near(at(image, {1050, 400}), kBlack));  // inside the inner one only
    EXPECT_TRUE(near(at(image, {850, 400}), kBlack));   // inside the outer one only

    // An inverted clip inside a plain one: the outer region minus the inner rectangle.
    inner->setInverted(true);
    image = render(*root);
    EXPECT_TRUE(near(at(image, {950, 400}), kBlack));
    EXPECT_TRUE(near(at(image, {850, 400}), kRed));
    EXPECT_TRUE(near(at(image, {1050, 400}), kBlack));

    outer->setScale(0.5f);  // the region shrinks with the node
    inner->setInverted(false);
    // At half scale the outer region covers x 400 to 700 and y 300 to 500. The inner clip has to
    // be off, since it would end at y 400 and hide the sample at (690, 490).
    inner->setClippingEnabled(false);
    image = render(*root);
    EXPECT_TRUE(near(at(image, {690, 490}), kRed));
    EXPECT_TRUE(near(at(image, {710, 400}), kBlack));
}

TEST_F(ClippingNodeTest, HiddenClippingNodeLeavesNoClipBehind) {
    auto clip = clipWithFill({0, 0, 100, 100});
    clip->setVisible(false);
    auto after = ColorLayer::create(kRed, 2048, 1536);
    root->addChild(after);
    // The sample is far outside the hidden clip's region, so it would be black if that clip still
    // applied to the sibling drawn after it.
    EXPECT_TRUE(near(at(render(*root), {1500, 1200}), kRed));
    EXPECT_EQ(countLogged("clip was left open"), 0);
}

}  // namespace
