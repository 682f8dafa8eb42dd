/*
 * Scrolls lists, mostly of 100-pixel cells, with simulated touches and checks content position,
 * cell binding and the page callback. A regular list keeps a small ring of cells, enough for the
 * view and one line more, and binds data to them by slot as lines come into view. A drag moves the
 * content up to one cell past a bound; the release then starts a glide, a settling tween back to
 * the bound, or nothing. Vertical positions grow from 0 toward the end, horizontal ones fall below
 * 0. The fixture's pageChanges counts the callbacks.
 */
#include "app/base_ui/ScrollView.h"

#include <functional>
#include <string>

#include "support/kit_fixture.h"

namespace {

using base_ui::ScrollView;
using base_ui::ScrollViewParams;
using testing_support::NumberCell;
using testing_support::numberOf;
using testing_support::numbers;

constexpr engine::Vec2 kListAt{100, 100};

class ScrollViewTest : public testing_support::KitTest {
protected:
    // A list 300 x 600 (or 600 x 300 horizontal) at kListAt with 100-pixel cells.
    std::shared_ptr<ScrollView> makeList(int direction, std::function<void(ScrollViewParams&)> tweak = {}) {
        ScrollViewParams p;
        const bool horizontal = direction == base_ui::DIRECTION_HORIZONTAL;
        p.width = horizontal ? 600.0f : 300.0f;
        p.height = horizontal ? 300.0f : 600.0f;
        p.direction = direction;
        // The first cell's origin lies one cell below the top: 500 in a vertical list, 200 in a
        // horizontal one.
        p.starty = *p.height - 100;
        p.createcellfunc = [] { return engine::Node::create<NumberCell>(); };
        // Runs after the defaults, so it may replace any of them; starty is already computed, and
        // a tweak that changes the height has to set starty too.
        if (tweak) tweak(p);
        auto list = ScrollView::create(p);
        list->setPosition(kListAt);
        scene->addChild(list);
        // Counts for all lists of one test, hence the resets in tests that measure a later action.
        list->OnPageChangeed = [this] { ++pageChanges; };
        return list;
    }
    static engine::Vec2 middle(const ScrollView& list) {
        return kListAt + engine::Vec2{list.width / 2, list.height / 2};
    }
    static float axis(const ScrollView& list) {
        return list.isHorizontal() ? list.contentPosition().x : list.contentPosition().y;
    }
    static NumberCell& cell(const ScrollView& list, int slot) {
        return static_cast<NumberCell&>(*list.cells().at(static_cast<size_t>(slot - 1)));
    }
    // Every datum of the view range is shown by a visible cell at its grid place.
    static void expectViewBound(const ScrollView& list) {
        for (int line = list.viewCol; line <= list.viewRow; ++line) {
            // Line and datum agree for one cell per line, and the y below assumes a vertical list
            // of 100-pixel cells, so other lists can't use this check.
            const int d = line;  // one cell per line
            // The view range may reach past the last datum, after a removal for instance; nothing
            // is bound there.
            if (d > static_cast<int>(list.m_datas->size())) break;
            // Datum d lives in slot (d - 1) % ring + 1: with 7 cells, datum 8 is back in slot 1.
            const auto& c = cell(list, (d - 1) % static_cast<int>(list.cells().size()) + 1);
            EXPECT_TRUE(c.isVisible()) << "datum " << d;
            EXPECT_EQ(c.number(), numberOf((*list.m_datas)[d - 1])) << "datum " << d;
            EXPECT_FLOAT_EQ(c.getPositionY(), list.starty - 100 * (d - 1)) << "datum " << d;
        }
    }
    int pageChanges = 0;
};

TEST_F(ScrollViewTest, TheRingCoversTheViewPlusOneLineAndBindsDataBySlot) {
    auto list = makeList(base_ui::DIRECTION_HORIZONTAL, [](ScrollViewParams& p) { p.rows = 2; });
    list->SetDatas(numbers(40));
    // 600 / 100 = 6 columns in view plus one, times 2 rows, makes 14.
    ASSERT_EQ(list->cells().size(), 14u);
    EXPECT_EQ(cell(*list, 1).number(), 1);
    EXPECT_EQ(cell(*list, 14).number(), 14);

    // Two columns to the left: columns 2 to 8 are in view, and column 8's data 15 and 16 took slots 1 and 2.
    drag(middle(*list), {-150, 0}, 3, 500);
    // 150 pixels hide column 1 wholly and half of column 2, so column 2 is the first in view.
    EXPECT_EQ(list->viewCol, 2);
    EXPECT_EQ(cell(*list, 1).number(), 15);
    EXPECT_EQ(cell(*list, 2).number(), 16);
    EXPECT_EQ(cell(*list, 1).getPosition(), engine::Vec2(700, 200));  // column 8, row 1
    EXPECT_EQ(cell(*list, 2).getPosition(), engine::Vec2(700, 100));
    EXPECT_EQ(list->cells().size(), 14u);
}

TEST_F(ScrollViewTest, TenThousandRowsScrollThroughARingOfSevenCells) {
    auto list = makeList(base_ui::DIRECTION_VERTICAL);
    list->SetDatas(numbers(10000));
    // Six rows fill the view of 600 and a seventh covers the partly hidden one; 10000 data add no
    // more.
    EXPECT_EQ(list->cells().size(), 7u);
    expectViewBound(*list);
    // 500 ms per drag keeps each one from gliding, so the sum is 30 times 95 within rounding.
    for (int i = 0; i < 30; ++i) drag(middle(*list), {0, 95}, 2, 500);
    EXPECT_NEAR(axis(*list), 30 * 95, 1e-2);
    expectViewBound(*list);
    list->DirectToEndIndex();
    EXPECT_FLOAT_EQ(axis(*list), 10000 * 100 - 600);
    expectViewBound(*list);
    // 9994 % 7 = 5, so the first datum of the last view sits in slot 6.
    EXPECT_EQ(cell(*list, (9995 - 1) % 7 + 1).number(), 9995);
    EXPECT_EQ(list->cells().size(), 7u);
}

// The bound itself is 0 or 2000 - 600 = 1400, and the drag may pass it by 100; riskdis changes
// neither figure.
TEST_F(ScrollViewTest, ADragOvershootsEachEndByOneCellWhateverTheMargin) {
    struct Case {
        int direction;
        float riskdis;
        bool towardEnd;
        float expected;
    };
    // Content: 20 cells of 100 on a view of 600 (vertical) or 600 wide (horizontal).
    const Case cases[] = {
        {base_ui::DIRECTION_VERTICAL, 0, false, -100},
        {base_ui::DIRECTION_VERTICAL, 50, false, -100},
        {base_ui::DIRECTION_VERTICAL, 0, true, 2000 - 600 + 100},
        {base_ui::DIRECTION_VERTICAL, 50, true, 2000 - 600 + 100},
        {base_ui::DIRECTION_HORIZONTAL, 0, false, 100},
        {base_ui::DIRECTION_HORIZONTAL, 50, false, 100},
        {base_ui::DIRECTION_HORIZONTAL, 0, true, 600 - 2000 - 100},
        {base_ui::DIRECTION_HORIZONTAL, 50, true, 600 - 2000 - 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.direction == base_ui::DIRECTION_VERTICAL ? "vertical" : "horizontal") +
                     (c.towardEnd ? " toward the end" : " toward the start") + ", margin " + std::to_string(c.riskdis));
        auto list = makeList(c.direction, [&](ScrollViewParams& p) { p.riskdis = c.riskdis; });
        list->SetDatas(numbers(20));
        if (c.towardEnd) list->DirectToEndIndex();
        const float along = c.towardEnd ? 60.0f : -60.0f;  // vertical: up toward the end; horizontal: left
        const engine::Vec2 step =
            c.direction == base_ui::DIRECTION_VERTICAL ? engine::Vec2{0, along} : engine::Vec2{-along, 0};
        // Starting two steps back keeps the five touch points between -120 and +180 of the centre,
        // inside the 600-pixel view.
        const engine::Vec2 from = middle(*list) - step * 2;
        begin(from);
        for (int i = 1; i <= 5; ++i) move(from + step * static_cast<float>(i));  // 300 pixels
        EXPECT_FLOAT_EQ(axis(*list), c.expected);
        cancel(from + step * 5.0f);
        list->removeFromParent();
    }
}

