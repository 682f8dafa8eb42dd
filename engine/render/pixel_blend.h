#pragma once
// The software target's hottest loops done here rather than by SDL, with SDL's own arithmetic so
// that every pixel comes out as SDL would have made it. The target is 32-bit RGB888 (XRGB).
#include <cstdint>

struct SDL_Surface;
struct SDL_Rect;

namespace engine {

// Whether `surface` is a target these loops draw into.
bool blendableTarget(const SDL_Surface* surface);

// Blends a colour over `rect` (already inside the surface and its clip), as SDL's blended fill
// does: dst = dst * (255 - a) / 255 + c * a / 255 per channel, truncated at each step.
void blendFill(SDL_Surface* target, const SDL_Rect& rect, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

}  // namespace engine
