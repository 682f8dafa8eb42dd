#include "engine/ui/text.h"

#include <algorithm>

#include "engine/render/bitmap_label.h"
#include "engine/render/label.h"

namespace engine::ui {

namespace {
TextHAlignment toLabel(TextAlignment a) {
    switch (a) {
        case TextAlignment::Center: return TextHAlignment::Center;
        case TextAlignment::Right: return TextHAlignment::Right;
        case TextAlignment::Left: break;
    }
    return TextHAlignment::Left;
}
}  // namespace

// ---------------------------------------------------------------- Text

Text::Text() = default;

void Text::init() {
    Widget::init();
    label_ = Label::createWithSystemFont("", font_, fontSize_);
    label_->setAnchorPoint({0, 0});
    addChild(label_);
    refresh();
}

// The widget's box is the label's box, so callers can place things by the text's own width.
void Text::refresh() {
    if (!label_) return;
    // Only what changed reaches the label: every change of its font, size, wrap or text lays the text
    // out again, and a layout sets each property of a text in turn.
    if (label_->getFontName() != font_) label_->setFontName(font_);
    label_->setFontSize(fontSize_);
    label_->setTextColor({textColor_.r, textColor_.g, textColor_.b, 255});
    label_->setHorizontalAlignment(toLabel(align_));
    if (label_->getMaxLineWidth() != std::max(0.0f, width_)) label_->setMaxLineWidth(width_);
    label_->setString(text_);
    label_->setPosition(0, 0);
    Widget::setContentSize(label_->getContentSize());
}

void Text::setString(const std::string& text) {
    text_ = text;
    refresh();
}
void Text::setFontName(const std::string& font) {
    font_ = font;
    refresh();
}
void Text::setFontSize(float size) {
    fontSize_ = size;
    refresh();
}
void Text::setTextColor(Color3B color) {
    textColor_ = color;
    refresh();
}
void Text::enableOutline(Color3B color, int width) {
    label_->enableOutline({color.r, color.g, color.b, 255}, width);
    refresh();
}
void Text::setTextHorizontalAlignment(TextAlignment a) {
    align_ = a;
    refresh();
}
void Text::setTextAreaWidth(float width) {
    width_ = width;
    refresh();
}

// ---------------------------------------------------------------- TextBMFont

TextBMFont::TextBMFont() = default;

void TextBMFont::init() {
    Widget::init();
    refresh();
}

void TextBMFont::refresh() {
    if (label_) label_->removeFromParent();
    label_ = BitmapLabel::create(text_, file_);
    label_->setAnchorPoint({0, 0});
    addChild(label_);
    Widget::setContentSize(label_->getContentSize());
}

void TextBMFont::setFntFile(const std::string& file) {
    file_ = file;
    refresh();
}

void TextBMFont::setString(const std::string& text) {
    text_ = text;
    if (label_) {
        label_->setString(text);
        Widget::setContentSize(label_->getContentSize());
    }
}

}  // namespace engine::ui
