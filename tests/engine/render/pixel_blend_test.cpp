/*
 * Holds the engine's own blending loops to SDL's software renderer, pixel for pixel. Each
 * comparison paints two RGB888 surfaces alike, lets the engine draw into one and SDL into the
 * other, and counts pixels whose colour differs; the count must be zero. Fills and plain copies
 * are swept over systematic ranges of colour, alpha and old value, while stretches use seeded
 * random rectangles, clips and tints. Other tests check that drawing stays inside its rectangle,
 * and that a stretch written in pieces equals the same stretch written whole.
 */
#include "engine/render/pixel_blend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace {
using namespace engine;

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// The format keeps four bytes a pixel and leaves the top one unused, which is why the checks in
// this file mask pixels with 0xffffff.
SurfacePtr rgb888(int w, int h) {
    return {SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888), &SDL_FreeSurface};
}

// Every old value of every channel (across) under every alpha (down), the top byte set as SDL
// would find it after its own blends.
void paintEveryValue(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
        // The pitch is in bytes and may exceed four times the width, so rows are stepped through a
        // byte pointer before the cast.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const uint32_t v = static_cast<uint32_t>(x);
            // Red rises, green falls, and blue steps by 7 modulo 256, which meets every value once
            // because 7 is odd. At x = 100 the channels are 100, 155 and 700 - 512 = 188.
            row[x] = (v << 16) | ((255 - v) << 8) | ((v * 7) & 0xff);
        }
    }
}

// The loops run over the size of the first surface, so the second must be at least as large.
size_t differingPixels(const SDL_Surface* a, const SDL_Surface* b) {
    size_t n = 0;
    for (int y = 0; y < a->h; ++y) {
        auto* ra = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(a->pixels) + y * a->pitch);
        auto* rb = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(b->pixels) + y * b->pitch);
        for (int x = 0; x < a->w; ++x) n += (ra[x] & 0xffffff) != (rb[x] & 0xffffff);
    }
    return n;
}

// SDL's own side of a comparison: an RGB888 surface with SDL's software renderer drawing into it,
// and `picture`, when given, uploaded as a blended texture.
struct SdlTarget {
    // A step that fails leaves its pointer null and the later steps are skipped, so callers must
    // ask valid() before drawing. The picture is copied into the texture; changes made to it
    // afterwards do not reach SDL's side.
    SdlTarget(int w, int h, SDL_Surface* picture = nullptr) : surface(rgb888(w, h)) {
        renderer = surface ? SDL_CreateSoftwareRenderer(surface.get()) : nullptr;
        if (renderer && picture) texture = SDL_CreateTextureFromSurface(renderer, picture);
        if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    // The order matters: the texture belongs to the renderer, and the renderer draws into the
    // surface. The surface is a member, so it is freed after this body has run.
    ~SdlTarget() {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
    }
    // A copy would destroy the same renderer and texture a second time.
    SdlTarget(const SdlTarget&) = delete;
    SdlTarget& operator=(const SdlTarget&) = delete;
    bool valid(bool withPicture) const { return renderer && (!withPicture || texture); }

    SurfacePtr surface;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
};

// Stretches `from` of the picture over `to` under `clip`, by our loop into `ours` and by SDL into its
// target; the pixels that differ.
size_t stretchBothWays(SDL_Surface* ours, SdlTarget& sdl, const SDL_Surface* picture, const SDL_Rect& clip,
                       const SDL_Rect& from, const SDL_Rect& to, const uint8_t (&tint)[4]) {
    // Both surfaces must hold the same pixels on entry, because blending mixes in what is already
    // there.
    blendStretch(ours, clip, picture, from, to, tint[0], tint[1], tint[2], tint[3]);
    SDL_RenderSetClipRect(sdl.renderer, &clip);
    SDL_SetTextureColorMod(sdl.texture, tint[0], tint[1], tint[2]);
    SDL_SetTextureAlphaMod(sdl.texture, tint[3]);
    SDL_RenderCopy(sdl.renderer, sdl.texture, &from, &to);
    // SDL queues render commands; without the flush the surface could still hold its old pixels
    // when it is compared.
    SDL_RenderFlush(sdl.renderer);
    return differingPixels(ours, sdl.surface.get());
}

std::string describeStretch(const SDL_Rect& from, const SDL_Rect& to, const SDL_Rect& clip) {
    auto rect = [](const SDL_Rect& r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
    };
    return "from " + rect(from) + " to " + rect(to) + " clip " + rect(clip);
}

TEST(PixelBlendTest, ABlendedFillGivesSdlsPixelsForEveryColourAlphaAndOldValue) {
    auto ours = rgb888(256, 1);
    SdlTarget sdl(256, 1);
    ASSERT_TRUE(ours && sdl.valid(false));
    ASSERT_TRUE(blendableTarget(ours.get()));
    SDL_Surface* sdls = sdl.surface.get();
    SDL_SetRenderDrawBlendMode(sdl.renderer, SDL_BLENDMODE_BLEND);
    SDL_Rect all{0, 0, 256, 1};
    size_t differing = 0;
    // Every alpha is combined with 86 colours (0 to 255 in steps of 3), and each fill covers 256
    // old values at once, one per column.
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; c += 3) {
            // Both rows are repainted before each fill, since otherwise one blend would be the
            // background of the next.
            paintEveryValue(ours.get());
            paintEveryValue(sdls);
            const auto r = static_cast<uint8_t>(c), g = static_cast<uint8_t>(255 - c), b = static_cast<uint8_t>(c * 5);
            blendFill(ours.get(), all, r, g, b, static_cast<uint8_t>(a));
            SDL_SetRenderDrawColor(sdl.renderer, r, g, b, static_cast<uint8_t>(a));
            SDL_RenderFillRect(sdl.renderer, &all);
            SDL_RenderFlush(sdl.renderer);
            differing += differingPixels(ours.get(), sdls);
        }
    EXPECT_EQ(differing, 0u);
}

