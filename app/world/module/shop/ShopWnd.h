#pragma once
// The shop window: the coin packages of the catalogue scaled to the player's level and status tier,
// one of them selected (ticked, its status points shown, bought by the buy button), the player's tier,
// and a booster tab that is built but never shown.
//
// One selection: at opening the first "Most Popular" row, else the last coin row; choosing a row by
// its check box or its panel selects it, and only the selected row is ticked. A rebuild of the rows
// (after a credited purchase) keeps the selection.
#include <functional>
#include <map>
#include <vector>

#include "app/world/base/BaseWnd.h"
#include "app/world/module/shop/ShopWndData.h"

class ShopWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/shop/shop.csb";
    static constexpr const char* kItemLayout = "ui/shop/shop_item.csb";
    static constexpr const char* kBoosterLayout = "ui/shop/boosterItem.csb";
    static constexpr const char* kSheet = "ui/csdResources/common_second/common_second.plist";
    static constexpr const char* kTierSheet = "ui/csdResources/common/common.plist";  // the tier pictures
    static constexpr int kBoosterCells = 4;
    static constexpr float kBoosterGap = 20;

    void init() override;

    // Builds the coin rows from the bottom up, replacing any the list holds, and ticks the selected row.
    void _initShopList();
    // Ticks the check box of the selected row and unticks all others.
    void onItemClick();
    // 1 shows the coin tab, any other value the booster tab.
    void _onTabClick(int pos);
    // Makes row `row` (from 1) the selected one: its status points shown, its box alone ticked.
    void selectRow(int row);
    // Buys the selected row's package; a credited purchase adds its status points.
    void buySelected();
    // Closes the window by name; the shop manager then calls the opener's callback.
    void onCloseWnd();

    // The coin row (from 1) a fresh window selects: the first "Most Popular" one, else the last; 0 for none.
    static int openingRow(const std::vector<ShopItem>& coins);
    // The coins a package shows: its gold times the bet of the player's level and the tier's multiplier.
    static double packageCoins(const ShopItem& item);

    std::vector<ShopItem> ShopCoinsData;
    std::vector<ShopItem> ShopPropData;
    std::map<int, engine::NodePtr> BuyItemTab;  // coin rows by row number
    std::map<int, engine::NodePtr> boosterCells;
    int curSelectBuyItem = 0;
    // The opener's callback, kept by the shop manager and called when the window closes.
    std::function<void()> shopCallback;

private:
    engine::NodePtr makeCoinRow(int row);
    void initBoosters();
    engine::NodePtr makeBoosterCell(int cell, const ShopItem& first, const ShopItem& second);
};
