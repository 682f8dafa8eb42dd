/*
 * Connects the lobby scene to its controller: key handling and the lobby screen start on enter,
 * and the controller and notice banner are shut down on exit. The constructor's layer list runs
 * bottom to top, but here the tag values decide the stacking.
 */
#include "app/scenes/MainScene.h"

#include "app/Global.h"
#include "app/define/layer_define.h"
#include "app/utils/keyboard_util.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "app/world/module/notify/NotifyManagerInterface.h"

MainScene::MainScene(SceneData sceneData)
    : ClientScene("MainScene", {MAINUI_LAYER, WND_LAYER_DOWN, MAINUI_LAYER_UP, WND_LAYER, TOP_LAYER, MSG_LAYER},
                  LayerOrder::ByTag),
      data(std::move(sceneData)) {}

void MainScene::enterScene() {
    keyboard_util::regist(*this);
    callMgr(global().uicenterMgr, "uicenterMgr:initUI", [this](UICenterManagerInterface& m) {
        // initUI takes no arguments, so the record has to be in the controller before it runs.
        m.setData(data);
        m.initUI();
    });
}

void MainScene::exitScene() {
    callMgr(global().uicenterMgr, "uicenterMgr:doClean", [](UICenterManagerInterface& m) { m.doClean(); });
    callMgr(global().notifyMgr, "notifyMgr:stop_receiv_notify",
            [](NotifyManagerInterface& m) { m.stop_receiv_notify(); });
}
