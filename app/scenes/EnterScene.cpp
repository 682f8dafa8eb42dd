/*
 * Starts the entry flow through the entry manager on enter and clears its windows through the
 * popup manager on exit.
 */
#include "app/scenes/EnterScene.h"

#include "app/Global.h"
#include "app/define/layer_define.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/entergame/EnterGameManagerInterface.h"

EnterScene::EnterScene()
    : ClientScene("EnterScene", {MAINUI_LAYER, WND_LAYER, MSG_LAYER, LOADING_LAYER}, LayerOrder::ByAddition) {}

void EnterScene::enterScene() {
    callMgr(global().entergameMgr, "entergameMgr:startEnterGame",
            [](EnterGameManagerInterface& m) { m.startEnterGame(); });
}

void EnterScene::exitScene() {
    // Both windows are hidden without asking which one is open, since the scene can be left from
    // either step.
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) {
        w.hide(WND_NAME::ENTERGAME_WND);
        w.hide(WND_NAME::LOGIN_WND);
    });
}
