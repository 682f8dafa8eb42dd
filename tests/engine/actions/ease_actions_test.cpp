/*
 * Runs eased actions on real nodes and compares where the nodes get to with the bare curve
 * functions, so what is tested is the link between wrapper, curve and inner action. Most tests use
 * one-second actions and quarter-second steps. The first step only starts an action at time zero,
 * so after n steps it stands at (n - 1) / 4 of its time. The later tests cover curves that leave
 * the range 0 to 1, the elastic period, reversal, and sequences and spawns under an ease.
 */
#include "engine/actions/ease_actions.h"

#include <algorithm>
#include <functional>

#include "engine/actions/interval_actions.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

class EaseActionsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
    }
    NodePtr addNode() {
        auto n = Node::create();
        scene->addChild(n);
        return n;
    }
    // A quarter is exact in binary floating point, so four steps after the starting one add up to
    // exactly 1 and end positions can be compared without a tolerance.
    void steps(int n, float dt = 0.25f) { director().stepFrames(n, dt); }
    std::shared_ptr<Scene> scene;
};

using Factory = std::function<std::shared_ptr<ActionEase>(FiniteActionPtr)>;
// Pairs a wrapper's create function with the curve it must report; the name labels failures.
struct FactoryCase {
    const char* name;
    Factory create;
    EaseKind kind;
};

// The lambdas bring all wrappers to the same one-argument form, so the elastic ones run here with
// the period they get when none is given. A wrapper is covered by the test below only if it is
// listed here.
const FactoryCase kFactories[] = {
    {"EaseSineIn", [](FiniteActionPtr a) { return EaseSineIn::create(a); }, EaseKind::SineIn},
    {"EaseSineOut", [](FiniteActionPtr a) { return EaseSineOut::create(a); }, EaseKind::SineOut},
    {"EaseSineInOut", [](FiniteActionPtr a) { return EaseSineInOut::create(a); }, EaseKind::SineInOut},
    {"EaseQuadIn", [](FiniteActionPtr a) { return EaseQuadIn::create(a); }, EaseKind::QuadIn},
    {"EaseQuadOut", [](FiniteActionPtr a) { return EaseQuadOut::create(a); }, EaseKind::QuadOut},
    {"EaseQuadInOut", [](FiniteActionPtr a) { return EaseQuadInOut::create(a); }, EaseKind::QuadInOut},
    {"EaseCubicIn", [](FiniteActionPtr a) { return EaseCubicIn::create(a); }, EaseKind::CubicIn},
    {"EaseCubicOut", [](FiniteActionPtr a) { return EaseCubicOut::create(a); }, EaseKind::CubicOut},
    {"EaseCubicInOut", [](FiniteActionPtr a) { return EaseCubicInOut::create(a); }, EaseKind::CubicInOut},
    {"EaseExponentialIn", [](FiniteActionPtr a) { return EaseExponentialIn::create(a); }, EaseKind::ExponentialIn},
    {"EaseExponentialOut", [](FiniteActionPtr a) { return EaseExponentialOut::create(a); }, EaseKind::ExponentialOut},
    {"EaseExponentialInOut", [](FiniteActionPtr a) { return EaseExponentialInOut::create(a); },
     EaseKind::ExponentialInOut},
    {"EaseBackIn", [](FiniteActionPtr a) { return EaseBackIn::create(a); }, EaseKind::BackIn},
    {"EaseBackOut", [](FiniteActionPtr a) { return EaseBackOut::create(a); }, EaseKind::BackOut},
    {"EaseBackInOut", [](FiniteActionPtr a) { return EaseBackInOut::create(a); }, EaseKind::BackInOut},
    {"EaseElasticIn", [](FiniteActionPtr a) { return EaseElasticIn::create(a); }, EaseKind::ElasticIn},
    {"EaseElasticOut", [](FiniteActionPtr a) { return EaseElasticOut::create(a); }, EaseKind::ElasticOut},
    {"EaseElasticInOut", [](FiniteActionPtr a) { return EaseElasticInOut::create(a); }, EaseKind::ElasticInOut},
    {"EaseBounceIn", [](FiniteActionPtr a) { return EaseBounceIn::create(a); }, EaseKind::BounceIn},
    {"EaseBounceOut", [](FiniteActionPtr a) { return EaseBounceOut::create(a); }, EaseKind::BounceOut},
    {"EaseBounceInOut", [](FiniteActionPtr a) { return EaseBounceInOut::create(a); }, EaseKind::BounceInOut},
};

