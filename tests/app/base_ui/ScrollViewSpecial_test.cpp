/*
 * Exercises a carousel of seven fixed slots in which slot 4 holds the datum at current_index.
 * Dragging moves the cells between neighbouring slots; a whole step of 140 pixels changes the
 * index, and a release settles a remaining part by going on or back. A quick release also starts
 * the carousel's inertia mover, whose glide steps on in the same way until its distance or the
 * data run out.
 */
#include "app/base_ui/ScrollViewSpecial.h"

#include "support/kit_fixture.h"

namespace {

using base_ui::ScrollViewSpecial;
using testing_support::NumberCell;
using testing_support::numbers;

class ScrollViewSpecialTest : public testing_support::KitTest {
protected:
    std::shared_ptr<ScrollViewSpecial> makeCarousel(int direction, int count = 10) {
        base_ui::ScrollViewSpecialParams p;
        p.direction = direction;
        p.createcellfun = [this](const std::string& layout) {
            EXPECT_EQ(layout, "ui/test/cell");
            return engine::Node::create<NumberCell>();
        };
        p.cellcsb = "ui/test/cell";
        auto carousel = ScrollViewSpecial::create(p);
        scene->addChild(carousel);
        carousel->init();
        carousel->setDatas(numbers(count));
        return carousel;
    }
    // Slots count from 1 while the cell vector counts from 0.
    static NumberCell& at(const ScrollViewSpecial& c, int slot) {
        return static_cast<NumberCell&>(*c.getAllCells().at(static_cast<size_t>(slot - 1)));
    }
    // What slots 1 to 7 show: the datum's number, 0 for a hidden cell.
    static std::vector<int> shown(const ScrollViewSpecial& c) {
        std::vector<int> out;
        // The data numbers start at 1, so 0 can't be mistaken for a datum.
        for (int k = 1; k <= 7; ++k) out.push_back(at(c, k).isVisible() ? at(c, k).number() : 0);
        return out;
    }
    static void expectAtSlots(const ScrollViewSpecial& c) {
        // Slots 3 and 5 lie 140 pixels from the middle at 403, which is the length of a whole
        // step; the outer gaps are 170 and 60, so a cell's travel is not the finger's travel
        // there.
        const float offsets[] = {33, 93, 263, 403, 543, 713, 773};
        const float scales[] = {0.5f, 0.7f, 0.9f, 1, 0.9f, 0.7f, 0.5f};
        const int opacities[] = {80, 120, 200, 255, 200, 120, 80};
        for (int k = 1; k <= 7; ++k) {
            const auto& cell = at(c, k);
            const float along = c.isHorizontal() ? cell.getPositionX() : cell.getPositionY();
            EXPECT_FLOAT_EQ(along, offsets[k - 1]) << "slot " << k;
            EXPECT_FLOAT_EQ(cell.getScaleY(), scales[k - 1]) << "slot " << k;
            EXPECT_EQ(cell.getOpacity(), opacities[k - 1]) << "slot " << k;
        }
    }
    // A vertical drag from y = 300 by `dy` in one move.
    void dragBy(float dy, bool release = true) {
        begin({300, 300});
        move({300, 300 + dy});
        // 400 ms is too slow to start a glide, so what follows comes from the drag and release
        // alone. Without `release` the touch stays open and the test must end it.
        clock.advanceMillis(400);
        if (release) end({300, 300 + dy});
    }
};

TEST_F(ScrollViewSpecialTest, TheMiddleSlotShowsTheCurrentDatumAndAWholeStepMovesItOn) {
    auto c = makeCarousel(base_ui::DIRECTION_VERTICAL);
    EXPECT_EQ(shown(*c), (std::vector<int>{0, 0, 0, 1, 2, 3, 4}));
    expectAtSlots(*c);
    // The full-size middle cell must be drawn above its smaller neighbour.
    EXPECT_GT(at(*c, 4).getLocalZOrder(), at(*c, 5).getLocalZOrder());

    dragBy(-100);  // downward, at the first datum: the data end there
    EXPECT_EQ(c->current_index, 1);
    expectAtSlots(*c);

    dragBy(140, false);  // upward one step
    EXPECT_EQ(c->current_index, 2);
    EXPECT_EQ(shown(*c), (std::vector<int>{0, 0, 1, 2, 3, 4, 5}));
    expectAtSlots(*c);
    // The step moves the reference point to 440, so the release there has no distance left and
    // doesn't step again.
    EXPECT_FLOAT_EQ(c->start_touch_y, 300 + 140);
    end({300, 440});
    EXPECT_EQ(c->current_index, 2);
}

TEST_F(ScrollViewSpecialTest, HalfAStepPlacesTheCellsBetweenSlotsAndTheReleaseSnaps) {
    auto c = makeCarousel(base_ui::DIRECTION_VERTICAL);
    dragBy(70, false);
    const auto& middle = at(*c, 4);
    // Halfway from slot 4 to slot 3: (403 + 263) / 2 = 333, with scale (1 + 0.9) / 2 and opacity
    // (255 + 200) / 2.
    EXPECT_FLOAT_EQ(middle.getPositionY(), 333);
    EXPECT_FLOAT_EQ(middle.getScaleY(), 0.95f);
    EXPECT_FLOAT_EQ(middle.getScaleX(), 0.95f);
    EXPECT_NEAR(middle.getOpacity(), 227.5, 0.5);
    EXPECT_EQ(middle.getAnchorPoint(), engine::Vec2(0.5f, 0));
    EXPECT_FLOAT_EQ(at(*c, 1).getPositionY(), 33);  // the bottom slot stays
    // 70 is exactly half of 140, and half is enough to step; the 69 below is not.
    end({300, 370});
    EXPECT_EQ(c->current_index, 2);
    expectAtSlots(*c);

    dragBy(-69);
    EXPECT_EQ(c->current_index, 2);
    expectAtSlots(*c);

    dragBy(-70, false);  // downward from index 2
    // The other way, the middle cell heads for slot 5: (403 + 543) / 2 = 473.
    EXPECT_FLOAT_EQ(at(*c, 4).getPositionY(), 473);
    EXPECT_FLOAT_EQ(at(*c, 4).getScaleY(), 0.95f);
    EXPECT_FLOAT_EQ(at(*c, 7).getPositionY(), 773);
    end({300, 230});
    EXPECT_EQ(c->current_index, 1);
}

TEST_F(ScrollViewSpecialTest, AHorizontalReleaseNearTheEndDoesNotStep) {
    auto c = makeCarousel(base_ui::DIRECTION_HORIZONTAL);
    // The same half step to the left is refused from index 8 of 10 and taken from index 7, where
    // it ends on 8.
    c->DirectToIndex(8);
    begin({300, 300});
    move({230, 300});
    clock.advanceMillis(400);
    end({230, 300});
    EXPECT_EQ(c->current_index, 8);
    c->DirectToIndex(7);
    begin({300, 300});
    move({230, 300});
    clock.advanceMillis(400);
    end({230, 300});
    EXPECT_EQ(c->current_index, 8);
    expectAtSlots(*c);
}

TEST_F(ScrollViewSpecialTest, HorizontalCellsReachTheNeighbourSlotAtAWholeStep) {
    auto c = makeCarousel(base_ui::DIRECTION_HORIZONTAL);
    const float offsets[] = {33, 93, 263, 403, 543, 713, 773};
    const float scales[] = {0.5f, 0.7f, 0.9f, 1, 0.9f, 0.7f, 0.5f};
    // Slot 1 has no neighbour on the left, so the check starts at 2; the loop to the right stops
    // at 6 for the same reason.
    for (int k = 2; k <= 7; ++k) {
        c->setCellPosAndScale(k, -140, true);  // finger to the left: toward the slot on the left
        EXPECT_FLOAT_EQ(at(*c, k).getPositionX(), offsets[k - 2]) << k;
        EXPECT_FLOAT_EQ(at(*c, k).getScaleX(), scales[k - 2]) << k;
    }
    for (int k = 1; k <= 6; ++k) {
        c->setCellPosAndScale(k, 140, false);
        EXPECT_FLOAT_EQ(at(*c, k).getPositionX(), offsets[k]) << k;
        EXPECT_FLOAT_EQ(at(*c, k).getScaleY(), scales[k]) << k;
    }
    // Halfway, going left from index 3: the middle cell is halfway to slot 3.
    c->DirectToIndex(3);
    begin({300, 300});
    move({230, 300});
    EXPECT_FLOAT_EQ(at(*c, 4).getPositionX(), (403 + 263) / 2.0f);
    EXPECT_FLOAT_EQ(at(*c, 1).getPositionX(), 33);
    // A cancel must not leave cells between slots.
    cancel({230, 300});
    expectAtSlots(*c);
}

TEST_F(ScrollViewSpecialTest, AQuickFlickStepsOnceAtTheReleaseAndTwiceInItsGlide) {
    auto c = makeCarousel(base_ui::DIRECTION_VERTICAL);
    begin({300, 300});
    for (float dy : {25.0f, 50.0f, 75.0f, 100.0f}) move({300, 300 + dy});
    clock.advanceMillis(100);
    // 100 pixels don't make a whole step, but they pass half of one, so the release steps to 2.
    end({300, 400});
    EXPECT_EQ(c->current_index, 2);
    ASSERT_TRUE(c->inertiaMover()->isinertiamove);
    // A glide of 300 pixels, as in the InertiaMoveUI tests, holds two steps of 140; the last 20
    // are under half a step, so it rests at 4.
    director().stepFrames(60);
    EXPECT_EQ(c->current_index, 4);
    EXPECT_FALSE(c->inertiaMover()->isinertiamove);
    EXPECT_EQ(shown(*c), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    expectAtSlots(*c);
}

TEST_F(ScrollViewSpecialTest, AGlideStopsAtTheEndOfTheData) {
    auto c = makeCarousel(base_ui::DIRECTION_VERTICAL, 3);
    c->DirectToIndex(2);
    begin({300, 300});
    for (float dy : {25.0f, 50.0f, 75.0f, 100.0f}) move({300, 300 + dy});
    clock.advanceMillis(100);
    end({300, 400});
    EXPECT_EQ(c->current_index, 3);
    director().stepFrames(3);
    EXPECT_FALSE(c->inertiaMover()->isinertiamove);  // the drag answered "the end": no more glide
    EXPECT_EQ(c->current_index, 3);
}

TEST_F(ScrollViewSpecialTest, AnIdPicksItsDatumAndAnUnknownOneTheFirst) {
    auto c = makeCarousel(base_ui::DIRECTION_HORIZONTAL);
    c->DirectToDataId(int64::i64(6));
    EXPECT_EQ(c->current_index, 6);
    EXPECT_EQ(shown(*c), (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));
    // Ids are compared over all 64 bits: the shared low half must not match datum 6.
    c->DirectToDataId(int64::i64_ax(1, 6));  // same low half, other high half
    EXPECT_EQ(c->current_index, 1);
    EXPECT_EQ(shown(*c), (std::vector<int>{0, 0, 0, 1, 2, 3, 4}));
}

TEST_F(ScrollViewSpecialTest, TheExitEndsTheGlidesAndAnInertCarouselTakesNoTouch) {
    auto c = makeCarousel(base_ui::DIRECTION_VERTICAL);
    c->removeFromParent(false);  // kept for later: its touch handler stays
    EXPECT_EQ(c->inertiaMover(), nullptr);
    scene->addChild(c);
    begin({300, 300});
    move({300, 400});
    clock.advanceMillis(50);
    end({300, 400});
    director().stepFrames(60);
    EXPECT_EQ(c->current_index, 2);  // the release stepped; no glide followed

    base_ui::ScrollViewSpecialParams p;
    // This record has two reasons to be refused: no factory, and a list of two positions for seven
    // slots.
    p.pos_list = {0, 10};
    auto inert = ScrollViewSpecial::create(p);
    inert->init();
    EXPECT_TRUE(inert->isInert());
    EXPECT_TRUE(inert->getAllCells().empty());
    EXPECT_TRUE(logged("ScrollViewSpecial: the parameters have no createcellfun; a slot list shorter"));
}

}  // namespace
