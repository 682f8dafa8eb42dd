#pragma once
// A node whose children show only inside a rectangle (or, inverted, only outside it).
#include <memory>

#include "engine/core/node.h"

namespace engine {

class ClippingNode;
using ClippingNodePtr = std::shared_ptr<ClippingNode>;

class ClippingNode : public Node {
public:
    ClippingNode() { wrapChildVisits(); }
    // `region` is in the node's own space; a turned node clips to the region's bounding box.
    static ClippingNodePtr create(const Rect& region);

    void setClippingRegion(const Rect& region) { region_ = region; }
    const Rect& getClippingRegion() const { return region_; }
    void setInverted(bool inverted) { inverted_ = inverted; }
    bool isInverted() const { return inverted_; }
    void setClippingEnabled(bool enabled) { enabled_ = enabled; }
    bool isClippingEnabled() const { return enabled_; }

    void visitChildren(Renderer& renderer, const DrawState& state, bool beforeSelf) override;

private:
    Rect region_;
    bool inverted_ = false;
    bool enabled_ = true;
    bool open_ = false;  // a clip pushed by the first half of this visit
};

}  // namespace engine