TEST_F(EaseActionsTest, EveryWrapperMovesItsActionAlongItsCurveAndEndsExactly) {
    for (const auto& c : kFactories) {
        SCOPED_TRACE(c.name);
        auto n = addNode();
        auto eased = c.create(MoveTo::create(1, {100, 0}));
        ASSERT_TRUE(eased);
        EXPECT_EQ(eased->kind(), c.kind);
        EXPECT_EQ(eased->getDuration(), 1.0f);
        n->runAction(eased);
        steps(1);
        // The starting step must leave the node exactly at its start, also for curves whose
        // formula only comes close to 0 there.
        EXPECT_EQ(n->getPositionX(), 0.0f);
        for (float t : {0.25f, 0.5f, 0.75f}) {
            steps(1);
            // The expected place comes from the same curve table the wrappers name, so this
            // catches a wrapper tied to the wrong curve, not a mistake in a curve's formula.
            EXPECT_NEAR(n->getPositionX(), 100 * easing::apply(c.kind, t), 1e-3f) << "t=" << t;
        }
        // Fifth step, t = 1: the move must land on 100 exactly and the action must be gone from
        // the node.
        steps(1);
        EXPECT_EQ(n->getPositionX(), 100.0f);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(EaseActionsTest, BackAndElasticCarryTheNodePastBothEnds) {
    auto backIn = addNode();
    auto backOut = addNode();
    auto elasticOut = addNode();
    auto elasticIn = addNode();
    backIn->runAction(EaseBackIn::create(MoveTo::create(1, {100, 0})));
    backOut->runAction(EaseBackOut::create(MoveTo::create(1, {100, 0})));
    elasticOut->runAction(EaseElasticOut::create(MoveTo::create(1, {100, 0})));
    elasticIn->runAction(EaseElasticIn::create(ScaleTo::create(1, 2)));

    // Each extreme starts at the node's resting value, 0 for positions and 1 for the scale, so a
    // curve that never leaves its range would fail the checks below.
    float lowestBackIn = 0, highestBackOut = 0, highestElastic = 0, lowestScale = 1;
    for (int i = 0; i <= 60; ++i) {
        director().stepFrames(1, 1.0f / 60);
        lowestBackIn = std::min(lowestBackIn, backIn->getPositionX());
        highestBackOut = std::max(highestBackOut, backOut->getPositionX());
        highestElastic = std::max(highestElastic, elasticOut->getPositionX());
        lowestScale = std::min(lowestScale, elasticIn->getScaleX());
    }
    // Back pulls back by about a tenth of the way; elastic swings a third beyond the end.
    EXPECT_NEAR(lowestBackIn, -10.0f, 0.05f);
    // Back-out is back-in turned round, 1 - backIn(1 - t), so a dip to -0.1 becomes a peak of 1.1.
    EXPECT_NEAR(highestBackOut, 110.0f, 0.05f);
    EXPECT_GT(highestElastic, 135.0f);
    EXPECT_LT(lowestScale, 1 - 0.3f);     // 1 + (2 - 1) * elasticIn, which dips to about -0.37
    director().stepFrames(2, 1.0f / 60);  // whatever the float sum of the frames, the end is reached
    EXPECT_EQ(backIn->getPositionX(), 100.0f);
    EXPECT_EQ(backOut->getPositionX(), 100.0f);
    EXPECT_EQ(elasticOut->getPositionX(), 100.0f);
    EXPECT_EQ(elasticIn->getScaleX(), 2.0f);
}

TEST_F(EaseActionsTest, ElasticPeriodIsHandedToTheCurveAndKeptByClones) {
    auto eased = EaseElasticOut::create(MoveTo::create(1, {100, 0}), 0.5f);
    EXPECT_EQ(eased->period(), 0.5f);
    // clone() hands back a more general pointer, so the cast is needed to read the kind and the
    // period.
    auto copy = std::static_pointer_cast<ActionEase>(eased->clone());
    EXPECT_EQ(copy->kind(), EaseKind::ElasticOut);
    EXPECT_EQ(copy->period(), 0.5f);

    auto n = addNode();
    n->runAction(copy);
    // Two steps put the action at t = 0.25. With a period of 0.5 the sine is then at its peak of
    // 1, so the curve gives 1 + 2^-2.5 = 1.176777.
    steps(2);
    EXPECT_NEAR(n->getPositionX(), 117.6777f, 1e-3f);  // 100 * elasticOut(0.25) with a period of 0.5
}

TEST_F(EaseActionsTest, ReverseMirrorsTheCurveAndUndoesTheAction) {
    // A relative move, because the inner action has to be reversible; the MoveTo further down
    // shows what happens when it isn't.
    auto forward = EaseBackIn::create(MoveBy::create(1, {100, 0}));
    auto back = std::dynamic_pointer_cast<ActionEase>(forward->reverse());
    ASSERT_TRUE(back);
    // Running an in-curve backwards in time gives the matching out-curve, so the way back retraces
    // the way there.
    EXPECT_EQ(back->kind(), EaseKind::BackOut);

    auto n = addNode();
    n->runAction(Sequence::create({forward, back}));
    steps(5);
    EXPECT_EQ(n->getPositionX(), 100.0f);
    steps(3);  // 0.75 of the way back, along back-out: past the start
    // backOut(0.75) is about 1.0641, which puts the node near -6.4, past its start, before the
    // last step brings it back to 0.
    EXPECT_NEAR(n->getPositionX(), 100 - 100 * easing::backOut(0.75f), 1e-3f);
    EXPECT_LT(n->getPositionX(), 0.0f);
    steps(1);
    EXPECT_NEAR(n->getPositionX(), 0.0f, 1e-4f);

    // An absolute move has no reverse, so the ease around it gives null too instead of wrapping
    // nothing.
    EXPECT_EQ(EaseSineIn::create(MoveTo::create(1, {1, 1}))->reverse(), nullptr);
    EXPECT_EQ(EaseSineIn::create(nullptr), nullptr);
    EXPECT_TRUE(logged("no action to ease"));
}

TEST_F(EaseActionsTest, OvershootOfAnEasedCompositeShowsOnItsOuterActions) {
    // Beyond the end the last action of a sequence takes the extra time.
    auto seq = addNode();
    seq->runAction(
        EaseBackOut::create(Sequence::create({MoveBy::create(0.5f, {100, 0}), MoveBy::create(0.5f, {0, 100})})));
    // Before the start the actions of a spawn take the negative time.
    auto spawn = addNode();
    // Starts a little below full so that a rise can be seen. At t = 0.25 back-in gives about
    // -0.064, and fading from 250 towards 0 by that much comes to about 266, more than an opacity
    // can hold.
    spawn->setOpacity(250);
    spawn->runAction(EaseBackIn::create(Spawn::create({MoveBy::create(1, {100, 0}), FadeTo::create(1, 0)})));

    steps(2);  // t = 0.25
    EXPECT_LT(spawn->getPositionX(), 0.0f);
    EXPECT_EQ(spawn->getOpacity(), 255);  // past full opacity, held at 255
    steps(1);                             // t = 0.5: back-out gives 1.0877, so the second move is at 1.1754 of its way
    EXPECT_NEAR(seq->getPositionX(), 100, 1e-3f);
    // The second move covers the sequence's time from 0.5 to 1, so its share is (1.0877 - 0.5) /
    // 0.5, the same as 2 * 1.0877 - 1. That puts y near 117.5, while the finished first move keeps
    // x at 100.
    EXPECT_NEAR(seq->getPositionY(), 100 * (2 * easing::backOut(0.5f) - 1), 1e-2f);
    EXPECT_GT(seq->getPositionY(), 100.0f);
    steps(2);
    // Fifth step, t = 1: whatever went beyond the range on the way, both composites end exactly on
    // their targets.
    EXPECT_EQ(seq->getPosition(), Vec2(100, 100));
    EXPECT_EQ(spawn->getPosition(), Vec2(100, 0));
    EXPECT_EQ(spawn->getOpacity(), 0);
}

}  // namespace
