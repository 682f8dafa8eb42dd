#pragma once
// A machine-mode top bar for the machine window's tests: it records the balance each time it is asked
// to show it, the count-ups, the level-bar percents and the free-spin counters.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Global.h"
#include "app/world/module/main_ui/TopWndInterface.h"

namespace testing_support {

class MachineTopBar : public TopWndInterface {
public:
    void SetCredits(std::optional<std::string>) override { shownGold.push_back(global().role.gold); }
    void updateCredits(std::optional<int64::Int64>) override { ++countUps; }
    void updateLvExp(int percent) override { levelBar.push_back(percent); }
    void modifyFreeSpin(int count, bool shown) override { freeSpins.push_back({count, shown}); }
    void refresh() override {}
    void modifyBuyCoinsVisible(bool, std::optional<int>) override {}
    bool getBuyCoinsVisible() const override { return false; }
    void updateDailyState(bool) override {}
    void updateFacebookPic() override {}
    void enterTournament() override {}
    void leaveTournament() override {}
    void shopCallback() override {}

    std::vector<int64::Int64> shownGold;
    int countUps = 0;
    std::vector<int> levelBar;
    std::vector<std::pair<int, bool>> freeSpins;
};

}  // namespace testing_support