TEST(PixelBlendTest, AFillStaysInsideItsRectangle) {
    auto s = rgb888(8, 6);
    SDL_FillRect(s.get(), nullptr, 0x102030);
    // White at half alpha lightens every channel of 0x102030, so a pixel that kept that colour was
    // not written. The rectangle covers columns 2 to 4 and rows 1 to 2.
    blendFill(s.get(), {2, 1, 3, 2}, 255, 255, 255, 128);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint32_t p = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ((p & 0xffffff) != 0x102030, inside) << x << "," << y;
        }
}

TEST(PixelBlendTest, OnlyA32BitRgbTargetIsDrawnInto) {
    SurfacePtr argb{SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888), &SDL_FreeSurface};
    // Being 32 bits wide is not enough: a surface with an alpha channel of its own is refused as a
    // target, and so is null.
    EXPECT_FALSE(blendableTarget(argb.get()));
    EXPECT_FALSE(blendableTarget(nullptr));
    EXPECT_TRUE(blendableTarget(rgb888(4, 4).get()));
}

// A picture of every source value (across) at every alpha (down), each channel its own ramp.
SurfacePtr everySourceAtEveryAlpha() {
    SurfacePtr p{SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, SDL_PIXELFORMAT_ARGB8888), &SDL_FreeSurface};
    for (int y = 0; y < 256; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(p->pixels) + y * p->pitch);
        // Alpha equals the row number, so row 0 is fully transparent and row 255 is the only
        // opaque one. At x = 100, y = 128 the pixel has alpha 128, red 100, green 300 - 256 = 44
        // and blue 155.
        for (uint32_t x = 0; x < 256; ++x) row[x] = (uint32_t(y) << 24) | (x << 16) | ((x * 3 & 0xff) << 8) | (255 - x);
    }
    return p;
}

TEST(PixelBlendTest, ABlendedCopyGivesSdlsPixelsForEverySourceAlphaOldValueAndTint) {
    auto picture = everySourceAtEveryAlpha();
    ASSERT_TRUE(blendablePicture(picture.get()));
    auto ours = rgb888(256, 256);
    SdlTarget sdl(256, 256, picture.get());
    ASSERT_TRUE(sdl.valid(true));
    SDL_Surface* sdls = sdl.surface.get();
    struct Tint {
        uint8_t r, g, b, a;
    };
    const SDL_Rect all{0, 0, 256, 256};
    // The four tints are none at all, alpha alone, colour alone, and both together.
    for (Tint t : {Tint{255, 255, 255, 255}, Tint{255, 255, 255, 128}, Tint{200, 100, 50, 255}, Tint{90, 180, 250, 77}}) {
        size_t differing = 0;
        // The bitwise and of the three channels is 255 only when all of them are. The untinted
        // case therefore tries all 256 old values, and each other tint tries 52 in steps of 5.
        for (uint32_t old = 0; old < 256; old += t.a == 255 && (t.r & t.g & t.b) == 255 ? 1 : 5) {
            // The picture already spans source value and alpha over its two axes, so the old value
            // is one solid colour for each pass.
            const uint32_t fill = (old << 16) | ((255 - old) << 8) | (old * 7 & 0xff);
            SDL_FillRect(ours.get(), nullptr, fill);
            SDL_FillRect(sdls, nullptr, fill);
            blendCopy(ours.get(), all, picture.get(), 0, 0, t.r, t.g, t.b, t.a);
            SDL_SetTextureColorMod(sdl.texture, t.r, t.g, t.b);
            SDL_SetTextureAlphaMod(sdl.texture, t.a);
            SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, &all);
            SDL_RenderFlush(sdl.renderer);
            differing += differingPixels(ours.get(), sdls);
        }
        EXPECT_EQ(differing, 0u) << "tint " << int(t.r) << "," << int(t.g) << "," << int(t.b) << "," << int(t.a);
    }
}

