#pragma once
// The card-win popup (CARDWIN_WND): the spin's cards fanned out over a dark backdrop, cards the player
// did not own marked new and appended to the owned list, and the first set this spin completed
// reported to the opener when the popup closes.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/world/module/CollectCard/CardPopupWnd.h"

class CollectCardData;

class CardWinWnd : public CardPopupWnd {
public:
    static constexpr const char* kLayout = "ui/Card/CardWinWnd.csb";
    static constexpr const char* kCardLayout = "ui/Card/CardInfo.csb";
    static constexpr const char* kSheet = "ui/csdResources/card/CardTheme/CardTheme.plist";
    static constexpr const char* kSheet1 = "ui/csdResources/card/CardTheme/CardTheme1.plist";
    static constexpr int kShareId = 6;

    struct FanPlace {
        float x = 0;
        float rotation = 0;  // degrees clockwise
    };
    // Where card i (1 to n) of a fan of n sits: 350 px apart around the centre, turned x / 35 degrees.
    static FanPlace fanPlace(int i, int n);

    // The model is read and extended while the popup is built (init), not afterwards.
    CardWinWnd(CollectCardData& model, std::vector<int> cardids);
    void init() override;

    void onCloseWnd() override;
    // The check-it-out road: to the lobby's album through the loading scene, then close.
    void eventCallback();

    // ---- fields ----
    nlohmann::json config;               // the card table
    std::vector<int> GroupCardCounts;    // per set row, the owned count before this spin's cards
    std::optional<int> groupid;          // the set this spin completed
    std::vector<engine::NodePtr> cards;  // the fan, in card-id order
    bool closed = false;

private:
    void addCard(int cardid, std::size_t place, std::size_t count);
    std::optional<int> completedSet() const;

    CollectCardData* model_;
    std::vector<int> cardids_;
    engine::NodePtr Node_card;
};
