#pragma once
// What the machine manager expects of the machine window and its popups, and the factories that make
// them. The windows come with their own features; a feature installs its factory, and until then the
// window's open logs that it is missing and opens nothing.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseWnd.h"

// The machine window.
class GameWndBase : public BaseWnd {
public:
    // One frame of the spin cycle, with the current time in milliseconds.
    virtual void updateFrame(std::int64_t now) = 0;
    // The spin result (35) and the refused spin (36).
    virtual void onSuccess(const nlohmann::json& msg) = 0;
    virtual void onFail(const nlohmann::json& msg) = 0;
    // A popup's hand-back: its window name and result; no name is a close without a result.
    virtual void eventCallback(std::optional<std::string_view> name, const std::any& value) = 0;
    // Closes the autospin panel.
    virtual void hideSpinAutoBtn() = 0;
};

// The big-win and level-up popups: driven by the machine's frame job.
class FramePopupWnd : public BaseWnd {
public:
    virtual void updateFrame(std::int64_t now) = 0;
};

// The bonus-game window.
class MiniGameWndBase : public BaseWnd {
public:
    // The server accepted the last choice: the game moves on.
    virtual void onSuccess() = 0;
    // Hides the window through the window manager.
    virtual void onCloseWnd() = 0;
};

struct GameWindowFactories {
    std::function<std::shared_ptr<GameWndBase>()> gameWnd;
    std::function<std::shared_ptr<FramePopupWnd>(const std::any& eventRecord)> bigWin;
    std::function<std::shared_ptr<BaseWnd>(const std::any& freeSpinRecord)> freeSpin;
    std::function<std::shared_ptr<BaseWnd>()> paytable;
    std::function<std::shared_ptr<FramePopupWnd>(int level)> levelUp;
    // The bonus module of machine `machineId`, given the bonus-game description; none when the
    // machine has no usable module.
    std::function<std::shared_ptr<MiniGameWndBase>(int machineId, const std::string& gameinfo)> miniGame;
    std::function<std::shared_ptr<BaseWnd>()> miniGameStart;
    std::function<std::shared_ptr<BaseWnd>(const std::any& record)> miniGameEnd;
    std::function<std::shared_ptr<BaseWnd>()> gameLeave;
};

// The process's factories; a feature sets its entry once, before the machine manager opens windows.
GameWindowFactories& gameWindowFactories();
