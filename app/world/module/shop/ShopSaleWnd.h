#pragma once
// The sale offer: the coins of the catalogue's 999-cent package drawn in digit sprites, the 99-cent
// package sold by one button, and the time left of the sale period, a countdown shared with the top
// bar through the setting "SHOP_SALE" (each counts its own copy and stores it; the last store wins).
// A touch that ends outside the offer's background closes it; there is no close button.
#include <cstdint>
#include <optional>

#include "app/world/base/BaseWnd.h"
#include "app/world/module/shop/ShopWndData.h"

class ShopSaleWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/shop/shop_sale.csb";
    static constexpr const char* kSheet = "ui/csdResources/common_second/common_second.plist";
    static constexpr const char* kNumberSheet = "ui/csdResources/number/number.plist";
    static constexpr const char* kDigitPrefix = "number_card_";
    static constexpr float kDigitScale = 1.5f;
    static constexpr int kShownCent = 999;
    static constexpr int kSoldCent = 99;

    void init() override;

    // One second of the countdown (whatever time has passed): shows the time left, then counts it down
    // and stores it. Below 0 nothing happens. `now` (milliseconds) is not used.
    void updateFrame(std::int64_t now);
    // Closes the window by name.
    void onCloseWnd();
    // Strictly inside the background's bounds fixed at opening.
    bool insideBackground(engine::Vec2 point) const;
    // How far the coin icon moves for an amount: 100 left above 10,000,000, 50 above 100,000, else 0.
    static float coinIconShift(double amount);

    int sale_time = 0;
    float left = 0, right = 0, top = 0, bottom = 0;
    std::optional<ShopItem> shownItem;  // priced 999 cents: its coins are shown
    std::optional<ShopItem> soldItem;   // priced 99 cents: it is what the button buys

private:
    void showAmount();
    void startPeriod();
    void buy();
};
