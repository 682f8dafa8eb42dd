/*
 * Passes the scene's record to the machine manager on enter and undoes the machine's setup on
 * exit. Cleaning the manager comes first, then the sheets leave the caches, and the notice banner
 * is stopped last.
 */
#include "app/scenes/GameScene.h"

#include "app/Global.h"
#include "app/define/layer_define.h"
#include "app/world/module/game/GameManagerInterface.h"
#include "app/world/module/notify/NotifyManagerInterface.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"

GameScene::GameScene(SceneParams params)
    : ClientScene("GameScene", {MAINUI_LAYER, WND_LAYER, LOADING_LAYER, TOP_LAYER, MSG_LAYER}, LayerOrder::ByAddition),
      data(std::move(params)) {}

void GameScene::enterScene() {
    callMgr(global().gameMgr, "gameMgr:startEnterGame", [this](GameManagerInterface& m) {
        // The record must be set before the start call, which takes no arguments.
        m.setData(data);
        m.startEnterGame();
    });
}

void GameScene::exitScene() {
    callMgr(global().gameMgr, "gameMgr:doClean", [](GameManagerInterface& m) { m.doClean(); });
    // In each pair, sheet[0] is the plist that names the sprite frames and sheet[1] the texture
    // they are cut from; the frames go first because they refer to the texture.
    for (const auto& sheet : kMachineSheets) {
        engine::SpriteFrameCache::instance().removeSpriteFramesFromFile(sheet[0]);
        engine::TextureCache::instance().removeTexture(sheet[1]);
    }
    callMgr(global().notifyMgr, "notifyMgr:stop_receiv_notify",
            [](NotifyManagerInterface& m) { m.stop_receiv_notify(); });
}
