#pragma once
// A node that draws one sprite frame (a picture file or a frame of a loaded sheet).
#include <memory>
#include <string>

#include "engine/actions/animation.h"
#include "engine/core/node.h"
#include "engine/render/sprite_frame.h"

namespace engine {

class Sprite;
using SpritePtr = std::shared_ptr<Sprite>;

class Sprite : public Node, public FrameDisplay {
public:
    Sprite();

    // A sprite with nothing to draw yet.
    static SpritePtr create();
    // A picture file found through the search paths; a name starting with '#' is a frame name.
    // A missing picture is drawn as the placeholder (logged once); an empty name draws nothing.
    static SpritePtr create(const std::string& file);
    // A frame of a loaded sheet; a missing frame is drawn as the placeholder (logged once).
    static SpritePtr createWithSpriteFrameName(const std::string& name);
    static SpritePtr createWithSpriteFrame(const SpriteFramePtr& frame);
    static SpritePtr createWithTexture(const TexturePtr& texture);
    // A grey copy of a frame (or of a picture file when no loaded sheet has that name).
    static SpritePtr createGrayscale(const std::string& frameName);

    void setSpriteFrame(const SpriteFramePtr& frame);
    void setSpriteFrame(const std::string& frameName);
    const SpriteFramePtr& getSpriteFrame() const { return frame_; }
    // Shows a picture file (as create(file) does).
    void setTexture(const std::string& file);
    const TexturePtr& getTexture() const;

    // Mirrors the picture inside the node's box.
    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedY() const { return flippedY_; }

    // The name of the shown frame, or the file it was made from ("" when made from a texture).
    // For a missing frame this is still the name asked for.
    std::string spriteFrameName() const override { return frameName_; }
    void setSpriteFrameByName(const std::string& name) override { setSpriteFrame(name); }

    void draw(Renderer& renderer, const DrawState& state) override;

    // The transform that mirrors the box for the flips, applied before the node's own.
    AffineTransform flipTransform() const;

private:
    void showFrame(SpriteFramePtr frame, std::string name);

    SpriteFramePtr frame_;
    std::string frameName_;
    bool flippedX_ = false, flippedY_ = false;
};

// The tint a node draws with: its cascaded colour and opacity.
Color4B tintOf(const DrawState& state);
// Draws a frame over a node's box of `boxSize`: its trimmed picture, or the checker over the box
// when the frame is the placeholder.
void drawFrameInBox(Renderer& renderer, const SpriteFrame& frame, Size boxSize, const AffineTransform& transform,
                    Color4B tint);

}  // namespace engine
