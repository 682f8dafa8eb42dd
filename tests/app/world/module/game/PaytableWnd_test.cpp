// The paytable of the open machine: its pages and arrows, the swipe, the payline diagrams of each
// line count and the rule texts in the slots the layout has.
#include "app/world/module/game/PaytableWnd.h"

#include "app/world/module/game/support/machine_window_fixture.h"
#include "engine/render/label.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace {

using namespace testing_support;

class PaytableTest : public MachineWindowTest {
protected:
    // Enters the machine before opening the popup and returns null if either the entry fails or
    // the window found is not a paytable. The pointer is not owning, so a test takes a new one
    // after each open.
    PaytableWnd* open(int id) {
        if (!enter(id)) return nullptr;
        popwnd().open(WND_NAME::PAYTABLE_WND);
        return dynamic_cast<PaytableWnd*>(popwnd().getWndByName(WND_NAME::PAYTABLE_WND).get());
    }
    // Counts an arrow as usable only when it is both drawn bright and open to touch; a null node
    // or one that is not a widget gives false.
    static bool bright(const engine::NodePtr& n) {
        auto w = std::dynamic_pointer_cast<engine::ui::Widget>(n);
        return w && w->isBright() && w->isTouchEnabled();
    }
    // Reads payline numbers out of node names: the first five characters are dropped and the rest
    // is parsed as a number. A missing column gives an empty list, so front() and back() need a
    // column known to exist. ScrollView_rules must be a scroll view.
    static std::vector<int> column(PaytableWnd& p, int c) {
        std::vector<int> numbers;
        auto scroll = std::dynamic_pointer_cast<engine::ui::ScrollView>(p.ScrollView_rules);
        auto col = scroll->getInnerContainer().getChildByName("column_" + std::to_string(c));
        if (!col) return numbers;
        for (const auto& d : col->getChildren()) numbers.push_back(std::stoi(d->getName().substr(5)));
        return numbers;
    }
    // Counts the children of the inner container, the separator included, so 100 lines give 5 + 1
    // + 5 = 11.
    static int columns(PaytableWnd& p) {
        auto scroll = std::dynamic_pointer_cast<engine::ui::ScrollView>(p.ScrollView_rules);
        return static_cast<int>(scroll->getInnerContainer().getChildren().size());
    }
};

TEST_F(PaytableTest, ArrowsAndSwipesTurnThePagesWithinOneToFour) {
    PaytableWnd* p = open(1002);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->currentImg, 1);
    EXPECT_FALSE(bright(p->Button_left));
    EXPECT_TRUE(bright(p->Button_right));
    // The arguments are the x where the touch began and where it ended; a larger end means a move
    // to the right, towards the previous page.
    p->onSwipe(500, 600);  // to the right on page 1: nothing
    EXPECT_EQ(p->currentImg, 1);
    EXPECT_FALSE(bright(p->Button_left));
    for (int i = 0; i < 3; ++i) tap(p->Button_right);
    EXPECT_EQ(p->currentImg, 4);
    EXPECT_FALSE(bright(p->Button_right));
    EXPECT_TRUE(p->panel[3]->isVisible());
    EXPECT_FALSE(p->panel[0]->isVisible());
    // The distance is long enough to turn a page, so it is the upper bound of four that holds it
    // here.
    p->onSwipe(600, 499);  // 101 to the left on page 4: nothing
    EXPECT_EQ(p->currentImg, 4);
    tap(p->Button_left);
    EXPECT_EQ(p->currentImg, 3);
    EXPECT_TRUE(bright(p->Button_left));
    EXPECT_TRUE(bright(p->Button_right));
    // The cases build on each other from page 3. A move of exactly 100 either way does nothing;
    // 601 to 500 is 101 and goes on to page 4, and 500 to 601 comes back to 3.
    struct Case {
        float began, ended;
        int page;
    } swipes[] = {{600, 500, 3}, {500, 600, 3}, {601, 500, 4}, {500, 601, 3}};
    for (const Case& s : swipes) {
        p->onSwipe(s.began, s.ended);
        EXPECT_EQ(p->currentImg, s.page) << s.began << " " << s.ended;
    }
    // onPaytableChanged takes a difference, not a page number: from page 3 the first call passes 1
    // to reach 4, and the later ones pass -1.
    for (int page = 4; page >= 1; --page) {
        p->onPaytableChanged(page - p->currentImg);
        screenshot("Paytable_page" + std::to_string(page));
    }
    tap(p->Button_back);
    EXPECT_FALSE(popwnd().isTrueOpen(WND_NAME::PAYTABLE_WND));
}

