#pragma once
// The treasure result popup: the prize with a coin, a celebration, Collect with the share box. It
// closes itself 4 s after it opens, on Collect, or on a touch ending on the screen's border or beyond;
// whichever way it closes, it closes the treasure machine as well.
#include <cstdint>
#include <optional>

#include "app/world/base/BaseWnd.h"
#include "app/world/module/activity/activity_ui.h"

class ActivityShareWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/activity/activity_share.csb";
    static constexpr const char* kNumberSheet = "ui/csdResources/number/number.plist";
    static constexpr double kStaySeconds = 4;

    // `total`: the prize the machine credited, shown and shared as it is.
    explicit ActivityShareWnd(std::int64_t total);
    void init() override;

    // Collect: the coin sound, then the close.
    void eventCallback();
    void updateFrame(std::int64_t now);
    // Hides the popup, then the machine.
    void onCloseWnd();

    std::int64_t amount() const { return total_; }
    const std::string& shareMessage() const { return shareText_; }
    engine::NodePtr csb;

private:
    std::int64_t total_;
    std::string shareText_;
    double shown_ = 0;
    activity_ui::FrameClock frameClock_;
    bool closing_ = false;
};
