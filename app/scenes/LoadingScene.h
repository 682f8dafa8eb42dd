#pragma once
// The loading scene: the pause between the lobby and a machine, in both directions.
#include "app/scenes/ClientScene.h"
#include "app/scenes/SceneParams.h"

class LoadingScene : public ClientScene {
public:
    explicit LoadingScene(SceneParams data);

    SceneParams data;

protected:
    // Hands the record to the loading-screen manager and opens the loading window.
    void enterScene() override;
    // Hides the loading window.
    void exitScene() override;
};
