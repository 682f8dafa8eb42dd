/*
 * Sends synthetic touches, keys and text through the director's event dispatcher to widgets in a
 * running scene, then checks their state and the events they report. Touch handling takes effect
 * within the call, while inertia, bouncing and timed scrolling need frames to be stepped
 * afterwards. The scroll tests share a view 300 high over content 900 high, so its vertical offset
 * runs from -600 at the top to 0 at the bottom. Their listener records events and offsets for the
 * tests to look through.
 */
#include "engine/ui/widgets.h"

#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "support/engine_fixture.h"
#include "engine/render/null_renderer.h"

using namespace engine;
using namespace engine::ui;

namespace {

class WidgetTest : public testing_support::EngineTest {
protected:
    EventDispatcher& input() { return director().eventDispatcher(); }
    // Adds the button to a parent that is already in the scene, so it can be touched as soon as
    // this returns.
    std::shared_ptr<Button> button(const NodePtr& parent, Vec2 pos, Size size = {100, 60}) {
        auto b = Node::create<Button>();
        b->setContentSize(size);
        b->setPosition(pos);
        parent->addChild(b);
        return b;
    }
    // Drags with one move per frame, as a finger does.
    void drag(Vec2 from, Vec2 to, int frames) {
        // The frame is stepped before each move, and the release follows the last move with no
        // frame between, so the finger is still moving when it lifts. The last move lands on the
        // target because i equals frames. From y 100 to 160 in 3 frames the moves go to 120, 140
        // and 160. The cast matters: in whole numbers i / frames would be 0 until the last step.
        input().touchBegan(0, from);
        for (int i = 1; i <= frames; ++i) {
            director().stepFrames(1);
            input().touchMoved(0, from + (to - from) * (static_cast<float>(i) / frames));
        }
        input().touchEnded(0, to);
    }
};

TEST_F(WidgetTest, ButtonClicksZoomsWhilePressedAndIsSilentWhenDisabled) {
    auto scene = runScene();
    auto b = button(scene, {200, 200});
    std::vector<TouchEventType> events;
    int clicks = 0;
    b->addTouchEventListener([&](Widget&, TouchEventType t) { events.push_back(t); });
    b->addClickEventListener([&](Widget&) { ++clicks; });

    input().touchBegan(0, {200, 200});
    // No frame is stepped between touch and check, so look and zoom must change inside the touch
    // call.
    EXPECT_EQ(b->currentLook(), "pressed");
    EXPECT_FLOAT_EQ(b->currentZoom(), 1.1f);
    input().touchEnded(0, {200, 200});
    EXPECT_FLOAT_EQ(b->currentZoom(), 1.0f);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(events, (std::vector<TouchEventType>{TouchEventType::Began, TouchEventType::Ended}));

    // Released outside: cancelled, no click.
    input().touchBegan(0, {200, 200});
    // Leaving the button restores its normal look while the finger is still down; the release then
    // reports a cancel.
    input().touchMoved(0, {600, 600});
    EXPECT_EQ(b->currentLook(), "normal");
    input().touchEnded(0, {600, 600});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(events.back(), TouchEventType::Canceled);

    // Emptied so that the check below sees only what the disabled button reports.
    events.clear();
    b->setEnabled(false);
    EXPECT_EQ(b->currentLook(), "disabled");
    input().tap({200, 200});
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(clicks, 1);

    // A dimmed (not bright) button still works.
    b->setEnabled(true);
    // Brightness changes only the look here, while the enabled switch decides whether a tap
    // counts.
    b->setBright(false);
    input().tap({200, 200});
    EXPECT_EQ(clicks, 2);
}

TEST_F(WidgetTest, TouchSwitchOfAWidgetIsItsNodeSwitch) {
    auto scene = runScene();
    auto image = Node::create<ImageView>();
    image->setContentSize({50, 50});
    image->setPosition(100, 100);
    scene->addChild(image);
    int began = 0;
    // The comparison adds 1 for a Began event and 0 for the others, so the count is that of
    // touches that reached the image.
    image->addTouchEventListener([&](Widget&, TouchEventType t) { began += t == TouchEventType::Began; });
    input().tap({100, 100});
    EXPECT_EQ(began, 0);  // images start with touch off
    image->setTouchEnabled(true);
    input().tap({100, 100});
    EXPECT_EQ(began, 1);
}

TEST_F(WidgetTest, CheckBoxTogglesOnReleaseAndReportsTheChange) {
    auto scene = runScene();
    auto box = Node::create<CheckBox>();
    box->setContentSize({40, 40});
    box->setPosition(50, 50);
    scene->addChild(box);
    std::vector<CheckBoxEventType> events;
    box->addEventListener([&](CheckBox&, CheckBoxEventType t) { events.push_back(t); });
    // The two taps turn the box on and off again, so the final selected state can only come from
    // the call in code.
    input().tap({50, 50});
    input().tap({50, 50});
    box->setSelected(true);  // set in code: no event
    EXPECT_EQ(events, (std::vector<CheckBoxEventType>{CheckBoxEventType::Selected, CheckBoxEventType::Unselected}));
    EXPECT_TRUE(box->isSelected());
}

// Fixture with a scroll view at the scene's origin, where view and world coordinates agree while
// the scene is not moved. Its listener stores the offset at the moment of each event.
class ScrollViewTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        scene = runScene();
        view = Node::create<ScrollView>();
        view->setContentSize({200, 300});
        view->setInnerContainerSize({200, 900});
        scene->addChild(view);
        view->addEventListener([this](ScrollView& v, ScrollEventType t) {
            events.push_back(t);
            offsets.push_back(v.getInnerContainerPosition());
        });
    }
    // Tells only that an event occurred, not how often or in which order.
    bool saw(ScrollEventType t) const { return std::find(events.begin(), events.end(), t) != events.end(); }
    std::shared_ptr<Scene> scene;
    std::shared_ptr<ScrollView> view;
    std::vector<ScrollEventType> events;
    // Grows by one entry with each event, so the last entry is the offset reported by the latest
    // event.
    std::vector<Vec2> offsets;
};

