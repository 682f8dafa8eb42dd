/*
 * Checks the shapes a draw node collects by rendering them and sampling points just inside and
 * just outside their outlines. Shapes are recorded on the node first and appear when its tree is
 * rendered, under the node's own position and opacity, until clear drops them.
 */
#include "engine/render/draw_node.h"

#include "engine/render/support/render_fixture.h"

namespace {
using namespace engine;
using testing_support::kBlack;
using testing_support::near;

class DrawNodeTest : public testing_support::RenderTest {};

TEST_F(DrawNodeTest, SegmentsHaveTheirRadiusAndRoundEnds) {
    auto root = Node::create();
    auto d = DrawNode::create();
    d->drawSegment({400, 800}, {1600, 800}, 20, {1, 0, 0, 1});
    root->addChild(d);
    auto image = render(*root);
    EXPECT_TRUE(near(at(image, {1000, 800}), {255, 0, 0, 255}));
    // The radius is half the thickness: the bar covers y 780 to 820, so 814 is inside and 830 is
    // not.
    EXPECT_TRUE(near(at(image, {1000, 814}), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(image, {1000, 830}), kBlack));
    EXPECT_TRUE(near(at(image, {1612, 800}), {255, 0, 0, 255}));  // the round end reaches past the end point
    EXPECT_TRUE(near(at(image, {1630, 800}), kBlack));
    // The point is 14 across and 18 up from the end point, about 22.8 away and so beyond the
    // radius of 20. A square end would have covered it.
    EXPECT_TRUE(near(at(image, {1614, 818}), kBlack));  // but not into the corner
}

TEST_F(DrawNodeTest, UnfilledRectangleHasOnlyItsBorder) {
    auto root = Node::create();
    auto d = DrawNode::create();
    d->setLineWidth(12);
    d->drawRect({400, 400}, {1200, 1000}, {0, 1, 0, 1});
    d->drawSolidRect({1400, 400}, {1600, 600}, Color4F::from({0, 0, 255, 255}));
    root->addChild(d);
    auto image = render(*root);
    EXPECT_TRUE(near(at(image, {402, 700}), {0, 255, 0, 255}));
    EXPECT_TRUE(near(at(image, {800, 998}), {0, 255, 0, 255}));
    EXPECT_TRUE(near(at(image, {800, 700}), kBlack));
    EXPECT_TRUE(near(at(image, {1500, 500}), {0, 0, 255, 255}));

    d->clear();
    EXPECT_EQ(inkIn(render(*root), {0, 0, 2048, 1536}), 0);
}

TEST_F(DrawNodeTest, ShapesTakeTheNodesOpacityAndTransform) {
    auto root = Node::create();
    auto d = DrawNode::create();
    d->drawPolygon({{0, 0}, {400, 0}, {400, 400}, {0, 400}}, {1, 1, 1, 1}, 0, {});
    d->setPosition(800, 600);
    d->setOpacity(128);
    root->addChild(d);
    auto image = render(*root);
    // White at opacity 128 over black gives about 128 in each channel.
    EXPECT_TRUE(near(at(image, {1000, 800}), {128, 128, 128, 255}, 3));
    EXPECT_TRUE(near(at(image, {700, 800}), kBlack));
}

}  // namespace
