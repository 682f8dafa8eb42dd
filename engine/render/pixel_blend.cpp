#include "engine/render/pixel_blend.h"

#include <SDL.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {
namespace {
// Asks for a row's cache lines ahead of their use (pixels unchanged).
constexpr int kRowsAhead = 2;
inline void prefetchRow(const uint8_t* row, size_t bytes) {
#if defined(__SSE2__)
    for (size_t offset = 0; offset < bytes; offset += 64)
        _mm_prefetch(reinterpret_cast<const char*>(row + offset), _MM_HINT_T0);
#else
    (void)row;
    (void)bytes;
#endif
}

// SDL's DRAW_MUL: a product of two 8-bit values over 255, truncated.
constexpr unsigned mulDiv255(unsigned a, unsigned b) { return a * b / 255; }

#if defined(__SSE2__)
// x / 255 in 16-bit lanes: exactly (x + 1 + (x >> 8)) >> 8 for every product of two 8-bit values.
inline __m128i div255(__m128i x) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}
#endif
}  // namespace

bool blendableTarget(const SDL_Surface* surface) {
    return surface && surface->format && surface->format->format == SDL_PIXELFORMAT_RGB888 && surface->pixels &&
           !SDL_MUSTLOCK(surface);
}

void blendFill(SDL_Surface* target, const SDL_Rect& rect, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (rect.w <= 0 || rect.h <= 0) return;
    // Per channel the result depends on the old value alone: one table of 256 entries each. The
    // colour is premultiplied first and the unused top byte comes out 0, as SDL writes it.
    const unsigned inva = 255u - a;
    std::array<uint32_t, 256> red{}, green{}, blue{};
    const unsigned pr = mulDiv255(r, a), pg = mulDiv255(g, a), pb = mulDiv255(b, a);
    for (unsigned v = 0; v < 256; ++v) {
        red[v] = (mulDiv255(inva, v) + pr) << 16;
        green[v] = (mulDiv255(inva, v) + pg) << 8;
        blue[v] = mulDiv255(inva, v) + pb;
    }
    auto* row = static_cast<uint8_t*>(target->pixels) + static_cast<size_t>(rect.y) * target->pitch +
                static_cast<size_t>(rect.x) * 4;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), keep = _mm_set1_epi16(static_cast<short>(inva));
    const auto r16 = static_cast<short>(pr), g16 = static_cast<short>(pg), b16 = static_cast<short>(pb);
    const __m128i add = _mm_set_epi16(0, r16, g16, b16, 0, r16, g16, b16), rgb = _mm_set1_epi32(0x00ffffff);
#endif
    for (int y = 0; y < rect.h; ++y, row += target->pitch) {
        auto* px = reinterpret_cast<uint32_t*>(row);
        int x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= rect.w; x += 4) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + x));
            const __m128i lo = _mm_add_epi16(div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), keep)), add);
            const __m128i hi = _mm_add_epi16(div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), keep)), add);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(px + x), _mm_and_si128(_mm_packus_epi16(lo, hi), rgb));
        }
#endif
        for (; x < rect.w; ++x) {
            const uint32_t d = px[x];
            px[x] = red[(d >> 16) & 0xff] | green[(d >> 8) & 0xff] | blue[d & 0xff];
        }
    }
}

}  // namespace engine


namespace engine {
namespace {

// SDL's per-pixel-alpha loop for untinted 32-bit pictures: each channel is s * a / 256 + d * (255 - a)
// / 256 (the picture's own alpha channel weighed by 255), an opaque pixel copied, a clear one skipped.
inline uint32_t blendUntinted(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sc = (s >> shift) & 0xff, dc = (d >> shift) & 0xff;
        const uint32_t weight = shift == 24 ? 255 : a;
        out |= (((sc * weight) >> 8) + ((dc * (255 - a)) >> 8)) << shift;
    }
    return out;
}

void blendRowUntinted(const uint32_t* src, uint32_t* dst, int n) {
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time in 16-bit lanes; the same products and shifts as the loop above.
    const __m128i zero = _mm_setzero_si128(), lane255 = _mm_set1_epi16(0xff);
    const __m128i alphaLane = _mm_set_epi16(0xff, 0, 0, 0, 0xff, 0, 0, 0);
    const __m128i opaque = _mm_set1_epi32(255);
    for (; x + 4 <= n; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        const __m128i a = _mm_srli_epi32(s, 24);
        const __m128i isOpaque = _mm_cmpeq_epi32(a, opaque), isClear = _mm_cmpeq_epi32(a, zero);
        // Pictures are mostly opaque or clear: four such pixels need no arithmetic, nor the old ones.
        if (_mm_movemask_epi8(isOpaque) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), s);
            continue;
        }
        if (_mm_movemask_epi8(isClear) == 0xffff) continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
        const __m128i a16 = _mm_or_si128(a, _mm_slli_epi32(a, 16));
        auto half = [&](__m128i sp, __m128i dp, __m128i weights) {
            const __m128i sw = _mm_or_si128(weights, alphaLane), dw = _mm_xor_si128(weights, lane255);
            return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(sp, sw), 8), _mm_srli_epi16(_mm_mullo_epi16(dp, dw), 8));
        };
        const __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(a16, a16));
        const __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(a16, a16));
        __m128i out = _mm_packus_epi16(lo, hi);
        out = _mm_or_si128(_mm_and_si128(isOpaque, s), _mm_andnot_si128(isOpaque, out));
        out = _mm_or_si128(_mm_and_si128(isClear, d), _mm_andnot_si128(isClear, out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), out);
    }
