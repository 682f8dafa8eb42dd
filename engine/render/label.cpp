/*
 * Works in two stages: relayout() measures the text at once and sets the content size, while the
 * picture is rendered only when texture() is next asked for. Setters that can change the
 * measurements call relayout(); those that change only the look, such as colour and alignment,
 * just set `dirty_`. Drawing then reuses the texture until something marks it dirty again.
 */
#include "engine/render/label.h"

#include <cmath>

#include "engine/render/font_library.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"

namespace engine {
namespace {
TextStyle styleOf(const std::string& file, float size, Color4B color, int outline, Color4B outlineColor) {
    // The font size is rounded to whole pixels and kept at 1 or more: 23.5 becomes 24, and 0.2
    // becomes 1.
    return {file, std::max(1, static_cast<int>(std::lround(size))), color, outline, outlineColor};
}
}  // namespace

Label::Label() { setAnchorPoint({0.5f, 0.5f}); }

LabelPtr Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize, Size dimensions,
                              TextHAlignment h, TextVAlignment v) {
    auto label = Node::create<Label>();
    // The fields are filled directly rather than through the setters so that the layout runs once,
    // after all of them are known.
    label->text_ = text;
    label->fontName_ = fontFile;
    label->fontFile_ = FontLibrary::instance().resolve(fontFile);
    label->fontSize_ = fontSize;
    label->dimensions_ = dimensions;
    label->hAlign_ = h;
    label->vAlign_ = v;
    label->relayout();
    return label;
}

LabelPtr Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                     Size dimensions, TextHAlignment h, TextVAlignment v) {
    return createWithTTF(text, fontName, fontSize, dimensions, h, v);
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setFontName(const std::string& name) {
    fontName_ = name;
    fontFile_ = FontLibrary::instance().resolve(name);
    relayout();
}

void Label::setFontSize(float size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    relayout();
}

void Label::setTextColor(Color4B color) {
    if (color == textColor_) return;
    textColor_ = color;
    // Colour does not affect line breaks or the box, so the layout is kept and only the picture is
    // redone.
    dirty_ = true;
}

void Label::enableOutline(Color4B color, int size) {
    outlineColor_ = color;
    outline_ = std::max(0, size);
    relayout();
}

void Label::disableOutline() {
    if (outline_ == 0) return;
    outline_ = 0;
    relayout();
}

void Label::setAlignment(TextHAlignment h) { setAlignment(h, vAlign_); }

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    if (h == hAlign_ && v == vAlign_) return;
    hAlign_ = h;
    vAlign_ = v;
    dirty_ = true;
}

void Label::setDimensions(float width, float height) {
    dimensions_ = {std::max(0.0f, width), std::max(0.0f, height)};
    relayout();
}

void Label::setMaxLineWidth(float width) {
    maxLineWidth_ = std::max(0.0f, width);
    relayout();
}

void Label::relayout() {
    // A label made without the factory functions has no file yet, so the name is resolved on its
    // first layout; an empty name gives the default font.
    if (fontFile_.empty()) fontFile_ = FontLibrary::instance().resolve(fontName_);
    FontChain chain(styleOf(fontFile_, fontSize_, textColor_, outline_, outlineColor_));
    // A fixed width includes the outline on both sides: 200 with an outline of 2 wraps at 196. The
    // maximum line width applies only when no width is fixed, and is used as it stands.
    float wrap = dimensions_.width > 0 ? dimensions_.width - 2.0f * static_cast<float>(outline_) : maxLineWidth_;
    layout_ = layoutText(text_, chain, wrap);
    lineCount_ = static_cast<int>(layout_.lines.size());
    // An axis that is not fixed grows by the outline on both sides: a layout of 100 by 30 with an
    // outline of 2 gives a box of 104 by 34. Empty text gets no such margin.
    float extra = text_.empty() ? 0.0f : 2.0f * static_cast<float>(outline_);
    Size box{dimensions_.width > 0 ? dimensions_.width : static_cast<float>(layout_.width) + extra,
             dimensions_.height > 0 ? dimensions_.height : static_cast<float>(layout_.height) + extra};
    Node::setContentSize(box);
    dirty_ = true;
}

TexturePtr Label::texture() {
    if (!dirty_) return texture_;
    // Cleared before rendering, so a null result is kept as the answer and not attempted again
    // each frame.
    dirty_ = false;
    texture_.reset();
    if (text_.empty()) return texture_;
    // Built afresh because the text colour may have changed since the layout was made.
    TextStyle style = styleOf(fontFile_, fontSize_, textColor_, outline_, outlineColor_);
    FontChain chain(style);
    texture_ = Texture::fromSurface(renderText(layout_, chain, style, getContentSize(), hAlign_, vAlign_),
                                    "label:" + text_.substr(0, 32));
    return texture_;
}

void Label::draw(Renderer& renderer, const DrawState& state) {
    Color4B tint = tintOf(state);
    if (tint.a == 0) return;
    TexturePtr t = texture();
    if (!t) return;
    Size s = t->size();
    renderer.drawTexture(*t, {{0, 0, s.width, s.height}, false}, {0, 0, s.width, s.height}, state.transform, tint);
}

}  // namespace engine
