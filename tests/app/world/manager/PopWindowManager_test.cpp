/*
 * Checks the stack of named windows, driven through open and hide while a test feature supplies
 * the open and close functions and counts their calls. Opening runs the registered function and
 * stacks the window it gives; hiding runs the close function and removes the entry. A window's
 * place in the stack decides its local z-order and whether it takes touches, which belong to the
 * top entry. The tests also cover result callbacks, calls made from inside other calls, delayed
 * closing and windows lost with their scene.
 */
#include "app/world/manager/PopWindowManager.h"

#include <set>
#include <string>
#include <vector>

#include "app/define/wnd_define.h"
#include "app/world/manager/LifeToken.h"
#include "app/world/support/windows_fixture.h"

namespace {

using testing_support::TestWnd;

class PopWindowManagerTest : public testing_support::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        runLobby();
    }
    // Reads the window from the feature that holds it, while stack asks the manager, so a test can
    // compare the two sides.
    std::shared_ptr<TestWnd> wnd(std::string_view name) { return feature[name].kept.get(); }
    std::vector<std::string> stack() { return popwnd().stackNames(); }
};

TEST_F(PopWindowManagerTest, APairRegisteredWithALifeTokenDoesNothingOnceItsOwnerIsGone) {
    auto owner = std::make_unique<LifeToken>();
    // Both functions below capture this by reference: the open function puts the window in it and
    // the close function takes it out.
    KeptWnd<TestWnd> kept;
    int opens = 0, closes = 0;
    popwnd().registFunc("owned", *owner,
                        {[&](const WndArgs&) -> std::shared_ptr<BaseWnd> {
                             ++opens;
                             return kept.open(MSG_LAYER, "owned", [] { return engine::Node::create<TestWnd>(); });
                         },
                         [&](const WndArgs&) {
                             ++closes;
                             kept.close();
                         }});
    popwnd().open("owned");
    popwnd().hide("owned");
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(closes, 1);

    // Ends the token that guards both functions. From here the counts stay at 1, and since no
    // window comes back from the open, nothing is stacked.
    owner.reset();
    popwnd().open("owned");
    EXPECT_EQ(opens, 1);
    EXPECT_FALSE(popwnd().isTrueOpen("owned"));
    popwnd().hide("owned");
    EXPECT_EQ(closes, 1);
}

