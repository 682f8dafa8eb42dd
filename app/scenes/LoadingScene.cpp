/*
 * Passes the scene's record to the loading manager on enter and hides the loading window through
 * the popup manager on exit.
 */
#include "app/scenes/LoadingScene.h"

#include "app/Global.h"
#include "app/define/layer_define.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/loading/LoadingManager.h"

LoadingScene::LoadingScene(SceneParams params)
    : ClientScene("LoadingScene", {MAINUI_LAYER, WND_LAYER, MSG_LAYER, LOADING_LAYER}, LayerOrder::ByAddition),
      data(std::move(params)) {}

void LoadingScene::enterScene() {
    callMgr(global().loadingMgr, "loadingMgr:startLoadingGame", [this](LoadingManager& m) {
        // The record goes in first, because startLoadingGame takes no arguments and is called
        // right after it.
        m.setData(data);
        m.startLoadingGame();
    });
}

void LoadingScene::exitScene() {
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) { w.hide(WND_NAME::LOAD_WND); });
}