TEST(PixelBlendTest, ACopyReadsItsSourceRectangleAndWritesOnlyItsTarget) {
    auto picture = everySourceAtEveryAlpha();
    auto s = rgb888(16, 8);
    SDL_FillRect(s.get(), nullptr, 0x102030);
    blendCopy(s.get(), {3, 2, 5, 3}, picture.get(), 250, 253, 255, 255, 255, 255);  // last columns and rows
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t p = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
            // Target rows 2, 3 and 4 read picture rows 253, 254 and 255. Only the last is opaque;
            // the other two still mix in some background, so just row 4 is compared exactly. Its
            // red runs from 250 at x = 3 to 254 at x = 7.
            const bool inside = x >= 3 && x < 8 && y >= 2 && y < 5;
            if (!inside) {
                EXPECT_EQ(p & 0xffffff, 0x102030u) << x << "," << y;
            } else if (y == 4) {  // the picture's opaque row is copied as it is
                EXPECT_EQ((p >> 16) & 0xff, uint32_t(250 + x - 3)) << x;
            }
        }
}

// Stretched and shrunk copies, cut by clips on every side, against SDL's scaled blit of the same.
TEST(PixelBlendTest, AStretchedCopyGivesSdlsPixelsUnderAnyCut) {
    auto picture = everySourceAtEveryAlpha();
    auto ours = rgb888(300, 200);
    SdlTarget sdl(300, 200, picture.get());
    ASSERT_TRUE(sdl.valid(true));
    SDL_Surface* sdls = sdl.surface.get();
    // The fixed seed repeats the same cases on every run with the same standard library. Braced
    // lists are evaluated left to right, so adding or reordering picks changes all the cases after
    // them.
    std::mt19937 random(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    size_t differing = 0;
    for (int i = 0; i < 400; ++i) {
        // The largest picks stay in range: 200 + 55 = 255 within the 256-wide picture, and 150 +
        // 150 = 300 by 100 + 100 = 200 within the target.
        const SDL_Rect from{pick(0, 200), pick(0, 200), pick(1, 55), pick(1, 55)};
        const SDL_Rect to{pick(0, 150), pick(0, 100), pick(1, 150), pick(1, 100)};
        const SDL_Rect clip{pick(0, 120), pick(0, 80), pick(1, 180), pick(1, 120)};
        // Every third case has a random colour and every second a random alpha, so within six
        // cases there are tints of both kinds, of either kind alone, and none.
        const uint8_t tint[4] = {static_cast<uint8_t>(i % 3 ? 255 : pick(0, 255)),
                                 static_cast<uint8_t>(i % 3 ? 255 : pick(0, 255)),
                                 static_cast<uint8_t>(i % 3 ? 255 : pick(0, 255)),
                                 static_cast<uint8_t>(i % 2 ? 255 : pick(1, 255))};
        const uint32_t fill = static_cast<uint32_t>(pick(0, 0xffffff));
        SDL_FillRect(ours.get(), nullptr, fill);
        // SDL_FillRect fills only inside the surface's clip, so the clip of the previous case
        // would leave stale pixels around it.
        SDL_SetClipRect(sdls, nullptr);  // the renderer leaves its clip on the surface
        SDL_FillRect(sdls, nullptr, fill);
        if (from.w == to.w && from.h == to.h) continue;  // SDL blits that unscaled
        const size_t n = stretchBothWays(ours.get(), sdl, picture.get(), clip, from, to, tint);
        EXPECT_EQ(n, 0u) << describeStretch(from, to, clip);
        differing += n;
        if (differing > 0) break;
    }
}

// Enlarged copies repeat rows: an opaque row at full alpha is drawn once and copied, one with a
// pixel not opaque, or at less than full alpha, is blended again over what lies beneath each row.
TEST(PixelBlendTest, AnEnlargedCopyOfOpaqueAndNearlyOpaqueRowsGivesSdlsPixels) {
    SurfacePtr picture{SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888), &SDL_FreeSurface};
    for (int y = 0; y < 64; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(picture->pixels) + y * picture->pitch);
        for (int x = 0; x < 64; ++x) {
            // Row 32 has its translucent pixel at x = 160 % 64 = 32 and row 33 at x = 37, while
            // rows 0 to 31 are opaque throughout.
            const uint32_t alpha = y >= 32 && x == (y * 5) % 64 ? 100 : 255;  // the lower half: one pixel a row
            row[x] = (alpha << 24) | (uint32_t(x * 4) << 16) | (uint32_t(y * 4) << 8) | uint32_t((x * y) & 0xff);
        }
    }
    auto ours = rgb888(300, 200);
    SdlTarget sdl(300, 200, picture.get());
    ASSERT_TRUE(sdl.valid(true));
    SDL_Surface* sdls = sdl.surface.get();
    auto paintBeneath = [](SDL_Surface* s, uint32_t seed) {
        for (int y = 0; y < s->h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
            // Neighbouring rows get different backgrounds. If a blended row were copied down
            // instead of blended again, it would carry the background of the wrong row and show up
            // as a difference.
            for (int x = 0; x < s->w; ++x) row[x] = (seed * 2654435761u + uint32_t(x * 7 + y * 131)) & 0xffffff;
        }
    };
    std::mt19937 random(11);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int i = 0; i < 300; ++i) {
        // The source is at most 14 on a side and the target at least 20, so every case enlarges
        // both ways and some source rows are drawn more than once.
        const SDL_Rect from{pick(0, 50), pick(0, 50), pick(1, 14), pick(1, 14)};
        const SDL_Rect to{pick(0, 100), pick(0, 50), pick(20, 200), pick(20, 150)};  // inside the target
        const SDL_Rect clip{pick(0, 120), pick(0, 80), pick(1, 180), pick(1, 120)};
        const uint8_t tint[4] = {static_cast<uint8_t>(i % 3 ? 255 : pick(0, 255)),
                                 static_cast<uint8_t>(i % 3 ? 255 : pick(0, 255)),
                                 static_cast<uint8_t>(i % 3 ? 255 : pick(0, 255)),
                                 static_cast<uint8_t>(i % 4 ? 255 : pick(1, 254))};
        // Three cases in four have full alpha and may reuse a finished row; the fourth is at most
        // 254 and must blend each row anew.
        paintBeneath(ours.get(), static_cast<uint32_t>(i));
        SDL_SetClipRect(sdls, nullptr);
        paintBeneath(sdls, static_cast<uint32_t>(i));
        ASSERT_EQ(stretchBothWays(ours.get(), sdl, picture.get(), clip, from, to, tint), 0u)
            << describeStretch(from, to, clip) << " alpha " << int(tint[3]);
    }
}

}  // namespace

