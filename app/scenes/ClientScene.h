#pragma once
// What the four scenes of the client share: a fixed stack of empty layer nodes, each tagged with its
// layer tag, and enter and exit notifications that hand over to the feature managers.
#include <string>
#include <vector>

#include "engine/core/scene.h"

class ClientScene : public engine::Scene {
public:
    enum class LayerOrder {
        ByAddition,  // every layer at stacking order 0: the order of addition decides
        ByTag,       // every layer's stacking order is its tag
    };

    ClientScene(std::string name, std::vector<int> layerTags, LayerOrder order);

    void init() override;
    void onEnter() override;
    void onExit() override;

protected:
    // The scene's own enter and exit steps; an error in one is reported and the switch goes on.
    virtual void enterScene() {}
    virtual void exitScene() {}

private:
    std::vector<int> layerTags_;  // bottom to top
    LayerOrder order_;
};
