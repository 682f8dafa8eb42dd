#pragma once
// The entry scene: the update check and the login.
#include "app/scenes/ClientScene.h"

class EnterScene : public ClientScene {
public:
    EnterScene();

protected:
    // Opens the entry window, which runs the update check and then the login.
    void enterScene() override;
    // Hides the entry and login windows.
    void exitScene() override;
};
