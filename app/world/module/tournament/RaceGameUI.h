#pragma once
// The race panel of a machine screen: it slides in from the left with the running race's prize pool,
// countdown, players and top three, and shows a narrow time strip while slid out. It reads the race
// record (`tournamentinfo`) of the machine's scene record when made and of the machine's game data on
// a refresh; no record, or one without a numeric time, shows the no-race part.
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/node.h"

class RaceGameUI : public engine::Node {
public:
    static constexpr const char* kLayout = "ui/tournament/race_game_list.csb";
    static constexpr const char* kItemLayout = "ui/tournament/race_game_item.csb";
    using ViewShift = std::function<void(float)>;

    // `bottom`: the machine's bottom-bar height; `viewShift` moves the machine's view by the given x.
    RaceGameUI(float bottom, ViewShift viewShift);
    void init() override;

    // Fills the panel from the record: the race part while time is left, else the no-race part.
    void initInfo();
    // Once a second: one second off, the countdown, the colours and the bar; at 0 the no-race part.
    void updateTimer();
    // Takes the record again from the machine's game data and fills the panel.
    void updateInfo();
    void initPlayerList(const nlohmann::json& ranks);
    // The slide tab: in when out, out when in.
    void onHide();

    bool slidIn() const { return slidIn_; }
    const std::optional<nlohmann::json>& record() const { return info_; }
    engine::NodePtr csb;

private:
    // The seconds left, when the record has a numeric time.
    std::optional<std::int64_t> timeLeft() const;
    void showRace(bool race);
    void showTime(std::int64_t left);

    float bottom_;
    ViewShift viewShift_;
    std::optional<nlohmann::json> info_;
    engine::Size fullBar_;
    bool slidIn_ = false;
};