namespace {

// A stretch written through windows that tile its clip (cut anywhere, some windows empty) gives the
// pixels of the whole stretch: each pixel is written once, by its own window.
TEST(PixelBlendTest, AStretchWrittenThroughWindowsGivesThePixelsOfTheWholeStretch) {
    auto picture = everySourceAtEveryAlpha();
    auto whole = rgb888(300, 200), inParts = rgb888(300, 200);
    std::mt19937 random(23);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int i = 0; i < 300; ++i) {
        const SDL_Rect from{pick(0, 200), pick(0, 200), pick(1, 55), pick(1, 55)};
        // Unlike the earlier tests, the target may start at -40 or run past the surface; the clip
        // is what keeps the writing inside.
        const SDL_Rect to{pick(-40, 150), pick(-40, 100), pick(1, 250), pick(1, 180)};
        const SDL_Rect clip{pick(0, 120), pick(0, 80), pick(1, 180), pick(1, 120)};
        const uint8_t alpha = static_cast<uint8_t>(i % 2 ? 255 : pick(1, 255));
        const uint32_t fill = static_cast<uint32_t>(pick(0, 0xffffff));
        SDL_FillRect(whole.get(), nullptr, fill);
        SDL_FillRect(inParts.get(), nullptr, fill);
        blendStretch(whole.get(), clip, picture.get(), from, to, 255, 255, 255, alpha);
        // Both ends can be picked, so a cut may fall on the clip's edge. A clip at (10, 20) of 100
        // by 50 cut at 40 and 0 gives windows of 40x0, 60x0, 40x50 and 60x50.
        const int cutX = clip.x + pick(0, clip.w), cutY = clip.y + pick(0, clip.h);
        const SDL_Rect windows[4] = {{clip.x, clip.y, cutX - clip.x, cutY - clip.y},
                                     {cutX, clip.y, clip.x + clip.w - cutX, cutY - clip.y},
                                     {clip.x, cutY, cutX - clip.x, clip.y + clip.h - cutY},
                                     {cutX, cutY, clip.x + clip.w - cutX, clip.y + clip.h - cutY}};
        // Each window gets the full clip, source and target, not shares of them, so the scaling is
        // still that of the whole stretch. At less than full alpha, a pixel written by two windows
        // would be blended twice and differ.
        for (const SDL_Rect& w : windows) blendStretch(inParts.get(), clip, w, picture.get(), from, to, 255, 255, 255, alpha);
        ASSERT_EQ(differingPixels(whole.get(), inParts.get()), 0u)
            << describeStretch(from, to, clip) << " cut at " << cutX << "," << cutY;
    }
}

}  // namespace
