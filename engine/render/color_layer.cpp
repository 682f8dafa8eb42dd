/*
 * Splits one RGBA fill between the node's colour and a separate alpha, and joins the two again at
 * draw time with the opacity passed down the tree. Touch blocking is a listener the layer keeps
 * while it is on and registers with the director's dispatcher, so the pointer itself is the on/off
 * state.
 */
#include "engine/render/color_layer.h"

#include "engine/core/director.h"
#include "engine/render/renderer.h"

namespace engine {

ColorLayerPtr ColorLayer::create(Color4B color) {
    auto layer = Node::create<ColorLayer>();
    layer->setFillColor(color);
    return layer;
}

ColorLayerPtr ColorLayer::create(Color4B color, float width, float height) {
    auto layer = create(color);
    layer->setContentSize({width, height});
    return layer;
}

void ColorLayer::setFillColor(Color4B color) {
    setColor({color.r, color.g, color.b});
    alpha_ = color.a;
}

Color4B ColorLayer::getFillColor() const {
    Color3B c = getColor();
    return {c.r, c.g, c.b, alpha_};
}

void ColorLayer::setTouchBlocking(bool blocking) {
    auto& dispatcher = Director::instance().eventDispatcher();
    if (!blocking) {
        if (blocker_) dispatcher.removeListener(blocker_.get());
        blocker_.reset();
        return;
    }
    // A second listener would overwrite the pointer needed to remove the first.
    if (blocker_) return;
    blocker_ = TouchListener::create();
    blocker_->swallowTouches = true;
    blocker_->onTouchBegan = [this](const Touch& t) { return isVisibleInTree() && hitTest(t.location); };
    dispatcher.addListenerWithSceneGraphPriority(blocker_, this);
}

void ColorLayer::draw(Renderer& renderer, const DrawState& state) {
    // The added 0.5 makes the cast below round: alpha 101 at opacity 0.5 gives 51, not 50.
    float a = alpha_ * state.opacity + 0.5f;
    Size s = getContentSize();
    renderer.fillRect({0, 0, s.width, s.height}, state.transform,
                      {state.color.r, state.color.g, state.color.b, static_cast<uint8_t>(a)});
}

}  // namespace engine
