/*
 * Turns a scene name and a hand-over record into a scene object, keeps that object as the current
 * scene and passes it to the engine's director. The named entry points go through replaceScene,
 * which alone changes the current scene.
 */
#include "app/world/manager/SceneManager.h"

#include "app/scenes/EnterScene.h"
#include "app/scenes/GameScene.h"
#include "app/scenes/LoadingScene.h"
#include "app/scenes/MainScene.h"
#include "engine/base/log.h"
#include "engine/core/director.h"

namespace {

// Empties the record out of the variant; a variant holding another alternative yields default
// parameters instead of an error.
SceneParams paramsOf(SceneData& data) {
    if (auto* params = std::get_if<SceneParams>(&data)) return std::move(*params);
    return {};
}

std::shared_ptr<engine::Scene> buildScene(std::string_view name, SceneData data) {
    if (name == "EnterScene") return engine::Node::create<EnterScene>();
    // MainScene takes the whole variant because it accepts either kind of record, while EnterScene
    // ignores the data.
    if (name == "MainScene") return engine::Node::create<MainScene>(std::move(data));
    if (name == "LoadingScene") return engine::Node::create<LoadingScene>(paramsOf(data));
    if (name == "GameScene") return engine::Node::create<GameScene>(paramsOf(data));
    return nullptr;
}

}  // namespace

std::shared_ptr<engine::Scene> SceneManager::replaceScene(std::string_view sceneName, SceneData data) {
    std::shared_ptr<engine::Scene> scene = buildScene(sceneName, std::move(data));
    // An unknown name leaves before p_curScene is touched, so the previous scene stays current.
    if (!scene) {
        engine::logError("SceneManager: no scene named " + std::string(sceneName));
        return nullptr;
    }
    engine::logInfo("SceneManager: switch to " + std::string(sceneName));
    // Current before the engine is asked: a first scene is entered at once, and its enter opens windows.
    p_curScene = scene;
    engine::Director::instance().replaceScene(scene);
    return scene;
}

void SceneManager::enterGame() { replaceScene("EnterScene"); }

void SceneManager::showWorld(SceneData data) { replaceScene("MainScene", std::move(data)); }

void SceneManager::enterLoadingScene(SceneParams params) { replaceScene("LoadingScene", std::move(params)); }

void SceneManager::enterGameScene(SceneParams params) { replaceScene("GameScene", std::move(params)); }
