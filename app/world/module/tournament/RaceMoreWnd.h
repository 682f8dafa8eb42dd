#pragma once
// The tournament details popup, just above the machine's bottom bar: a prize tab (places 1 to 10), a
// second tab and a machine tab (icons 1 to 4); "live" leaves for the lobby with the tournament lobby
// open there.
#include "app/world/base/BaseWnd.h"

class RaceMoreWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/tournament/race_game_more.csb";
    static constexpr const char* kRankLayout = "ui/tournament/race_rank_item.csb";
    static constexpr const char* kThemeLayout = "ui/tournament/race_theme_item.csb";
    static constexpr int kPrizeRows = 10;
    static constexpr int kMachineCells = 4;

    // `bottom`: the height of the machine's bottom bar.
    explicit RaceMoreWnd(float bottom = 0) : bottom_(bottom) {}
    void init() override;

    // Tab 1 to 3: its content shown, its button bright and its label in the selected picture.
    void onTabChanged(int tab);
    // The loading scene towards the lobby, with the tournament lobby to open there; then the close.
    void onLive();
    void onCloseWnd();

    int selectedTab() const { return tab_; }
    engine::NodePtr csb;

private:
    void initPrizes();
    void initMachines();

    float bottom_;
    int tab_ = 0;
    bool closing_ = false;
};
