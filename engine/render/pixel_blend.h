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

namespace engine {

// Whether `picture` is a 32-bit ARGB surface these loops read.
bool blendablePicture(const SDL_Surface* picture);

// Blends a picture's pixels over `to` unscaled, from (fromX, fromY) of `picture` on, as SDL blits a
// blended texture: untinted with its fast per-pixel-alpha loop, tinted (`r`, `g`, `b` multiply the
// colour, `a` the alpha) with its generic one. `to` lies inside the target and its clip, and the
// source rectangle inside the picture.
void blendCopy(SDL_Surface* target, const SDL_Rect& to, const SDL_Surface* picture, int fromX, int fromY, uint8_t r,
               uint8_t g, uint8_t b, uint8_t a);

}  // namespace engine

namespace engine {

// Blends `from` of a picture stretched over `to`, cut to `clip` (inside the target), as SDL's
// blended scaled blit does: its rounding of the cut source, its nearest-pixel stepping and its
// generic arithmetic. `from` lies inside the picture.
void blendStretch(SDL_Surface* target, const SDL_Rect& clip, const SDL_Surface* picture, const SDL_Rect& from,
                  const SDL_Rect& to, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// The same writing only the pixels inside `window`: each one as the whole stretch cut to `clip` makes it.
void blendStretch(SDL_Surface* target, const SDL_Rect& clip, const SDL_Rect& window, const SDL_Surface* picture,
                  const SDL_Rect& from, const SDL_Rect& to, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

}  // namespace engine
