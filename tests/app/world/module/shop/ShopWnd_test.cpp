// The shop window: its rows' texts and looks, the booster cells, the one selection that the tick, the
// status text and the buy button share, the status points of a purchase and the opener's callback.
#include "app/world/module/shop/ShopWnd.h"

#include <gtest/gtest.h>

#include "app/define/wnd_define.h"
#include "app/world/module/shop/shop_fixture.h"
#include "engine/render/sprite.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/widgets.h"

namespace {

using testing_support::storeItem;

class ShopWndTest : public testing_support::ShopTest {
protected:
    // The callback travels as the window's opening argument. The result comes from the shop
    // manager, so a repeated open returns the window that is already there.
    std::shared_ptr<ShopWnd> openShop(std::function<void()> callback = {}) {
        popwnd().open(WND_NAME::SHOP_WND, {callback});
        return shop().shopWnd();
    }
    // Rows are numbered from 1, and at() throws for a missing row instead of adding an empty one
    // to the table.
    static engine::NodePtr row(ShopWnd& wnd, int i) { return wnd.BuyItemTab.at(i); }
    static bool ticked(ShopWnd& wnd, int i) {
        auto box = std::dynamic_pointer_cast<engine::ui::CheckBox>(row(wnd, i)->findChildRecursive("CheckBox_ok"));
        return box && box->isSelected();
    }
    // Reads the check boxes themselves instead of curSelectBuyItem, so a second ticked row, or a
    // tick that disagrees with the selection, shows up in the result.
    static std::vector<int> tickedRows(ShopWnd& wnd) {
        std::vector<int> out;
        for (const auto& [i, node] : wnd.BuyItemTab)
            if (ticked(wnd, i)) out.push_back(i);
        return out;
    }
    // Covers the two kinds of node that carry a picture. A missing node or one of another kind
    // gives an empty string, because the casts then yield null.
    static std::string frameOf(const engine::NodePtr& root, std::string_view name) {
        auto node = root->findChildRecursive(name);
        if (auto image = std::dynamic_pointer_cast<engine::ui::ImageView>(node)) return image->getTextureName();
        if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(node)) return sprite->spriteFrameName();
        return "";
    }
    // The goods id the buy button hands the purchase driver now.
    int boughtByButton(ShopWnd& wnd) {
        // The driver's list grows with each request, so the last entry is the latest one; 0 is
        // returned only when nothing has been requested yet.
        tapOn(wnd.csb->findChildRecursive("Button_buyCoins"));
        return charge->goods.empty() ? 0 : charge->goods.back();
    }
};

