#include "engine/core/node.h"

#include "engine/core/director.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

class NodeTest : public testing_support::EngineTest {};

NodePtr named(const std::string& name, int tag = Node::kInvalidTag) {
    auto n = Node::create();
    n->setName(name);
    n->setTag(tag);
    return n;
}

TEST_F(NodeTest, FindsChildrenByTagNameRecursiveAndPath) {
    auto root = Node::create();
    auto top = named("TopNode", 7);
    auto bg = named("TopBg");
    auto lb = named("TopLb");
    root->addChild(top);
    top->addChild(bg);
    bg->addChild(lb);

    EXPECT_EQ(root->getChildByTag(7), top);
    EXPECT_EQ(root->getChildByName("TopNode"), top);
    EXPECT_EQ(root->getChildByName("TopLb"), nullptr);  // direct children only
    EXPECT_EQ(root->findChildRecursive("TopLb"), lb);
    EXPECT_EQ(root->getChildByPath("TopNode/TopBg/TopLb"), lb);
    EXPECT_EQ(root->getChildByPath("TopNode/Missing/TopLb"), nullptr);
    EXPECT_EQ(root->getChildByPath("TopBg"), nullptr);
}

TEST_F(NodeTest, StackingOrderSortsByZThenArrival) {
    auto root = Node::create();
    auto a = named("a"), b = named("b"), c = named("c"), d = named("d");
    root->addChild(a, 5);
    root->addChild(b, 1);
    root->addChild(c, 5);
    root->addChild(d, -1);
    std::vector<std::string> order;
    for (auto& n : root->sortedChildren()) order.push_back(n->getName());
    EXPECT_EQ(order, (std::vector<std::string>{"d", "b", "a", "c"}));

    b->setLocalZOrder(9);
    order.clear();
    for (auto& n : root->sortedChildren()) order.push_back(n->getName());
    EXPECT_EQ(order, (std::vector<std::string>{"d", "a", "c", "b"}));
}

TEST_F(NodeTest, WeakHandleTellsWhetherTheNodeStillExists) {
    auto root = Node::create();
    NodeHandle handle;
    {
        auto child = named("child");
        handle = child->handle();
        root->addChild(child);
    }
    EXPECT_TRUE(nodeExists(handle));
    root->removeChildByName("child");
    EXPECT_FALSE(nodeExists(handle));
}

TEST_F(NodeTest, EnterAndExitReachTheWholeSubtree) {
    auto scene = runScene();
    std::vector<std::string> events;
    auto parent = named("parent");
    auto child = named("child");
    parent->addChild(child);
    parent->setOnEnterCallback([&] { events.push_back("enter parent"); });
    child->setOnEnterCallback([&] { events.push_back("enter child"); });
    parent->setOnExitCallback([&] { events.push_back("exit parent"); });
    child->setOnExitCallback([&] { events.push_back("exit child"); });

    scene->addChild(parent);
    EXPECT_TRUE(child->isRunning());
    parent->removeFromParent();
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(events, (std::vector<std::string>{"enter parent", "enter child", "exit child", "exit parent"}));
}

TEST_F(NodeTest, WorldTransformsAndHitTests) {
    auto scene = runScene();
    auto parent = Node::create();
    parent->setPosition(100, 200);
    parent->setScale(2);
    auto child = Node::create();
    child->setContentSize({50, 20});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition(10, 10);
    parent->addChild(child);
    scene->addChild(parent);

    Rect box = child->getWorldBoundingBox();
    EXPECT_FLOAT_EQ(box.minX(), 100 + 2 * (10 - 25));
    EXPECT_FLOAT_EQ(box.minY(), 200 + 2 * (10 - 10));
    EXPECT_FLOAT_EQ(box.size.width, 100);
    EXPECT_TRUE(child->hitTest({120, 220}));
    EXPECT_FALSE(child->hitTest({175, 220}));

    Vec2 local = child->convertToNodeSpace({120, 220});
    Vec2 back = child->convertToWorldSpace(local);
    EXPECT_NEAR(back.x, 120, 1e-3);
    EXPECT_NEAR(back.y, 220, 1e-3);
}

TEST_F(NodeTest, RotationIsClockwiseOnScreen) {
    auto n = Node::create();
    n->setRotation(90);
    Vec2 p = n->nodeToParentTransform().apply({10, 0});
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(p.y, -10, 1e-4);  // y grows upwards, so clockwise sends +x to -y
}

TEST_F(NodeTest, OpacityCascadesThroughParents) {
    auto root = Node::create();
    auto mid = Node::create();
    auto leaf = Node::create();
    root->addChild(mid);
    mid->addChild(leaf);
    root->setOpacity(128);
    mid->setOpacity(128);
    EXPECT_NEAR(leaf->displayedOpacity(), (128 / 255.0) * (128 / 255.0), 1e-4);
    mid->setCascadeOpacityEnabled(false);
    EXPECT_NEAR(leaf->displayedOpacity(), 1.0, 1e-4);
}

TEST_F(NodeTest, RemovingWithCleanupDropsTimersActionsAndListeners) {
    auto scene = runScene();
    auto parent = Node::create();
    auto child = Node::create();
    parent->addChild(child);
    scene->addChild(parent);
    int fired = 0;
    child->scheduleOnce([&](float) { ++fired; }, 0.5f, "later");
    auto listener = TouchListener::create();
    director().eventDispatcher().addListenerWithSceneGraphPriority(listener, child.get());
    ASSERT_TRUE(director().eventDispatcher().hasListenerFor(child.get()));

    parent->removeFromParent();
    director().stepFrames(60);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(director().eventDispatcher().hasListenerFor(child.get()));
    EXPECT_FALSE(director().scheduler().isScheduled("later", child.get()));
}

TEST_F(NodeTest, TimersOfANodeOffScreenWaitUntilItEnters) {
    auto scene = runScene();
    auto n = Node::create();
    int fired = 0;
    n->scheduleOnce([&](float) { ++fired; }, 0.1f, "k");
    director().stepFrames(30);
    EXPECT_EQ(fired, 0);
    scene->addChild(n);
    director().stepFrames(30);
    EXPECT_EQ(fired, 1);
}

}  // namespace
