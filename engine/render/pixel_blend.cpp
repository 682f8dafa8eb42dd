#include "engine/render/pixel_blend.h"

#include <SDL.h>

#include <array>

namespace engine {
namespace {
// SDL's DRAW_MUL: a product of two 8-bit values over 255, truncated.
constexpr unsigned mulDiv255(unsigned a, unsigned b) { return a * b / 255; }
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
    for (int y = 0; y < rect.h; ++y, row += target->pitch) {
        auto* px = reinterpret_cast<uint32_t*>(row);
        for (int x = 0; x < rect.w; ++x) {
            const uint32_t d = px[x];
            px[x] = red[(d >> 16) & 0xff] | green[(d >> 8) & 0xff] | blue[d & 0xff];
        }
    }
}

}  // namespace engine
