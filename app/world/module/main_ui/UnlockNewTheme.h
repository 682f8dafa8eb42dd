#pragma once
// The unlock popup of the machine window's result queue: the newly unlocked machine's picture over a
// light, and a play-now button that leaves the machine through the loading scene for the lobby, which
// then downloads the machine if needed and enters it. Closes itself after three seconds (counted by
// the lobby controller's one-second job). A dim layer and a listener swallow every other touch.
#include <cstdint>
#include <optional>

#include "app/world/module/main_ui/LobbyWindows.h"

struct ThemeRecord;
namespace engine::ui {
class Button;
}

class UnlockNewTheme : public UnlockPopup {
public:
    static constexpr const char* kLayout = "ui/common/UnlockNewTheme.csb";
    static constexpr const char* kLightLayout = "ui/common/common_light.csb";
    static constexpr const char* kSheet = "ui/csdResources/gameList/gameList.plist";
    static constexpr std::uint8_t kDim = 205;
    static constexpr double TIME_STAY = 3;

    void init() override;
    // Adds the seconds since the previous call; past TIME_STAY the popup closes.
    void updateFrame(std::int64_t now) override;
    // Shows machine `themeID` when the theme table has it (otherwise keeps the level rule's choice).
    void showTheme(int themeID) override;
    // Asks the window manager to hide the popup; the controller then runs the callback and destroys it.
    void onCloseWnd();
    // The play-now release: to the lobby through the loading scene, to enter the chosen machine.
    void onPlayNow();

    const ThemeRecord* lock_theme = nullptr;
    double start_time = 0;
    std::optional<std::int64_t> lastTime;
    std::shared_ptr<engine::ui::Button> Button_playnow;

private:
    void showChosen();
};