TEST_F(PopWindowManagerTest, OpeningAStackedNameRaisesItAndDropsTheNewArguments) {
    feature.add("A", MSG_LAYER);
    feature.add("B", MSG_LAYER);
    popwnd().open("A", {1});
    popwnd().open("B");
    // The stack was A, B. A is found in it and moved to the top without a second run of its open
    // function, so the 2 reaches nobody and openArgs still holds 1.
    popwnd().open("A", {2});

    EXPECT_EQ(stack(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(feature["A"].opens, 1);
    ASSERT_EQ(wnd("A")->openArgs.size(), 1u);
    EXPECT_EQ(std::any_cast<int>(wnd("A")->openArgs[0]), 1);
    // The local z-order is the place in the stack counted from 0, so the raise has to renumber B
    // as well as A.
    EXPECT_EQ(wnd("A")->getLocalZOrder(), 1);
    EXPECT_EQ(wnd("B")->getLocalZOrder(), 0);
    EXPECT_EQ(wnd("A")->wnd_name, "A");
    EXPECT_EQ(wnd("A")->initCompleteCalls, 1);
}

TEST_F(PopWindowManagerTest, AWindowOpenedFromAnOpenFunctionIsStackedBelowTheOuterOne) {
    feature.add("outer", MSG_LAYER);
    feature.add("inner", MSG_LAYER);
    // Starts as the opposite of the expected value, so the check also fails if duringOpen never
    // runs.
    bool outerCountedOpen = true;
    feature["outer"].duringOpen = [&](const WndArgs&) {
        // Off the pending list before its open function runs: neither pending nor stacked.
        outerCountedOpen = popwnd().isOpen("outer");
        // This open finishes before the outer function has returned its window, so inner is
        // stacked first and outer lands above it.
        popwnd().open("inner");
    };
    popwnd().open("outer");

    EXPECT_FALSE(outerCountedOpen);
    EXPECT_EQ(stack(), (std::vector<std::string>{"inner", "outer"}));
    EXPECT_FALSE(wnd("inner")->isTouchEnabled());
    EXPECT_TRUE(wnd("outer")->isTouchEnabled());
    // Nothing stays pending from one call to the next: hiding now closes, it does not just drop a request.
    popwnd().hide("inner");
    EXPECT_EQ(feature["inner"].closes, 1);
}

TEST_F(PopWindowManagerTest, OpenLastWndReopensTheNameBeforeTheMostRecentOne) {
    feature.add("A", MSG_LAYER);
    feature.add("B", MSG_LAYER);

    popwnd().open("A");
    // Only one name has been opened so far, so there is none before it; the call logs a line and
    // leaves the stack alone.
    popwnd().openLastWnd();
    EXPECT_TRUE(logged("last wnds is nil"));

    popwnd().open("B");
    popwnd().openLastWnd();  // A is still stacked: raised
    EXPECT_EQ(stack(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(feature["A"].opens, 1);

    // An unregistered name takes part in the bookkeeping too.
    popwnd().open(WND_NAME::CHAT_WND);
    EXPECT_TRUE(logged("NO this WND regist ChatWnd"));
    // The raise made A the current name, so opening ChatWnd moves A to last even though ChatWnd
    // has no functions and never reaches the stack.
    EXPECT_EQ(popwnd().lastWnd(), "A");
    popwnd().hide("B");
    // A is the last name and the sole stacked one, so the stack stays as it is, but A becomes the
    // current name again.
    popwnd().openLastWnd(std::any(7));
    EXPECT_EQ(stack(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(popwnd().curWnd(), "A");
}

TEST_F(PopWindowManagerTest, OnlyTheTopEntryTakesTouchesWhateverTheLayers) {
    feature.add("bar", TOP_LAYER);
    feature.add("panel", WND_LAYER);
    popwnd().open("bar");
    popwnd().open("panel");

    // The bar is drawn above the panel (its layer is higher), but the panel is the top of the stack.
    EXPECT_FALSE(wnd("bar")->isTouchEnabled());
    EXPECT_TRUE(wnd("panel")->isTouchEnabled());
    EXPECT_EQ(wnd("bar")->getLocalZOrder(), 0);
    EXPECT_EQ(wnd("panel")->getLocalZOrder(), 1);

    popwnd().hide("panel");
    // With the panel gone the bar is the top entry again, so touches must be handed back to it.
    EXPECT_TRUE(wnd("bar")->isTouchEnabled());
}

TEST_F(PopWindowManagerTest, WindowsOfOneLayerAreDrawnInStackOrderAndTheNewTopTakesTouches) {
    feature.add("lower", MSG_LAYER);
    feature.add("upper", MSG_LAYER);
    popwnd().open("lower");
    popwnd().open("upper");
    // Children of one layer in drawing order, bottom first. It must match the stack, or the window
    // taking touches would be covered by another.
    const auto& drawn = layer(MSG_LAYER)->sortedChildren();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], wnd("lower"));
    EXPECT_EQ(drawn[1], wnd("upper"));
    EXPECT_FALSE(wnd("lower")->isTouchEnabled());

    popwnd().hide("upper");
    EXPECT_EQ(stack(), (std::vector<std::string>{"lower"}));
    EXPECT_TRUE(wnd("lower")->isTouchEnabled());
    EXPECT_EQ(layer(MSG_LAYER)->getChildrenCount(), 1u);
}

// Numbered places count from 1 at the bottom, while the local z-order counts from 0: B at the top
// of three windows has place 3 and z-order 2.
TEST_F(PopWindowManagerTest, SetZOrderMovesAnEntryToANamedOrNumberedPlaceWithinTheStack) {
    for (auto name : {"A", "B", "C"}) {
        feature.add(name, MSG_LAYER);
        popwnd().open(name);
    }
    popwnd().setZOrder("C", WND_ZORDER::MIDDLE);
    EXPECT_EQ(stack(), (std::vector<std::string>{"A", "C", "B"}));
    // Place 1 is the bottom: B is taken out of A, C, B and put in front, which gives B, A, C.
    popwnd().setZOrder("B", 1);
    EXPECT_EQ(stack(), (std::vector<std::string>{"B", "A", "C"}));
    popwnd().setZOrder("B", 99);  // clamped to the top
    EXPECT_EQ(stack(), (std::vector<std::string>{"A", "C", "B"}));
    // Clamped at the other end to place 1, where A already is, so the order does not change.
    popwnd().setZOrder("A", -3);
    EXPECT_EQ(stack(), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(wnd("B")->getLocalZOrder(), 2);
    EXPECT_TRUE(wnd("B")->isTouchEnabled());
}

TEST_F(PopWindowManagerTest, AResultWindowHandsItsResultToItsOpener) {
    // The third argument asks for a window that reports a result when it closes.
    feature.add(WND_NAME::CARDWIN_WND, MSG_LAYER, true);
    std::vector<std::pair<std::optional<std::string>, std::any>> results;
    WndResultFunc opener = [&](std::optional<std::string_view> name, const std::any& result) {
        // The name arrives as a view, so it is copied into a string that can outlive the callback.
        results.emplace_back(name ? std::optional<std::string>(std::string(*name)) : std::nullopt, result);
    };

    // The result function travels as the first open argument; the first close argument, 42 below,
    // becomes the result it receives.
    popwnd().open(WND_NAME::CARDWIN_WND, {opener, std::vector<int>{3, 4}});
    popwnd().hide(WND_NAME::CARDWIN_WND, {42});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, "CardWinWnd");
    EXPECT_EQ(std::any_cast<int>(results[0].second), 42);

    // Hidden without close arguments (its scene is left): the name and an absent result.
    popwnd().open(WND_NAME::CARDWIN_WND, {opener, std::vector<int>{5}});
    popwnd().hide(WND_NAME::CARDWIN_WND);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[1].second.has_value());
}

TEST_F(PopWindowManagerTest, AWindowOpenedFromAResultCallbackEndsOnTopOnceTheClosingOneGoes) {
    feature.add("popup", MSG_LAYER, true);
    feature.add("next", MSG_LAYER);
    feature.add("base", MSG_LAYER);
    popwnd().open("base");
    // Runs while popup is being closed, so next is opened in the middle of a hide.
    WndResultFunc opener = [&](std::optional<std::string_view>, const std::any&) { popwnd().open("next"); };
    popwnd().open("popup", {opener});
    bool stillOpenDuringClose = false;
    feature["popup"].duringClose = [&](const WndArgs&) {
        stillOpenDuringClose = popwnd().isTrueOpen("popup");
        popwnd().open("popup");  // only raises the closing window
    };
    // While this runs, base, popup and next are all stacked. Removing popup's entry by name leaves
    // base, next; removing whatever is on top could take next instead.
    popwnd().hide("popup");

    EXPECT_TRUE(stillOpenDuringClose);
    // A second open here would mean the nested call had built a new window instead of raising the
    // closing one.
    EXPECT_EQ(feature["popup"].opens, 1);
    EXPECT_EQ(stack(), (std::vector<std::string>{"base", "next"}));
    EXPECT_TRUE(wnd("next")->isTouchEnabled());
}

TEST_F(PopWindowManagerTest, AnEffectListMemberStaysStackedThroughItsHideEffect) {
    feature.add(WND_NAME::COMMON_DIALOG_WND, MSG_LAYER);
    popwnd().open(WND_NAME::COMMON_DIALOG_WND);
    popwnd().hide(WND_NAME::COMMON_DIALOG_WND);
    // For this name hide just starts the effect. The entry stays and the close function has not
    // run, so code that follows a hide must not assume the window is gone.
    EXPECT_TRUE(popwnd().isTrueOpen(WND_NAME::COMMON_DIALOG_WND));
    EXPECT_EQ(feature[WND_NAME::COMMON_DIALOG_WND].closes, 0);

    director().stepFrames(8);  // past 0.1 s
    EXPECT_FALSE(popwnd().isTrueOpen(WND_NAME::COMMON_DIALOG_WND));
    EXPECT_EQ(feature[WND_NAME::COMMON_DIALOG_WND].closes, 1);
}

TEST_F(PopWindowManagerTest, NamesThatAreNeitherStackedNorRegisteredChangeNothing) {
    feature.add("A", MSG_LAYER);
    // Registered but not stacked: the close function must not run for a window that was never
    // opened.
    popwnd().hide("A");
    popwnd().hide(std::nullopt);
    popwnd().open(std::nullopt);  // a key the name table lacks
    popwnd().open(WND_NAME::byKey("NO_SUCH_WND"));
    EXPECT_EQ(feature["A"].closes, 0);
    EXPECT_TRUE(stack().empty());
    // The answer for an empty stack is main, not an empty name.
    EXPECT_EQ(popwnd().getUpWndName(), "main");

    // An open function that cannot build its window stacks nothing.
    feature.add("needs top layer", LOADING_LAYER);  // the lobby has no loading layer
    // The layer is missing, so the open function gives no window, and the name must not be left
    // behind as pending or stacked.
    popwnd().open("needs top layer");
    EXPECT_FALSE(popwnd().isOpen("needs top layer"));
}

TEST_F(PopWindowManagerTest, HideAllClosesEveryStackedWindowWithoutArguments) {
    feature.add("A", MSG_LAYER, true);
    feature.add("B", WND_LAYER);
    int called = 0;
    popwnd().open("A", {WndResultFunc([&](std::optional<std::string_view>, const std::any& r) {
                      // Adds 1 for an absent result and 100 for a present one, so the expected 1
                      // means exactly one call without a result.
                      called += r.has_value() ? 100 : 1;
                  })});
    popwnd().open("B");
    popwnd().onClean();
    EXPECT_EQ(called, 1);
    EXPECT_EQ(feature["B"].closes, 1);
    EXPECT_TRUE(stack().empty());
    // A would be the last name after B was opened, so the clean-up has to clear this record along
    // with the stack.
    EXPECT_FALSE(popwnd().lastWnd().has_value());
}

// A window still stacked when its scene is replaced goes with the scene. Its entry is dropped when met,
// so the name opens again in the new scene, and the result function kept on it is never called.
TEST_F(PopWindowManagerTest, AWindowGoneWithItsSceneOpensAgainInTheNextScene) {
    feature.add(WND_NAME::FREE_SPIN_WND, MSG_LAYER, true);
    feature.add("other", MSG_LAYER);
    int resultCalls = 0;
    popwnd().open(WND_NAME::FREE_SPIN_WND,
                  {WndResultFunc([&](std::optional<std::string_view>, const std::any&) { ++resultCalls; })});
    popwnd().open("other");
    // Held weakly, because a shared pointer here would keep the window alive after its scene and
    // the expiry check would fail.
    auto oldWnd = std::weak_ptr<TestWnd>(wnd(WND_NAME::FREE_SPIN_WND));

    sceneMgr().showWorld({});
    // The old scene and the windows on it go when the pending scene is applied, without any hide,
    // so the manager still has both entries at this point.
    director().applyPendingScene();
    ASSERT_TRUE(oldWnd.expired());

    // Asking about the name is enough to meet the dead entry and drop it, which writes the line
    // checked below.
    EXPECT_FALSE(popwnd().isOpen(WND_NAME::FREE_SPIN_WND));
    EXPECT_FALSE(popwnd().isTrueOpen("other"));
    EXPECT_TRUE(logged("FreeSpinWnd has gone with its scene"));
    EXPECT_FALSE(feature[WND_NAME::FREE_SPIN_WND].kept.exists());

    popwnd().open(WND_NAME::FREE_SPIN_WND, {WndResultFunc([](std::optional<std::string_view>, const std::any&) {})});
    // The count of 2 shows that the open function ran again; a dead entry taken for a stacked one
    // would only have been raised.
    EXPECT_EQ(feature[WND_NAME::FREE_SPIN_WND].opens, 2);
    EXPECT_EQ(wnd(WND_NAME::FREE_SPIN_WND)->getParent(), layer(MSG_LAYER).get());
    EXPECT_EQ(stack(), (std::vector<std::string>{std::string(WND_NAME::FREE_SPIN_WND)}));
    EXPECT_TRUE(wnd(WND_NAME::FREE_SPIN_WND)->isTouchEnabled());
    EXPECT_EQ(resultCalls, 0);
}

TEST(WndNameTable, NamesAreUniqueAndSpelledAsTheClientKnowsThem) {
    std::set<std::string_view> texts;
    // insert reports false for a text already in the set, and the message then names the second
    // key that uses it.
    for (const auto& [key, text] : WND_NAME::ALL) EXPECT_TRUE(texts.insert(text).second) << key;
    EXPECT_EQ(texts.size(), 62u);
    // These texts differ from their keys and are pinned as they stand, so a change of spelling
    // shows up here.
    EXPECT_EQ(WND_NAME::byKey("SIGNOUT_WND"), "SighOutWnd");
    EXPECT_EQ(WND_NAME::byKey("RECRUIT_COST_WND"), "RrcruitCostWnd");
    EXPECT_FALSE(WND_NAME::byKey("LOBBY_WND").has_value());
    EXPECT_TRUE(POPWND_DEFINE_NEED_CLICK_CLOSE_WNDS.contains(WND_NAME::SHOP_CARD_WND));
    EXPECT_FALSE(POPWND_DEFINE_NEED_HIDE_MAINUI_WNDS.contains(WND_NAME::SHOP_WND));
    EXPECT_EQ(WndCsbPath(WND_NAME::ENTERGAME_WND), "EnterGame/EnterGameWnd.json");
    EXPECT_FALSE(WndCsbPath(WND_NAME::GAME_WND).has_value());
}

}  // namespace
