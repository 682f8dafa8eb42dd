#include "engine/render/clipping_node.h"

#include "engine/render/renderer.h"

namespace engine {

ClippingNodePtr ClippingNode::create(const Rect& region) {
    auto node = Node::create<ClippingNode>();
    node->setClippingRegion(region);
    return node;
}

void ClippingNode::visitChildren(Renderer& renderer, const DrawState& state, bool beforeSelf) {
    // visit() calls this twice around the node's own drawing: the clip opens before the first
    // half and closes after the second.
    if (beforeSelf && enabled_) {
        renderer.pushClip(region_, state.transform, inverted_);
        open_ = true;
    }
    Node::visitChildren(renderer, state, beforeSelf);
    if (!beforeSelf && open_) {
        renderer.popClip();
        open_ = false;
    }
}

}  // namespace engine
