/*
 * Draws one placeholder picture into an ARGB surface with SDL and SDL_ttf. Painter::paint fills
 * the shape first, asks layoutFor where writing and bar belong, then stacks the symbol, label and
 * caption in the text area and puts the progress bar on top. Each line of writing goes through
 * drawText to renderText, which changes the size and outline of the shared text font, so one
 * Painter must not be used from two threads at once.
 */
#include "painter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace artgen {
namespace {

// Top-left and bottom-right corners, with y growing downwards; rx and ry are half the width and
// half the height.
struct Box {
    float x0, y0, x1, y1;
    float cx() const { return (x0 + x1) / 2; }
    float cy() const { return (y0 + y1) / 2; }
    float rx() const { return (x1 - x0) / 2; }
    float ry() const { return (y1 - y0) / 2; }
};

bool insideStar(const Box& b, float x, float y) {
    // five points, the first straight up; even-odd test over the ten corners
    constexpr int kCorners = 10;
    float px[kCorners], py[kCorners];
    for (int i = 0; i < kCorners; ++i) {
        // Even corners are the tips and odd ones the notches between them. Starting at minus a
        // quarter turn points the first tip up, because y grows downwards.
        float angle = static_cast<float>(-M_PI / 2 + i * M_PI / 5);
        float radius = i % 2 == 0 ? 1.0f : 0.45f;
        px[i] = b.cx() + std::cos(angle) * b.rx() * radius;
        // The top tip reaches a full ry above the centre, but the lower tips just 0.81 ry below
        // it. Moving the star down by 0.08 ry about evens out the gaps.
        py[i] = b.cy() + std::sin(angle) * b.ry() * radius + b.ry() * 0.08f;
    }
    bool in = false;
    for (int i = 0, j = kCorners - 1; i < kCorners; j = i++) {
        // Each edge that crosses the row to the right of the point flips the result. The first
        // test lets through edges whose ends differ in y, so the division can't be by zero.
        if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) in = !in;
    }
    return in;
}

bool inside(Shape shape, const Box& b, float x, float y) {
    // An empty box contains nothing. A 2 pixel wide picture with a 1 pixel border has such an
    // inner box, and without this test its zero radius would be divided by below.
    if (b.x1 <= b.x0 || b.y1 <= b.y0) return false;
    switch (shape) {
        case Shape::Rect: return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1;
        case Shape::RoundRect: {
            if (x < b.x0 || x >= b.x1 || y < b.y0 || y >= b.y1) return false;
            // The corner radius is 0.4 of the shorter half side: 100 by 50 gives 10. dx and dy are
            // zero along the straight parts, so the circle test has an effect in the corners
            // alone.
            float r = std::min(b.rx(), b.ry()) * 0.4f;
            float dx = std::max({b.x0 + r - x, 0.0f, x - (b.x1 - r)});
            float dy = std::max({b.y0 + r - y, 0.0f, y - (b.y1 - r)});
            return dx * dx + dy * dy <= r * r;
        }
        case Shape::Ellipse: {
            float dx = (x - b.cx()) / b.rx(), dy = (y - b.cy()) / b.ry();
            return dx * dx + dy * dy <= 1;
        }
        case Shape::Diamond: return std::fabs(x - b.cx()) / b.rx() + std::fabs(y - b.cy()) / b.ry() <= 1;
        case Shape::Star: return insideStar(b, x, y);
    }
    return false;
}

// Share of the pixel (x, y) inside the shape; edges are sampled 4 by 4.
float coverage(Shape shape, const Box& b, int x, int y) {
    // If the centre and four points near the corners agree, the pixel counts as fully in or out,
    // which spares most pixels the 16 samples. Otherwise the result is a share, such as 8 hits for
    // 0.5.
    bool c = inside(shape, b, x + 0.5f, y + 0.5f);
    if (c == inside(shape, b, x + 0.01f, y + 0.01f) && c == inside(shape, b, x + 0.99f, y + 0.01f) &&
        c == inside(shape, b, x + 0.01f, y + 0.99f) && c == inside(shape, b, x + 0.99f, y + 0.99f))
        return c ? 1.0f : 0.0f;
    int hits = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) hits += inside(shape, b, x + (i + 0.5f) / 4, y + (j + 0.5f) / 4);
    return hits / 16.0f;
}

