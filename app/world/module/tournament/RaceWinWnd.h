#pragma once
// The tournament win popup: a place and a prize (fixed texts), closed by its button or by itself once
// more than five seconds of ticks have passed. Closing it also closes an open tournament lobby.
#include <cstdint>
#include <optional>

#include "app/world/base/BaseWnd.h"

class RaceWinWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/tournament/race_win.csb";
    static constexpr const char* kNumberSheet = "ui/csdResources/number/number.plist";
    static constexpr double TIME_STAY = 5;

    RaceWinWnd() = default;
    void init() override;

    // The manager's tick: sums the time since the previous tick (0 at the first) and closes past TIME_STAY.
    void updateFrame(std::int64_t now);
    // Tournament mode off when the lobby is open, the popup and the lobby hidden, the bottom bar back.
    void onCloseWnd();

    double shownSeconds() const { return shown_; }
    engine::NodePtr csb;

private:
    double shown_ = 0;
    std::optional<std::int64_t> lastTick_;
    bool closing_ = false;
};
