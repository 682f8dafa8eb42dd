#pragma once
// What the scenes, the loading screen, the lobby and the other feature managers call on the machine
// manager (Global::gameMgr).
#include <optional>

#include "app/scenes/SceneParams.h"

class GameData;

class GameManagerInterface {
public:
    virtual ~GameManagerInterface() = default;
    // The hand-over record of the machine being played; the game scene sets it when it is entered.
    virtual void setData(SceneParams data) = 0;
    // Opens the top bar in machine mode and the machine window.
    virtual void startEnterGame() = 0;
    // The game scene's exit: hides every machine window and stops the machine's job.
    virtual void doClean() = 0;
    // Destroys the machine window at once, without telling the window manager (doClean hides the name).
    virtual void _closeWnd() = 0;
    // Refreshes the top bar when the lobby controller holds one.
    virtual void refresh() = 0;
    // A machine window exists.
    virtual bool hasGameWnd() const = 0;
    // The id of the machine entered last; none before the first.
    virtual std::optional<int> machineId() const = 0;
    // Closes the machine window's autospin panel, when there is a machine window.
    virtual void hideSpinAutoBtn() = 0;
    // The machine tables and the experience curve.
    virtual const GameData& m_data() const = 0;
};