TEST_F(PaytableTest, TheDiagramsFollowTheMachinesLineCount) {
    EXPECT_EQ(PaytableWnd::gridFor(9).size, "big");
    EXPECT_EQ(PaytableWnd::gridFor(40).rows, 8);
    EXPECT_EQ(PaytableWnd::gridFor(40).columns, 5);
    EXPECT_EQ(PaytableWnd::gridFor(25).columns, 2);
    PaytableWnd* p = open(1001);  // 9 lines
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->gameLine);
    ASSERT_TRUE(std::dynamic_pointer_cast<engine::ui::ScrollView>(p->ScrollView_rules));
    EXPECT_EQ(columns(*p), 3);
    EXPECT_EQ(column(*p, 1), (std::vector<int>{1, 2, 3}));
    // The open machine is closed before another is entered, and p is not used again until open()
    // has assigned it anew.
    manager->_closeWnd();
    p = open(1002);  // 25 lines: paylines 1 to 20
    ASSERT_TRUE(p);
    EXPECT_EQ(columns(*p), 2);
    EXPECT_EQ(column(*p, 2).back(), 20);
    manager->_closeWnd();
    p = open(1004);  // 100 lines, the separator between 50 and 51
    ASSERT_TRUE(p);
    // Ten paylines stand in each column, and the separator takes the name column_6, which is why
    // payline 51 starts column 7 and not column 6.
    EXPECT_EQ(columns(*p), 11);
    EXPECT_EQ(column(*p, 5).back(), 50);
    EXPECT_EQ(column(*p, 7).front(), 51);
    EXPECT_EQ(column(*p, 11).back(), 100);
    auto scroll = std::dynamic_pointer_cast<engine::ui::ScrollView>(p->ScrollView_rules);
    auto separator = scroll->getInnerContainer().getChildByName("column_6");
    ASSERT_TRUE(separator);
    EXPECT_TRUE(separator->getChildByName("separator"));
    EXPECT_FLOAT_EQ(separator->getPositionY(), 100);
}

TEST_F(PaytableTest, TheRuleTextsGoIntoTheSlotsTheLayoutHas) {
    PaytableWnd* p = open(1002);
    ASSERT_TRUE(p);
    // Looks only at the first child of the slot. A missing slot, an empty one or a child that is
    // no label gives "?", so the comparison fails with a readable value instead of a crash.
    auto textOf = [&](const char* slot) {
        auto node = p->csb->findChildRecursive(slot);
        if (!node || node->getChildren().empty()) return std::string("?");
        auto label = std::dynamic_pointer_cast<engine::Label>(node->getChildren().front());
        return label ? label->getString() : std::string("?");
    };
    EXPECT_EQ(textOf("Node_scatter_text2"), "5=20\n4=10\n3=5");
    EXPECT_EQ(textOf("Node_1"), "1000\n250\n50\n5");
    EXPECT_EQ(textOf("Node_9"), "50\n16\n4");
    EXPECT_EQ(textOf("Node_bonus_text"),
              "Three or more Bonus\nsymbols anywhere on\nthe reels activate the\nGame of Swimming for\nForaging！");
    // A layout without a slot: the others still get their texts.
    p->csb->findChildRecursive("Node_bonus_text")->removeFromParent();
    for (const auto& c : p->csb->findChildRecursive("Node_wild_text")->getChildren()) c->removeFromParent();
    // The wild slot was emptied beforehand, so the label found in it now can only come from this
    // second call, made with the bonus slot gone.
    p->initText();
    EXPECT_EQ(textOf("Node_wild_text"), "Wild substitutes any\nother symbol except\nScatter and Bonus.");
}

}  // namespace
