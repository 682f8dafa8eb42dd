#pragma once
// The treasure lucky-number machine: three reels showing a number D.DD. Push sends the play request
// and spins the reels; 2 s after the push the reels stop right to left, about 0.3 s apart, on the
// digits of the server's lucky number (waiting for it when late); the machine credits the prize, the
// lucky number × the special bonus rounded by its own rule and multiplied by the tier's slot bonus,
// plays the tier animation and opens the result popup with the prize. One play per opening. A refused
// play stops the reels on 0, 0, 0 and returns to ready without a payout.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseWnd.h"
#include "app/world/module/activity/activity_ui.h"
#include "app/world/module/main_ui/MainUIData.h"

class TreasureWheel;
namespace engine::ui {
class Button;
}

class ActivityTreasureWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/activity/activity_machine.csb";
    static constexpr const char* kSheet = "ui/csdResources/activity/activity.plist";
    static constexpr const char* kNumberSheet = "ui/csdResources/number/number.plist";
    static constexpr const char* kFirstTime = "First_Time_Treasure";
    static constexpr double kAutoStopSeconds = 2;
    static constexpr double kStopStepSeconds = 0.3;
    static constexpr float kTierSeconds = 2.5f;

    enum class State { Ready, Spinning };

    // Reads the player's tier row (built() false without one), builds the reels and, on the very first
    // opening, opens the help 0.01 s later.
    void init() override;
    bool built() const { return built_; }

    void onSuccess(const nlohmann::json& result);
    // The play was refused or cannot be paid: the reels stop on 0, 0, 0 and nothing is paid.
    void onRefused();
    void updateFrame(std::int64_t now);
    void onCloseWnd();
    // Push released (only while its push label shows).
    void onPush();

    // ---- state, read by tests ----
    State state() const { return state_; }
    bool stopPhase() const { return stopPhase_; }
    int special() const { return special_; }
    std::optional<std::array<int, 3>> digits() const { return digits_; }
    std::optional<double> real() const { return real_; }
    std::optional<std::int64_t> total() const { return total_; }
    // The prize credited, once paid.
    std::optional<std::int64_t> paid() const { return paid_; }
    bool played() const { return played_; }
    const std::array<std::shared_ptr<TreasureWheel>, 3>& reels() const { return reels_; }
    // The machine's area on the screen: a touch ending outside it closes the ready machine.
    engine::Rect area() const;
    engine::NodePtr csb;

private:
    void buildReels();
    void stopStep();
    void payout();
    void endStep();

    bool built_ = false;
    State state_ = State::Ready;
    bool stopPhase_ = false;
    bool played_ = false;
    bool refused_ = false;
    double sincePush_ = 0;
    double sinceStopStep_ = 0;
    int j_ = 1;
    int special_ = 100;
    RewardsRecord tier_;
    std::optional<double> number_;
    std::optional<std::array<int, 3>> digits_;
    std::optional<double> real_;
    std::optional<std::int64_t> total_, prize_, paid_;
    activity_ui::FrameClock frameClock_;
    std::array<std::shared_ptr<TreasureWheel>, 3> reels_;
    std::shared_ptr<engine::ui::Button> push_;
    engine::NodePtr labelPush_, labelStop_, light_;
};
