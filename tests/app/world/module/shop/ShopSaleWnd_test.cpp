// The sale offer (its amount, its countdown shared with the top bar, closing on a touch outside its
// background, its purchase) and the golden-egg window.
#include "app/world/module/shop/ShopSaleWnd.h"

#include <gtest/gtest.h>

#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/shop/GoldenEggWnd.h"
#include "app/world/module/shop/shop_fixture.h"
#include "engine/ui/widgets.h"

namespace {

using testing_support::storeItem;

class ShopSaleWndTest : public testing_support::ShopTest {
protected:
    // Returns the window the shop manager holds, which is null when none is open and is the
    // existing one when the offer was already open.
    std::shared_ptr<ShopSaleWnd> openSale() {
        popwnd().open(WND_NAME::SHOP_SALE_WND);
        return shop().shopSaleWnd();
    }
    // One run of the shop manager's one-second job.
    void saleTick() {
        // The clock and the frame time advance by the same second, so the two sources of time stay
        // in step.
        clock.advanceMillis(1000);
        director().mainLoop(1.0f);
    }
    // The fallback 12345 lies outside the countdown's values, so an absent setting cannot pass for
    // a stored one.
    static int stored() { return userdata_util::get_int(setting_key::SHOP_SALE, 12345); }
};

TEST_F(ShopSaleWndTest, TheOfferDrawsTheNineNinetyNinePackageInDigitsAndSellsTheNinetyNineCentOne) {
    auto wnd = openSale();
    ASSERT_TRUE(wnd);
    EXPECT_EQ(wnd->getParent(), layer(MSG_LAYER).get());
    auto holder = wnd->csb->findChildRecursive("Node_coins");
    ASSERT_TRUE(holder);
    // Six digits and one separator make the seven glyphs.
    EXPECT_EQ(holder->getChildren().size(), 7u) << "150,000 in seven glyphs";
    auto icon = wnd->csb->findChildRecursive("game_common_coin1");
    EXPECT_EQ(icon->getPositionX(), 800 - 50) << "150,000 is above 100,000";

    tapOn(wnd->csb->findChildRecursive("Button_buy"));
    ASSERT_EQ(charge->goods, std::vector<int>{15});
    // A refused purchase adds no points and must leave the button usable, since the next tap has
    // to start a second purchase.
    charge->answer(false);
    EXPECT_TRUE(lobby->vipPoints.empty());
    tapOn(wnd->csb->findChildRecursive("Button_buy"));
    charge->answer(true);
    EXPECT_EQ(lobby->vipPoints, std::vector<int>{10});
    EXPECT_EQ(shop().shopSaleWnd(), wnd) << "the window stays open";
}

TEST_F(ShopSaleWndTest, TheCoinIconMovesLeftForLargeAmounts) {
    struct Case {
        double amount;
        float shift;
    };
    // The first limit is exclusive: 100,000 does not move the icon and 100,001 moves it by 50. At
    // 10,000,000 the shift is still 50; at 20,000,000 it is 100.
    for (const Case& c :
         {Case{100'000, 0}, Case{100'001, 50}, Case{5'000'000, 50}, Case{10'000'000, 50}, Case{20'000'000, 100}})
        EXPECT_EQ(ShopSaleWnd::coinIconShift(c.amount), c.shift) << c.amount;
}

TEST_F(ShopSaleWndTest, TheCountdownStepsOncePerJobRunAndStopsBelowZero) {
    // The setting is what is stored before opening, handed is the number of seconds given to the
    // top bar on opening, and the two lists hold the timer text and the stored value after each
    // tick.
    struct Case {
        std::optional<int> setting;
        std::vector<std::string> shown;
        std::vector<int> storedAfter;
        int handed;
    };
    // The absent case has to come first, because the setting outlives a round and nothing removes
    // it. A tick shows the current value and then stores one less: 125 shows 00:02:05 and stores
    // 124. From 1 the store goes to 0 and then -1, where it stays while the text remains 00:00:00.
    // A stored 0 is no running period, so opening starts again at 1800.
    const Case cases[] = {
        {std::nullopt, {"00:30:00", "00:29:59"}, {1799, 1798}, 1800},
        {0, {"00:30:00"}, {1799}, 1800},
        {125, {"00:02:05", "00:02:04"}, {124, 123}, 125},
        {1, {"00:00:01", "00:00:00", "00:00:00", "00:00:00"}, {0, -1, -1, -1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? std::to_string(*c.setting) : "absent");
        if (c.setting) userdata_util::save_int(setting_key::SHOP_SALE, *c.setting);
        // Cleared for each case, so the single entry expected below belongs to this opening.
        lobby->bar->buyCoins.clear();
        auto wnd = openSale();
        ASSERT_TRUE(wnd);
        EXPECT_EQ(stored(), c.handed) << "a new period is stored at once";
        ASSERT_EQ(lobby->bar->buyCoins.size(), 1u);
        EXPECT_EQ(lobby->bar->buyCoins[0], (std::pair<bool, std::optional<int>>{false, c.handed}));
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            saleTick();
            EXPECT_EQ(text(wnd->csb, "Text_timer"), c.shown[i]) << "step " << i;
            EXPECT_EQ(stored(), c.storedAfter[i]) << "step " << i;
        }
        popwnd().hide(WND_NAME::SHOP_SALE_WND);
        saleTick();  // no window: the job does nothing
        EXPECT_EQ(stored(), c.storedAfter.back());
    }
    // After "00:00:00" the stored -1 is not a running period: the next opening starts a new one.
    ASSERT_TRUE(openSale());
    EXPECT_EQ(stored(), 1800);
}

TEST_F(ShopSaleWndTest, ATouchEndingOnTheBackgroundsEdgeClosesAndOneStrictlyInsideDoesNot) {
    auto wnd = openSale();
    ASSERT_TRUE(wnd);
    const float midY = (wnd->top + wnd->bottom) / 2;
    EXPECT_LT(wnd->left, wnd->right);
    struct Case {
        float x, y;
        bool closes;
    };
    // Points on an edge count as outside and close the window; one unit further in they do not.
    // The y axis points up, which is why top - 1 lies inside.
    const Case cases[] = {
        {wnd->left + 1, midY, false},
        {wnd->right - 1, midY, false},
        {wnd->left + 1, wnd->top - 1, false},
        {wnd->left, midY, true},
        {wnd->right, midY, true},
        {(wnd->left + wnd->right) / 2, wnd->top, true},
        {10, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // Opens a new window after a closing case and keeps the current one otherwise. The edges
        // come from the first window, which wnd keeps alive, so later windows must lie in the same
        // place.
        ASSERT_TRUE(openSale());
        tapAt(c.x, c.y);
        EXPECT_EQ(!shop().shopSaleWnd(), c.closes);
    }
    EXPECT_TRUE(charge->goods.empty());
}

TEST_F(ShopSaleWndTest, ACatalogueWithoutTheSaleItemsShowsNoAmountAndCannotBeBought) {
    // The 999-cent package is present, but without a 99-cent item there is nothing to sell, so its
    // amount is hidden as well.
    useCatalogue(nlohmann::json::array({storeItem(3, 1, 999, 150000)}), nlohmann::json::array(),
                 nlohmann::json::array());
    auto wnd = openSale();
    ASSERT_TRUE(wnd);
    auto buy = std::dynamic_pointer_cast<engine::ui::Button>(wnd->csb->findChildRecursive("Button_buy"));
    ASSERT_TRUE(buy);
    EXPECT_FALSE(buy->isEnabled());
    EXPECT_FALSE(shown(wnd->csb, "Node_coins"));
    EXPECT_TRUE(logged("no item priced 99 cents"));
    tapOn(buy);
    EXPECT_TRUE(charge->goods.empty());
    EXPECT_EQ(stored(), 1800) << "the countdown still runs";
}

TEST_F(ShopSaleWndTest, Screenshot) {
    // Set before runLobby() so that the new lobby and the window are created at this frame size.
    director().screen().frameSize = {1366, 768};
    runLobby();
    // The first tick shows the stored value before lowering it, so the picture reads 00:25:00.
    userdata_util::save_int(setting_key::SHOP_SALE, 1500);
    auto wnd = openSale();
    ASSERT_TRUE(wnd);
    saleTick();
    screenshot("ShopSaleWnd");
}

TEST_F(ShopSaleWndTest, TheGoldenEggOpensByNameAndClosesOnlyByItsButton) {
    popwnd().open(WND_NAME::GOLDEN_EGG_WND);
    auto egg = shop().goldenEggWnd();
    ASSERT_TRUE(egg);
    EXPECT_EQ(egg->getParent(), layer(MSG_LAYER).get());
    // Unlike the sale offer, this window ignores a touch outside its background as well as one on
    // it.
    tapAt(10, 10);
    tapOn(egg->csb->findChildRecursive("Image_bg"));
    EXPECT_EQ(shop().goldenEggWnd(), egg);
    tapOn(egg->csb->findChildRecursive("Button_close"));
    EXPECT_FALSE(shop().goldenEggWnd());
    EXPECT_FALSE(popwnd().isOpen(WND_NAME::GOLDEN_EGG_WND));
}

}  // namespace
