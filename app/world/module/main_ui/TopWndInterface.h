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
};
