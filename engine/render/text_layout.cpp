/*
 * Turns UTF-8 text into measured lines and paints those lines onto an ARGB surface. layoutText
 * decodes the text, splits it at newlines, gives each character a font of the chain and, when a
 * width is set, wraps; renderText then walks the finished lines run by run. Runs carry only an
 * index into the chain, so a layout must be drawn with the chain that measured it. Layout sizes
 * leave the outline out, and renderText adds it when it places the lines.
 */
#include "engine/render/text_layout.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>

#include "engine/render/font_library.h"
#include "engine/render/label.h"

namespace engine {
namespace {

// A no-break space is not listed, so it stays inside its word and never allows a line break.
bool isSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// Characters a line may break before and after without a space (Chinese, Japanese, Korean, emoji).
bool breaksAnywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x1F000 && c <= 0x1FAFF) || c >= 0x20000;
}

// The pitch is in bytes and can be more than four times the width, so the step to a row is made on
// a byte pointer before the cast.
uint32_t* pixelRow(SDL_Surface* s, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
}

// Source over destination for straight (not premultiplied) alpha, both 32-bit ARGB.
void blendOver(SDL_Surface* dst, SDL_Surface* src, int dx, int dy) {
    if (SDL_MUSTLOCK(src)) SDL_LockSurface(src);
    for (int y = 0; y < src->h; ++y) {
        int ty = dy + y;
        // Rows and columns outside the destination are skipped, so callers may pass negative
        // positions or pictures larger than the box.
        if (ty < 0 || ty >= dst->h) continue;
        const uint32_t* s = pixelRow(src, y);
        uint32_t* d = pixelRow(dst, ty);
        for (int x = 0; x < src->w; ++x) {
            int tx = dx + x;
            if (tx < 0 || tx >= dst->w) continue;
            uint32_t sp = s[x], dp = d[tx];
            uint32_t sa = sp >> 24;
            if (sa == 0) continue;
            uint32_t da = dp >> 24;
            // An opaque source hides what is below, and an empty destination has no colour to mix
            // in; both cases keep the source pixel exactly.
            if (sa == 255 || da == 0) {
                d[tx] = sp;
                continue;
            }
            // Each colour is weighted by its share of the final alpha. White at alpha 128 over
            // opaque black: outA is 128 + 127 = 255, w1 = 32640, w2 = 32385, and each channel
            // becomes 255 * 32640 / 65025 = 128.
            uint32_t outA = sa + da * (255 - sa) / 255;
            uint32_t w1 = sa * 255, w2 = da * (255 - sa);
            uint32_t div = w1 + w2;
            auto mix = [&](int shift) {
                return ((((sp >> shift) & 0xFF) * w1 + ((dp >> shift) & 0xFF) * w2) / div) << shift;
            };
            d[tx] = (outA << 24) | mix(16) | mix(8) | mix(0);
        }
    }
    if (SDL_MUSTLOCK(src)) SDL_UnlockSurface(src);
}

// Takes over the surface: it comes back unchanged or is freed after the conversion, so the caller
// keeps only the result. Null passes through, which lets a failed glyph rendering go straight in;
// the result is also null when the conversion fails.
SDL_Surface* toArgb(SDL_Surface* s) {
    if (!s || s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    return c;
}

// Frees the surface it is given, even when it returns null. Each side is kept at one pixel or
// more, since a tiny factor would otherwise round it to 0.
SDL_Surface* scaled(SDL_Surface* s, float k) {
    int w = std::max(1, static_cast<int>(std::lround(s->w * k))),
        h = std::max(1, static_cast<int>(std::lround(s->h * k)));
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    // The smooth stretch can refuse a surface; the plain scaled blit is then used instead.
    if (out && SDL_SoftStretchLinear(s, nullptr, out, nullptr) != 0) SDL_BlitScaled(s, nullptr, out, nullptr);
    SDL_FreeSurface(s);
    return out;
}

// A unit the wrapping keeps together: a word, a single break-anywhere character or a run of
// spaces. `fonts` runs parallel to `chars`, one index for each character.
struct Piece {
    std::u32string chars;
    std::vector<int> fonts;
    int width = 0;
    bool space = false;
};

// Consecutive characters of the same font, measured.
std::vector<TextRun> runsOf(const std::u32string& chars, const std::vector<int>& fonts, const FontChain& chain) {
    std::vector<TextRun> runs;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (runs.empty() || runs.back().font != fonts[i]) runs.push_back({{}, fonts[i], 0});
        appendUtf8(runs.back().text, chars[i]);
    }
    // A run is measured as a whole, not as a sum of characters, so that kerning between its glyphs
    // counts.
    for (auto& r : runs) r.width = chain.measure(r.font, r.text);
    return runs;
}

