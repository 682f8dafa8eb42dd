/*
 * Compares snapshots of the engine's counters taken before, during and after the life of a small
 * subtree. The checks look at differences from the first snapshot, because the running scene has
 * nodes of its own.
 */
#include "engine/core/counters.h"

#include "engine/actions/interval_actions.h"
#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/input/touch.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

class EngineCountersTest : public testing_support::EngineTest {};

TEST_F(EngineCountersTest, ASubtreeCountsWhileItLivesAndLeavesNothingWhenRemoved) {
    auto scene = runScene();
    auto root = Node::create();
    scene->addChild(root);
    // Taken after root joined the scene, so only what is built below shows up as a difference.
    const EngineCounters before = engineCounters();

    auto parent = Node::create();
    auto child = Node::create();
    parent->addChild(child);
    root->addChild(parent);
    child->runAction(RotateBy::create(5, 90));
    child->schedule([](float) {}, 1, "tick");
    auto listener = TouchListener::create();
    listener->onTouchBegan = [](const Touch&) { return true; };
    director().eventDispatcher().addListenerWithSceneGraphPriority(listener, child.get());
    director().eventDispatcher().addKeyListener(KeyListener::create(), parent.get());

    EngineCounters during = engineCounters();
    EXPECT_EQ(during.nodes, before.nodes + 2);
    EXPECT_EQ(during.actions, before.actions + 1);
    EXPECT_EQ(during.timers, before.timers + 1);
    EXPECT_EQ(during.touchListeners, before.touchListeners + 1);
    EXPECT_EQ(during.keyListeners, before.keyListeners + 1);

    // Nodes are counted by lifetime, not by place in the tree: the two stay counted after removal
    // until the test drops its own pointers.
    root->removeChild(parent);
    EXPECT_EQ(engineCounters().nodes, before.nodes + 2) << "the test still holds both";
    parent.reset();
    child.reset();
    // Compares all the counters at once, so a left-over action, timer or listener fails here too.
    EXPECT_EQ(engineCounters(), before);
}

TEST_F(EngineCountersTest, ANodeNeverAddedIsCountedUntilDestroyed) {
    const size_t before = liveNodeCount();
    {
        auto loose = Node::create();
        EXPECT_EQ(liveNodeCount(), before + 1);
    }
    EXPECT_EQ(liveNodeCount(), before);
}

}  // namespace
