/*
 * Turns picture names into sprite frames and fits them to the boxes of the widgets. ImageView,
 * Button and CheckBox show their frames on child sprites created in init, so init has to run
 * before their pictures are loaded, while LoadingBar and Panel keep the frame and draw it
 * themselves. ImageView and Button follow the size of their picture until setContentSize is called
 * on them; to follow it they call Widget::setContentSize directly, which leaves sizeSet_ alone.
 * Button sends changes of picture, size and press state through showLook, which picks the look and
 * lays it out again.
 */
#include "engine/ui/widgets.h"

#include <algorithm>

#include "engine/base/error_boundary.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/ui/text.h"

namespace engine::ui {

// Null stands for "no picture" and is what an empty name gives. An unknown sprite frame name gives
// the placeholder instead, so the widget still has something to show.
SpriteFramePtr resolveFrame(const std::string& name, TextureSource source) {
    if (name.empty()) return nullptr;
    if (source == TextureSource::Frame) {
        if (auto frame = SpriteFrameCache::instance().getSpriteFrameByName(name)) return frame;
        return SpriteFrame::placeholder();
    }
    return SpriteFrame::createWithTexture(TextureCache::instance().addImage(name));
}

namespace {
// Stretches a centred sprite over a box.
void stretchOver(Sprite& sprite, Size box) {
    // The scale is worked out per axis from the sprite's unscaled size: a 50 by 20 sprite over a
    // 100 by 60 box gets 2 and 3, so proportions are not kept. A side of zero length, as on a
    // sprite without a picture, gets scale 1 to avoid dividing by zero.
    Size own = sprite.getContentSize();
    sprite.setAnchorPoint({0.5f, 0.5f});
    sprite.setPosition(box.width / 2, box.height / 2);
    sprite.setScale(own.width > 0 ? box.width / own.width : 1, own.height > 0 ? box.height / own.height : 1);
}
void showFrameOn(Sprite& sprite, const std::string& name, TextureSource source) {
    // A null frame leaves the sprite with the picture it already had.
    if (auto frame = resolveFrame(name, source)) {
        sprite.setSpriteFrame(frame);
        // The placeholder frame does not carry the name that was asked for, so the sprite is given
        // that name as well.
        if (source == TextureSource::Frame && frame->isPlaceholder()) sprite.setSpriteFrameByName(name);
    }
}
}  // namespace

// ---------------------------------------------------------------- ImageView

ImageView::ImageView() = default;

void ImageView::init() {
    Widget::init();
    sprite_ = Sprite::create();
    addChild(sprite_, -1);
}

void ImageView::loadTexture(const std::string& name, TextureSource source) {
    textureName_ = name;
    showFrameOn(*sprite_, name, source);
    // The base class method is called on purpose: the override would set sizeSet_ and freeze the
    // box at the first picture's size. As it is, loading a 64 by 64 picture and then a 128 by 32
    // one leaves a 128 by 32 box.
    if (!sizeSet_) Widget::setContentSize(sprite_->getContentSize());
    fitSprite();
}

void ImageView::setContentSize(Size size) {
    sizeSet_ = true;
    Widget::setContentSize(size);
    fitSprite();
}

void ImageView::fitSprite() {
    // The size can be set before init has created the sprite.
    if (sprite_) stretchOver(*sprite_, getContentSize());
}

// ---------------------------------------------------------------- Button

Button::Button() = default;

void Button::init() {
    Widget::init();
    look_ = Node::create();
    look_->setAnchorPoint({0.5f, 0.5f});
    addChild(look_, -1);
    sprite_ = Sprite::create();
    look_->addChild(sprite_);
    setTouchEnabled(true);
}

void Button::loadTextureNormal(const std::string& name, TextureSource source) {
    normal_ = name;
    normalSource_ = source;
    // showLook compares names only, so the remembered name is dropped to force a reload. Otherwise
    // the same name from a different source would be taken for the picture already shown.
    shown_.clear();
    showLook();
}

void Button::loadTexturePressed(const std::string& name, TextureSource source) {
    pressed_ = name;
    pressedSource_ = source;
    shown_.clear();
    showLook();
}

void Button::loadTextureDisabled(const std::string& name, TextureSource source) {
    disabled_ = name;
    disabledSource_ = source;
    shown_.clear();
    showLook();
}

void Button::setContentSize(Size size) {
    sizeSet_ = true;
    Widget::setContentSize(size);
    showLook();
}

std::string Button::currentLook() const {
    // This test comes first, so a button that is switched off reports "disabled" even while
    // highlighted. Being either not enabled or not bright is enough.
    if (!isEnabled() || !isBright()) return "disabled";
    return isHighlighted() ? "pressed" : "normal";
}

void Button::onPressStateChanged() {
    showLook();
    // A zoomScale_ of 0.1 gives scale 1.1 while pressed, and release brings it back to 1. The
    // scale goes on look_, so one set on the button itself is kept.
    float zoom = zoomOnPress_ && isHighlighted() && isEnabled() ? 1 + zoomScale_ : 1;
    if (look_) look_->setScale(zoom);
}

void Button::showLook() {
    // Sizes and states can arrive before init. Since look_ is created ahead of sprite_, this test
    // covers the uses of both below.
    if (!sprite_) return;
    std::string look = currentLook();
    // A missing pressed or disabled picture falls back to the normal one.
    std::string name = normal_;
    TextureSource source = normalSource_;
    if (look == "pressed" && !pressed_.empty()) name = pressed_, source = pressedSource_;
    if (look == "disabled" && !disabled_.empty()) name = disabled_, source = disabledSource_;
    // An unchanged name skips the lookup, as when a button without a pressed picture is pressed.
    if (name != shown_) {
        shown_ = name;
        if (!name.empty()) showFrameOn(*sprite_, name, source);
        // Only the normal look may size the box. A larger pressed picture is squeezed into the
        // normal one's box, so the button does not change size under the finger.
        if (!sizeSet_ && look == "normal") Widget::setContentSize(sprite_->getContentSize());
    }
    // The layout runs even when the picture stayed the same, because setContentSize comes here
    // with only the box changed.
    Size box = getContentSize();
    look_->setContentSize(box);
    look_->setPosition(box.width / 2, box.height / 2);
    stretchOver(*sprite_, box);
    if (title_) title_->setPosition(box.width / 2, box.height / 2);
}

// Title setters may be called in any order, as whichever comes first creates the node; setting
// only a font leaves an empty title. The title is placed here because showLook may not run again
// before it is drawn. It hangs under look_, so init must have run.
void Button::ensureTitle() {
    if (title_) return;
    title_ = Node::create<Text>();
    title_->setAnchorPoint({0.5f, 0.5f});
    look_->addChild(title_, 1);
    Size box = getContentSize();
    title_->setPosition(box.width / 2, box.height / 2);
}

void Button::setTitleText(const std::string& text) {
    ensureTitle();
    title_->setString(text);
}
std::string Button::getTitleText() const { return title_ ? title_->getString() : std::string(); }
void Button::setTitleFontName(const std::string& font) {
    ensureTitle();
    title_->setFontName(font);
}
void Button::setTitleFontSize(float size) {
    ensureTitle();
    title_->setFontSize(size);
}
void Button::setTitleColor(Color3B color) {
    ensureTitle();
    title_->setTextColor(color);
}
NodePtr Button::getTitleRenderer() const { return title_; }

// ---------------------------------------------------------------- CheckBox

CheckBox::CheckBox() = default;

void CheckBox::init() {
    Widget::init();
    background_ = Sprite::create();
    cross_ = Sprite::create();
    addChild(background_, -2);
    addChild(cross_, -1);
    cross_->setVisible(false);
    setTouchEnabled(true);
}

void CheckBox::loadTextures(const std::string& background, const std::string& cross, TextureSource source) {
    showFrameOn(*background_, background, source);
    if (!cross.empty()) showFrameOn(*cross_, cross, source);
    // Each load gives the box the background's size, replacing one set earlier. Both sprites are
    // centred in it but not scaled, so a smaller cross keeps its own size.
    Widget::setContentSize(background_->getContentSize());
    Size box = getContentSize();
    for (auto* s : {background_.get(), cross_.get()}) {
        s->setAnchorPoint({0.5f, 0.5f});
        s->setPosition(box.width / 2, box.height / 2);
    }
}

void CheckBox::setSelected(bool selected) {
    selected_ = selected;
    cross_->setVisible(selected);
}

void CheckBox::onTouchEnded(const Touch& touch) {
    // Read before the base call, which may clear the highlight. A touch that ends while the box is
    // not highlighted changes nothing.
    bool wasActive = isHighlighted();
    Widget::onTouchEnded(touch);
    if (!wasActive) return;
    setSelected(!selected_);
    if (eventCallback_) {
        // The handler may replace the listener or remove the box from its parent. The copy keeps
        // the running function alive and the extra reference keeps the box alive until the call
        // returns. The state has already changed, so the handler sees the new one.
        auto cb = eventCallback_;
        NodePtr keep = self();
        guardCall("check box event",
                  [&] { cb(*this, selected_ ? CheckBoxEventType::Selected : CheckBoxEventType::Unselected); });
    }
}

// ---------------------------------------------------------------- LoadingBar

LoadingBar::LoadingBar() = default;

void LoadingBar::loadTexture(const std::string& name, TextureSource source) {
    frame_ = resolveFrame(name, source);
    if (frame_) setContentSize(frame_->getOriginalSize());
}

void LoadingBar::setPercent(float percent) { percent_ = std::clamp(percent, 0.0f, 100.0f); }

void LoadingBar::draw(Renderer& renderer, const DrawState& state) {
    if (!frame_ || percent_ <= 0) return;
    Size box = getContentSize();
    float share = percent_ / 100.0f;
    Color4B tint = tintOf(state);
    // The placeholder has no picture to cut from, so the filled share is drawn as a plain
    // rectangle.
    if (frame_->isPlaceholder()) {
        float w = box.width * share;
        float x = direction_ == LoadingBarDirection::Left ? 0 : box.width - w;
        renderer.fillRect({x, 0, w, box.height}, state.transform, tint);
        return;
    }
    Rect full = frame_->getRect();
    // The same share is cut from the picture and from the box, so the picture is uncovered rather
    // than squeezed. At 25 percent, a 200 wide picture in a 100 wide box gives a 50 wide part
    // drawn 25 wide; from the right, the part starts at 150 and lands at 75.
    float partW = full.size.width * share;
    float partX = direction_ == LoadingBarDirection::Left ? 0 : full.size.width - partW;
    TextureRegion part = subRegion(frame_->region(), {partX, 0, partW, full.size.height});
    float destW = box.width * share;
    float destX = direction_ == LoadingBarDirection::Left ? 0 : box.width - destW;
    renderer.drawTexture(*frame_->getTexture(), part, {destX, 0, destW, box.height}, state.transform, tint);
}

// ---------------------------------------------------------------- Panel

Panel::Panel() {
    setAnchorPoint({0, 0});
    wrapChildVisits();
}

void Panel::setBackgroundColor(Color3B c, uint8_t opacity) {
    hasColor_ = true;
    color_ = c;
    colorOpacity_ = opacity;
}

void Panel::setBackgroundImage(const std::string& name, TextureSource source) {
    // An empty name resolves to null and so removes the background picture.
    background_ = resolveFrame(name, source);
}

void Panel::draw(Renderer& renderer, const DrawState& state) {
    Size box = getContentSize();
    if (hasColor_) {
        // The panel's own opacity is multiplied by the inherited one: 200 at a state opacity of
        // 0.5 gives 100. The picture is drawn afterwards and covers the colour.
        Color4B c{color_.r, color_.g, color_.b, static_cast<uint8_t>(colorOpacity_ * state.opacity)};
        renderer.fillRect({0, 0, box.width, box.height}, state.transform, c);
    }
    if (background_) drawFrameInBox(renderer, *background_, box, state.transform, tintOf(state));
}

void Panel::visitChildren(Renderer& renderer, const DrawState& state, bool beforeSelf) {
    if (!clipping_) {
        Node::visitChildren(renderer, state, beforeSelf);
        return;
    }
    Size box = getContentSize();
    // The clip is pushed and popped within each call, so it covers the children but not the
    // panel's own background, which draw paints separately.
    renderer.pushClip({0, 0, box.width, box.height}, state.transform, false);
    Node::visitChildren(renderer, state, beforeSelf);
    renderer.popClip();
}

}  // namespace engine::ui
