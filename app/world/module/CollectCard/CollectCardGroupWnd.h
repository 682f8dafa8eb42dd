#pragma once
// The set page (CARDGROUP_WND): one set's picture, its award at the player's bet and its cards in rows
// of five, owned ones in colour with stars and a copy badge, the others grey. The arrows step through
// the open sets 1001 to 1000 + n; a tap on a card opens its detail; return raises the album beneath.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseWnd.h"
#include "app/world/module/CollectCard/card_ui.h"
#include "engine/core/node.h"

class CollectCardData;

class CollectCardGroupWnd : public BaseWnd {
public:
    static constexpr const char* kBody = "ui/Card/CardGroupInfo.csb";
    static constexpr const char* kTile = "ui/Card/CardInfo.csb";
    static constexpr const char* kBackdrop = "cardTheCom_Groupbg.png";
    static constexpr int kFirstSet = 1001;
    static constexpr int kColumns = 5;

    CollectCardGroupWnd(const CollectCardData& model, int groupID);
    void init() override;

    // The award line: gold × bet, a plain whole number, then " Coins!".
    static std::string awardText(std::int64_t gold, double bet);
    // Steps to the previous (-1) or next (+1) open set, within 1001 to 1000 + n.
    void step(int direction);
    // Fills a tile with a card row (owned: colour, stars, badge; not owned: grey copy, grey stars).
    void fillTile(engine::Node& tile, const nlohmann::json& card) const;

    int groupID = kFirstSet;
    int maxGroupNum = 0;
    std::vector<engine::NodePtr> tiles;  // in build order; the ones past the set's cards are hidden
    std::vector<nlohmann::json> cards;   // the current set's card rows
    card_ui::HelpMenu help;
    engine::NodePtr topBar, panel;

private:
    void buildControls();
    void drawSet();
    void showArrows();
    engine::NodePtr tileAt(std::size_t k);

    const CollectCardData* model_;
    std::vector<engine::NodePtr> rows_;
    engine::Size tileSize_;
};
