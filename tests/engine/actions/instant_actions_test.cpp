/*
 * Plays hiding, placing, callback and self-removal actions on nodes of a running scene and checks
 * what the stepped frames leave behind. The fixture puts a fresh node into a new scene before each
 * test. A test then starts actions, steps the director and reads the node, its parent link or a
 * counter captured by the callback.
 */
#include "engine/actions/instant_actions.h"

#include "engine/actions/interval_actions.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

class InstantActionsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        node = Node::create();
        scene->addChild(node);
    }
    std::shared_ptr<Scene> scene;
    NodePtr node;
};

TEST_F(InstantActionsTest, EachActsOnItsFirstStepAndIsDone) {
    int calls = 0;
    node->runAction(Hide::create());
    node->runAction(Place::create({7, 8}));
    node->runAction(CallFunc::create([&] { ++calls; }));
    director().stepFrames(1);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getPosition(), Vec2(7, 8));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    node->runAction(Hide::create()->reverse());
    director().stepFrames(1);
    EXPECT_TRUE(node->isVisible());
    // Three more frames must not call the function again: a finished action is dropped, not
    // stepped.
    director().stepFrames(3);
    EXPECT_EQ(calls, 1);
}

TEST_F(InstantActionsTest, RemoveSelfTakesTheNodeOutWithItsOtherActions) {
    // The test holds its own pointer, so the node can still be read after its parent lets go of
    // it.
    auto kept = Node::create();
    scene->addChild(kept);
    kept->runAction(RotateBy::create(1, 90));
    kept->runAction(Sequence::create({DelayTime::create(0.1f), RemoveSelf::create()}));
    director().stepFrames(30);
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(kept->getNumberOfRunningActions(), 0u);  // cleaned up: the turn stopped too
    float angle = kept->getRotation();
    director().stepFrames(30);
    EXPECT_EQ(kept->getRotation(), angle);

    // Without cleanup the node leaves its parent and keeps its other actions, to run again elsewhere.
    auto moved = Node::create();
    scene->addChild(moved);
    moved->runAction(RotateBy::create(1, 90));
    moved->runAction(RemoveSelf::create(false));
    director().stepFrames(1);
    EXPECT_EQ(moved->getParent(), nullptr);
    EXPECT_EQ(moved->getNumberOfRunningActions(), 1u);
}

TEST_F(InstantActionsTest, ClonedCallsShareTheirFunction) {
    int calls = 0;
    auto call = CallFunc::create([&] { ++calls; });
    // The clone and the original run the same captured lambda, so the one counter reaches 2.
    node->runAction(call->clone());
    node->runAction(call);
    director().stepFrames(1);
    EXPECT_EQ(calls, 2);
}

}  // namespace
