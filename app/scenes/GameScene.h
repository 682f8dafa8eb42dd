#pragma once
// The game scene: one slot machine. Its loading layer lies below the top bar and the popups.
#include "app/scenes/ClientScene.h"
#include "app/scenes/SceneParams.h"

class GameScene : public ClientScene {
public:
    // The sheets the machine used, dropped from the caches when the scene exits.
    static constexpr const char* kMachineSheets[][2] = {
        {"ui/csdResources/game_theme/game_theme.plist", "ui/csdResources/game_theme/game_theme.png"},
        {"ui/csdResources/number/number.plist", "ui/csdResources/number/number.png"},
        {"ui/csdResources/paytable/paytable.plist", "ui/csdResources/paytable/paytable.png"},
    };

    explicit GameScene(SceneParams data);

    SceneParams data;

protected:
    // Hands the record to the machine manager and opens the machine.
    void enterScene() override;
    // Cleans the machine manager, drops the machine's sheets and stops the notice banner.
    void exitScene() override;
};
