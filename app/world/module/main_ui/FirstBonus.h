#pragma once
// The welcome bonus on a new player's first lobby entry: "10,000" in card digits with the coin after
// it. Collect closes it and plays the coins sound; the social button closes it and starts the social
// sign-in and binding. An outside tap does nothing; closing it refreshes the lobby (lobby controller).
// It changes no balance itself.
#include "app/world/module/main_ui/LobbyPopup.h"

class FirstBonus : public LobbyPopup {
public:
    static constexpr const char* kLayout = "ui/common/FirstBonus.csb";
    static constexpr double kBonusCoins = 10000;
    static constexpr const char* kDigitPrefix = "number_card_";

    FirstBonus();
    void init() override;

    void onCollect();
    void onFacebook();
};
