#pragma once
// The simple layout widgets: image, button, check box, loading bar and panel.
#include <functional>
#include <string>

#include "engine/render/sprite.h"
#include "engine/ui/widget.h"

namespace engine::ui {

// Where a widget's picture comes from: a sprite frame of a loaded sheet, or a picture file.
enum class TextureSource { Frame, File };

// A picture shown stretched over the widget's box; the box follows the picture unless set.
class ImageView : public Widget {
public:
    ImageView();
    void init() override;
    void loadTexture(const std::string& name, TextureSource source = TextureSource::Frame);
    const std::string& getTextureName() const { return textureName_; }
    void setContentSize(Size size) override;
    Sprite& getVirtualRenderer() { return *sprite_; }

protected:
    void fitSprite();
    SpritePtr sprite_;
    std::string textureName_;
    bool sizeSet_ = false;
};

class Text;

// Normal, pressed and disabled looks, a title, and a zoom while pressed.
class Button : public Widget {
public:
    Button();
    void init() override;
    void loadTextureNormal(const std::string& name, TextureSource source = TextureSource::Frame);
    void loadTexturePressed(const std::string& name, TextureSource source = TextureSource::Frame);
    void loadTextureDisabled(const std::string& name, TextureSource source = TextureSource::Frame);
    void setContentSize(Size size) override;

    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleFontName(const std::string& font);
    void setTitleFontSize(float size);
    void setTitleColor(Color3B color);
    NodePtr getTitleRenderer() const;

    // Zoom while pressed: the look grows by `zoomScale` (0.1 = 10 %).
    void setPressedActionEnabled(bool on) { zoomOnPress_ = on; }
    bool isPressedActionEnabled() const { return zoomOnPress_; }
    void setZoomScale(float s) { zoomScale_ = s; }
    float getZoomScale() const { return zoomScale_; }
    // The look currently shown: "normal", "pressed" or "disabled".
    std::string currentLook() const;
    float currentZoom() const { return look_->getScale(); }

protected:
    void onPressStateChanged() override;
    void onBrightChanged() override { onPressStateChanged(); }

private:
    void showLook();
    void ensureTitle();
    NodePtr look_;  // holds the picture and the title; it is what zooms
    SpritePtr sprite_;
    std::shared_ptr<Text> title_;
    std::string normal_, pressed_, disabled_;
    TextureSource normalSource_ = TextureSource::Frame, pressedSource_ = TextureSource::Frame,
                  disabledSource_ = TextureSource::Frame;
    std::string shown_;
    bool zoomOnPress_ = true;
    float zoomScale_ = 0.1f;
    bool sizeSet_ = false;
};

enum class CheckBoxEventType { Selected, Unselected };

class CheckBox : public Widget {
public:
    using EventCallback = std::function<void(CheckBox&, CheckBoxEventType)>;
    CheckBox();
    void init() override;
    void loadTextures(const std::string& background, const std::string& cross,
                      TextureSource source = TextureSource::Frame);
    // Changing the state in code sends no event.
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void addEventListener(EventCallback cb) { eventCallback_ = std::move(cb); }
    Sprite& crossRenderer() { return *cross_; }

protected:
    void onTouchEnded(const Touch& touch) override;

private:
    SpritePtr background_, cross_;
    bool selected_ = false;
    EventCallback eventCallback_;
};

enum class LoadingBarDirection { Left, Right };

// Shows the first `percent` of its picture, from the left (or from the right).
class LoadingBar : public Widget {
public:
    LoadingBar();
    void loadTexture(const std::string& name, TextureSource source = TextureSource::Frame);
    void setPercent(float percent);
    float getPercent() const { return percent_; }
    void setDirection(LoadingBarDirection d) { direction_ = d; }
    LoadingBarDirection getDirection() const { return direction_; }
    void draw(Renderer& renderer, const DrawState& state) override;

private:
    SpriteFramePtr frame_;
    float percent_ = 100;
    LoadingBarDirection direction_ = LoadingBarDirection::Left;
};

// A box with an optional background colour or picture, optionally clipping its children.
class Panel : public Widget {
public:
    Panel();
    void setBackgroundColor(Color3B c, uint8_t opacity = 255);
    void clearBackgroundColor() { hasColor_ = false; }
    void setBackgroundImage(const std::string& name, TextureSource source = TextureSource::Frame);
    void setClippingEnabled(bool on) { clipping_ = on; }
    bool isClippingEnabled() const { return clipping_; }
    void draw(Renderer& renderer, const DrawState& state) override;
    void visitChildren(Renderer& renderer, const DrawState& state, bool beforeSelf) override;

protected:
    bool clipsChildren() const override { return clipping_; }

private:
    bool hasColor_ = false;
    Color3B color_;
    uint8_t colorOpacity_ = 255;
    SpriteFramePtr background_;
    bool clipping_ = false;
};

// A frame or file as a sprite frame (the placeholder when missing, logged once).
SpriteFramePtr resolveFrame(const std::string& name, TextureSource source);

}  // namespace engine::ui
