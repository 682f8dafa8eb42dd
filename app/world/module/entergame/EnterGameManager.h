#pragma once
// The entry screen's manager (Global::entergameMgr): opens the entry window, runs the hot update
// from a per-frame state machine, reacts to its events with the new-version dialog, the retry
// dialog or a soft restart, and finally opens the login window over the entry window.
//
// The screen never waits without a way on: a failed check of any kind ends in the login window with
// what is installed (the next start checks again), except for the 20 failed first requests, which
// ask the player through the retry dialog.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/define/update_define.h"
#include "app/world/base/BaseManager.h"
#include "app/world/base/KeptWnd.h"
#include "app/world/base/WndArgs.h"
#include "app/world/manager/LifeToken.h"
#include "app/world/manager/RunJob.h"
#include "app/world/module/entergame/EnterGameManagerInterface.h"

class BaseWnd;
class EnterGameWnd;

enum EnterGameState {
    EnterGameState_Update = 1,        // start the update check at the next frame
    EnterGameState_Updating = 2,      // the check runs; its events move the state on
    EnterGameState_UpdateFinish = 3,  // open the login window at the next frame
    EnterGameState_LogIn = 4,         // the login window is open; the frame job has stopped
};

class EnterGameManager : public BaseManager, public EnterGameManagerInterface {
public:
    // Registers ENTERGAME_WND with the window manager.
    EnterGameManager();
    ~EnterGameManager() override;

    // Opens the entry window; the entry scene calls it when it is entered.
    void startEnterGame() override;
    // Builds the window unless one is open, puts it on the current scene's WND_LAYER, sets the state
    // to EnterGameState_Update and starts the frame job.
    std::shared_ptr<BaseWnd> _openEnterGameWnd(const WndArgs& args);
    // Destroys the window; a running job keeps running.
    void _closeEnterGameWnd(const WndArgs& args);
    // One step of the state machine.
    void onUpdate(float dt, std::int64_t nowMs);
    // The step of EnterGameState_Update: the hot update starts when NEED_UPDATE is on.
    void update();
    // The reaction to a hot-update event.
    void update_callback(const UpdateEvent& event);
    // Stops the job, removes the loading skeleton and opens LOGIN_WND.
    void onEnterGameFinish();
    void setEnterText(const std::string& text);
    void setEnterPercent(double percent);
    // The new-version dialog: both buttons continue the check, "Button_go" opens the store first.
    void showDialog(std::function<void()> continuation);
    // The retry dialog: its button starts the check again.
    void showReconnectDialog();
    // The store page: the Google Play page on Android; the other platforms have none configured.
    void entry_platstore();
    void _startTimer();
    void _stopTimer();

    // ---- fields ----
    std::optional<EnterGameState> m_enterstate;
    int m_percent = 0;
    std::shared_ptr<EnterGameWnd> window() { return m_entergamewnd.get(); }
    bool isTimerRunning() const { return m_schedulerHandle.started(); }

private:
    KeptWnd<EnterGameWnd> m_entergamewnd;
    RunJob m_schedulerHandle;
    LifeToken life_;
};