// An empty paragraph gives a line without runs and of width 0, which still takes up a line's
// height.
TextLine lineOf(const std::u32string& chars, const std::vector<int>& fonts, const FontChain& chain) {
    TextLine line;
    line.runs = runsOf(chars, fonts, chain);
    for (auto& r : line.runs) line.width += r.width;
    return line;
}

// Spaces take the font of the text around them, so a run is not split at every space.
std::vector<int> fontsFor(const std::u32string& chars, const FontChain& chain) {
    // -1 marks characters that have no font of their own yet: spaces and control characters. With
    // fonts -1, 0, 1, -1, 0 the forward pass gives -1, 0, 1, 1, 0 and the backward pass 0, 0, 1,
    // 1, 0.
    std::vector<int> fonts(chars.size(), -1);
    for (size_t i = 0; i < chars.size(); ++i)
        if (!isSpace(chars[i]) && chars[i] >= 0x20) fonts[i] = chain.fontFor(chars[i]);
    int last = -1;
    for (auto& f : fonts) {
        if (f < 0)
            f = last;
        else
            last = f;
    }
    // Only leading spaces are still undecided here, and they take the font that follows. Text made
    // of nothing but spaces ends up with font 0.
    int next = 0;
    for (size_t i = fonts.size(); i-- > 0;) {
        if (fonts[i] < 0)
            fonts[i] = next;
        else
            next = fonts[i];
    }
    return fonts;
}

// Greedy wrapping: pieces join the current line while they fit, and finished lines are appended to
// `out`, which may already hold earlier paragraphs. Pieces are measured one by one to find the
// breaks, then lineOf measures the whole line again for its final width.
void wrapParagraph(const std::u32string& chars, const FontChain& chain, float maxWidth, std::vector<TextLine>& out) {
    std::vector<int> fonts = fontsFor(chars, chain);
    // Words, single break-anywhere characters and runs of spaces.
    std::vector<Piece> pieces;
    for (size_t i = 0; i < chars.size(); ++i) {
        bool space = isSpace(chars[i]);
        bool alone = breaksAnywhere(chars[i]);
        // The last test closes a break-anywhere character's piece, so a following letter cannot
        // join it. Two letters, one Chinese character and two more letters become three pieces.
        if (pieces.empty() || alone || pieces.back().space != space || breaksAnywhere(pieces.back().chars.back()))
            pieces.push_back({{}, {}, 0, space});
        pieces.back().chars += chars[i];
        pieces.back().fonts.push_back(fonts[i]);
    }
    for (auto& p : pieces)
        for (auto& r : runsOf(p.chars, p.fonts, chain)) p.width += r.width;

    std::u32string lineChars;
    std::vector<int> lineFonts;
    float width = 0;
    // Spaces wait here until a word follows on the same line. A break discards them, so no line
    // begins or ends with the spaces it was broken at.
    Piece pendingSpace;
    auto flush = [&] {
        out.push_back(lineOf(lineChars, lineFonts, chain));
        lineChars.clear();
        lineFonts.clear();
        width = 0;
        pendingSpace = {};
    };
    auto append = [&](const Piece& p) {
        lineChars += p.chars;
        lineFonts.insert(lineFonts.end(), p.fonts.begin(), p.fonts.end());
        width += static_cast<float>(p.width);
    };
    for (const Piece& p : pieces) {
        if (p.space) {
            // Spaces at the start of a line are dropped.
            if (!lineChars.empty()) pendingSpace = p;
            continue;
        }
        // With 60 used, a space of 5 and a word of 40, a limit of 100 is passed at 105: the line
        // is closed and the word starts the next one at width 40, without the space.
        float needed = width + static_cast<float>(pendingSpace.width + p.width);
        if (!lineChars.empty() && needed > maxWidth) flush();
        if (lineChars.empty() && static_cast<float>(p.width) > maxWidth) {
            // A word longer than the line is cut between characters.
            for (size_t i = 0; i < p.chars.size(); ++i) {
                Piece one{{p.chars[i]}, {p.fonts[i]}, 0, false};
                std::string utf8;
                appendUtf8(utf8, p.chars[i]);
                one.width = chain.measure(p.fonts[i], utf8);
                // The first character is accepted whatever its width, so a limit narrower than one
                // glyph gives one character a line instead of empty lines.
                if (!lineChars.empty() && width + static_cast<float>(one.width) > maxWidth) flush();
                append(one);
            }
            // The tail of the cut word stays in the open line, and the next word may join it.
            continue;
        }
        if (!lineChars.empty()) append(pendingSpace);
        pendingSpace = {};
        append(p);
    }
    // An empty paragraph also gets its line, so a blank line in the text keeps its height.
    if (!lineChars.empty() || out.empty() || chars.empty()) flush();
}
}  // namespace