TEST_F(ScrollViewTest, StepsBelowOnePixelAreDroppedAndDoNotAddUp) {
    auto list = makeList(base_ui::DIRECTION_VERTICAL);
    list->SetDatas(numbers(50));
    const engine::Vec2 from = middle(*list);
    begin(from);
    // Each move is 0.9 pixels from the one before. It is dropped, yet still becomes the reference
    // for the next.
    for (int i = 1; i <= 10; ++i) move(from + engine::Vec2{0, 0.9f * static_cast<float>(i)});
    EXPECT_EQ(axis(*list), 0);
    EXPECT_EQ(list->mMomentum.length(), 0);
    move(from + engine::Vec2{0, 9 + 2});  // a whole step counts from the last move, not from the first
    EXPECT_FLOAT_EQ(axis(*list), 2);
}

TEST_F(ScrollViewTest, OnlyAQuickTouchWithMomentumAboveTheMinimumGlides) {
    struct Case {
        const char* name;
        int ms;
        std::optional<float> momentum;  // set by hand after the drag
        bool glides;
    };
    // Both limits are exclusive: 199 ms glides and 200 doesn't, 0.0501 glides and 0.05 doesn't.
    const Case cases[] = {
        {"199 ms", 199, std::nullopt, true}, {"200 ms", 200, std::nullopt, false},
        {"momentum 0.05", 50, 0.05f, false}, {"momentum just above 0.05", 50, 0.0501f, true},
        {"no moves", 50, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = makeList(base_ui::DIRECTION_VERTICAL);
        list->SetDatas(numbers(100));
        const engine::Vec2 from = middle(*list);
        begin(from);
        move(from + engine::Vec2{0, 50});
        // Must follow the move, which puts 50 * 0.268 = 13.4 there.
        if (c.momentum) list->mMomentum = {0, *c.momentum};
        clock.advanceMillis(c.ms);
        end(from + engine::Vec2{0, 50});
        EXPECT_EQ(list->isinertiamove, c.glides);
        list->removeFromParent();
    }
}

TEST_F(ScrollViewTest, ACappedFlickGlides2400PixelsOverThreeSeconds) {
    auto list = makeList(base_ui::DIRECTION_VERTICAL);
    list->SetDatas(numbers(10000));
    // 300 * 0.268 = 80.4 exceeds the cap; the distance follows the capped value, 60 * 40 = 2400.
    drag(middle(*list), {0, 300}, 1, 20);  // momentum 80.4, capped to 60
    ASSERT_TRUE(list->isinertiamove);
    EXPECT_FLOAT_EQ(list->mMomentum.length(), 60);
    EXPECT_FLOAT_EQ(list->dampenDis, 2400);
    // Three seconds are 180 frames. At 90 the eased share is 1 - 0.5^2 = 0.75, which is 1800
    // pixels on top of the 300 dragged.
    director().stepFrames(90);  // half the time: three quarters of the way
    EXPECT_NEAR(axis(*list), 300 + 1800, 1.0);
    // Frame 179 leaves 2400 / 180^2 = 0.07 pixels to go.
    director().stepFrames(89);
    EXPECT_TRUE(list->isinertiamove);
    const float last = axis(*list);
    EXPECT_LT(last, 300 + 2400);
    EXPECT_NEAR(last, 300 + 2400, 0.1);
    director().stepFrames(2);  // the glide's time is over: it stops where it is
    EXPECT_FALSE(list->isinertiamove);
    EXPECT_FALSE(list->isTweening);
    EXPECT_EQ(axis(*list), last);
    EXPECT_EQ(global().schedulerMgr->jobCount(), 0u);
    expectViewBound(*list);
}

TEST_F(ScrollViewTest, AGlideFarBeyondTheEndGoesBackOneFrameAndSettlesInAFifthOfASecond) {
    auto list = makeList(base_ui::DIRECTION_VERTICAL);
    list->SetDatas(numbers(20));  // R = 1400
    // Close enough to the bound at 1400 for a drag of 150 to end 50 past it, within the 100
    // allowed.
    list->DirectToPos(1300);
    pageChanges = 0;
    drag(middle(*list), {0, 150}, 1, 20);  // to 1450, momentum 40.2
    ASSERT_TRUE(list->isinertiamove);
    director().stepFrames(1);
    const float inside = axis(*list);
    EXPECT_GT(inside, 1450);
    EXPECT_LE(inside, 1500);
    director().stepFrames(1);  // this frame would pass 1500: back to the previous frame's place
    EXPECT_FALSE(list->isinertiamove);
    EXPECT_TRUE(list->isTweening);
    EXPECT_EQ(axis(*list), inside);
    // The settling tween lasts 0.2 s, 12 frames: nothing fires at 11, and the twelfth brings the
    // bound and the callback together.
    director().stepFrames(11);
    EXPECT_EQ(pageChanges, 0);
    director().stepFrames(1);
    EXPECT_FLOAT_EQ(axis(*list), 1400);
    EXPECT_FALSE(list->isTweening);
    EXPECT_EQ(pageChanges, 1);
    EXPECT_EQ(list->crtPage, 20 - 6 + 1);
}

TEST_F(ScrollViewTest, ThePageCallbackFiresAtTweenEndsAndPageJumpsOnly) {
    struct Case {
        const char* name;
        int direction;
        std::function<void(ScrollView&)> act;
        int fires;
    };
    // 300 ms rules out a glide, and 13 frames outlast the 12 of a settling tween.
    const auto tap = [this](ScrollView& l) {
        begin(middle(l));
        clock.advanceMillis(300);
        end(middle(l));
        director().stepFrames(13);
    };
    // At the start bound a horizontal tap still runs a tween and so fires at its end, while a
    // vertical tap runs none.
    const Case cases[] = {
        {"horizontal tap at x = 0", base_ui::DIRECTION_HORIZONTAL, tap, 1},
        {"vertical tap at y = 0", base_ui::DIRECTION_VERTICAL, tap, 0},
        {"page tween", base_ui::DIRECTION_VERTICAL,
         [this](ScrollView& l) {
             // Page 3 begins at (3 - 1) * 100 = 200; the callback waits for the tween's end,
             // between frames 11 and 13.
             l.TweenToPage(3);
             director().stepFrames(11);
             EXPECT_EQ(pageChanges, 0);
             director().stepFrames(2);
             EXPECT_FLOAT_EQ(axis(l), 200);
         },
         1},
        {"page jump", base_ui::DIRECTION_VERTICAL, [](ScrollView& l) { l.DirectSetPage(4); }, 1},
        {"a touch cuts a tween", base_ui::DIRECTION_VERTICAL,
         [this](ScrollView& l) {
             // Six frames leave the tween to 400 unfinished. The touch that cuts it counts as its
             // end and fires the callback.
             l.TweenToPage(5);
             director().stepFrames(6);
             begin(middle(l));
             EXPECT_FALSE(l.isTweening);
             director().stepFrames(20);  // the content stays where the tween had brought it
             EXPECT_GT(axis(l), 0);
             EXPECT_LT(axis(l), 400);
         },
         1},
        {"stopTween", base_ui::DIRECTION_VERTICAL,
         [this](ScrollView& l) {
             // Unlike a touch, stopTween() ends the tween silently.
             l.TweenToPage(5);
             director().stepFrames(3);
             l.stopTween();
             director().stepFrames(20);
         },
         0},
        {"a drag ending inside", base_ui::DIRECTION_VERTICAL,
         [this](ScrollView& l) {
             drag(middle(l), {0, 250}, 5, 400);
             director().stepFrames(20);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = makeList(c.direction);
        list->SetDatas(numbers(30));
        pageChanges = 0;
        c.act(*list);
        EXPECT_EQ(pageChanges, c.fires);
        if (c.direction == base_ui::DIRECTION_VERTICAL) expectViewBound(*list);
        list->removeFromParent();
    }
}

TEST_F(ScrollViewTest, SetDatasShowsANearFirstDatumFromTheStartAndJumpsToAFarOne) {
    auto list = makeList(base_ui::DIRECTION_VERTICAL);
    list->DirectToPos(0);
    list->SetDatas(numbers(100), 3);
    EXPECT_EQ(axis(*list), 0);  // page 3 lies 200 pixels down: within the view's 600
    EXPECT_EQ(list->crtPage, 3);
    EXPECT_EQ(cell(*list, 3).clicks, 1);

    // (50 - 1) * 100 = 4900 is beyond the 600 in view, so the content jumps this time.
    list->SetDatas(numbers(100), 50);
    EXPECT_FLOAT_EQ(axis(*list), 4900);
    EXPECT_EQ(list->lastIndex, 49);
    EXPECT_EQ(list->crtPage, 50);
    expectViewBound(*list);

    // Past the last full page: the page that ends the list.
    list->SetDatas(numbers(100), 99);
    // Page 99 would begin at 9800, past the bound of 10000 - 600 = 9400, which is page 95.
    EXPECT_FLOAT_EQ(axis(*list), 9400);
    EXPECT_EQ(list->crtPage, 95);
}

TEST_F(ScrollViewTest, APageHoldsEveryLineOfItsGrid) {
    auto list = makeList(base_ui::DIRECTION_VERTICAL, [](ScrollViewParams& p) {
        p.rows = 2;
        p.cols = 3;
        p.width = 300.0f;
        p.height = 200.0f;
        p.starty = 100;
    });
    // Each page is 2 * 3 = 6 data and 200 pixels, so page 5 begins at 4 * 200 = 800.
    list->SetDatas(numbers(60), 25);  // datum 25 is on page ceil(25 / 6) = 5
    EXPECT_EQ(list->crtPage, 5);
    EXPECT_FLOAT_EQ(axis(*list), 800);
    list->DirectToIndex(7);
    EXPECT_EQ(list->crtPage, 2);
    EXPECT_FLOAT_EQ(axis(*list), 200);
}

TEST_F(ScrollViewTest, APositionJumpStaysWithinTheBounds) {
    auto list = makeList(base_ui::DIRECTION_HORIZONTAL);
    list->SetDatas(numbers(20));  // R = 2000 - 600
    list->DirectToPos(-5000);
    EXPECT_FLOAT_EQ(axis(*list), -1400);
    EXPECT_EQ(list->crtPage, 15);
    EXPECT_EQ(cell(*list, (20 - 1) % 7 + 1).number(), 20);  // the lines brought into view are bound
    // Positive x lies before the start of a horizontal list and is cut to 0; -321, inside the
    // bounds, is kept without rounding to a cell.
    list->DirectToPos(250);
    EXPECT_EQ(axis(*list), 0);
    EXPECT_EQ(list->crtPage, 1);
    list->DirectToPos(-321);
    EXPECT_FLOAT_EQ(axis(*list), -321);
    EXPECT_EQ(pageChanges, 0);
}

TEST_F(ScrollViewTest, ContentLeftBeyondTheEndByARemovalSettlesAtTheNextTouchEnd) {
    auto list = makeList(base_ui::DIRECTION_VERTICAL);
    auto data = numbers(20);
    list->SetDatas(data);
    list->DirectToEndIndex();
    EXPECT_FLOAT_EQ(axis(*list), 1400);
    for (int i = 0; i < 5; ++i) list->RemoveCellByDataIndex(1);
    EXPECT_EQ(data->size(), 15u);
    // 15 data put the end at 1500 - 600 = 900, which leaves the content 500 past it.
    EXPECT_FLOAT_EQ(axis(*list), 1400);  // not moved by the removal
    EXPECT_FLOAT_EQ(list->contentNode().getContentSize().height, 1500);
    expectViewBound(*list);
    // Valid indices run from 1 to 15; these two are ignored.
    list->RemoveCellByDataIndex(0);
    list->RemoveCellByDataIndex(16);
    EXPECT_EQ(data->size(), 15u);

    begin(middle(*list));
    move(middle(*list) + engine::Vec2{0, 40});  // a step further out is cut, never turned back
    EXPECT_FLOAT_EQ(axis(*list), 1400);
    clock.advanceMillis(300);
    end(middle(*list));
    director().stepFrames(13);
    EXPECT_FLOAT_EQ(axis(*list), 900);
    expectViewBound(*list);
}

TEST_F(ScrollViewTest, AddingAndRemovingChangeTheOwnersOwnList) {
    auto list = makeList(base_ui::DIRECTION_VERTICAL);
    auto data = numbers(10);
    list->SetDatas(data);
    auto extra = std::make_shared<testing_support::NumberDatum>(0);
    // The comparison decides the place, so 0 goes to the front rather than the back; `true` has
    // the list follow it.
    list->AddData(extra, true,
                  [](const base_ui::DatumPtr& a, const base_ui::DatumPtr& b) { return numberOf(a) < numberOf(b); });
    ASSERT_EQ(data->size(), 11u);
    EXPECT_EQ(data->front(), extra);
    EXPECT_EQ(list->getDataIndex(extra), 1);
    EXPECT_EQ(pageChanges, 1);  // followed with a page jump
    EXPECT_EQ(cell(*list, 1).number(), 0);

    // A datum that is not in the list: getDataIndex answers the count, and nothing is removed.
    auto stranger = std::make_shared<testing_support::NumberDatum>(5);
    // 11 is also the index of the last datum, so a caller can't tell a miss from it; the removal
    // must, and the last datum stays.
    EXPECT_EQ(list->getDataIndex(stranger), 11);
    list->RemoveCellByData(stranger);
    EXPECT_EQ(data->size(), 11u);
    EXPECT_EQ(numberOf(data->back()), 10);

    // With Equals the match is the owner's rule.
    stranger->Equals = [](const base_ui::KitDatum& entry) {
        return static_cast<const testing_support::NumberDatum&>(entry).number == 5;
    };
    EXPECT_EQ(list->getDataIndex(stranger), 6);
    list->RemoveCellByData(stranger);
    ASSERT_EQ(data->size(), 10u);
    EXPECT_EQ(numberOf((*data)[5]), 6);
    list->RemoveCellByData((*data)[0]);
    EXPECT_EQ(numberOf(data->front()), 1);
}

TEST_F(ScrollViewTest, IrregularCellsStackByTheirOwnSizes) {
    const float heights[] = {50, 80, 120, 70};
    int made = 0;
    auto list = makeList(base_ui::DIRECTION_VERTICAL, [&](ScrollViewParams& p) {
        p.createcellfunc = [&] {
            auto c = engine::Node::create<NumberCell>();
            // The count runs over all cells made, so a fifth cell takes the first height, 50,
            // again.
            c->ownHeight = heights[made++ % 4];
            return c;
        };
    });
    // Set before SetDatas(), which then makes one cell per datum instead of a ring.
    list->setIrregularity(true);
    list->SetDatas(numbers(4));
    ASSERT_EQ(list->cells().size(), 4u);
    // Each y is the one before minus that cell's height: 500, 500 - 50, 450 - 80, 370 - 120. The
    // four heights add up to 320.
    EXPECT_EQ(cell(*list, 1).getPosition(), engine::Vec2(0, 500));
    EXPECT_EQ(cell(*list, 2).getPosition(), engine::Vec2(0, 450));
    EXPECT_EQ(cell(*list, 3).getPosition(), engine::Vec2(0, 370));
    EXPECT_EQ(cell(*list, 4).getPosition(), engine::Vec2(0, 250));
    EXPECT_EQ(list->contentNode().getContentSize(), engine::Size(300, 320));
    EXPECT_EQ(list->LimitY(3), 1);  // 130 down, but content shorter than the view stays at its start
    EXPECT_FLOAT_EQ(list->tweenTargetPosY, 0);

    // A new datum gets a cell of its own, in its place.
    list->AddData(std::make_shared<testing_support::NumberDatum>(5));
    ASSERT_EQ(list->cells().size(), 5u);
    EXPECT_EQ(cell(*list, 5).number(), 5);
    EXPECT_EQ(cell(*list, 5).getPosition(), engine::Vec2(0, 180));
    // Removing the 80-pixel cell closes the gap: number 3 moves up from 370 to 450.
    list->RemoveCellByDataIndex(2);
    ASSERT_EQ(list->cells().size(), 4u);
    EXPECT_EQ(cell(*list, 2).number(), 3);
    EXPECT_EQ(cell(*list, 2).getPosition(), engine::Vec2(0, 450));
    list->SetDatas(std::make_shared<base_ui::DataList>());
    EXPECT_TRUE(list->cells().empty());
    EXPECT_EQ(list->contentNode().getContentSize(), engine::Size(0, 0));
}

TEST_F(ScrollViewTest, ACancelledTouchSettlesOnlyContentBeyondABound) {
    auto list = makeList(base_ui::DIRECTION_VERTICAL);
    list->SetDatas(numbers(30));
    begin(middle(*list));
    move(middle(*list) + engine::Vec2{0, 60});
    clock.advanceMillis(20);
    cancel(middle(*list) + engine::Vec2{0, 60});  // quick, but a cancel never glides
    EXPECT_FALSE(list->isinertiamove);
    director().stepFrames(20);
    EXPECT_FLOAT_EQ(axis(*list), 60);
    begin(middle(*list));
    move(middle(*list) + engine::Vec2{0, -100});  // 40 beyond the start
    // -40 is past the start, so the cancel starts the settling tween, whose end fires the
    // callback.
    cancel(middle(*list) + engine::Vec2{0, -100});
    director().stepFrames(13);
    EXPECT_EQ(axis(*list), 0);
    EXPECT_EQ(pageChanges, 1);
}

TEST_F(ScrollViewTest, TheTouchAreaFixFitsShortContentAndItsBackground) {
    auto background = engine::Node::create();
    background->setContentSize({300, 10});
    auto list = makeList(base_ui::DIRECTION_VERTICAL, [&](ScrollViewParams& p) {
        p.changebgSp = background;
        p.changebgSpAddLength = 20;
    });
    list->setTouchAreaFix(true);
    // 3 * 100 = 300 of the 600 in view: the touch area shrinks to the cells, dragging is off, and
    // the background becomes 300 plus its extra 20.
    list->SetDatas(numbers(3));
    EXPECT_EQ(list->touchArea().getPosition(), engine::Vec2(0, 300));  // the top 300 of the view
    EXPECT_EQ(list->touchArea().getContentSize(), engine::Size(300, 300));
    EXPECT_FALSE(list->iscandrag);
    EXPECT_EQ(background->getContentSize(), engine::Size(300, 320));
    EXPECT_TRUE(background->isVisible());
    list->SetDatas(numbers(0));
    EXPECT_FALSE(background->isVisible());
    list->SetDatas(numbers(9));
    EXPECT_TRUE(list->iscandrag);
    EXPECT_EQ(list->touchArea().getContentSize(), engine::Size(300, 600));
}

TEST_F(ScrollViewTest, AnAddedContentNodeScrollsWithoutCells) {
    auto list = makeList(base_ui::DIRECTION_VERTICAL);
    auto page = engine::Node::create();
    // The size given here, not the node's own, sets the bounds: 1500 - 600 = 900.
    list->addContent(page, 300, 1500);
    EXPECT_EQ(page->getPosition(), engine::Vec2(0, 500));
    drag(middle(*list), {0, 400}, 4, 400);
    EXPECT_FLOAT_EQ(axis(*list), 400);
    drag(middle(*list), {0, 600}, 6, 400);
    EXPECT_FLOAT_EQ(axis(*list), 1000);  // one cell beyond the end...
    director().stepFrames(13);
    EXPECT_FLOAT_EQ(axis(*list), 900);  // ...settled back
    EXPECT_TRUE(list->cells().empty());
}

TEST_F(ScrollViewTest, ARecordWithoutItsRequiredKeysGivesAnInertList) {
    ScrollViewParams p;
    p.width = 300.0f;  // no height, no factory
    auto list = ScrollView::create(p);
    scene->addChild(list);
    EXPECT_TRUE(list->isInert());
    EXPECT_TRUE(logged("ScrollView: the parameters lack height createcellfunc"));
    // These calls must do nothing on a list that has no factory to make cells with.
    list->SetDatas(numbers(5));
    list->AddData(std::make_shared<testing_support::NumberDatum>(6));
    list->DirectToEndIndex();
    EXPECT_TRUE(list->cells().empty());
    EXPECT_FALSE(list->touchArea().isTouchEnabled());

    auto fine = makeList(base_ui::DIRECTION_VERTICAL);
    // A valid list refuses a null data list with a log line and stays empty.
    fine->SetDatas(nullptr);
    EXPECT_TRUE(logged("ScrollView:SetDatas() - no data list"));
    EXPECT_TRUE(fine->cells().empty());
}

}  // namespace
