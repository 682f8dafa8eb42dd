// Entry point: runs the engine's frame loop on an empty scene until the client start-up exists.
#include "engine/core/director.h"

int main() {
    auto& director = engine::Director::instance();
    director.runWithScene(engine::Node::create<engine::Scene>());
    director.stepFrames(1);
    return 0;
}
