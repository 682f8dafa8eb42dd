/*
 * Checks the node tree: lookups, stacking order, enter and exit, transforms, opacity, and the
 * timers, actions and listeners that nodes register. Tests about the tree alone use loose nodes;
 * tests about registrations put the nodes into a running scene and step the director. The
 * transform test visits the tree with a renderer that draws nothing and compares what a probe is
 * handed in draw with its world transform. Timers and listeners are held by the director's
 * scheduler and dispatcher, so removing a node has to take them out there as well.
 */
#include "engine/core/node.h"

#include "engine/actions/instant_actions.h"
#include "engine/actions/interval_actions.h"
#include "engine/core/director.h"
#include "engine/render/renderer.h"
#include "support/engine_fixture.h"
#include "engine/render/null_renderer.h"

using namespace engine;

namespace {

class NodeTest : public testing_support::EngineTest {};

NodePtr named(const std::string& name, int tag = Node::kInvalidTag) {
    auto n = Node::create();
    n->setName(name);
    n->setTag(tag);
    return n;
}

// Lookups by tag and name see direct children only, and the recursive one searches the whole
// subtree. A path names one child per level starting below root, so TopBg alone finds nothing: it
// is a grandchild.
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

// Nodes of equal z keep the order they were added in: a and c both have 5 and a came first, giving
// d (-1), b (1), a, c.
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

    // Changing z after the children have been sorted once must sort them again; b goes from second
    // to last while a and c keep their order.
    b->setLocalZOrder(9);
    order.clear();
    for (auto& n : root->sortedChildren()) order.push_back(n->getName());
    EXPECT_EQ(order, (std::vector<std::string>{"d", "a", "c", "b"}));
}

TEST_F(NodeTest, WeakHandleTellsWhetherTheNodeStillExists) {
    auto root = Node::create();
    NodeHandle handle;
    {
        // The block drops the test's own pointer, so root becomes the only owner. The handle does
        // not keep the node alive, and removing the child therefore destroys it.
        auto child = named("child");
        handle = child->handle();
        root->addChild(child);
    }
    EXPECT_TRUE(nodeExists(handle));
    root->removeChildByName("child");
    EXPECT_FALSE(nodeExists(handle));
}

// Entering goes from parent to child and leaving from child to parent, so a child runs its exit
// hook before its parent does.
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

    // The two were joined while off screen, so no hook has run yet; joining the scene enters both.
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

    // The anchor puts the child's corner at 10 - 25 = -15 across and 10 - 10 = 0 up. Doubled and
    // moved by the parent this is (70, 200), and the box spans 70 to 170 and 200 to 240. So (120,
    // 220) is its centre and x = 175 lies outside.
    Rect box = child->getWorldBoundingBox();
    EXPECT_FLOAT_EQ(box.minX(), 100 + 2 * (10 - 25));
    EXPECT_FLOAT_EQ(box.minY(), 200 + 2 * (10 - 10));
    EXPECT_FLOAT_EQ(box.size.width, 100);
    EXPECT_TRUE(child->hitTest({120, 220}));
    EXPECT_FALSE(child->hitTest({175, 220}));

    // Going to node space and back must give the same point, which checks that the two conversions
    // are inverses.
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
    // 128 / 255 is about 0.502, and two such parents leave about 0.252.
    EXPECT_NEAR(leaf->displayedOpacity(), (128 / 255.0) * (128 / 255.0), 1e-4);
    // Switching it off at mid cuts the chain there: the leaf loses root's share as well as mid's
    // and is fully opaque.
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
    // Due after half a second. The 60 frames below last a full second, so it would fire if the
    // removal had left it in place.
    child->scheduleOnce([&](float) { ++fired; }, 0.5f, "later");
    auto listener = TouchListener::create();
    director().eventDispatcher().addListenerWithSceneGraphPriority(listener, child.get());
    ASSERT_TRUE(director().eventDispatcher().hasListenerFor(child.get()));

    // The test still holds both nodes, so it is the removal that clears the registrations, not
    // their destruction.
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
    // 30 frames are half a second, well past the delay of 0.1 s, yet nothing fires while the node
    // has no running scene.
    director().stepFrames(30);
    EXPECT_EQ(fired, 0);
    scene->addChild(n);
    director().stepFrames(30);
    EXPECT_EQ(fired, 1);
}

// Records the transform each node is drawn with.
class Probe : public Node {
public:
    AffineTransform drawn;
    // Written only when a visit reaches the node, so a test must visit the tree before it reads
    // drawn.
    void draw(Renderer&, const DrawState& state) override { drawn = state.transform; }
};

using NoRenderer = engine::NullRenderer;

