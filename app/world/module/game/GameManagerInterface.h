#pragma once
// What the scenes and the loading screen call on the machine manager (Global::gameMgr) before the
// machine is part of the client. Every operation returns nothing.
#include "app/scenes/SceneParams.h"

class GameManagerInterface {
public:
    virtual ~GameManagerInterface() = default;
    // The hand-over record of the machine being played; the game scene sets it when it is entered.
    virtual void setData(SceneParams data) = 0;
    // Opens the top bar in machine mode and the machine window.
    virtual void startEnterGame() = 0;
    // The game scene's exit: hides every machine window and stops the machine's job.
    virtual void doClean() = 0;
};
