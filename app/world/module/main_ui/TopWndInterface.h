#pragma once
// What the machine and the other feature managers call on the top bar, which the lobby controller
// holds while it is open.
#include <optional>
#include <string>

#include "app/utils/int64.h"

class TopWndInterface {
public:
    virtual ~TopWndInterface() = default;
    // Count and target become the balance at once; shows `text` when given, else the balance.
    virtual void SetCredits(std::optional<std::string> text) = 0;
    // Counts towards `target`, the balance when absent.
    virtual void updateCredits(std::optional<int64::Int64> target) = 0;
    // Level label and bar towards `percent` (0 to 100) of the current level's span.
    virtual void updateLvExp(int percent) = 0;
    // Free-spin digits (count 0 to 99) and their border (shown).
    virtual void modifyFreeSpin(int count, bool shown) = 0;
    // Stops the bar animation, shows the wheel button by "daily" and counts towards the balance.
    virtual void refresh() = 0;

    // ---- the lobby, the shop and the tournaments ----
    // Shows or hides the big buy button; with `seconds` the sale countdown goes on from that value.
    virtual void modifyBuyCoinsVisible(bool visible, std::optional<int> seconds) = 0;
    // Whether the big buy button shows.
    virtual bool getBuyCoinsVisible() const = 0;
    // Shows (turning) or hides the daily wheel button; shown, it may open the wheel once per run.
    virtual void updateDailyState(bool shown) = 0;
    // Reads the social name and puts the player's photo on the social frame.
    virtual void updateFacebookPic() = 0;
    // Tournament mode on and off: the back button in place of the network icon and the social frame.
    virtual void enterTournament() = 0;
    virtual void leaveTournament() = 0;
    // The shop's close: restarts the sale offer when none runs and presents it.
    virtual void shopCallback() = 0;
};
