#pragma once
// The lobby scene. It is the only scene with the back-key handling and with the layers below and
// above the lobby screen.
#include "app/scenes/ClientScene.h"
#include "app/scenes/SceneParams.h"

class MainScene : public ClientScene {
public:
    // The role-info record after sign-in, or a hand-over record on the way back from a machine.
    explicit MainScene(SceneData data);

    SceneData data;

protected:
    // Installs the key handling, hands the record to the lobby controller and builds the lobby.
    void enterScene() override;
    // Cleans the lobby controller and stops the notice banner.
    void exitScene() override;
};
