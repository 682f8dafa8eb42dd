#pragma once
// The daily bonus wheel: 15 segments, each worth a multiple of the player's special bonus. Spin sends
// the play request and turns the wheel at full speed; the server's segment makes Stop usable, and the
// wheel stops by itself 2 s later; it slows onto the segment, shows its value, the status-tier bonus
// and their sum rounded up, credits the sum and offers Collect with the share box. One spin per
// opening. A refused play stops the wheel after its current step and offers Back, crediting nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseWnd.h"
#include "app/world/module/activity/activity_ui.h"
#include "app/world/module/activity/bonus_rules.h"
#include "app/world/module/main_ui/MainUIData.h"

namespace engine::ui {
class Button;
class CheckBox;
class Text;
}  // namespace engine::ui

class ActivityDailyWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/activity/activity_daily.csb";
    static constexpr const char* kSheet = "ui/csdResources/activity/activity.plist";
    static constexpr const char* kTable = "data/daily_lottery_game.json";
    static constexpr double kAutoStopSeconds = 2;
    static constexpr float kFadeSeconds = 1;

    enum class Phase { Ready, Spinning, AtRest, Paid, Refused };

    // Reads the wheel table and the player's tier row; built() is false when either fails its check.
    void init() override;
    bool built() const { return built_; }

    // The server's bonus result for this window's play; a later one is logged and ignored.
    void onSuccess(const nlohmann::json& result);
    // The play was refused or cannot be paid: the wheel stops after its current step and Back shows.
    void onRefused();
    // The manager's tick with the time in milliseconds.
    void updateFrame(std::int64_t now);
    // The stop request (Stop released, or the automatic stop).
    void stopSpin();
    // Collect: the coin sound, then the close.
    void eventCallback();
    void onCloseWnd();
    // Spin released.
    void onSpin();

    // ---- state, read by tests ----
    Phase phase() const { return phase_; }
    const std::vector<double>& segmentValues() const { return values_; }
    int special() const { return special_; }
    std::optional<int> resultSegment() const { return groupId_; }
    // The amount credited, once paid.
    std::optional<std::int64_t> paid() const { return paid_; }
    // The table's turn in degrees since the opening, as drawn.
    float tableRotation() const;
    int stepsRun() const { return stepsRun_; }
    bonus_rules::WheelMotion motion;  // tests may replace it before Spin to fix the random term
    engine::NodePtr csb;

private:
    void initStatusPanel();
    void runStep();
    void cameToRest();
    void showResult();
    void pay();

    bool built_ = false;
    Phase phase_ = Phase::Ready;
    std::vector<double> values_;
    int special_ = 100;
    RewardsRecord tier_;
    std::optional<int> groupId_;
    bool resultKnown_ = false;
    double waited_ = 0;
    bool refused_ = false;
    std::optional<std::int64_t> paid_;
    activity_ui::FrameClock frameClock_;
    int stepsRun_ = 0;
    std::shared_ptr<engine::ui::Button> spinBtn_, stopBtn_, backBtn_, collectBtn_;
    engine::NodePtr table_, stopGrey_, vipPanel_, bottom_, number_;
};