// A node that counts how often it is drawn.
class CountingNode : public Node {
public:
    void draw(Renderer&, const DrawState&) override { ++draws; }
    int draws = 0;
};

TEST_F(ScrollViewTest, CullingSkipsTheRowsOutsideTheViewAndIsOffByDefault) {
    // Nine rows of 100 in an inner area of 900: the view shows rows 7 to 9 at the top.
    std::vector<std::shared_ptr<CountingNode>> rows;
    // Row i starts at y = 100 * i, so the first row lies at the bottom of the content and the
    // ninth at the top.
    for (int i = 0; i < 9; ++i) {
        auto row = Node::create<CountingNode>();
        row->setContentSize({200, 100});
        row->setPosition(0, static_cast<float>(i) * 100);
        view->getInnerContainer().addChild(row);
        rows.push_back(row);
    }
    engine::NullRenderer renderer;
    // Returns the draws since the last call and sets the counters back to zero, so each
    // expectation covers exactly one visit of the scene.
    auto drawn = [&] {
        std::vector<int> out;
        for (auto& row : rows) {
            out.push_back(row->draws);
            row->draws = 0;
        }
        return out;
    };
    scene->visit(renderer, {});
    EXPECT_EQ(drawn(), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1}));

    view->setCullingEnabled(true);
    scene->visit(renderer, {});
    EXPECT_EQ(drawn(), (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 1, 1}));
    // Offset -250 shows the inner range from 250 to 550. The row from 200 to 300 and the one from
    // 500 to 600 are cut by the edges but must still be drawn.
    view->setInnerContainerPosition({0, -250});  // rows 3 to 6 in part
    scene->visit(renderer, {});
    EXPECT_EQ(drawn(), (std::vector<int>{0, 0, 1, 1, 1, 1, 0, 0, 0}));
    // Without clipping every row may show.
    view->setClippingEnabled(false);
    scene->visit(renderer, {});
    EXPECT_EQ(drawn(), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(ScrollViewTest, StartsAtTheTopAndDragsWithScrollEventsCarryingTheOffset) {
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -600));
    // With inertia off the release adds no movement, and the offset can be compared with the
    // finger's way: -600 + 100 = -500.
    view->setInertiaScrollEnabled(false);
    drag({100, 100}, {100, 200}, 10);  // finger moves up: the content follows
    EXPECT_NEAR(view->getInnerContainerPosition().y, -500, 0.01);
    EXPECT_TRUE(saw(ScrollEventType::ScrollingBegan));
    EXPECT_TRUE(saw(ScrollEventType::Scrolling));
    EXPECT_TRUE(saw(ScrollEventType::ScrollingEnded));
    EXPECT_NEAR(offsets.back().y, -500, 0.01);
    director().stepFrames(30);
    EXPECT_NEAR(view->getInnerContainerPosition().y, -500, 0.01);  // no inertia
}