TEST_F(ShopWndTest, RowTextsScaleTheCoinsAndShowPlainNumbers) {
    struct Case {
        double gold, bet, multiplier, percent;
        int cent;
        std::string coins, percentText, total, money, status;
    };
    // The first case gives 1000 * 2 * 1.5 = 3000 coins, and 20% more makes 3600. Numbers are shown
    // without trailing zeros, so 100 cents reads $1, and fractions stop at 14 significant digits,
    // as in 3.3333333333333. The status points follow the price: 99 and 100 cents give 10, 499
    // gives 50 and 1999 gives 200.
    const Case cases[] = {
        {1000, 2, 1.5, 20, 1999, "3000", "20%", "3600", "$19.99USD", "Get 200 Status Points"},
        {25000, 1, 1, 0, 99, "25000", "0%", "25000", "$0.99USD", "Get 10 Status Points"},
        {70000, 1, 1, 10, 100, "70000", "10%", "77000", "$1USD", "Get 10 Status Points"},
        {1, 1, 1.1, 10.0 / 3, 499, "1.1", "3.3333333333333%", "1.1366666666667", "$4.99USD", "Get 50 Status Points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coins);
        // One item, one bonus record and one bet band for levels 1 to 100 keep the sums traceable.
        // No purchase has been made, so time1 supplies the percent and time2 plays no part.
        useCatalogue(nlohmann::json::array({storeItem(1, 1, c.cent, c.gold)}),
                     nlohmann::json::array({{{"id", 1}, {"time1", c.percent}, {"time2", 0}}}),
                     nlohmann::json::array({{{"level_min", 1}, {"level_max", 100}, {"bet", c.bet}}}));
        lobby->setStoreMultiplier(c.multiplier);
        auto wnd = openShop();
        ASSERT_TRUE(wnd);
        EXPECT_EQ(text(row(*wnd, 1), "Text_coins"), c.coins);
        EXPECT_EQ(text(row(*wnd, 1), "Text_percent"), c.percentText);
        EXPECT_EQ(text(row(*wnd, 1), "Text_total_coins"), c.total);
        EXPECT_EQ(text(row(*wnd, 1), "Text_money"), c.money);
        EXPECT_EQ(text(wnd->csb, "Text_status"), c.status) << "the only row is selected";
        // The window must go before the next round, because opening it again while it is open
        // would keep the rows of the old catalogue.
        popwnd().hide(WND_NAME::SHOP_WND);
    }
}

TEST_F(ShopWndTest, OpeningShowsTheTierTheCoinTabAndHidesTheBoosterTab) {
    global().role.lv = 7;
    auto wnd = openShop();
    ASSERT_TRUE(wnd);
    EXPECT_EQ(wnd->getParent(), layer(MSG_LAYER).get());
    EXPECT_EQ(text(wnd->csb, "Text_level"), "Level 7 DRIFTWOOD");
    EXPECT_EQ(frameOf(wnd->csb, "Sprite_vip"), "vip_icon_1.png");
    EXPECT_TRUE(shown(wnd->csb, "Node_coins"));
    EXPECT_TRUE(shown(wnd->csb, "Text_status"));
    EXPECT_FALSE(shown(wnd->csb, "Text_hide"));
    EXPECT_FALSE(shown(wnd->csb, "Button_boosters"));
    EXPECT_FALSE(shown(wnd->csb, "Node_boosters"));

    // The booster button is hidden, so the test calls the tab handler directly; 2 selects the
    // boosters and 1 the coins.
    wnd->_onTabClick(2);
    EXPECT_TRUE(shown(wnd->csb, "Node_boosters"));
    EXPECT_FALSE(shown(wnd->csb, "Node_coins"));
    EXPECT_FALSE(shown(wnd->csb, "Text_status"));
    EXPECT_TRUE(shown(wnd->csb, "Text_hide"));
    wnd->_onTabClick(1);
    EXPECT_TRUE(shown(wnd->csb, "Node_coins"));
}

TEST_F(ShopWndTest, RowsStackFromTheBottomAndTheListScrollsOnlyWhenTheyDoNotFit) {
    for (int count : {3, 10}) {
        SCOPED_TRACE(count);
        nlohmann::json store = nlohmann::json::array(), bonus = nlohmann::json::array();
        for (int i = 1; i <= count; ++i) {
            // Row 2 is "Best Value" and row 3 "Most Popular" for both counts, so the checks on
            // looks below work with three rows as well as with ten.
            store.push_back(storeItem(i, 1, 100 * i, 1000, i == 2 ? "Best Value" : i == 3 ? "Most Popular" : ""));
            bonus.push_back({{"id", i}, {"time1", 5}, {"time2", 1}});
        }
        useCatalogue(store, bonus, nlohmann::json::array());
        auto wnd = openShop();
        ASSERT_TRUE(wnd);
        auto list =
            std::dynamic_pointer_cast<engine::ui::ScrollView>(wnd->csb->findChildRecursive("ScrollView_coinList"));
        ASSERT_TRUE(list);
        const float height = row(*wnd, 1)->getContentSize().height;
        // The first row sits at the bottom, at 0, and the others follow upwards, one row height
        // apart.
        for (int i = 1; i <= count; ++i) EXPECT_EQ(row(*wnd, i)->getPositionY(), (i - 1) * height) << i;
        // The scrolled area is the larger of the rows' total height and the view's own height, so
        // it does not shrink below the view when a few rows leave space.
        const float inner =
            count * height > list->getContentSize().height ? count * height : list->getContentSize().height;
        EXPECT_EQ(list->getInnerContainerSize().height, inner);

        // A plain row, the "Best Value" row and the "Most Popular" row.
        EXPECT_EQ(frameOf(row(*wnd, 1), "Image_bg_left"), "game_shop_list_left2.png");
        EXPECT_FALSE(shown(row(*wnd, 1), "Image_bg_right"));
        EXPECT_TRUE(shown(row(*wnd, 1), "Image_bg_right2"));
        EXPECT_FALSE(shown(row(*wnd, 1), "Button_bestValue"));
        for (int i : {2, 3}) {
            EXPECT_EQ(frameOf(row(*wnd, i), "Image_bg_left"), "game_shop_list_left.png");
            EXPECT_TRUE(shown(row(*wnd, i), "Image_bg_right"));
            EXPECT_FALSE(shown(row(*wnd, i), "Image_bg_right2"));
            EXPECT_TRUE(shown(row(*wnd, i), "Button_bestValue"));
        }
        EXPECT_EQ(frameOf(row(*wnd, 2), "Sprite_icon"), "game_shop_bestvalue.png");
        EXPECT_EQ(frameOf(row(*wnd, 3), "Sprite_icon"), "game_shop_mostpopular.png");
        popwnd().hide(WND_NAME::SHOP_WND);
    }
}

TEST_F(ShopWndTest, BoosterCellsShowDaysAndPricesAndACellWithOneItemStaysEmpty) {
    nlohmann::json store = nlohmann::json::array({storeItem(1, 1, 199, 1000)});
    // Makes ids 10 to 16 with the types 2, 2, 3, 3, 4, 4 and 5. Even steps cost 299 cents for 7
    // days and odd ones 999 cents for 30 days. Type 5 gets a single item, which is not enough for
    // a cell.
    for (int i = 0; i < 7; ++i) store.push_back(storeItem(10 + i, 2 + i / 2, i % 2 ? 999 : 299, 0, "", i % 2 ? 30 : 7));
    useCatalogue(store, nlohmann::json::array(), nlohmann::json::array());
    auto wnd = openShop();
    ASSERT_TRUE(wnd);
    ASSERT_EQ(wnd->boosterCells.size(), 3u) << "the fourth cell has one item";
    // Cells are numbered from 1 and follow the types, so cell 1 holds ids 10 and 11 of type 2.
    const auto& cell = wnd->boosterCells.at(1);
    EXPECT_EQ(text(cell, "Text_title"), "Level Boom");
    EXPECT_EQ(frameOf(cell, "Image_icon"), "game_shop_level.png");
    EXPECT_EQ(text(cell->findChildRecursive("Button_item1"), "Text_item"), "7Days");
    // Booster prices carry no USD suffix, unlike those of the coin rows.
    EXPECT_EQ(text(cell->findChildRecursive("Button_item1"), "Text_price"), "$2.99");
    EXPECT_EQ(text(cell->findChildRecursive("Button_item2"), "Text_item"), "30Days");
    EXPECT_EQ(text(cell->findChildRecursive("Button_item2"), "Text_price"), "$9.99");
    EXPECT_EQ(text(wnd->boosterCells.at(3), "Text_title"), "Bonus Boom");
    const float width = cell->getContentSize().width;
    // Two cells and two gaps lie to the left of the third cell.
    EXPECT_EQ(wnd->boosterCells.at(3)->getPositionX(), 2 * (width + ShopWnd::kBoosterGap));

    // The booster tab works when shown: the description flips in and out, a buy adds its points.
    wnd->_onTabClick(2);
    tapOn(cell->findChildRecursive("Image_why"));
    EXPECT_TRUE(shown(cell, "Node_con"));
    EXPECT_FALSE(shown(cell, "Node_buy"));
    tapOn(cell->findChildRecursive("Button_back"));
    EXPECT_TRUE(shown(cell, "Node_buy"));
    tapOn(cell->findChildRecursive("Button_item2"));
    // The second button of cell 1 sells id 11, and its 999 cents are worth 100 points once the
    // purchase is confirmed.
    EXPECT_EQ(charge->goods, std::vector<int>{11});
    charge->answer(true);
    EXPECT_EQ(lobby->vipPoints, std::vector<int>{100});
}

TEST_F(ShopWndTest, TheTickTheStatusTextAndTheBuyButtonFollowOneSelection) {
    auto wnd = openShop();  // the shipped catalogue: row 4 "Most Popular" (1,999 cents), row 6 "Best Value"
    ASSERT_TRUE(wnd);
    // Each state names the action that leads to it, the row that must then be selected and the
    // status text that belongs to that row.
    struct State {
        const char* name;
        std::function<void()> reach;
        int row;
        const char* status;
    };
    // The steps build on one another: each starts from the selection the previous one left.
    // Tapping the ticked box again, for instance, tests row 6 only because the step before has
    // selected it.
    const State states[] = {
        {"at opening", [] {}, 4, "Get 200 Status Points"},
        {"another row by its box", [&] { tapOn(row(*wnd, 2)->findChildRecursive("CheckBox_ok")); }, 2,
         "Get 50 Status Points"},
        {"another row by its panel", [&] { tapOn(row(*wnd, 6)->findChildRecursive("Image_bg_left")); }, 6,
         "Get 1000 Status Points"},
        {"the ticked box tapped again", [&] { tapOn(row(*wnd, 6)->findChildRecursive("CheckBox_ok")); }, 6,
         "Get 1000 Status Points"},
        {"the rebuild after a credit",
         [&] {
             // The gold total arrives as a hexadecimal string, here 100,000. The credit rebuilds
             // the rows inside the same window, and the selection must stay on row 6 instead of
             // returning to the opening choice, row 4.
             shop().recv_play_store_buy_success_s2c({{"gold", "0x00000000000186a0"}});
             ASSERT_EQ(shop().shopWnd(), wnd);
         },
         6, "Get 1000 Status Points"},
    };
    for (const State& s : states) {
        SCOPED_TRACE(s.name);
        s.reach();
        EXPECT_EQ(wnd->curSelectBuyItem, s.row);
        // Exactly one row may be ticked. This fails if a row left behind keeps its tick, or if a
        // second tap on a ticked box clears it.
        EXPECT_EQ(tickedRows(*wnd), std::vector<int>{s.row});
        EXPECT_EQ(text(wnd->csb, "Text_status"), s.status);
        // Rows count from 1 while ShopCoinsData counts from 0, hence the - 1.
        EXPECT_EQ(boughtByButton(*wnd), wnd->ShopCoinsData[static_cast<std::size_t>(s.row - 1)].goodsid);
    }
    // The credit ends the first-purchase state, so the percent now comes from time2 instead of
    // time1.
    EXPECT_EQ(text(row(*wnd, 4), "Text_percent"), "20%") << "the rebuilt rows show time2";
}

TEST_F(ShopWndTest, WithoutAMostPopularRowTheLastRowIsSelected) {
    // "Best Value" on row 2 does not attract the opening selection; with no "Most Popular" row the
    // last one is taken, and its 999 cents give 100 points.
    useCatalogue(nlohmann::json::array({storeItem(1, 1, 199, 1000), storeItem(2, 1, 499, 2000, "Best Value"),
                                        storeItem(3, 1, 999, 3000)}),
                 nlohmann::json::array(), nlohmann::json::array());
    auto wnd = openShop();
    ASSERT_TRUE(wnd);
    EXPECT_EQ(tickedRows(*wnd), std::vector<int>{3});
    EXPECT_EQ(text(wnd->csb, "Text_status"), "Get 100 Status Points");
    EXPECT_EQ(boughtByButton(*wnd), 3);
    EXPECT_TRUE(logged("has no extra-bonus record")) << "a missing percent shows 0%";
}

TEST_F(ShopWndTest, ACreditedPurchaseAddsItsPointsOnceEvenAfterTheWindowClosed) {
    auto wnd = openShop();
    ASSERT_TRUE(wnd);
    // Row 4 is selected on opening and its item has the goods id 4, priced at 1,999 cents and so
    // worth 200 points.
    EXPECT_EQ(boughtByButton(*wnd), 4);
    charge->answer(false);
    EXPECT_TRUE(lobby->vipPoints.empty()) << "a refused purchase adds nothing";

    EXPECT_EQ(boughtByButton(*wnd), 4);
    // Closes the window between the request and its answer. The points must still reach the lobby,
    // so crediting them cannot depend on the window being there.
    tapOn(wnd->csb->findChildRecursive("Button_close"));
    EXPECT_FALSE(shop().shopWnd());
    charge->answer(true);
    EXPECT_EQ(lobby->vipPoints, std::vector<int>{200});
}

TEST_F(ShopWndTest, ClosingCallsTheFirstOpenersCallbackOnce) {
    int first = 0, second = 0;
    auto wnd = openShop([&] { ++first; });
    ASSERT_TRUE(wnd);
    // The second callback is dropped, not queued: after closing, first is 1 and second is still 0.
    EXPECT_EQ(openShop([&] { ++second; }), wnd) << "a second open keeps the window and its callback";
    tapOn(wnd->csb->findChildRecursive("Button_close"));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(wnd->getParent());
    // Hiding a window that is already closed must not run the callback a second time.
    popwnd().hide(WND_NAME::SHOP_WND);
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(openShop()) << "it opens again";
}

TEST_F(ShopWndTest, AWindowGoneWithItsSceneIsForgottenAndOpensAgain) {
    int called = 0;
    // A weak pointer is needed here, since a shared one would keep the window alive and hide
    // whether the scene released it.
    std::weak_ptr<ShopWnd> first = openShop([&] { ++called; });
    ASSERT_FALSE(first.expired());
    runLobby();  // a new lobby scene: the old one goes with its windows
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(shop().shopWnd());
    auto again = openShop();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getParent(), layer(MSG_LAYER).get());
    popwnd().hide(WND_NAME::SHOP_WND);
    // Losing the scene is not the same as closing: the callback did not run then, and hiding the
    // second window calls only the empty callback that window was opened with.
    EXPECT_EQ(called, 0) << "the first callback went with its window";
}

TEST_F(ShopWndTest, Screenshot) {
    // The size comes before runLobby() because the lobby from the fixture's set-up was made
    // without it.
    director().screen().frameSize = {1366, 768};
    runLobby();
    auto wnd = openShop();
    ASSERT_TRUE(wnd);
    // Runs one frame of a tenth of a second before the picture is taken.
    director().mainLoop(0.1f);
    screenshot("ShopWnd");
}

}  // namespace
