#pragma once
// Replaces the running scene by a new one, by name, with no transition (Global::sceneMgr).
//
// The new scene is built at once, with all its layers, and is the current scene from that moment for
// every window opened by name and every layer lookup, although the old scene is still on screen. The
// engine carries out the switch at the latest on its next frame: the old scene's exit runs and it is
// destroyed with everything in its layers, then the new scene's enter runs.
#include <memory>
#include <string>
#include <string_view>

#include "app/scenes/SceneParams.h"
#include "app/world/base/BaseManager.h"
#include "engine/core/scene.h"

// The part of the scene manager that the start-up and the transport use.
class SceneManagerInterface {
public:
    virtual ~SceneManagerInterface() = default;
    // Replaces the running scene by the entry scene.
    virtual void enterGame() = 0;
};

class SceneManager : public BaseManager, public SceneManagerInterface {
public:
    // Builds the scene of that class name ("EnterScene", "MainScene", "LoadingScene", "GameScene")
    // with the hand-over record, makes it current and asks the engine to show it (as the first scene
    // when none runs). Nothing (logged) for a name that is not a scene of the client.
    std::shared_ptr<engine::Scene> replaceScene(std::string_view sceneName, SceneData data = {});

    // The entry scene.
    void enterGame() override;
    // The lobby scene, with the role-info record after sign-in or a hand-over record from a machine.
    void showWorld(SceneData data);
    void enterLoadingScene(SceneParams params);
    void enterGameScene(SceneParams params);

    // The scene most recently built; none before the first switch.
    const std::shared_ptr<engine::Scene>& curScene() const { return p_curScene; }

private:
    std::shared_ptr<engine::Scene> p_curScene;
};