// ---------------------------------------------------------------- UTF-8

std::u32string decodeUtf8(const std::string& text) {
    std::u32string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size(), i = 0;
    while (i < n) {
        unsigned char b = p[i];
        // The number of continuation bytes the lead byte announces; -1 stands for a byte that
        // cannot start a character.
        int extra = 0;
        char32_t c = b;
        if ((b & 0xE0) == 0xC0) {
            extra = 1, c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07;
        } else if (b >= 0x80) {
            extra = -1;
        }
        bool ok = extra >= 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (p[i + k] & 0x3F);
        }
        // Only one byte is skipped, so decoding picks up again at the next valid start. The bytes
        // E4 B8 41 give U+FFFD twice and then "A".
        if (!ok) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        out += c;
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// The inverse of decodeUtf8 for one character. 0x4E2D takes three bytes: 0xE0 | 0x4 = E4, 0x80 |
// 0x38 = B8 and 0x80 | 0x2D = AD.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// ---------------------------------------------------------------- fonts

FontChain::FontChain(const TextStyle& style) {
    auto& library = FontLibrary::instance();
    std::vector<std::string> files{style.fontFile};
    for (const auto& f : library.fallbackFiles())
        if (f != style.fontFile) files.push_back(f);
    for (const auto& file : files) {
        Entry e;
        bool bitmap = file == library.emojiFile();
        e.font = library.font(file, style.pixelSize);
        // A font that does not open takes no place in the chain, so index 0 can be a fallback, and
        // the chain is empty when none opens.
        if (!e.font) continue;
        e.outlined = style.outline > 0 && !bitmap ? library.font(file, style.pixelSize, style.outline) : nullptr;
        fonts_.push_back(e);
        if (bitmap) {
            int h = TTF_FontHeight(e.font);
            // lineHeight() reads the first entry, so the font must already be in the list, in case
            // it is that first entry itself. A line of 30 and a font height of 120 give a scale of
            // 0.25. The scale has to stay above 0, because isBitmap() tests just that.
            int lh = lineHeight();
            fonts_.back().bitmapScale = h > 0 ? static_cast<float>(lh) / static_cast<float>(h) : 1.0f;
        }
    }
}

int FontChain::fontFor(char32_t c) const {
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (TTF_GlyphIsProvided32(fonts_[i].font, static_cast<Uint32>(c))) return static_cast<int>(i);
    // A character no font has goes to the first font, which draws its own missing-glyph shape.
    return 0;
}

int FontChain::measure(int i, const std::string& text) const {
    if (fonts_.empty() || text.empty()) return 0;
    int w = 0, h = 0;
    TTF_SizeUTF8(fonts_[i].font, text.c_str(), &w, &h);
    // Bitmap glyphs are drawn scaled, so their width is scaled the same way: 120 at 0.25 counts as
    // 30.
    if (fonts_[i].bitmapScale > 0) w = static_cast<int>(std::lround(static_cast<float>(w) * fonts_[i].bitmapScale));
    return w;
}

// The first font alone sets the line height and baseline, so lines keep an even spacing whichever
// fallbacks they use.
int FontChain::lineHeight() const { return fonts_.empty() ? 0 : TTF_FontLineSkip(fonts_[0].font); }
int FontChain::ascent() const { return fonts_.empty() ? 0 : TTF_FontAscent(fonts_[0].font); }

// ---------------------------------------------------------------- layout and drawing

TextLayout layoutText(const std::string& text, const FontChain& chain, float maxWidth) {
    TextLayout layout;
    if (chain.empty() || text.empty()) return layout;
    layout.lineHeight = chain.lineHeight();
    std::u32string chars = decodeUtf8(text);
    size_t start = 0;
    // The end position is included, so a final newline opens one more empty line: "a\n" gives two
    // lines.
    while (start <= chars.size()) {
        size_t end = chars.find(U'\n', start);
        if (end == std::u32string::npos) end = chars.size();
        std::u32string paragraph = chars.substr(start, end - start);
        // Texts with CR LF line ends would otherwise keep the CR as a character to draw.
        if (!paragraph.empty() && paragraph.back() == U'\r') paragraph.pop_back();
        if (maxWidth > 0)
            wrapParagraph(paragraph, chain, maxWidth, layout.lines);
        else
            layout.lines.push_back(lineOf(paragraph, fontsFor(paragraph, chain), chain));
        start = end + 1;
    }
    for (auto& l : layout.lines) layout.width = std::max(layout.width, l.width);
    layout.height = static_cast<int>(layout.lines.size()) * layout.lineHeight;
    return layout;
}

// Returns a new surface that the caller must free, or null for an empty box, an empty chain or a
// failed allocation.
SDL_Surface* renderText(const TextLayout& layout, const FontChain& chain, const TextStyle& style, Size box,
                        TextHAlignment h, TextVAlignment v) {
    int bw = static_cast<int>(std::ceil(box.width)), bh = static_cast<int>(std::ceil(box.height));
    if (bw <= 0 || bh <= 0 || chain.empty()) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, bw, bh, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    SDL_FillRect(out, nullptr, 0);
    int o = style.outline;
    int contentHeight = layout.height + 2 * o;
    // Text taller than the box gives a negative top when centred or at the bottom: a box of 40 and
    // content of 60 start at -10 when centred, and blendOver cuts off the excess at both ends.
    int top = v == TextVAlignment::Top      ? 0
              : v == TextVAlignment::Center ? (bh - contentHeight) / 2
                                            : bh - contentHeight;
    SDL_Color fill{style.color.r, style.color.g, style.color.b, style.color.a};
    SDL_Color edge{style.outlineColor.r, style.outlineColor.g, style.outlineColor.b, style.outlineColor.a};
    SDL_Color white{255, 255, 255, 255};
    int ascent = chain.ascent();
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const TextLine& line = layout.lines[i];
        int lineTop = top + o + static_cast<int>(i) * layout.lineHeight;
        // Left and right alignment keep the outline's width free at the edge, so the outline of
        // the outermost glyph stays inside the box.
        int x = h == TextHAlignment::Left     ? o
                : h == TextHAlignment::Center ? (bw - line.width) / 2
                                              : bw - o - line.width;
        for (const TextRun& run : line.runs) {
            if (chain.isBitmap(run.font)) {
                // Bitmap glyphs bring their own colours, so neither the fill nor the outline
                // colour of the style is used.
                SDL_Surface* s = toArgb(TTF_RenderUTF8_Blended(chain.font(run.font), run.text.c_str(), white));
                if (s) s = scaled(s, chain.bitmapScale(run.font));
                if (s) {
                    blendOver(out, s, x, lineTop + (layout.lineHeight - s->h) / 2);
                    SDL_FreeSurface(s);
                }
            } else {
                // Puts all fonts on one baseline: with a first ascent of 20, a fallback with an
                // ascent of 16 starts 4 pixels lower.
                int y = lineTop + ascent - TTF_FontAscent(chain.font(run.font));
                if (TTF_Font* outlined = chain.outlineFont(run.font)) {
                    if (SDL_Surface* s = toArgb(TTF_RenderUTF8_Blended(outlined, run.text.c_str(), edge))) {
                        // The outlined glyphs extend past the plain ones by the outline on every
                        // side, hence the shift up and left. They must be drawn before the fill,
                        // which would otherwise be covered.
                        blendOver(out, s, x - o, y - o);
                        SDL_FreeSurface(s);
                    }
                }
                if (SDL_Surface* s = toArgb(TTF_RenderUTF8_Blended(chain.font(run.font), run.text.c_str(), fill))) {
                    blendOver(out, s, x, y);
                    SDL_FreeSurface(s);
                }
            }
            // The measured width moves the pen even when a run could not be drawn, so the runs
            // after it stay where the layout put them.
            x += run.width;
        }
    }
    return out;
}

}  // namespace engine
