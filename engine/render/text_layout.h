#pragma once
// Lays text out in lines of font runs and draws it onto a surface. Every character goes to the
// first font of the chain that has it: the style's font, then the fallbacks.
#include <string>
#include <vector>

#include "engine/base/types.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace engine {

enum class TextHAlignment;
enum class TextVAlignment;

struct TextStyle {
    std::string fontFile;
    int pixelSize = 24;
    Color4B color{255, 255, 255, 255};
    int outline = 0;
    Color4B outlineColor{0, 0, 0, 255};
};

struct TextRun {
    std::string text;  // UTF-8
    int font = 0;      // index in the chain
    int width = 0;
};

struct TextLine {
    std::vector<TextRun> runs;
    int width = 0;
};

struct TextLayout {
    std::vector<TextLine> lines;
    int lineHeight = 0;
    int width = 0;   // the widest line, outline not counted
    int height = 0;  // every line's height, outline not counted
};

// The open fonts a style draws with.
class FontChain {
public:
    explicit FontChain(const TextStyle& style);
    bool empty() const { return fonts_.empty(); }
    // The first font that has the character (0 when none has it).
    int fontFor(char32_t c) const;
    int measure(int font, const std::string& text) const;
    TTF_Font* font(int i) const { return fonts_[i].font; }
    TTF_Font* outlineFont(int i) const { return fonts_[i].outlined; }
    bool isBitmap(int i) const { return fonts_[i].bitmapScale > 0; }
    float bitmapScale(int i) const { return fonts_[i].bitmapScale; }
    int lineHeight() const;
    int ascent() const;

private:
    struct Entry {
        TTF_Font* font = nullptr;
        TTF_Font* outlined = nullptr;
        float bitmapScale = 0;  // colour-emoji glyphs are scaled to the line
    };
    std::vector<Entry> fonts_;
};

// Lines of runs; `maxWidth` above 0 wraps at spaces, and anywhere between Chinese characters.
TextLayout layoutText(const std::string& text, const FontChain& chain, float maxWidth);
// The text in a box of `box` pixels (transparent around the glyphs), lines aligned in it.
SDL_Surface* renderText(const TextLayout& layout, const FontChain& chain, const TextStyle& style, Size box,
                        TextHAlignment h, TextVAlignment v);

// Characters of a UTF-8 text; a malformed byte reads as U+FFFD.
std::u32string decodeUtf8(const std::string& text);
void appendUtf8(std::string& out, char32_t c);

}  // namespace engine
