/*
 * Checks a colour layer in its two roles: a translucent shade over what lies behind it, and a
 * barrier that stops touches. The first test samples rendered pixels. The second runs a scene and
 * counts the taps that reach a node behind the layer.
 */
#include "engine/render/color_layer.h"

#include "engine/render/support/render_fixture.h"

namespace {
using namespace engine;
using testing_support::kWhite;
using testing_support::near;

class ColorLayerTest : public testing_support::RenderTest {};

TEST_F(ColorLayerTest, DimsWhatIsBehindButNotItsChildren) {
    auto root = Node::create();
    root->addChild(ColorLayer::create(kWhite, 2048, 1536));
    auto dim = ColorLayer::create({0, 0, 0, 145});
    // A layer created without a size takes the director's visible size.
    EXPECT_EQ(dim->getContentSize(), Director::instance().getVisibleSize());
    auto child = ColorLayer::create(kWhite, 100, 100);
    child->setPosition(1000, 800);
    dim->addChild(child);
    root->addChild(dim);
    auto image = render(*root);
    EXPECT_TRUE(near(at(image, {500, 500}), {110, 110, 110, 255}, 2));  // 255 * (1 - 145/255)
    EXPECT_TRUE(near(at(image, {1050, 850}), kWhite));

    dim->setOpacity(0);  // a fade of the layer itself hides its fill
    dim->setCascadeOpacityEnabled(false);
    // The sample lies outside the child, so white here means the backdrop is no longer dimmed.
    EXPECT_TRUE(near(at(render(*root), {500, 500}), kWhite));
}

TEST_F(ColorLayerTest, TouchBlockingLayerSwallowsTouchesOnIt) {
    auto scene = Node::create<Scene>();
    auto behind = Node::create();
    behind->setContentSize({2048, 1536});
    scene->addChild(behind);
    int reachedBehind = 0;
    auto listener = TouchListener::create();
    listener->onTouchBegan = [&](const Touch&) {
        ++reachedBehind;
        return true;
    };
    // The listener belongs to the full-screen node behind, so without a blocker a tap anywhere on
    // the screen would reach it. The layer is added later and covers x 0 to 1000 in front of it.
    Director::instance().eventDispatcher().addListenerWithSceneGraphPriority(listener, behind.get());
    auto layer = ColorLayer::create({0, 0, 0, 205}, 1000, 1536);
    scene->addChild(layer);
    layer->setTouchBlocking(true);
    Director::instance().runWithScene(std::static_pointer_cast<Scene>(scene));

    Director::instance().eventDispatcher().tap({500, 500});
    EXPECT_EQ(reachedBehind, 0);
    Director::instance().eventDispatcher().tap({1500, 500});  // beside the layer
    EXPECT_EQ(reachedBehind, 1);
    layer->setTouchBlocking(false);
    // The same point that was blocked before now gets through, which brings the count to 2.
    Director::instance().eventDispatcher().tap({500, 500});
    EXPECT_EQ(reachedBehind, 2);
}

}  // namespace
