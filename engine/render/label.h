#pragma once
// A text label drawn with TrueType fonts: size, colour, outline, alignment and a width limit.
// Characters the font lacks are drawn run by run with the fallback fonts (Chinese, symbols,
// emoji). The text is laid out in design units at its own size, so its width is the same in a
// window and headless; the content size is the text box.
#include <memory>
#include <string>

#include "engine/core/node.h"
#include "engine/render/text_layout.h"
#include "engine/render/texture.h"

namespace engine {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

class Label;
using LabelPtr = std::shared_ptr<Label>;

class Label : public Node {
public:
    Label();

    // `fontFile` and `fontName` go through the font table; `dimensions` with a width wraps the
    // text at that width and fixes the box (a height of 0 fits the text).
    static LabelPtr createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                  Size dimensions = {}, TextHAlignment h = TextHAlignment::Left,
                                  TextVAlignment v = TextVAlignment::Top);
    static LabelPtr createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                         Size dimensions = {}, TextHAlignment h = TextHAlignment::Left,
                                         TextVAlignment v = TextVAlignment::Top);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return fontName_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    // The glyphs' own colour; the node colour tints on top of it.
    void setTextColor(Color4B color);
    Color4B getTextColor() const { return textColor_; }
    // An outline `size` units wide around the glyphs; the box grows by it on every side.
    void enableOutline(Color4B color, int size = 1);
    void disableOutline();
    bool isOutlined() const { return outline_ > 0; }

    void setAlignment(TextHAlignment h);
    void setAlignment(TextHAlignment h, TextVAlignment v);
    void setHorizontalAlignment(TextHAlignment h) { setAlignment(h, vAlign_); }
    void setVerticalAlignment(TextVAlignment v) { setAlignment(hAlign_, v); }
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    TextVAlignment getVerticalAlignment() const { return vAlign_; }
    // A fixed box; a width above 0 wraps lines at it.
    void setDimensions(float width, float height);
    Size getDimensions() const { return dimensions_; }
    void setWidth(float width) { setDimensions(width, dimensions_.height); }
    // Wraps lines at this width without fixing the box (0 for no limit).
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return maxLineWidth_; }

    int getStringNumLines() const { return lineCount_; }
    // The rendered text (made on demand; null for an empty text).
    TexturePtr texture();

    void draw(Renderer& renderer, const DrawState& state) override;

private:
    void relayout();

    std::string text_;
    std::string fontName_;
    std::string fontFile_;
    float fontSize_ = 24;
    Color4B textColor_{255, 255, 255, 255};
    Color4B outlineColor_{0, 0, 0, 255};
    int outline_ = 0;
    TextHAlignment hAlign_ = TextHAlignment::Left;
    TextVAlignment vAlign_ = TextVAlignment::Top;
    Size dimensions_;
    float maxLineWidth_ = 0;
    int lineCount_ = 0;
    TextLayout layout_;
    TexturePtr texture_;
    bool dirty_ = true;
};

}  // namespace engine
