/*
 * Drives the rewards window with simulated taps and drags and checks what a player would read on
 * it. A test typically puts a tier and a point count into the global role, opens the window by
 * name and compares its controls with expected texts, widths and positions. The status page
 * carries the progress bar and the next tier; Image_btn leads from there to the benefits table
 * with its page dots and question bubbles. The sizing rule of the bar is also checked directly,
 * without a window.
 */
#include "app/world/module/main_ui/RewardsWnd.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/define/wnd_define.h"
#include "app/world/module/main_ui/small_windows_fixture.h"
#include "engine/platform/file_utils.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/widgets.h"

namespace {

using testing_support::SmallWindowsTest;

class RewardsWndTest : public SmallWindowsTest {
protected:
    // The role is filled in before the window opens, so that it is built from these values. To
    // show other values a caller has to hide the window first, since opening the same name again
    // returns the one already there.
    std::shared_ptr<RewardsWnd> openAt(int tier, int points) {
        global().role.vip = tier;
        global().role.vipexp = points;
        return open<RewardsWnd>(WND_NAME::REWARDS_WND);
    }
    static std::string frameOf(const engine::NodePtr& node) {
        auto image = std::dynamic_pointer_cast<engine::ui::ImageView>(node);
        return image ? image->getTextureName() : "";
    }
    static std::vector<std::string> dots(RewardsWnd& w) {
        return {frameOf(w.control("page_1")), frameOf(w.control("page_2")), frameOf(w.control("page_3"))};
    }
    // A drag on the table, from one screen point to another in ten moves.
    void drag(engine::Vec2 from, engine::Vec2 to) {
        auto& events = director().eventDispatcher();
        events.touchBegan(1, from);
        // Step i lands at i/10 of the way: a drag of -540 moves 54 units at a time, and the tenth
        // move is already at the end point, so the release adds no distance. Without the cast the
        // integer division would give 0 for the first nine steps.
        for (int i = 1; i <= 10; ++i) events.touchMoved(1, from + (to - from) * (static_cast<float>(i) / 10));
        events.touchEnded(1, to);
    }
};

// The fraction is the points divided by the tier's threshold, and the fill is 985 times that, but
// at least 60. Tier 2 with 250 points gives 250 / 500 = 0.5, a fill of 492.5 and 250 to go. Below
// the top tier the fraction is not capped: 1500 / 500 gives 300%, a fill of 2955 and a negative
// number of points to go.
TEST_F(RewardsWndTest, StatusPageFillsTheBarAndCountsThePointsToGo) {
    struct Case {
        int tier, points;
        double fraction;
        float fill;
        const char* percent;
        bool next;
        const char* toGo;
    };
    // The bar frame of the layout is 1000 wide; thresholds 100, 500, 1500 for tiers 1 to 3.
    const Case cases[] = {
        {8, 200000, 1, 985, "100%", false, ""},        // the top tier: full, no next block
        {2, 1500, 3, 985 * 3, "300%", true, "-1000"},  // two thresholds passed at once
        {3, 10, 10 / 1500.0, 60, "0%", true, "1490"},  // a tiny fraction keeps the minimum width
        {1, 0, 0, 60, "0%", true, "100"},
        {2, 250, 0.5, 492.5f, "50%", true, "250"},
    };
    for (const Case& c : cases) {
        auto w = openAt(c.tier, c.points);
        ASSERT_TRUE(w) << c.tier;
        auto fill = w->control("Image_process");
        auto percent = w->control("Text_percent");
        EXPECT_FLOAT_EQ(fill->getContentSize().width, c.fill) << c.tier << "/" << c.points;
        EXPECT_EQ(fill->getContentSize().height, 44);
        EXPECT_EQ(textOf(percent), c.percent);
        // The percent text follows the end of the fill: at 0.5 it stands at 492.5 - 50 = 442.5,
        // less its own width.
        EXPECT_NEAR(percent->getPositionX(), c.fill - 100 * c.fraction - percent->getContentSize().width, 0.01);
        EXPECT_EQ(shown(w->control("Node_next")), c.next);
        if (c.next) {
            EXPECT_EQ(textOf(w->control("Text_points_next")), c.toGo);
        }
        EXPECT_EQ(textOf(w->control("Text_points")), std::to_string(c.points));
        EXPECT_FALSE(shown(w->control("Text_process_total")));
        popwnd().hide(WND_NAME::REWARDS_WND);
    }
}

TEST_F(RewardsWndTest, ThresholdOfZeroOrLessShowsAFullBar) {
    // 40 / 0 has no value and 40 / -5 would be negative, so both thresholds must end in the full
    // bar, 985 of the 1000 units.
    for (long long threshold : {0LL, -5LL}) {
        const auto p = RewardsWnd::progressOf(40, threshold, 1000);
        EXPECT_EQ(p.fraction, 1);
        EXPECT_EQ(p.fillWidth, 985);
        EXPECT_EQ(p.percent, "100%");
    }
}

TEST_F(RewardsWndTest, ThreeWordNamesFillThreeLinesAndOnlyTheHeaderIsUpperCased) {
    auto w = openAt(6, 30000);  // tier 7 is "Deep Blue Admiral"
    EXPECT_EQ(textOf(w->control("Text_status")), "STORM\nCAPTAIN");
    EXPECT_EQ(textOf(w->control("Text_status_next")), "DEEP\nBLUE\nADMIRAL");
    EXPECT_EQ(textOf(w->control("Text_points_hint")), "STATUS POINTS TO DEEP BLUE ADMIRAL:");
    // Table columns are tagged with their tier number, so tag 7 finds the same tier in the table,
    // where its name keeps the mixed case.
    auto column = w->scroll->getInnerContainer().getChildByTag(7);
    ASSERT_TRUE(column);
    EXPECT_EQ(textOf(column->findChildRecursive("Text_lv")), "Deep\nBlue\nAdmiral");
    popwnd().hide(WND_NAME::REWARDS_WND);

    w = openAt(7, 70000);
    EXPECT_EQ(textOf(w->control("Text_status")), "DEEP\nBLUE\nADMIRAL");
}

TEST_F(RewardsWndTest, BenefitsTableHasEightColumnsWithTheBenefitsAndThePlayersHighlighted) {
    auto w = openAt(4, 2000);
    ASSERT_TRUE(w->scroll);
    auto& inner = w->scroll->getInnerContainer();
    EXPECT_EQ(w->scroll->getInnerContainerSize().width, 8 * 270);
    EXPECT_EQ(w->scroll->getInnerContainerSize().height, w->scroll->getContentSize().height);
    // Column n starts at (n - 1) * 270, so tier 4 stands at 810, and its position plus its height
    // reaches the height of the view. Both highlight nodes are shown for the player's tier 4 and
    // hidden in the other columns.
    for (int tier = 1; tier <= 8; ++tier) {
        auto column = inner.getChildByTag(tier);
        ASSERT_TRUE(column) << tier;
        EXPECT_EQ(column->getPositionX(), (tier - 1) * 270);
        EXPECT_EQ(column->getPositionY() + column->getContentSize().height, w->scroll->getContentSize().height);
        EXPECT_EQ(shown(column->findChildRecursive("Node_green")), tier == 4) << tier;
        EXPECT_EQ(shown(column->findChildRecursive("Node_bg")), tier == 4) << tier;
    }
    auto texts = [&](int tier) {
        auto column = inner.getChildByTag(tier);
        std::vector<std::string> out;
        for (int row = 1; row <= 4; ++row)
            out.push_back(textOf(column->findChildRecursive("Text_number_" + std::to_string(row))));
        return out;
    };
    EXPECT_EQ(texts(1), (std::vector<std::string>{"+0%", "x1", "x1", "x1"}));
    EXPECT_EQ(texts(3), (std::vector<std::string>{"+20%", "x1.5", "x1.2", "x1.2"}));
    EXPECT_EQ(texts(4), (std::vector<std::string>{"+30%", "x2", "x1.3", "x1.5"}));
    EXPECT_EQ(RewardsWnd::shortNumber(0.1), "0.1");
    EXPECT_EQ(RewardsWnd::shortNumber(2.25), "2.25");
}

TEST_F(RewardsWndTest, PagesSwitchAndTheDotsFollowTheDrag) {
    auto w = openAt(2, 200);
    EXPECT_TRUE(shown(w->control("Node_main")));
    EXPECT_FALSE(shown(w->control("Node_benefits")));
    tapOn(w->control("Button_quest"));
    EXPECT_TRUE(shown(w->control("Node_hint")));
    tapOn(w->control("Panel_gray"));
    EXPECT_FALSE(shown(w->control("Node_hint")));
    tapOn(w->control("Image_btn"));
    ASSERT_TRUE(shown(w->control("Node_benefits")));
    EXPECT_FALSE(shown(w->control("Node_main")));
    EXPECT_EQ(dots(*w),
              (std::vector<std::string>{"circle_bar_green.png", "circle_bar_gray.png", "circle_bar_gray.png"}));

    // Each drag starts from the same screen point while the table keeps its offset, so the
    // distances add up: -540, then -560, then -1078. At exactly -540, two columns of 270, the
    // first dot is still green; 20 units more light the second.
    const engine::Vec2 start = centreOf(*w->scroll);
    drag(start, start + engine::Vec2{-540, 0});
    EXPECT_FLOAT_EQ(w->scroll->getInnerContainerPosition().x, -540);
    EXPECT_EQ(dots(*w)[0], "circle_bar_green.png");
    drag(start, start + engine::Vec2{-20, 0});
    EXPECT_EQ(dots(*w),
              (std::vector<std::string>{"circle_bar_gray.png", "circle_bar_green.png", "circle_bar_gray.png"}));
    drag(start, start + engine::Vec2{-518, 0});
    EXPECT_FLOAT_EQ(w->scroll->getInnerContainerPosition().x, -1078);
    EXPECT_EQ(dots(*w),
              (std::vector<std::string>{"circle_bar_gray.png", "circle_bar_gray.png", "circle_bar_green.png"}));
    EXPECT_TRUE(isOpen(WND_NAME::REWARDS_WND));  // drags inside the background keep it open

    tapOn(w->control("Panel_back"));
    EXPECT_TRUE(shown(w->control("Node_main")));
    EXPECT_FALSE(shown(w->control("Node_benefits")));
}

TEST_F(RewardsWndTest, QuestionButtonsShowTheirBubbleAndTapsOutsideTheBackgroundClose) {
    for (bool wide : {false, true}) {
        useAspect(wide);
        auto w = openAt(1, 1);
        tapOn(w->control("Image_btn"));
        // One bubble serves the four rows: it moves onto the tapped button and takes that row's
        // text, so both are checked after each tap.
        auto bubble = w->title->findChildRecursive("Node_desc");
        EXPECT_FALSE(shown(bubble));
        for (int row = 1; row <= 4; ++row) {
            auto button = w->title->findChildRecursive("Button_quest_" + std::to_string(row));
            tapOn(button);
            ASSERT_TRUE(shown(bubble)) << row;
            EXPECT_EQ(bubble->getPosition(), button->getPosition());
            EXPECT_EQ(textOf(bubble->findChildRecursive("Text_desc")), w->descs[static_cast<std::size_t>(row - 1)]);
            // An empty description would also match an empty bubble in the check above, so the
            // text itself must not be empty.
            EXPECT_FALSE(w->descs[static_cast<std::size_t>(row - 1)].empty());
        }
        // The background spans 1800 units around the layout's centre, shifted for the screen width.
        const float screenWidth = director().getVisibleSize().width;
        const engine::Rect r = w->bgRect;
        // The sum works out to half the screen width: a screen 2448 wide would give 1024 + 200 =
        // 1224.
        EXPECT_FLOAT_EQ(r.midX(), 1024 + (screenWidth - 2048) / 2);
        EXPECT_FLOAT_EQ(r.size.width, 1800);
        tapAt(r.minX() + 2, r.midY());  // inside, on no control: the bubble hides, the window stays
        EXPECT_FALSE(shown(bubble));
        EXPECT_TRUE(isOpen(WND_NAME::REWARDS_WND));
        tapAt(r.minX() - 2, r.midY());
        EXPECT_FALSE(isOpen(WND_NAME::REWARDS_WND)) << (wide ? "16:9" : "4:3");
    }
}

TEST_F(RewardsWndTest, ADescriptionTableWithTooFewRowsLeavesTheBubblesEmpty) {
    const auto patch = writable / "patch";
    std::filesystem::create_directories(patch / "data");
    // Row 1 is complete, row 2 is an object without desc, and rows 3 and 4 do not exist. The file
    // and its search path are put in place before the window opens, so that it finds this table.
    std::ofstream(patch / "data/rewards_desc.json") << R"([{"desc": "first"}, {"text": "no desc"}])";
    engine::FileUtils::instance().addSearchPath(patch.string() + "/", true);
    auto w = openAt(1, 1);
    // The list keeps four entries although the table has two, so a button's row number still leads
    // to an entry: row 4 reads entry 3, an empty text.
    EXPECT_EQ(w->descs, (std::vector<std::string>{"first", "", "", ""}));
    EXPECT_TRUE(logged("has no desc text for benefit row 2"));
    EXPECT_TRUE(logged("has no desc text for benefit row 4"));
    tapOn(w->control("Image_btn"));
    tapOn(w->title->findChildRecursive("Button_quest_4"));
    EXPECT_EQ(textOf(w->title->findChildRecursive("Text_desc")), "");
}

TEST_F(RewardsWndTest, TheTopBarsStatusIconOpensItInTheLobbyAndInAMachine) {
    for (const std::string mode : {"lobby", "game"}) {
        // The bar is closed and opened again with the mode as its argument, and fetched from the
        // controller inside the loop so that the tap goes to the current bar.
        popwnd().hide(WND_NAME::TOP_WND);
        popwnd().open(WND_NAME::TOP_WND, {mode});
        tapOn(controller->topBar()->control("Panel_vip"));
        EXPECT_TRUE(isOpen(WND_NAME::REWARDS_WND)) << mode;
        EXPECT_TRUE(std::dynamic_pointer_cast<RewardsWnd>(popwnd().getWndByName(WND_NAME::REWARDS_WND))) << mode;
        popwnd().hide(WND_NAME::REWARDS_WND);
    }
}

TEST_F(RewardsWndTest, ScreenshotsOfBothPages) {
    useAspect(true);
    global().role.gold = int64::i64(1000000);
    auto w = openAt(4, 2600);
    for (int i = 0; i < 10; ++i) director().mainLoop(0.02f);
    screenshot("RewardsWnd_status_16x9");
    tapOn(w->control("Image_btn"));
    tapOn(w->title->findChildRecursive("Button_quest_2"));
    screenshot("RewardsWnd_benefits_16x9");
}

}  // namespace