#endif
    for (; x < n; ++x) dst[x] = blendUntinted(src[x], dst[x]);
}

// SDL's generic blended blit with modulation: tint, premultiply, then d * (255 - a) / 255 added,
// truncated at each step; the unused top byte comes out 0.
inline uint32_t blendTinted(uint32_t s, uint32_t d, uint32_t mr, uint32_t mg, uint32_t mb, uint32_t ma) {
    uint32_t sr = (s >> 16) & 0xff, sg = (s >> 8) & 0xff, sb = s & 0xff, sa = s >> 24;
    sr = sr * mr / 255;
    sg = sg * mg / 255;
    sb = sb * mb / 255;
    sa = sa * ma / 255;
    if (sa < 255) {
        sr = sr * sa / 255;
        sg = sg * sa / 255;
        sb = sb * sa / 255;
    }
    const uint32_t inva = 255 - sa;
    const uint32_t dr = sr + inva * ((d >> 16) & 0xff) / 255, dg = sg + inva * ((d >> 8) & 0xff) / 255,
                   db = sb + inva * (d & 0xff) / 255;
    return (dr << 16) | (dg << 8) | db;
}

#if defined(__SSE2__)
// The same for four pixels in 16-bit lanes. `mods` holds the tint of two pixels (b, g, r, a lanes).

inline __m128i blendTintedHalf(__m128i s, __m128i d, __m128i mods) {
    const __m128i t = div255(_mm_mullo_epi16(s, mods));
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i premultiplied = div255(_mm_mullo_epi16(t, a));
    const __m128i inva = _mm_sub_epi16(_mm_set1_epi16(255), a);
    return _mm_add_epi16(premultiplied, div255(_mm_mullo_epi16(d, inva)));
}

inline __m128i blendTinted4(__m128i s, __m128i d, __m128i mods) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = blendTintedHalf(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), mods);
    const __m128i hi = blendTintedHalf(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), mods);
    return _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0x00ffffff));
}

inline __m128i modsOf(uint32_t mr, uint32_t mg, uint32_t mb, uint32_t ma) {
    const auto r = static_cast<short>(mr), g = static_cast<short>(mg), b = static_cast<short>(mb),
               a = static_cast<short>(ma);
    return _mm_set_epi16(a, r, g, b, a, r, g, b);
}
#endif

// One axis of SDL's cut of a scaled blit: target edges outside [clip, clip + length) move in, and
// the source edges with them by the scale.
void cutToClip(double& s0, double& s1, double& d0, double& d1, int clip, int length, double scale) {
    d0 -= clip;
    d1 -= clip;
    if (d0 < 0) {
        s0 -= d0 / scale;
        d0 = 0;
    }
    if (d1 > length) {
        s1 -= (d1 - length) / scale;
        d1 = length;
    }
    d0 += clip;
    d1 += clip;
}

void blendRowTinted(const uint32_t* src, uint32_t* dst, int n, uint32_t mr, uint32_t mg, uint32_t mb, uint32_t ma) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i mods = modsOf(mr, mg, mb, ma);
    // Untinted, four opaque pixels come out as they are, their alpha byte cleared.
    const bool untinted = (mr & mg & mb & ma) == 255;
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xff000000u)), rgb = _mm_set1_epi32(0x00ffffff);
    for (; x + 4 <= n; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        if (untinted && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaBytes), alphaBytes)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_and_si128(s, rgb));
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), blendTinted4(s, d, mods));
    }
#endif
    for (; x < n; ++x) dst[x] = blendTinted(src[x], dst[x], mr, mg, mb, ma);
}
}  // namespace

bool blendablePicture(const SDL_Surface* picture) {
    return picture && picture->format && picture->format->format == SDL_PIXELFORMAT_ARGB8888 && picture->pixels &&
           !SDL_MUSTLOCK(picture);
}

