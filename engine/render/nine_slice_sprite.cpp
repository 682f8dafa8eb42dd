/*
 * Draws a frame as up to nine textured rectangles. The columns and rows are worked out separately
 * by slice(), and draw() pairs them up cell by cell, taking source areas from the frame's region.
 * The slices are not cached: they are recomputed on each draw from the content size and cap
 * insets, so either can change at any time without further calls.
 */
#include "engine/render/nine_slice_sprite.h"

#include "engine/render/renderer.h"
#include "engine/render/sprite.h"

namespace engine {
namespace {
// Splits a length into its three slices: `first` and `last` keep their size while they fit,
// and shrink in proportion when the target is smaller than both together.
struct Slices {
    float source[3];
    float target[3];
};

// With length 30, first 10 and middle 10, a target of 100 gives 10, 80, 10. A target of 10 would
// leave the middle at -10, so the ends are scaled by 10 / 20 to 5 and 5 and the middle becomes 0.
Slices slice(float length, float first, float middle, float targetLength) {
    float last = length - first - middle;
    Slices s{{first, middle, last}, {first, targetLength - first - last, last}};
    if (s.target[1] < 0) {
        float k = first + last > 0 ? targetLength / (first + last) : 0;
        s.target[0] = first * k;
        s.target[1] = 0;
        s.target[2] = last * k;
    }
    return s;
}
}  // namespace

NineSliceSprite::NineSliceSprite() { setAnchorPoint({0.5f, 0.5f}); }

NineSliceSpritePtr NineSliceSprite::create(const std::string& frameOrFile) {
    // The leading '#' is only a marker and is removed before both lookups: "#panel" is searched
    // for as "panel" among the loaded frames first, then as a picture file.
    std::string name = !frameOrFile.empty() && frameOrFile.front() == '#' ? frameOrFile.substr(1) : frameOrFile;
    SpriteFramePtr frame = SpriteFrameCache::instance().findSpriteFrame(name);
    if (!frame) frame = SpriteFrame::createWithTexture(TextureCache::instance().addImage(name));
    return createWithSpriteFrame(frame);
}

NineSliceSpritePtr NineSliceSprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    auto frame = SpriteFrameCache::instance().getSpriteFrameByName(name);
    return createWithSpriteFrame(frame ? frame : SpriteFrame::placeholder(), capInsets);
}

NineSliceSpritePtr NineSliceSprite::createWithSpriteFrame(const SpriteFramePtr& frame, const Rect& capInsets) {
    auto s = Node::create<NineSliceSprite>();
    s->setCapInsets(capInsets);
    s->setSpriteFrame(frame);
    return s;
}

// This resets the node to the frame's own size, so a preferred size has to be set after the frame,
// not before. A null frame is replaced by the placeholder, which draw() shows whole instead of
// slicing.
void NineSliceSprite::setSpriteFrame(const SpriteFramePtr& frame) {
    frame_ = frame ? frame : SpriteFrame::placeholder();
    setContentSize(frame_->getRect().size);
}

Size NineSliceSprite::getOriginalSize() const { return frame_ ? frame_->getRect().size : Size{}; }

void NineSliceSprite::draw(Renderer& renderer, const DrawState& state) {
    if (!frame_ || !frame_->getTexture()) return;
    Color4B tint = tintOf(state);
    if (tint.a == 0) return;
    Size box = getContentSize();
    if (frame_->isPlaceholder()) {
        drawFrameInBox(renderer, *frame_, box, state.transform, tint);
        return;
    }
    // The trimmed picture is sliced; transparent margins trimmed off a sheet frame are not kept.
    Size picture = frame_->getRect().size;
    Rect centre = insets_;
    // One empty side is enough to discard the insets and use the middle third on both axes.
    if (centre.size.width <= 0 || centre.size.height <= 0)
        centre = {picture.width / 3, picture.height / 3, picture.width / 3, picture.height / 3};
    Slices cols = slice(picture.width, centre.minX(), centre.size.width, box.width);
    Slices rows = slice(picture.height, centre.minY(), centre.size.height, box.height);  // top to bottom

    TextureRegion whole = frame_->region();
    // Source rows run downwards while the node's y axis runs upwards, so `ty` is lowered by the
    // row's height before drawing. Target rows of 10, 80 and 10 in a box 100 high start at 90, 10
    // and 0.
    float sy = 0, ty = box.height;  // source from the top, target from the top edge down
    for (int r = 0; r < 3; ++r) {
        float sx = 0, tx = 0;
        ty -= rows.target[r];
        for (int c = 0; c < 3; ++c) {
            // Empty cells occur when an inset touches the picture's edge or the middle has
            // collapsed. They are skipped, but the offsets below still advance so that the next
            // cell lands in the right place.
            if (cols.source[c] > 0 && rows.source[r] > 0 && cols.target[c] > 0 && rows.target[r] > 0) {
                TextureRegion part = subRegion(whole, {sx, sy, cols.source[c], rows.source[r]});
                renderer.drawTexture(*frame_->getTexture(), part, {tx, ty, cols.target[c], rows.target[r]},
                                     state.transform, tint);
            }
            sx += cols.source[c];
            tx += cols.target[c];
        }
        sy += rows.source[r];
    }
}

}  // namespace engine
