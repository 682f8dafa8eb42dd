/*
 * Feeds touches to an InertiaMoveUI by hand and steps the director's frames to see the glide that
 * follows. The fixture's callbacks record the start, the offsets and the end, and can ask for a
 * stop through their return value. A glide needs a touch shorter than 200 ms with enough momentum;
 * its offset is counted from where the glide began and slows down toward dampenDis.
 */
#include "app/base_ui/InertiaMoveUI.h"

#include <vector>

#include "support/kit_fixture.h"

namespace {

using base_ui::InertiaMoveUI;

class InertiaMoveUITest : public testing_support::KitTest {
protected:
    InertiaMoveUI makeMover() {
        base_ui::InertiaMoveParams p;
        p.OnBeganInertiaMove = [this] { ++began; };
        p.OnInertiaMoving = [this](engine::Vec2 offset) {
            moving.push_back(offset);
            // True ends the glide; with stopAt empty the answer is false and it runs its full
            // time.
            return stopAt && offset.y >= *stopAt;
        };
        p.OnEndedInertiaMove = [this](engine::Vec2 offset) { ended.push_back(offset); };
        return InertiaMoveUI(p);
    }
    // Began at (0, 0), moves at 40, 80, 120, 160 and 200 pixels up, ended `ms` later.
    void flick(InertiaMoveUI& mover, int ms = 50) {
        mover.onTouchBegan(0, 0);
        for (float y : {40.0f, 80.0f, 120.0f, 160.0f, 200.0f}) mover.onTouchMoved(0, y);
        clock.advanceMillis(ms);
        mover.onTouchEnded(0, 200);
    }
    int began = 0;
    std::vector<engine::Vec2> moving, ended;
    std::optional<float> stopAt;
};

TEST_F(InertiaMoveUITest, AFlickIsCutToTenAndGlides300PixelsInTwoThirdsOfASecond) {
    auto mover = makeMover();
    mover.onTouchBegan(0, 0);
    for (float y : {40.0f, 80.0f, 120.0f, 160.0f, 200.0f}) mover.onTouchMoved(0, y);
    // Displacements count from the touch's start: 40 + 80 + 120 + 160 + 200 = 600, and 600 * 0.201
    // = 120.6.
    EXPECT_NEAR(mover.mMomentum.y, 120.6, 1e-3);  // every move adds its whole displacement
    clock.advanceMillis(150);
    mover.onTouchEnded(0, 200);
    EXPECT_EQ(began, 1);
    EXPECT_NEAR(mover.mMomentum.length(), 10, 1e-5);
    EXPECT_NEAR(mover.dampenDis, 300, 1e-3);

    director().stepFrames(20);  // half the time: three quarters of the way
    ASSERT_EQ(moving.size(), 20u);
    // The glide eases out: 1 - (1 - 0.5)^2 = 0.75 of 300.
    EXPECT_NEAR(moving.back().y, 225, 0.01);
    EXPECT_EQ(moving.back().x, 0);
    // Frame 41 lies past the 40 frames of the glide; the end callback gets the full distance,
    // which the moving callback stays just short of.
    director().stepFrames(21);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_GE(moving.size(), 39u);
    EXPECT_LT(moving.back().y, mover.dampenDis);
    EXPECT_NEAR(moving.back().y, 300, 0.5);
    EXPECT_FLOAT_EQ(ended.front().y, mover.dampenDis);
    EXPECT_FALSE(mover.isinertiamove);
    EXPECT_FALSE(mover.hasFrameJob());
    const size_t frames = moving.size();
    director().stepFrames(10);
    EXPECT_EQ(moving.size(), frames);
}

TEST_F(InertiaMoveUITest, ANewTouchACancelOrTheOwnersAnswerEndTheGlideWithoutAnotherCall) {
    enum class Stop { Touch, Cancel, Answer, Destroy };
    for (Stop how : {Stop::Touch, Stop::Cancel, Stop::Answer, Stop::Destroy}) {
        SCOPED_TRACE(static_cast<int>(how));
        moving.clear();
        ended.clear();
        stopAt = how == Stop::Answer ? std::optional<float>(100) : std::nullopt;
        auto mover = makeMover();
        flick(mover);
        // Eight of 40 frames bring 300 * (1 - 0.8^2) = 108 pixels, so the Answer case, stopping at
        // 100, is over by now while the other glides still run.
        director().stepFrames(8);
        if (how == Stop::Touch) mover.onTouchBegan(5, 5);
        if (how == Stop::Cancel) mover.onTouchCancled();
        if (how == Stop::Destroy) mover.onDestroy();
        const size_t seen = moving.size();
        director().stepFrames(60);
        EXPECT_EQ(moving.size(), seen);
        EXPECT_TRUE(ended.empty());
        EXPECT_FALSE(mover.hasFrameJob());
    }
}

TEST_F(InertiaMoveUITest, ASlowTouchOrOneWithoutMovesNeverGlides) {
    auto mover = makeMover();
    flick(mover, 200);
    mover.onTouchBegan(0, 0);
    mover.onTouchEnded(0, 0);
    mover.onTouchBegan(0, 0);
    // No time passes in this touch, so the small momentum alone, 0.2 * 0.201, keeps it from
    // gliding.
    mover.onTouchMoved(0, 0.2f);  // momentum 0.0402
    mover.onTouchEnded(0, 0.2f);
    director().stepFrames(60);
    EXPECT_EQ(began, 0);
    EXPECT_TRUE(moving.empty());
    EXPECT_TRUE(ended.empty());
    flick(mover, 199);
    EXPECT_EQ(began, 1);
}

}  // namespace