// Clamping is needed because the shade goes above 1: a channel of 230 at 1.25 gives about 288 and
// is held at 255.
uint8_t clamp8(float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

void fillShape(SDL_Surface* s, const Look& look) {
    const int w = s->w, h = s->h;
    // A sixteenth of the shorter side, held between 1 and 6 pixels: 64 gives 4, and 200 gives 6.
    const float border = std::clamp(std::min(w, h) / 16.0f, 1.0f, 6.0f);
    Box outer{0, 0, static_cast<float>(w), static_cast<float>(h)};
    Box inner{border, border, w - border, h - border};
    const Rgba c = look.color;
    SDL_LockSurface(s);
    for (int y = 0; y < h; ++y) {
        // The pitch counts bytes and may be more than 4 * w, so the row is found in bytes before
        // the cast. Pixels are written as 32-bit values, which relies on the format made by
        // newSurface.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        // lighter at the top, darker at the bottom: reads as a raised button
        float shade = 1.25f - 0.45f * (h > 1 ? static_cast<float>(y) / (h - 1) : 0.5f);
        for (int x = 0; x < w; ++x) {
            float out = coverage(look.shape, outer, x, y);
            // Pixels outside keep the transparent value from newSurface.
            if (out <= 0) continue;
            float in = coverage(look.shape, inner, x, y);
            // Inside the inner box the shade applies; in the border the colour drops to 0.55.
            // Partial coverage mixes the two, which smooths the inner edge as alpha does the outer
            // one.
            float f = shade * in + 0.55f * (1 - in);
            uint8_t a = clamp8(out * c.a);
            row[x] = SDL_MapRGBA(s->format, clamp8(c.r * f), clamp8(c.g * f), clamp8(c.b * f), a);
        }
    }
    SDL_UnlockSurface(s);
}

// SDL_FillRect overwrites pixels, alpha included, and doesn't blend.
void fillRect(SDL_Surface* s, SDL_Rect r, Rgba c) { SDL_FillRect(s, &r, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a)); }

// UTF-8 to code points; a malformed byte becomes U+FFFD.
std::vector<uint32_t> decode(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the length; 0 marks a byte that can't start a character. A
        // sequence cut off by the end of the text is handled the same way, one byte at a time.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For C3 A9 that gives 3, then 3 << 6 | 0x29, which is U+00E9.
        uint32_t cp = len == 1 ? b : b & (0x7F >> len);
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

std::string encode(const std::vector<uint32_t>& cps) {
    std::string s;
    for (uint32_t cp : cps) {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return s;
}

// Takes ownership of `raw`. A null from a failed text rendering gives an empty result, which
// renderText tests for.
SurfacePtr toArgb(SDL_Surface* raw) {
    if (!raw) return {};
    SurfacePtr owned(raw);
    if (raw->format->format == SDL_PIXELFORMAT_ARGB8888) return owned;
    return SurfacePtr(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0));
}

// Both sides are kept at 1 or more, so a strong reduction can't ask for an empty surface.
SurfacePtr scaled(SDL_Surface* src, int w, int h) {
    SurfacePtr out = newSurface(std::max(1, w), std::max(1, h));
    SDL_SoftStretchLinear(src, nullptr, out.s, nullptr);
    return out;
}

void blend(SDL_Surface* src, SDL_Surface* dst, int x, int y) {
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
    SDL_Rect at{x, y, src->w, src->h};
    SDL_BlitSurface(src, nullptr, dst, &at);
}

// Replaces the target pixels with their alpha unchanged, where blend mixes by alpha. Both set the
// mode on the source before each use, so it doesn't matter which ran last.
void copy(SDL_Surface* src, SDL_Surface* dst, int x, int y) {
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    SDL_Rect at{x, y, src->w, src->h};
    SDL_BlitSurface(src, nullptr, dst, &at);
}

}  // namespace

SurfacePtr newSurface(int w, int h) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!s) throw std::runtime_error(std::string("cannot make a picture: ") + SDL_GetError());
    SDL_FillRect(s.s, nullptr, 0);
    return s;
}