void blendCopy(SDL_Surface* target, const SDL_Rect& to, const SDL_Surface* picture, int fromX, int fromY, uint8_t r,
               uint8_t g, uint8_t b, uint8_t a) {
    if (to.w <= 0 || to.h <= 0) return;
    const bool untinted = (r & g & b & a) == 255;
    auto* out = static_cast<uint8_t*>(target->pixels) + static_cast<size_t>(to.y) * target->pitch +
                static_cast<size_t>(to.x) * 4;
    auto* in = static_cast<const uint8_t*>(picture->pixels) + static_cast<size_t>(fromY) * picture->pitch +
               static_cast<size_t>(fromX) * 4;
    const size_t rowBytes = static_cast<size_t>(to.w) * 4;
    for (int y = 0; y < to.h; ++y, out += target->pitch, in += picture->pitch) {
        // Rows lie pages apart, where the processor stops fetching ahead by itself: the rows two
        // ahead are asked for while this one is blended.
        if (y + kRowsAhead < to.h) {
            prefetchRow(in + kRowsAhead * static_cast<ptrdiff_t>(picture->pitch), rowBytes);
            prefetchRow(out + kRowsAhead * static_cast<ptrdiff_t>(target->pitch), rowBytes);
        }
        auto* dst = reinterpret_cast<uint32_t*>(out);
        auto* src = reinterpret_cast<const uint32_t*>(in);
        if (untinted)
            blendRowUntinted(src, dst, to.w);
        else
            blendRowTinted(src, dst, to.w, r, g, b, a);
    }
}

void blendStretch(SDL_Surface* target, const SDL_Rect& clip, const SDL_Surface* picture, const SDL_Rect& from,
                  const SDL_Rect& to, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    blendStretch(target, clip, clip, picture, from, to, r, g, b, a);
}

void blendStretch(SDL_Surface* target, const SDL_Rect& clip, const SDL_Rect& window, const SDL_Surface* picture,
                  const SDL_Rect& from, const SDL_Rect& to, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) return;
    // The target rectangle cut to the clip moves the source edges in proportion, in doubles, and
    // both are rounded to whole pixels afterwards.
    const double scaleW = static_cast<double>(to.w) / from.w, scaleH = static_cast<double>(to.h) / from.h;
    double sx0 = from.x, sy0 = from.y, sx1 = from.x + from.w, sy1 = from.y + from.h;
    double dx0 = to.x, dy0 = to.y, dx1 = dx0 + to.w, dy1 = dy0 + to.h;
    cutToClip(sx0, sx1, dx0, dx1, clip.x, clip.w, scaleW);
    cutToClip(sy0, sy1, dy0, dy1, clip.y, clip.h, scaleH);
    SDL_Rect src{static_cast<int>(std::round(sx0)), static_cast<int>(std::round(sy0)),
                 static_cast<int>(std::round(sx1 - sx0)), static_cast<int>(std::round(sy1 - sy0))};
    SDL_Rect dst{static_cast<int>(std::round(dx0)), static_cast<int>(std::round(dy0)),
                 static_cast<int>(std::round(dx1 - dx0)), static_cast<int>(std::round(dy1 - dy0))};
    const SDL_Rect bounds{0, 0, picture->w, picture->h};
    if (!SDL_IntersectRect(&bounds, &src, &src) || !SDL_IntersectRect(&clip, &dst, &dst)) return;
    // Nearest pixel in 16.16 steps from half a step in, counted from the cut target's corner; only
    // the part inside the window is written.
    const uint32_t incX = (static_cast<uint32_t>(src.w) << 16) / static_cast<uint32_t>(dst.w);
    const uint32_t incY = (static_cast<uint32_t>(src.h) << 16) / static_cast<uint32_t>(dst.h);
    SDL_Rect part;
    if (!SDL_IntersectRect(&window, &dst, &part)) return;
    const int skipX = part.x - dst.x, skipY = part.y - dst.y;
    thread_local std::vector<int> columns;
    thread_local std::vector<uint32_t> picked;
    columns.resize(static_cast<size_t>(part.w));
    picked.resize(static_cast<size_t>(part.w));
    uint32_t posX = incX / 2 + incX * static_cast<uint32_t>(skipX);
    for (size_t x = 0; x < columns.size(); ++x, posX += incX) columns[x] = src.x + static_cast<int>(posX >> 16);
    const size_t rowBytes = static_cast<size_t>(part.w) * 4;
    uint32_t posY = incY / 2 + incY * static_cast<uint32_t>(skipY);
    int lastSourceRow = -1;
    bool lastRowCovers = false;  // whether the row drawn last was the picture's alone, whatever lay beneath
    auto* out = static_cast<uint8_t*>(target->pixels) + static_cast<size_t>(part.y) * target->pitch +
                static_cast<size_t>(part.x) * 4;
    for (int y = 0; y < part.h; ++y, out += target->pitch, posY += incY) {
        const int sourceRow = src.y + static_cast<int>(posY >> 16);
        auto* row = reinterpret_cast<uint32_t*>(out);
        // A stretched picture repeats its rows: an opaque one at full alpha comes out the same again.
        if (sourceRow == lastSourceRow && lastRowCovers) {
            std::memcpy(row, out - target->pitch, rowBytes);
            continue;
        }
        const auto* in = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(picture->pixels) +
                                                           static_cast<size_t>(sourceRow) * picture->pitch);
        uint32_t alphas = 0xff;
        for (size_t x = 0; x < picked.size(); ++x) {
            picked[x] = in[columns[x]];
            alphas &= picked[x] >> 24;
        }
        blendRowTinted(picked.data(), row, part.w, r, g, b, a);
        lastSourceRow = sourceRow;
        lastRowCovers = a == 255 && alphas == 0xff;
    }
}

}  // namespace engine