// Changes one property at a time and visits after each, so a change that fails to refresh the kept
// transform shows up under its own name.
TEST_F(NodeTest, TransformKeptBetweenVisitsFollowsEveryChangeAndANewParent) {
    auto root = Node::create();
    auto left = Node::create();
    auto right = Node::create();
    // Far from left, so that a transform kept from the old parent cannot pass for the new one.
    right->setPosition(1000, 0);
    auto probe = Node::create<Probe>();
    probe->setContentSize({10, 20});
    root->addChild(left);
    root->addChild(right);
    left->addChild(probe);
    NoRenderer renderer;
    // The drawn transform must always equal the one composed from scratch.
    auto expectFresh = [&](const char* after) {
        root->visit(renderer, DrawState{});
        AffineTransform fresh = probe->nodeToWorldTransform();
        EXPECT_NEAR(probe->drawn.a, fresh.a, 1e-4) << after;
        EXPECT_NEAR(probe->drawn.b, fresh.b, 1e-4) << after;
        EXPECT_NEAR(probe->drawn.c, fresh.c, 1e-4) << after;
        EXPECT_NEAR(probe->drawn.d, fresh.d, 1e-4) << after;
        EXPECT_NEAR(probe->drawn.tx, fresh.tx, 1e-3) << after;
        EXPECT_NEAR(probe->drawn.ty, fresh.ty, 1e-3) << after;
    };
    expectFresh("first visit");
    // The changes add up from entry to entry, and their order matters: left is moved while probe
    // is still its child, and only then does probe go over to right.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"position", [&] { probe->setPosition(5, 6); }},
        {"position x", [&] { probe->setPositionX(7); }},
        {"position y", [&] { probe->setPositionY(8); }},
        {"scale", [&] { probe->setScale(2, 3); }},
        {"scale x", [&] { probe->setScaleX(0.5f); }},
        {"rotation", [&] { probe->setRotation(30); }},
        {"back to rotation 0", [&] { probe->setRotation(0); }},
        {"anchor",
         [&] {
             probe->setAnchorPoint({0.5f, 0.5f});
         }},
        {"size",
         [&] {
             probe->setContentSize({40, 40});
         }},
        {"anchor ignored", [&] { probe->setIgnoreAnchorPointForPosition(true); }},
        {"parent moved", [&] { left->setPosition(100, 200); }},
        {"grandparent scaled", [&] { root->setScale(1.5f); }},
        {"new parent",
         [&] {
             // Passing false takes the node out without the cleanup of its registrations. The
             // local pointer keeps it alive until right takes it.
             probe->removeFromParent(false);
             right->addChild(probe);
         }},
        {"nothing", [] {}},
    };
    for (auto& [what, change] : changes) {
        change();
        expectFresh(what);
    }
    // A visit handed another transform than the last one composes again.
    root->visit(renderer, DrawState{AffineTransform{1, 0, 0, 1, 50, 50}});
    // The tree has not changed, only the transform handed in. That one applies outside root, so
    // the shift is the full 50 and not scaled by root's 1.5.
    EXPECT_NEAR(probe->drawn.tx, probe->nodeToWorldTransform().tx + 50, 1e-3);
}

// All six nodes use the same action tag and timer key, so a removal that matched by tag or key
// alone would hit the others too. Node 0 is left untouched for comparison.
TEST_F(NodeTest, RemovingOneNodesRegistrationsLeavesEveryOtherNodesIntact) {
    auto scene = runScene();
    std::vector<NodePtr> nodes;
    int fired = 0;
    for (int i = 0; i < 6; ++i) {
        auto n = Node::create();
        scene->addChild(n);
        // The delay of 10 s outlasts the 31 frames of this test, so the tagged action cannot end
        // by itself and change the counts.
        auto tagged = Sequence::create({DelayTime::create(10), CallFunc::create([] {})});
        tagged->setTag(7);
        n->runAction(tagged);
        n->runAction(RepeatForever::create(RotateBy::create(1, 90)));
        n->schedule([&](float) { ++fired; }, 0, "tick");  // the same key on every node
        director().eventDispatcher().addListenerWithSceneGraphPriority(TouchListener::create(), n.get());
        nodes.push_back(n);
    }
    nodes[1]->removeFromParent();
    // Nodes 2 and 3 lose the same action by two routes, by tag and by pointer. Each must keep its
    // endless rotation.
    nodes[2]->stopActionByTag(7);
    nodes[3]->stopAction(nodes[3]->getActionByTag(7));
    nodes[4]->unschedule("tick");
    nodes[5]->stopAllActions();

    EXPECT_EQ(nodes[0]->getNumberOfRunningActions(), 2u);
    EXPECT_EQ(nodes[1]->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(nodes[2]->getNumberOfRunningActions(), 1u);
    // The count alone would not tell which of the two actions went.
    EXPECT_EQ(nodes[2]->getActionByTag(7), nullptr);
    EXPECT_EQ(nodes[3]->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(nodes[5]->getNumberOfRunningActions(), 0u);
    EXPECT_NE(nodes[4]->getActionByTag(7), nullptr);
    EXPECT_FALSE(director().scheduler().isScheduled("tick", nodes[1].get()));
    EXPECT_FALSE(director().scheduler().isScheduled("tick", nodes[4].get()));
    // Stopping a node's actions leaves its timers alone, just as unscheduling on node 4 left its
    // actions.
    EXPECT_TRUE(director().scheduler().isScheduled("tick", nodes[5].get()));
    EXPECT_FALSE(director().eventDispatcher().hasListenerFor(nodes[1].get()));
    EXPECT_TRUE(director().eventDispatcher().hasListenerFor(nodes[0].get()));
    // Only node 1 lost its listener: 6 - 1 = 5.
    EXPECT_EQ(director().eventDispatcher().touchListenerCount(), 5u);

    director().stepFrames(1);
    EXPECT_EQ(fired, 4);  // nodes 0, 2, 3 and 5
    float before = nodes[0]->getRotation();
    director().stepFrames(30);
    EXPECT_GT(nodes[0]->getRotation(), before);  // the survivors still step
    // Its actions were stopped before the first frame, so it has not turned at all.
    EXPECT_EQ(nodes[5]->getRotation(), 0);
}

}  // namespace
