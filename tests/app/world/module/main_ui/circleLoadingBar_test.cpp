/*
 * Checks a percent ring whose text jumps to a new value at once while the drawn arc follows over
 * the next frames. The ring object is separate from the node it creates for the scene, and the
 * finish callback runs only if that node is still there at the end. Time passes through stepped
 * frames of 1/60 s, so the expected durations are given as frame counts.
 */
#include "app/world/module/main_ui/circleLoadingBar.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "app/define/layer_define.h"
#include "app/world/module/main_ui/main_ui_fixture.h"
#include "engine/render/label.h"
#include "engine/render/progress_timer.h"
#include "engine/render/sprite_frame.h"

namespace {

class RingTest : public testing_support::LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        makeController();
        runLobby();
        // The frames are loaded before the ring is created, because the ring is given its picture
        // by frame name.
        engine::SpriteFrameCache::instance().addSpriteFramesWithFile("ui/csdResources/common/common.plist");
        ring = circleLoadingBar::create();
        node = ring->create({"common_processbar.png", [this] { ++finished; }});
        ASSERT_TRUE(node);
        layer(MAINUI_LAYER)->addChild(node);
    }
    std::shared_ptr<circleLoadingBar> ring;
    engine::NodePtr node;
    int finished = 0;
};

TEST_F(RingTest, StartsEmptyAndAZeroChangesNothing) {
    EXPECT_EQ(ring->text()->getString(), "0%");
    EXPECT_EQ(ring->display()->getPercentage(), 0);
    ring->setPercent(0);
    director().stepFrames(30);
    EXPECT_EQ(ring->text()->getString(), "0%");
    EXPECT_EQ(ring->display()->getPercentage(), 0);
    EXPECT_EQ(ring->text()->getFontName(), "Marker Felt");
}

TEST_F(RingTest, AValueFillsInATenthOfASecondAndReadsAsPercent) {
    ring->setPercent(5);
    EXPECT_EQ(ring->text()->getString(), "5%");
    // A tenth of a second is 6 frames, so after 3 the arc is between 0 and 5, and after 9 it has
    // arrived.
    director().stepFrames(3);
    EXPECT_GT(ring->display()->getPercentage(), 0);
    EXPECT_LT(ring->display()->getPercentage(), 5);
    director().stepFrames(6);
    EXPECT_FLOAT_EQ(ring->display()->getPercentage(), 5);
    ring->setPercent(37);
    director().stepFrames(7);
    EXPECT_FLOAT_EQ(ring->display()->getPercentage(), 37);
    EXPECT_EQ(ring->text()->getString(), "37%");
    EXPECT_EQ(finished, 0);
}

TEST_F(RingTest, HundredTwiceFinishesOnceSixTenthsOfASecondLaterAndTakesTheRingAway) {
    ring->setPercent(100);
    // The second call must neither restart the wait nor queue another callback.
    ring->setPercent(100);
    director().stepFrames(34);  // 0.57 s
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(node->getParent());
    // 38 frames in all make 0.63 s, just past the 0.6 s mark.
    director().stepFrames(4);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(node->getParent());
    EXPECT_FALSE(ring->display());
    ring->setPercent(100);
    director().stepFrames(60);
    EXPECT_EQ(finished, 1);
}

TEST_F(RingTest, AValueOutsideZeroToHundredIsAnErrorAndChangesNothing) {
    ring->setPercent(40);
    for (int bad : {-1, 101}) {
        try {
            ring->setPercent(bad);
            ADD_FAILURE() << bad << " was taken";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "circleLoadingBar:setPercent() - invalid value");
        }
        // Both the value and the text still hold 40, so the range check has to come before any
        // change.
        EXPECT_EQ(ring->getPercent(), 40);
        EXPECT_EQ(ring->text()->getString(), "40%");
    }
}

TEST_F(RingTest, ARingGoneWithItsParentFinishesNothing) {
    ring->setPercent(100);
    node->removeFromParent();
    // The test's own pointer must go too, or the node would live on outside the scene. The 60
    // frames then pass the moment the callback was due.
    node.reset();
    director().stepFrames(60);
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(ring->display());
}

}  // namespace
