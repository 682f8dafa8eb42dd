/*
 * Opens, feeds and closes the loading window. The constructor hands the window manager an open and
 * a close function, so startLoadingGame reaches _openEnterLoadingWnd through that manager. The
 * opened window gets its own copy of the hand-over record, so setData has to come before
 * startLoadingGame. On a machine trip a job then passes the preloader's percentage to the window
 * until the close function stops it.
 */
#include "app/world/module/loading/LoadingManager.h"

#include "app/GameStart.h"
#include "app/Global.h"
#include "app/define/layer_define.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/UIManager.h"
#include "app/world/module/loading/LoadingWnd.h"
#include "app/world/module/loading/PreLoadManager.h"
#include "engine/base/log.h"

LoadingManager::LoadingManager() {
    callMgr(global().popwndMgr, "popwndMgr:registFunc", [this](PopWindowManager& w) {
        w.registFunc(WND_NAME::LOAD_WND, life_,
                     {[this](const WndArgs& args) { return _openEnterLoadingWnd(args); },
                      [this](const WndArgs& args) { _closeLoadingWnd(args); }});
    });
}

LoadingManager::~LoadingManager() = default;

void LoadingManager::startLoadingGame() {
    callMgr(global().popwndMgr, "popwndMgr:open", [](PopWindowManager& w) { w.open(WND_NAME::LOAD_WND); });
}

bool LoadingManager::goesToMachine(const SceneParams& params) { return params.wnd_name == WND_NAME::MAINUI_WND; }

std::shared_ptr<BaseWnd> LoadingManager::_openEnterLoadingWnd(const WndArgs&) {
    if (auto open = m_enterloadwnd.get()) return open;
    const SceneParams params = data.value_or(SceneParams{});
    auto wnd =
        m_enterloadwnd.open(WND_LAYER, WND_NAME::LOAD_WND, [&] { return engine::Node::create<LoadingWnd>(params); });
    if (!wnd) return nullptr;
    // The job may run before preloading starts, because setEnterPercent drops percentages until
    // gotoGame has set startLoad.
    if (goesToMachine(params)) _startTimer();
    wnd->start();
    return wnd;
}

void LoadingManager::_closeLoadingWnd(const WndArgs&) {
    m_enterloadwnd.close();
    _stopTimer();
}

void LoadingManager::_startTimer() {
    m_schedulerHandle.start([this](float, std::int64_t) { onUpdate(); });
}

void LoadingManager::_stopTimer() { m_schedulerHandle.stop(); }

void LoadingManager::onUpdate() {
    auto wnd = m_enterloadwnd.get();
    // Checked on each run, since the window may have gone and setData may have replaced the record
    // while the job is still running.
    if (!wnd || !data || !goesToMachine(*data)) return;
    const int percent = callMgr(
        global().preloadMgr, "preloadMgr:getPercent", [](PreLoadManager& p) { return p.getPercent(); }, 0);
    wnd->setEnterPercent(percent);
}

void LoadingManager::exit_game() { GameStart::exit(); }
