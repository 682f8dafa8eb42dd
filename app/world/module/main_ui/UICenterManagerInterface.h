#pragma once
// What the rest of the client calls on the lobby controller (Global::uicenterMgr) before the lobby
// itself is part of the client. Every operation returns nothing, so a missing lobby has no fallback.
#include <memory>

#include "app/scenes/SceneParams.h"
#include "app/world/module/main_ui/TopWndInterface.h"

class UICenterManagerInterface {
public:
    virtual ~UICenterManagerInterface() = default;
    // The record the lobby scene hands over when it is entered, read once by the lobby screen.
    virtual void setData(SceneData data) = 0;
    // Opens the top and bottom bars, builds the lobby screen and starts the lobby's jobs.
    virtual void initUI() = 0;
    // The lobby scene's exit: hides both bars, stops the lobby's jobs and forgets the screen.
    virtual void doClean() = 0;
    // The top bar while it is open; none until the lobby builds one.
    virtual std::shared_ptr<TopWndInterface> m_topwnd() const { return nullptr; }
    // Adds status points to the player record through the lobby data; the tier may rise by one.
    virtual void modifyVip(int points) = 0;
};
