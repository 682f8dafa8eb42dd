/*
 * Scenes and layers take the director's visible size once, when constructed; nothing here follows
 * a later size change.
 */
#include "engine/core/scene.h"

#include "engine/core/director.h"

namespace engine {

Scene::Scene() : Scene("Scene") {}

Scene::Scene(std::string name) {
    setName(std::move(name));
    setContentSize(Director::instance().getVisibleSize());
}

Layer::Layer() {
    setContentSize(Director::instance().getVisibleSize());
    setAnchorPoint({0, 0});
}

}  // namespace engine
