#pragma once
// The card prizes (CARDPRIZES_WND): the album prize and six set prizes on two tabs, fixed sample
// amounts, on the lobby's lower window layer.
#include <array>
#include <memory>
#include <vector>

#include "app/world/base/BaseWnd.h"
#include "app/world/module/CollectCard/card_ui.h"

namespace engine::ui {
class ScrollView;
}

class CollectCardPrizesWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/Card/CardPrizes.csb";
    static constexpr double kAlbumPrize = 12334435;
    static constexpr float kPrizeWidth = 780, kPrizeHeight = 200, kRowGap = 10;
    struct PrizeRow {
        int id;
        const char* icon;
        long long maxRewards;
        long long norRewards;
    };
    static constexpr std::array<PrizeRow, 6> m_PListInfo{{{1, "CardTheme_1.png", 1000, 100},
                                                          {2, "CardTheme_2.png", 2000, 200},
                                                          {3, "CardTheme_3.png", 3000, 300},
                                                          {4, "CardTheme_4.png", 4000, 400},
                                                          {5, "CardTheme_5.png", 5000, 500},
                                                          {6, "CardTheme_6.png", 6000, 600}}};

    void init() override;
    // Puts every tab element into the album prize tab's state (true) or the set prizes tab's.
    void selectTab(bool albumPrize);

    std::vector<engine::NodePtr> rows;
    std::shared_ptr<engine::ui::ScrollView> list;
    card_ui::HelpMenu help;
    engine::NodePtr topBar;

private:
    void _initPrizesList();
    engine::NodePtr _initOnePrizes(const PrizeRow& row, float width);
};