Painter::Painter(const std::string& textFontPath, const std::string& emojiFontPath) {
    text_ = TTF_OpenFont(textFontPath.c_str(), 32);
    if (!text_) throw std::runtime_error("cannot open the font " + textFontPath + ": " + TTF_GetError());
    emoji_ = TTF_OpenFont(emojiFontPath.c_str(), 109);
    if (!emoji_) {
        // A destructor doesn't run when its constructor throws, so the first font has to be closed
        // by hand.
        TTF_CloseFont(text_);
        throw std::runtime_error("cannot open the font " + emojiFontPath + ": " + TTF_GetError());
    }
}

Painter::~Painter() {
    TTF_CloseFont(emoji_);
    TTF_CloseFont(text_);
}

SurfacePtr Painter::renderText(const std::string& utf8, int pixelHeight) {
    // Split into runs by the font that has each character. The text font is asked first,
    // because the emoji font also claims the digits. Joiners and variation selectors stay
    // with the run before them.
    struct Run {
        bool emoji;
        std::vector<uint32_t> cps;
    };
    std::vector<Run> runs;
    for (uint32_t cp : decode(utf8)) {
        bool joiner = cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F);
        if (joiner && !runs.empty()) {
            runs.back().cps.push_back(cp);
            continue;
        }
        // A character that neither font has goes to the text font. "10" followed by a cherry sign
        // makes two runs, one for each font.
        bool emoji = !TTF_GlyphIsProvided32(text_, cp) && TTF_GlyphIsProvided32(emoji_, cp);
        if (runs.empty() || runs.back().emoji != emoji) runs.push_back({emoji, {}});
        runs.back().cps.push_back(cp);
    }

    const int outline = std::max(1, pixelHeight / 14);
    // Smaller than the asked height to leave room for the outline, which adds its width on both
    // sides. For 56 pixels the font size is 45 and the outline 4.
    TTF_SetFontSize(text_, std::max(4, static_cast<int>(pixelHeight * 0.82f)));
    std::vector<SurfacePtr> pieces;
    for (const Run& run : runs) {
        std::string text = encode(run.cps);
        if (run.emoji) {
            SurfacePtr glyphs = toArgb(TTF_RenderUTF8_Blended(emoji_, text.c_str(), SDL_Color{255, 255, 255, 255}));
            if (!glyphs) continue;
            // the emoji font is a fixed-size bitmap font: scale its glyphs to the text height
            int w = std::max(1, glyphs.s->w * pixelHeight / std::max(1, glyphs.s->h));
            pieces.push_back(scaled(glyphs.s, w, pixelHeight));
        } else {
            // The dark outlined text is drawn first and the plain white text laid over it. The
            // outlined picture starts `outline` pixels further out, hence the offset in blend. The
            // outline must be back at 0 before the white text is rendered.
            TTF_SetFontOutline(text_, outline);
            SurfacePtr back = toArgb(TTF_RenderUTF8_Blended(text_, text.c_str(), SDL_Color{20, 20, 28, 255}));
            TTF_SetFontOutline(text_, 0);
            SurfacePtr front = toArgb(TTF_RenderUTF8_Blended(text_, text.c_str(), SDL_Color{255, 255, 255, 255}));
            if (!back || !front) continue;
            blend(front.s, back.s, outline, outline);
            pieces.push_back(std::move(back));
        }
    }
    int width = 0, height = 1;
    for (const auto& p : pieces) {
        width += p.s->w;
        height = std::max(height, p.s->h);
    }
    // Nothing could be rendered, for example for an empty text; drawText then leaves the target as
    // it is.
    if (width == 0) return {};
    SurfacePtr line = newSurface(width, height);
    int x = 0;
    for (const auto& p : pieces) {
        copy(p.s, line.s, x, (height - p.s->h) / 2);
        x += p.s->w;
    }
    return line;
}

void Painter::drawText(SDL_Surface* target, const std::string& utf8, SDL_Rect box) {
    if (utf8.empty() || box.w < 4 || box.h < 4) return;
    SurfacePtr line = renderText(utf8, box.h);
    if (!line) return;
    // Capped at 1, so writing is shrunk but not enlarged. A line of 300 by 40 in a box of 150 by
    // 40 gets 0.5 and is drawn at 150 by 20, centred.
    float fit = std::min({1.0f, static_cast<float>(box.w) / line.s->w, static_cast<float>(box.h) / line.s->h});
    if (fit < 1.0f) {
        line = scaled(line.s, static_cast<int>(line.s->w * fit), static_cast<int>(line.s->h * fit));
    }
    blend(line.s, target, box.x + (box.w - line.s->w) / 2, box.y + (box.h - line.s->h) / 2);
}

