/*
 * Gives a node one picture to draw, chosen by file, sheet frame name, frame or texture. The
 * setters end in showFrame, which stores the frame with its name and sizes the node to the
 * untrimmed picture. At draw time, draw adds the flips to the node's transform, tintOf turns
 * colour and opacity into a tint, and drawFrameInBox picks between the real picture and the
 * placeholder.
 */
#include "engine/render/sprite.h"

#include <cmath>

#include "engine/platform/file_utils.h"
#include "engine/render/renderer.h"

namespace engine {

Color4B tintOf(const DrawState& state) {
    // Adding 0.5 before the cast, which truncates, rounds to the nearest step: opacity 0.5 gives
    // 128.0 and so 128, and 1 gives 255.5 and so 255.
    float a = std::clamp(state.opacity, 0.0f, 1.0f) * 255.0f + 0.5f;
    return {state.color.r, state.color.g, state.color.b, static_cast<uint8_t>(a)};
}

void drawFrameInBox(Renderer& renderer, const SpriteFrame& frame, Size boxSize, const AffineTransform& transform,
                    Color4B tint) {
    if (tint.a == 0 || !frame.getTexture()) return;
    // The placeholder is stretched over the whole box, while a real frame is placed by its own
    // trimmed rectangle and ignores `boxSize`.
    if (frame.isPlaceholder()) {
        Size s = frame.getTexture()->size();
        renderer.drawTexture(*frame.getTexture(), {{0, 0, s.width, s.height}, false},
                             {0, 0, boxSize.width, boxSize.height}, transform, tint);
        return;
    }
    renderer.drawTexture(*frame.getTexture(), frame.region(), frame.trimmedRect(), transform, tint);
}

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

SpritePtr Sprite::create() { return Node::create<Sprite>(); }

SpritePtr Sprite::create(const std::string& file) {
    auto s = create();
    if (file.empty()) return s;  // nothing asked for, nothing to draw
    if (file.front() == '#')
        s->setSpriteFrame(file.substr(1));
    else
        s->setTexture(file);
    return s;
}

SpritePtr Sprite::createWithSpriteFrameName(const std::string& name) {
    auto s = create();
    s->setSpriteFrame(name);
    return s;
}

SpritePtr Sprite::createWithSpriteFrame(const SpriteFramePtr& frame) {
    auto s = create();
    s->setSpriteFrame(frame);
    return s;
}

SpritePtr Sprite::createWithTexture(const TexturePtr& texture) {
    return createWithSpriteFrame(SpriteFrame::createWithTexture(texture));
}

SpritePtr Sprite::createGrayscale(const std::string& frameName) {
    std::string name = !frameName.empty() && frameName.front() == '#' ? frameName.substr(1) : frameName;
    // findSpriteFrame stays silent on a miss, so the name can be tried as a picture file next
    // without a missing frame being logged.
    SpriteFramePtr frame = SpriteFrameCache::instance().findSpriteFrame(name);
    if (!frame) frame = SpriteFrame::createWithTexture(TextureCache::instance().addImage(name));
    auto s = create();
    s->showFrame(frame->grayscaleCopy(), name);
    return s;
}

void Sprite::showFrame(SpriteFramePtr frame, std::string name) {
    frame_ = std::move(frame);
    frameName_ = std::move(name);
    if (frame_) setContentSize(frame_->getOriginalSize());
}

void Sprite::setSpriteFrame(const SpriteFramePtr& frame) {
    showFrame(frame ? frame : SpriteFrame::placeholder(), frame ? frame->getName() : std::string());
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    auto frame = SpriteFrameCache::instance().getSpriteFrameByName(frameName);
    showFrame(frame ? frame : SpriteFrame::placeholder(), frameName);
}

void Sprite::setTexture(const std::string& file) {
    auto texture = TextureCache::instance().addImage(file);
    // Only a failed load looks for a frame, so a real file wins over a frame of the same name.
    if (texture->isPlaceholder()) {
        // A layout may name a frame where a file is expected.
        if (auto frame = SpriteFrameCache::instance().findSpriteFrame(file)) {
            showFrame(frame, file);
            return;
        }
    }
    showFrame(SpriteFrame::createWithTexture(texture), file);
}

const TexturePtr& Sprite::getTexture() const {
    static const TexturePtr none;
    return frame_ ? frame_->getTexture() : none;
}

AffineTransform Sprite::flipTransform() const {
    Size s = getContentSize();
    // With width 100, x becomes 100 - x: a point at 30 lands on 70. The shift by the width brings
    // the mirrored picture back inside the box.
    AffineTransform f;
    if (flippedX_) {
        f.a = -1;
        f.tx = s.width;
    }
    if (flippedY_) {
        f.d = -1;
        f.ty = s.height;
    }
    return f;
}

void Sprite::draw(Renderer& renderer, const DrawState& state) {
    if (!frame_) return;
    AffineTransform t = flippedX_ || flippedY_ ? state.transform * flipTransform() : state.transform;
    drawFrameInBox(renderer, *frame_, getContentSize(), t, tintOf(state));
}

}  // namespace engine
