#pragma once
// The jump popup of a win notice: the machine's art and either the way in (enter, or download
// first) or the level that unlocks it. It keeps its own copy of the jump record it was opened with.
#include <nlohmann/json.hpp>

#include "app/world/base/BaseWnd.h"

class NotifySkipWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/common/Notify.csb";
    static constexpr const char* kGameListSheet = "ui/csdResources/gameList/gameList.plist";
    static constexpr std::uint8_t kCoverAlpha = 205;

    explicit NotifySkipWnd(nlohmann::json record);
    void init() override;

    // The go action: enter the machine, go through the lobby to it, or nothing.
    static void is_skip(const nlohmann::json& record);
    // Hides the popup by name; its close function destroys it.
    void onCloseWnd();
    // Takes every touch; one that ends outside the panel hides the popup.
    void addTouchEvent(TouchEndCallback callback = {}) override;

    nlohmann::json record;
    engine::NodePtr csb;
    engine::NodePtr control(const std::string& name) const;
};