namespace {

// Where the writing and the progress bar go: the middle of the shape, where even a star or a
// diamond has room.
struct Layout {
    SDL_Rect text;
    SDL_Rect bar;
};

// Works in shares of the picture's size. The bar boxes have equal top and bottom, so their height
// is 0 until barH is set. The star's text area is the same with or without a bar, as it ends above
// the bar anyway.
Layout layoutFor(Shape shape, int w, int h, bool withBar) {
    auto box = [w, h](float x0, float y0, float x1, float y1) {
        return SDL_Rect{static_cast<int>(w * x0), static_cast<int>(h * y0), static_cast<int>(w * (x1 - x0)),
                        static_cast<int>(h * (y1 - y0))};
    };
    const int barH = std::max(2, h / 18);
    switch (shape) {
        case Shape::Star: {
            Layout l{box(0.22f, 0.28f, 0.78f, 0.72f), box(0.32f, 0.74f, 0.68f, 0.74f)};
            l.bar.h = barH;
            return l;
        }
        case Shape::Diamond: {
            Layout l{box(0.2f, 0.24f, 0.8f, withBar ? 0.66f : 0.76f), box(0.34f, 0.7f, 0.66f, 0.7f)};
            l.bar.h = barH;
            return l;
        }
        case Shape::Ellipse: {
            Layout l{box(0.16f, 0.16f, 0.84f, withBar ? 0.74f : 0.84f), box(0.25f, 0.78f, 0.75f, 0.78f)};
            l.bar.h = barH;
            return l;
        }
        default: {
            Layout l{box(0.08f, 0.08f, 0.92f, 0.92f), box(0.15f, 0.86f, 0.85f, 0.86f)};
            l.bar.h = barH;
            // Keeps 2 pixels free below the bar in low pictures, and the text ends 2 pixels above
            // it. At height 100 the bar is 5 high at 86, and the text runs from 8 to 84.
            l.bar.y = std::min(l.bar.y, h - barH - 2);
            if (withBar) l.text.h = l.bar.y - 2 - l.text.y;
            return l;
        }
    }
}

}  // namespace

SurfacePtr Painter::paint(const Look& look, const Extras& extras) {
    SurfacePtr s = newSurface(look.width, look.height);
    fillShape(s.s, look);
    // A negative progress means no bar, while 0 draws an empty one.
    const bool hasBar = extras.progress >= 0;
    const Layout layout = layoutFor(look.shape, look.width, look.height, hasBar);
    const SDL_Rect& area = layout.text;

    // A short label alone (a digit, "OK") fills the shape; longer writing shares the height.
    const bool shortLabel = look.symbol.empty() && extras.caption.empty() && decode(look.label).size() <= 3;
    std::vector<std::pair<const std::string*, float>> lines;  // text and its share of the height
    if (!look.symbol.empty())
        lines.push_back({&look.symbol, look.label.empty() && extras.caption.empty() ? 1.0f : 0.55f});
    if (!look.label.empty()) lines.push_back({&look.label, shortLabel ? 0.7f : look.symbol.empty() ? 0.42f : 0.3f});
    if (!extras.caption.empty()) lines.push_back({&extras.caption, 0.18f});
    float total = 0;
    for (auto& l : lines) total += l.second;
    // Centres the stack in the area. A symbol and a label take 0.85 of a height of 100, so they
    // start at 7.5 with 55 and 30 pixels. All three texts add up to 1.03, and max then starts them
    // at the top edge.
    float y = area.y + area.h * std::max(0.0f, 1 - total) / 2;
    for (auto& [text, share] : lines) {
        int lh = static_cast<int>(area.h * share);
        drawText(s.s, *text, SDL_Rect{area.x, static_cast<int>(y), area.w, lh});
        y += lh;
    }

    if (hasBar) {
        fillRect(s.s, layout.bar, Rgba{20, 20, 28, 200});
        SDL_Rect done = layout.bar;
        // Progress above 1 fills the bar and goes no further.
        done.w = static_cast<int>(std::lround(layout.bar.w * std::clamp(extras.progress, 0.0f, 1.0f)));
        fillRect(s.s, done, Rgba{255, 255, 255, 255});
    }
    return s;
}

}  // namespace artgen
