#pragma once
// A label drawn from a bitmap font: a ".fnt" text description (glyph rectangles, offsets,
// advances, kerning) and its page pictures. A missing font is logged once and the text is
// drawn with the default TrueType font instead.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/node.h"
#include "engine/render/label.h"
#include "engine/render/texture.h"

namespace engine {

class BitmapFont {
public:
    struct Glyph {
        Rect rect;  // on its page, in pixels
        float xOffset = 0, yOffset = 0, xAdvance = 0;
        int page = 0;
    };
    // The font of a ".fnt" file (cached by name); null when missing or unreadable.
    static std::shared_ptr<BitmapFont> load(const std::string& fntFile);
    // A font from the description's text; pages are looked up beside `fntFile`.
    static std::shared_ptr<BitmapFont> parse(const std::string& text, const std::string& fntFile);
    static void purgeCache();

    const Glyph* glyph(char32_t c) const;
    float kerning(char32_t first, char32_t second) const;
    float lineHeight() const { return lineHeight_; }
    const TexturePtr& page(int i) const;

private:
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::map<std::pair<char32_t, char32_t>, float> kerning_;
    std::vector<TexturePtr> pages_;
    float lineHeight_ = 0;
};

class BitmapLabel;
using BitmapLabelPtr = std::shared_ptr<BitmapLabel>;

class BitmapLabel : public Node {
public:
    BitmapLabel();
    static BitmapLabelPtr create(const std::string& text, const std::string& fntFile,
                                 TextHAlignment alignment = TextHAlignment::Left);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setAlignment(TextHAlignment alignment);
    TextHAlignment getAlignment() const { return alignment_; }
    const std::string& getFontFile() const { return fntFile_; }
    bool hasBitmapFont() const { return font_ != nullptr; }

    void draw(Renderer& renderer, const DrawState& state) override;

private:
    struct Quad {
        int page;
        Rect source, dest;
    };
    void relayout();

    std::string text_;
    std::string fntFile_;
    TextHAlignment alignment_ = TextHAlignment::Left;
    std::shared_ptr<BitmapFont> font_;
    LabelPtr fallback_;  // the text in the default font when the bitmap font is missing
    std::vector<Quad> quads_;
};

}  // namespace engine
