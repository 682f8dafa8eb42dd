/*
 * Drives a SliderUI with scripted touches and direct value changes, then compares the thumb
 * position, the fill width, the value and the reported changes. SetUp builds the three nodes,
 * makeSlider binds a slider to them, and its listener appends to the shared values list. With the
 * default range of 0 to 100 and the 400-pixel fill, a value v puts the thumb at x = 50 + 4v inside
 * the area. Touches are given in screen coordinates, while thumb positions are checked in the
 * area's own.
 */
#include "app/base_ui/SliderUI.h"

#include <vector>

#include "support/kit_fixture.h"

namespace {

using base_ui::SliderUI;

// A touch area at (100, 100), 500 x 100, with a 400-pixel fill starting at (50, 50) and a thumb.
class SliderUITest : public testing_support::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        area = engine::Node::create();
        area->setPosition(100, 100);
        area->setContentSize({500, 100});
        scene->addChild(area);
        fill = engine::Node::create();
        fill->setAnchorPoint({0, 0.5f});
        fill->setPosition(50, 50);
        fill->setContentSize({400, 24});
        area->addChild(fill);
        thumb = engine::Node::create();
        thumb->setAnchorPoint({0.5f, 0.5f});
        thumb->setContentSize({56, 56});
        area->addChild(thumb);
    }
    std::unique_ptr<SliderUI> makeSlider(float min = 0, float max = 100, bool candrag = true) {
        base_ui::SliderParams p;
        p.node = area;
        p.barfg = fill;
        p.button = thumb;
        p.min = min;
        p.max = max;
        p.candrag = candrag;
        auto slider = std::make_unique<SliderUI>(p);
        // The listener is attached after construction, so values records just the changes that
        // follow the initial placement.
        slider->onSliderValueChanged([this](float v) { values.push_back(v); });
        return slider;
    }
    // Touches need screen points: a thumb at (50, 50) in the area, which sits at (100, 100), is
    // touched at (150, 150).
    engine::Vec2 thumbOnScreen() const { return area->convertToWorldSpace(thumb->getPosition()); }

    engine::NodePtr area, fill, thumb;
    std::vector<float> values;
};

TEST_F(SliderUITest, TheThumbKeepsItsDistanceFromTheFingerAndStopsAtTheTrackEnds) {
    auto slider = makeSlider();
    // SetUp gives the thumb no position and the fill its full width, so these two checks show that
    // building the slider itself moves both to the minimum.
    EXPECT_EQ(thumb->getPosition(), engine::Vec2(50, 50));
    EXPECT_EQ(fill->getContentSize(), engine::Size(0, 24));

    const engine::Vec2 grip = thumbOnScreen() + engine::Vec2{10, 5};  // beside the thumb's centre
    begin(grip);
    move(grip + engine::Vec2{100, 30});
    // 100 of 400 pixels is a quarter of the range, hence 25. The thumb lands on 150 and not 160
    // because the grip offset of 10 is kept, and the 30 pixels of vertical movement have no
    // effect.
    EXPECT_FLOAT_EQ(slider->getSliderValue(), 25);
    EXPECT_EQ(thumb->getPosition(), engine::Vec2(150, 50));
    EXPECT_EQ(fill->getContentSize(), engine::Size(100, 24));
    move(grip + engine::Vec2{400, 0});  // the far end
    EXPECT_FLOAT_EQ(slider->getSliderValue(), 100);
    EXPECT_EQ(fill->getContentSize(), engine::Size(400, 24));
    move(grip + engine::Vec2{700, 0});  // beyond it: still 100, and no second call
    end(grip + engine::Vec2{900, 0});
    EXPECT_FLOAT_EQ(slider->getSliderValue(), 100);
    EXPECT_EQ(thumb->getPosition(), engine::Vec2(450, 50));
    EXPECT_EQ(values, (std::vector<float>{25, 100}));
}

TEST_F(SliderUITest, SetSliderValueRefusesValuesOutsideTheRangeAndIgnoresTheSameValue) {
    auto slider = makeSlider();
    slider->setSliderValue(30);
    // 30 percent of 400 pixels is 120, added to the start at 50.
    EXPECT_EQ(thumb->getPosition(), engine::Vec2(170, 50));
    slider->setSliderValue(30);
    // Values just outside the range are refused and logged, not clamped as a drag beyond the track
    // end is, so the slider stays at 30.
    slider->setSliderValue(101);
    slider->setSliderValue(-1);
    EXPECT_TRUE(logged("SliderUI:setSliderValue() - invalid value"));
    EXPECT_FLOAT_EQ(slider->getSliderValue(), 30);
    EXPECT_EQ(values, (std::vector<float>{30}));
}

TEST_F(SliderUITest, TouchesMoveNothingWhenDraggingIsOffOrTheTouchBeganOutside) {
    {
        auto fixed = makeSlider(0, 100, false);
        begin(thumbOnScreen());
        move(thumbOnScreen() + engine::Vec2{200, 0});
        end(thumbOnScreen() + engine::Vec2{200, 0});
        EXPECT_FLOAT_EQ(fixed->getSliderValue(), 0);
        // Switching dragging off blocks touches alone; code can still set the value, and 50 gives
        // x = 50 + 200.
        fixed->setSliderValue(50);
        EXPECT_EQ(thumb->getPosition(), engine::Vec2(250, 50));
    }
    // The direct change to 50 above was reported to the same list, so it is emptied before the
    // check for silence.
    values.clear();
    thumb->setPosition(50, 50);
    auto slider = makeSlider();
    // What counts is where the touch began: passing over the track later does not pick up the
    // thumb.
    begin({50, 150});  // left of the touch area
    move({300, 150});  // across the track
    end({300, 150});
    EXPECT_FLOAT_EQ(slider->getSliderValue(), 0);
    EXPECT_TRUE(values.empty());
}

TEST_F(SliderUITest, AnEmptyRangeOrAFillWithoutWidthKeepsTheThumbAtTheStart) {
    for (bool emptyRange : {true, false}) {
        SCOPED_TRACE(emptyRange ? "min equals max" : "fill of width 0");
        values.clear();
        // The width is set on every pass because a slider resizes the fill to match its value, and
        // the two cases need different widths.
        fill->setContentSize({emptyRange ? 400.0f : 0.0f, 24});
        // A range of 5 to 5 gives a position no meaningful fraction, and a fill of width 0 leaves
        // no distance to travel. Both must hold the thumb at the start and report no change, even
        // for a 120-pixel drag.
        auto slider = emptyRange ? makeSlider(5, 5) : makeSlider();
        EXPECT_EQ(thumb->getPosition(), engine::Vec2(50, 50));
        begin(thumbOnScreen());
        move(thumbOnScreen() + engine::Vec2{120, 0});
        end(thumbOnScreen() + engine::Vec2{120, 0});
        EXPECT_EQ(thumb->getPosition(), engine::Vec2(50, 50));
        EXPECT_TRUE(values.empty());
    }
    // Only node is supplied, so barfg and button stay unset; the slider then reports itself inert
    // and logs which parameters it needs.
    base_ui::SliderParams missing;
    missing.node = area;
    SliderUI inert(missing);
    EXPECT_TRUE(inert.isInert());
    EXPECT_TRUE(logged("SliderUI: the parameters need node, barfg and button"));
}

}  // namespace
