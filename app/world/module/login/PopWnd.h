#pragma once
// The archive-conflict window: the social account already owns another archive. It shows that
// archive's level, experience, coins and last login time, and lets the player load it
// ("Button_load") or keep playing on this device's own archive ("Button_cancel", "Button_close").
#include <cstdint>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseWnd.h"

namespace engine::ui {
class Widget;
}

class PopWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/Login/platform_bind.csb";
    static constexpr std::uint8_t kBackdropAlpha = 205;

    // `conflictinfo`: the conflict reply's list of {key, value} entries.
    explicit PopWnd(nlohmann::json conflictinfo);
    void init() override;

    // Writes the texts of the known keys; values are shown as they come.
    void initData(const nlohmann::json& info);
    // The button acts when a touch ends on it, without a sound.
    void addBtnClickEvent(const engine::NodePtr& btn, std::function<void()> callback);
    void registEvent();
    // Asks for the other archive, then closes.
    void OnOkButtonClick();
    void OnCancelButtonClick();
    void onCloseWnd();

    nlohmann::json conflictinfo;
};