TEST_F(ScrollViewTest, InertiaCarriesTheContentOnAndSettles) {
    // 20 units a frame, still moving at the release, which gives the content its speed.
    drag({100, 100}, {100, 160}, 3);  // a quick flick
    float atRelease = view->getInnerContainerPosition().y;
    // Two seconds are enough for the movement to die out; the further 30 frames below show that it
    // has really stopped.
    director().stepFrames(120);
    float settled = view->getInnerContainerPosition().y;
    EXPECT_GT(settled, atRelease + 20);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_TRUE(saw(ScrollEventType::AutoscrollEnded));
    director().stepFrames(30);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, settled);
}

TEST_F(ScrollViewTest, BouncesBackFromBeyondTheEnd) {
    view->setInertiaScrollEnabled(false);
    // The view is already at the top end, so the whole 100 units go beyond it. At half speed that
    // is about -650, between the two bounds checked.
    drag({100, 200}, {100, 100}, 10);  // pull down past the top end
    EXPECT_LT(view->getInnerContainerPosition().y, -600);
    EXPECT_GT(view->getInnerContainerPosition().y, -700);  // at half speed beyond the end
    director().stepFrames(30);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, -600);
    EXPECT_TRUE(saw(ScrollEventType::BounceTop));

    events.clear();
    // Without bouncing the offset is clamped during the drag, so it is right at once, with no
    // frames stepped afterwards.
    view->setBounceEnabled(false);
    drag({100, 200}, {100, 100}, 10);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, -600);  // held at the end
}

TEST_F(ScrollViewTest, ADragThatStartsOnAButtonScrollsAndDoesNotClickIt) {
    auto b = Node::create<Button>();
    b->setContentSize({180, 80});
    b->setPosition(100, 700);  // inner space: in view at the top
    view->getInnerContainer().addChild(b);
    int clicks = 0;
    b->addClickEventListener([&](Widget&) { ++clicks; });
    view->setInertiaScrollEnabled(false);

    // Inner y 700 with the offset at -600 is world y 100, well inside the view. The point is
    // converted while the view rests at the top.
    Vec2 onButton = b->convertToWorldSpace({90, 40});
    // The plain tap proves that the button can be reached; without it, an unchanged count after
    // the drag would prove nothing.
    input().tap(onButton);
    EXPECT_EQ(clicks, 1);

    drag(onButton, onButton + Vec2{0, 60}, 6);
    EXPECT_EQ(clicks, 1);
    // Once taken over, the content catches up with the finger.
    EXPECT_NEAR(view->getInnerContainerPosition().y, -600 + 60, 0.5);
}

TEST_F(ScrollViewTest, ScrollsToAnEndOverTimeAndClipsHitsOutsideTheView) {
    view->scrollToBottom(0.5f, true);
    // 15 frames are half of the 0.5 s, so the content must be on its way; 20 more carry it past
    // the end of the movement.
    director().stepFrames(15);
    float mid = view->getInnerContainerPosition().y;
    EXPECT_GT(mid, -600);
    EXPECT_LT(mid, 0);
    director().stepFrames(20);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, 0);
    EXPECT_TRUE(saw(ScrollEventType::ScrollToBottom));

    // A button scrolled out of the view cannot be pressed through the clipping.
    auto b = Node::create<Button>();
    b->setContentSize({100, 100});
    b->setPosition(100, 350);  // inner y 350 with inner at 0: above the 300-high view
    view->getInnerContainer().addChild(b);
    int clicks = 0;
    b->addClickEventListener([&](Widget&) { ++clicks; });
    // y 320 is 20 above the view's upper edge at 300, so the touch must be turned away before it
    // gets to the button.
    input().tap({100, 320});
    EXPECT_EQ(clicks, 0);
}

