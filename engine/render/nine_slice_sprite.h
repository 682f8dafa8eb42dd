#pragma once
// A picture cut into a 3 by 3 grid: the corners keep their size, the edges stretch along one
// axis and the centre along both, so the node can take any size.
#include <memory>
#include <string>

#include "engine/core/node.h"
#include "engine/render/sprite_frame.h"

namespace engine {

class NineSliceSprite;
using NineSliceSpritePtr = std::shared_ptr<NineSliceSprite>;

class NineSliceSprite : public Node {
public:
    NineSliceSprite();

    // A frame of a loaded sheet ("#name" or a bare frame name), else a picture file.
    static NineSliceSpritePtr create(const std::string& frameOrFile);
    static NineSliceSpritePtr createWithSpriteFrameName(const std::string& name, const Rect& capInsets = {});
    static NineSliceSpritePtr createWithSpriteFrame(const SpriteFramePtr& frame, const Rect& capInsets = {});

    void setSpriteFrame(const SpriteFramePtr& frame);
    const SpriteFramePtr& getSpriteFrame() const { return frame_; }
    // The centre cell in picture pixels from its top-left; an empty rectangle means the middle third.
    void setCapInsets(const Rect& insets) { insets_ = insets; }
    const Rect& getCapInsets() const { return insets_; }
    // The size drawn (the same as the content size).
    void setPreferredSize(Size size) { setContentSize(size); }
    Size getPreferredSize() const { return getContentSize(); }
    Size getOriginalSize() const;

    void draw(Renderer& renderer, const DrawState& state) override;

private:
    SpriteFramePtr frame_;
    Rect insets_;
};

}  // namespace engine
