#pragma once
// The loading screen's manager (Global::loadingMgr): registers the loading window, holds the
// hand-over record of the trip, and runs a per-frame progress job during a trip toward a machine.
#include <memory>
#include <optional>

#include "app/scenes/SceneParams.h"
#include "app/world/base/BaseManager.h"
#include "app/world/base/KeptWnd.h"
#include "app/world/base/WndArgs.h"
#include "app/world/manager/LifeToken.h"
#include "app/world/manager/RunJob.h"
#include "app/world/module/loading/LoadingManagerInterface.h"

class BaseWnd;
class LoadingWnd;

class LoadingManager : public BaseManager, public LoadingManagerInterface {
public:
    // Registers WND_NAME::LOAD_WND with the window manager.
    LoadingManager();
    ~LoadingManager() override;

    void setData(SceneParams params) override { data = std::move(params); }
    // Opens the loading window through the window manager.
    void startLoadingGame() override;

    // The window's open function: builds the window unless one is open, puts it on the current scene's
    // WND_LAYER and starts the progress job on a trip toward a machine.
    std::shared_ptr<BaseWnd> _openEnterLoadingWnd(const WndArgs& args);
    // The window's close function: destroys the window when it still exists and stops the job.
    void _closeLoadingWnd(const WndArgs& args);
    void _startTimer();
    void _stopTimer();
    // The progress job: hands the preloader's percentage to the open window.
    void onUpdate();
    void setPercent(int) {}
    void setText(const std::string&) {}
    void exit_game();

    // Whether a record's trip goes to a machine (it comes from the lobby window).
    static bool goesToMachine(const SceneParams& params);

    // The hand-over record of the current trip; replaced at each entry of the loading scene.
    std::optional<SceneParams> data;

    // ---- state ----
    std::shared_ptr<LoadingWnd> window() { return m_enterloadwnd.get(); }
    bool isTimerRunning() const { return m_schedulerHandle.started(); }

private:
    KeptWnd<LoadingWnd> m_enterloadwnd;
    RunJob m_schedulerHandle;
    LifeToken life_;
};
