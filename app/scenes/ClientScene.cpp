/*
 * Creates one empty node per layer tag and places the derived scene's own steps inside the
 * engine's: enterScene runs after the base onEnter, exitScene before the base onExit.
 */
#include "app/scenes/ClientScene.h"

#include "engine/base/error_boundary.h"

ClientScene::ClientScene(std::string name, std::vector<int> layerTags, LayerOrder order)
    : engine::Scene(std::move(name)), layerTags_(std::move(layerTags)), order_(order) {}

void ClientScene::init() {
    for (int tag : layerTags_) {
        auto layer = engine::Node::create();
        addChild(layer, order_ == LayerOrder::ByTag ? tag : 0, tag);
    }
}

void ClientScene::onEnter() {
    engine::Scene::onEnter();
    // The temporary name string lives until guardCall returns, so the pointer stays valid
    // throughout the call.
    engine::guardCall((getName() + " enter").c_str(), [this] { enterScene(); });
}

void ClientScene::onExit() {
    engine::guardCall((getName() + " exit").c_str(), [this] { exitScene(); });
    engine::Scene::onExit();
}
