/*
 * Shows a white square through a progress timer and reads the drawn share from four sample points,
 * one per quadrant, written as a string of "#" and ".". Radial and bar shapes are checked at set
 * percentages, with closer samples next to the radial edges. The last test runs the timer in a
 * scene and lets actions change the percentage over time.
 */
#include "engine/render/progress_timer.h"

#include "engine/render/support/render_fixture.h"

namespace {
using namespace engine;
using testing_support::kBlack;
using testing_support::kWhite;
using testing_support::near;

class ProgressTimerTest : public testing_support::RenderTest {
protected:
    // A 400 by 400 white ring picture centred at (1000, 800).
    ProgressTimerPtr timerAt() {
        root = Node::create();
        auto timer = ProgressTimer::create(Sprite::create(writeSolidPng("ring.png", 400, 400, kWhite)));
        timer->setPosition(1000, 800);
        root->addChild(timer);
        return timer;
    }
    // Which quadrants are drawn: top-right, bottom-right, bottom-left, top-left.
    std::string quadrants() {
        auto image = render(*root);
        std::string out;
        // The picture covers x 800 to 1200 and y 600 to 1000, and these are the centres of its
        // quarters. A colour that is neither white nor black gives "?", which matches no expected
        // string.
        for (Vec2 p : {Vec2{1100, 900}, Vec2{1100, 700}, Vec2{900, 700}, Vec2{900, 900}})
            out += near(at(image, p), kWhite) ? '#' : near(at(image, p), kBlack) ? '.' : '?';
        return out;
    }
    NodePtr root;
};

TEST_F(ProgressTimerTest, RadialSweepsClockwiseFromTheTop) {
    auto timer = timerAt();
    EXPECT_EQ(timer->getContentSize(), (Size{400, 400}));
    struct Case {
        float percent;
        const char* drawn;
    };
    // Each 25 percent is a quarter turn, so the quadrants fill one by one in the order of the
    // string.
    for (Case c : {Case{0, "...."}, Case{25, "#..."}, Case{50, "##.."}, Case{75, "###."}, Case{100, "####"}}) {
        timer->setPercentage(c.percent);
        EXPECT_EQ(quadrants(), c.drawn) << c.percent << " %";
    }
    timer->setPercentage(25);
    auto image = render(*root);
    EXPECT_TRUE(near(at(image, {1010, 990}), kWhite));  // just right of the top
    EXPECT_TRUE(near(at(image, {990, 990}), kBlack));   // just left of it
    EXPECT_TRUE(near(at(image, {1190, 810}), kWhite));  // just above the right middle
    EXPECT_TRUE(near(at(image, {1190, 790}), kBlack));

    timer->setReverseDirection(true);
    // The same quarter now runs the other way from the top and fills the top-left.
    EXPECT_EQ(quadrants(), "...#");
    timer->setPercentage(150);
    EXPECT_EQ(timer->getPercentage(), 100);
}

TEST_F(ProgressTimerTest, BarGrowsFromTheMidpointAlongTheRate) {
    auto timer = timerAt();
    timer->setType(ProgressType::Bar);
    // The midpoint is on the left edge and the rate lets only the width change, so 50 percent
    // shows the left half, the last two letters of the string.
    timer->setMidpoint({0, 0.5f});
    timer->setBarChangeRate({1, 0});
    timer->setPercentage(50);
    EXPECT_EQ(quadrants(), "..##");
    timer->setMidpoint({0.5f, 0});
    timer->setBarChangeRate({0, 1});  // vertical, from the bottom
    EXPECT_EQ(quadrants(), ".##.");
}

TEST_F(ProgressTimerTest, ProgressToTweensThePercentage) {
    auto timer = timerAt();
    auto scene = Node::create<Scene>();
    scene->addChild(root);
    Director::instance().runWithScene(scene);
    timer->setPercentage(20);
    timer->runAction(ProgressTo::create(1.0f, 100));
    Director::instance().stepFrames(31);
    // Halfway through the second the value is 20 + 80 x 0.5 = 60. At 60 frames a second one frame
    // is worth about 1.3, so the tolerance of 2 allows for being one frame off.
    EXPECT_NEAR(timer->getPercentage(), 60, 2);
    Director::instance().stepFrames(40);
    // The 71 frames run past the end of the action, and the value must stop exactly on its target.
    EXPECT_FLOAT_EQ(timer->getPercentage(), 100);
    timer->runAction(ProgressFromTo::create(0.5f, 100, 0));
    Director::instance().stepFrames(40);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 0);
}

}  // namespace
