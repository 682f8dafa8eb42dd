#pragma once
// The card detail (CARDINFO_WND): one card large, in colour with the set's frame and name plate when
// owned, grey when not, with its stars and number. The arrows step through the card's set; a tap
// anywhere else closes it.
#include <memory>

#include "app/world/base/BaseWnd.h"
#include "engine/core/node.h"

class CollectCardData;

class CollectCardInfoWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/Card/bigCardInfo.csb";
    static constexpr std::uint8_t kBackdropAlpha = 200;

    CollectCardInfoWnd(const CollectCardData& model, int cardID);
    void init() override;

    // Shows the card; a card id the card table lacks changes nothing.
    void showCard(int cardID);
    // Steps to the previous (-1) or next (+1) card of the set, within its first and last card.
    void step(int direction);
    void onCloseWnd();

    int CarID = 0;
    int groupid = 0;
    int nMaxNum = 0;
    int CardCurIndex = 0;
    engine::NodePtr sp;  // the grey copy of a card not owned

private:
    // The arrows by the card's place in its set: none left of the first, none right of the last.
    void showArrows();

    const CollectCardData* model_;
};
