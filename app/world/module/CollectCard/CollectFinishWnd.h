#pragma once
// The set-complete popup (COLLECTFINISH_WND): the completed set's cover and the coins granted, in
// digit sprites. Closing hands the coins to the opener's result function; a popup that goes without
// closing (its scene replaced) hands them over through `onGone`.
#include <cstdint>
#include <functional>

#include <nlohmann/json.hpp>

#include "app/world/module/CollectCard/CardPopupWnd.h"

class CollectFinishWnd : public CardPopupWnd {
public:
    static constexpr const char* kLayout = "ui/Card/CollectCard.csb";
    // The covers' sheet: the album's "card/CardTheme/CardTheme2.plist" and this popup's
    // "card/CardTheme2.plist" are one sheet, kept once under the album's path.
    static constexpr const char* kSheet = "ui/csdResources/card/CardTheme/CardTheme2.plist";
    static constexpr const char* kNumberSheet = "ui/csdResources/number/number.plist";
    static constexpr const char* kDigitPrefix = "number_card_";
    static constexpr int kShareId = 7;

    CollectFinishWnd(std::int64_t coins, nlohmann::json setRow);
    void init() override;
    void onExit() override;

    void onCloseWnd() override;
    // The collect button's action after the share step: close.
    void eventCallback() { onCloseWnd(); }

    std::int64_t gold = 0;
    nlohmann::json row;
    bool closed = false;           // set by the close function, before the popup is destroyed
    std::function<void()> onGone;  // called once when the popup leaves the screen without closing
};