TEST_F(WidgetTest, PageViewTurnsPagesOnADragAndSnapsBackOnAShortOne) {
    auto scene = runScene();
    auto pages = Node::create<PageView>();
    pages->setContentSize({400, 300});
    scene->addChild(pages);
    for (int i = 0; i < 3; ++i) pages->addPage(Node::create<Panel>());
    int turns = 0;
    pages->addPageEventListener([&](PageView&, PageViewEventType) { ++turns; });

    // The finger travels 200, half the page width of 400. Page 1 then rests at x = -400, one page
    // width to the left.
    drag({300, 150}, {100, 150}, 8);
    director().stepFrames(30);
    EXPECT_EQ(pages->getCurrentPageIndex(), 1);
    EXPECT_FLOAT_EQ(pages->getInnerContainerPosition().x, -400);
    EXPECT_EQ(turns, 1);

    // 40 units are a tenth of a page. The turn count of 2 at the end shows that snapping back did
    // not report a turn.
    drag({300, 150}, {260, 150}, 4);  // a short drag snaps back
    director().stepFrames(30);
    EXPECT_EQ(pages->getCurrentPageIndex(), 1);
    EXPECT_FLOAT_EQ(pages->getInnerContainerPosition().x, -400);

    // A turn made in code is reported to the listener just like one made by a drag.
    pages->scrollToPage(2);
    director().stepFrames(30);
    EXPECT_EQ(pages->getCurrentPageIndex(), 2);
    EXPECT_EQ(turns, 2);
}

TEST_F(WidgetTest, TextFieldTakesFocusOnTouchAndTypesWithinItsLimit) {
    auto scene = runScene();
    auto field = Node::create<TextField>();
    field->setContentSize({300, 50});
    field->setPosition(200, 200);
    field->setPlaceHolder("Name");
    field->setMaxLength(5);
    scene->addChild(field);
    std::vector<TextFieldEventType> events;
    int returns = 0;
    field->addEventListener([&](TextField&, TextFieldEventType t) { events.push_back(t); });
    field->addReturnListener([&](TextField&) { ++returns; });

    EXPECT_EQ(field->displayedText(), "Name");
    field->insertText("ignored");  // not focused yet
    EXPECT_EQ(field->getString(), "");
    input().tap({200, 200});
    EXPECT_TRUE(field->isAttached());
    // In UTF-8 "é" takes two bytes, so "héllo" has six; a limit counted in bytes would have
    // stopped at "héll".
    input().textInput("héllo world");        // as the desktop keyboard delivers it
    EXPECT_EQ(field->getString(), "héllo");  // five characters, not five bytes
    input().keyPressed(KeyCode::Backspace);
    EXPECT_EQ(field->getString(), "héll");
    // Enter calls the return listener and gives up the focus, so the text that follows has no
    // receiver.
    input().keyPressed(KeyCode::Enter);
    input().textInput("late");  // no field has the focus now
    EXPECT_EQ(field->getString(), "héll");
    EXPECT_EQ(returns, 1);
    EXPECT_FALSE(field->isAttached());
    // One InsertText stands for the whole piece of text, not one for each character. The text sent
    // without focus, before and after, leaves no event.
    EXPECT_EQ(events,
              (std::vector<TextFieldEventType>{TextFieldEventType::AttachWithIme, TextFieldEventType::InsertText,
                                               TextFieldEventType::DeleteBackward, TextFieldEventType::DetachWithIme}));
}

TEST_F(WidgetTest, LoadingBarClampsItsPercent) {
    auto bar = Node::create<LoadingBar>();
    // Pairs of the value set and the value expected back: both limits themselves, one value
    // between them and one beyond each side.
    for (auto [in, out] :
         std::vector<std::pair<float, float>>{{-5, 0}, {0, 0}, {42.5f, 42.5f}, {100, 100}, {180, 100}}) {
        bar->setPercent(in);
        EXPECT_FLOAT_EQ(bar->getPercent(), out) << in;
    }
}

}  // namespace
