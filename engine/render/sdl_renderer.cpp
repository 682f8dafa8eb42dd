/*
 * Carries out the drawing interface on an SDL renderer, for a window or an offscreen surface. In a
 * recorded frame, calls become commands with their clip and pixel reach; ending the frame drops
 * what an opaque cover hides, compares the rest with the previous frame and draws just the damaged
 * parts. Outside recording, calls draw at once through the same routines. Those routines choose
 * between blending straight into the target's pixels, reusing a prepared copy and asking SDL. Clip
 * region and damage window are both lists of disjoint rectangles, and beginFrame must reset them
 * before a frame's first call.
 */
#include "engine/render/sdl_renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "engine/base/log.h"
#include "engine/render/pixel_blend.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2. Edges left of or above the
// target therefore round in the same direction as those on it.
float roundPx(float v) { return std::floor(v + 0.5f); }

// Copies made ahead: at most this many bytes of them, none wider or taller than a side, each kept
// while it was drawn within the last frames.
constexpr size_t kPreparedBudget = 64u << 20;
constexpr int kMaxCanvasSide = 4096;
constexpr uint64_t kKeepFrames = 60;
constexpr int kCanvasMargin = 3;  // clear pixels round a turned copy, for SDL's rounding of its box
constexpr double kPlainStretch = -1000.0;    // the angle of a copy key that is not turned

uint32_t formatOf(SDL_Texture* t) {
    uint32_t format = SDL_PIXELFORMAT_ARGB8888;
    // If the query fails, the ARGB8888 set above stands.
    SDL_QueryTexture(t, &format, nullptr, nullptr, nullptr);
    return format;
}

SDL_Color sdlColor(Color4B c) { return {c.r, c.g, c.b, c.a}; }

// Rectangles that merely touch give the default empty Rect, so callers test the result with
// isEmpty.
Rect intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    float x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

bool isEmpty(const Rect& r) { return r.size.width <= 0 || r.size.height <= 0; }

bool contains(const Rect& outer, const Rect& inner) {
    return outer.minX() <= inner.minX() && outer.minY() <= inner.minY() && outer.maxX() >= inner.maxX() &&
           outer.maxY() >= inner.maxY();
}

// The box round both (either alone when the other is empty).
Rect unite(const Rect& a, const Rect& b) {
    // Skipping empties lets a loop start from a default Rect without its (0, 0) corner being drawn
    // into the box.
    if (isEmpty(a)) return b;
    if (isEmpty(b)) return a;
    float x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    float x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

// Exact comparison: a difference in the last bit counts as a change and costs a redraw rather than
// leaving an old picture standing.
bool sameTransform(const AffineTransform& a, const AffineTransform& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

bool sameVertex(const Vertex& a, const Vertex& b) {
    return a.position == b.position && a.color == b.color && a.texCoord == b.texCoord;
}

// The parts of `outer` outside `hole`: at most four bands.
void subtract(const Rect& outer, const Rect& hole, std::vector<Rect>& out) {
    Rect h = intersect(outer, hole);
    if (isEmpty(h)) {
        out.push_back(outer);
        return;
    }
    // The bands do not overlap: the upper and lower ones take the full width, the side ones just
    // the hole's height. Cutting (20, 30, 40, 10) out of a 100 by 100 square leaves 100x30,
    // 100x60, 20x10 and 40x10, which is 9600 of 10000 pixels.
    Rect bands[4] = {
        {outer.minX(), outer.minY(), outer.size.width, h.minY() - outer.minY()},  // above
        {outer.minX(), h.maxY(), outer.size.width, outer.maxY() - h.maxY()},      // below
        {outer.minX(), h.minY(), h.minX() - outer.minX(), h.size.height},         // left
        {h.maxX(), h.minY(), outer.maxX() - h.maxX(), h.size.height},             // right
    };
    for (auto& b : bands)
        if (!isEmpty(b)) out.push_back(b);
}

// Truncates, so it expects coordinates that are already whole, as pixelBounds and noteReach
// produce them.
SDL_Rect toSdl(const Rect& r) {
    return {static_cast<int>(r.origin.x), static_cast<int>(r.origin.y), static_cast<int>(r.size.width),
            static_cast<int>(r.size.height)};
}

// The stored (texture) rectangle of a region, in whole pixels.
SDL_Rect storedRect(const TextureRegion& region) {
    const Rect& r = region.rect;
    int x = static_cast<int>(roundPx(r.origin.x)), y = static_cast<int>(roundPx(r.origin.y));
    // Both ends are rounded and then subtracted, so neighbouring regions share an edge: from 10.4
    // with width 5.2 the region spans 10 to 16, and one starting at 15.6 begins at 16.
    int w = static_cast<int>(roundPx(r.origin.x + r.size.width)) - static_cast<int>(roundPx(r.origin.x));
    int h = static_cast<int>(roundPx(r.origin.y + r.size.height)) - static_cast<int>(roundPx(r.origin.y));
    // The region's size is that of the upright picture, so a turned one takes its height across
    // and its width down.
    if (region.rotated) {
        w = static_cast<int>(roundPx(r.origin.x + r.size.height)) - x;
        h = static_cast<int>(roundPx(r.origin.y + r.size.width)) - y;
    }
    return {x, y, w, h};
}
}  // namespace

Color4B FrameImage::at(int x, int y) const {
    // Outside the image the alpha is 0, inside it is 255, so a caller can tell the two apart.
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2], 255};
}

bool FrameImage::savePng(const std::string& path) const {
    if (width <= 0 || height <= 0) return false;
    // The surface borrows the image's bytes, so `rgb` must outlive it, and freeing the surface
    // leaves them in place. Rows are packed with no padding, hence the pitch of width * 3.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgb.data()), width, height, 24, width * 3,
                                                        SDL_PIXELFORMAT_RGB24);
    bool ok = s && IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) logError("screenshot: cannot write " + path + ": " + SDL_GetError());
    SDL_FreeSurface(s);
    return ok;
}

// ---------------------------------------------------------------- renderer

SdlRenderer::SdlRenderer(SDL_Renderer* target, bool presents, SDL_Surface* pixels)
    : sdl_(target), presents_(presents), givenPixels_(pixels) {
    // The size must be known first, because the region below is built from it.
    refreshOutputSize();
    region_ = {{0, 0, static_cast<float>(width_), static_cast<float>(height_)}};
    window_ = region_;
}

SdlRenderer::~SdlRenderer() { sweepUploads(true); }

// Cuts a clip by the window and calls `draw` for each part left. During a replay the window is the
// damage; otherwise it is the whole target, so the same drawing code serves both.
template <class F>
void SdlRenderer::inWindow(const Rect& clip, F&& draw) const {
    if (isEmpty(clip)) return;
    for (const Rect& w : window_)
        if (const Rect part = intersect(clip, w); !isEmpty(part)) draw(part);
}

size_t SdlRenderer::OpaqueKeyHash::operator()(const OpaqueKey& k) const {
    size_t h = std::hash<uint64_t>()(k.texture);
    // Multiplying before each xor makes the order of the fields count, so a 10 by 20 region and a
    // 20 by 10 one do not fall together just by holding the same numbers.
    for (int v : {k.x, k.y, k.w, k.h}) h = h * 1000003u ^ std::hash<int>()(v);
    return h;
}

size_t SdlRenderer::CopyKeyHash::operator()(const CopyKey& k) const {
    size_t h = std::hash<uint64_t>()(k.texture);
    for (int v : {k.sx, k.sy, k.sw, k.sh, k.w, k.h, k.flip}) h = h * 1000003u ^ std::hash<int>()(v);
    return h * 1000003u ^ std::hash<double>()(k.angle);
}

void SdlRenderer::setSdlOnly(bool sdlOnly) {
    sdlOnly_ = sdlOnly;
    // The next frame may be drawn by another route with other rounding, so it is not compared with
    // the one before.
    lastValid_ = false;
    if (sdlOnly) dropPrepared(true);
}

void SdlRenderer::setDamageTracking(bool on) {
    damageTracking_ = on;
    lastValid_ = false;
}

size_t SdlRenderer::preparedCopyCount() const {
    size_t n = 0;
    // Entries seen once have no canvas yet and are not counted.
    for (const auto& [key, copy] : prepared_) n += copy.canvas ? 1 : 0;
    return n;
}

void SdlRenderer::dropPrepared(bool all) {
    for (auto it = prepared_.begin(); it != prepared_.end();) {
        Prepared& p = it->second;
        // An entry last drawn in frame 100 survives through frame 160 and goes at 161. One whose
        // texture has died goes at once.
        if (all || p.source.expired() || p.lastFrame + kKeepFrames < frame_) {
            if (p.canvas) {
                SDL_DestroyTexture(p.canvas);
                SDL_FreeSurface(p.pixels);
                // Gives back what preparedCopy charged: four bytes a pixel for the canvas and four
                // for the read-back. The charge is the same when the read-back failed, so both
                // places must keep the same formula or the budget drifts.
                preparedBytes_ -= static_cast<size_t>(p.width) * p.height * 8;
            }
            it = prepared_.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns a ready copy, or null when the caller has to draw for itself. A key first seen in frame
// 10 just leaves an entry; drawn again in frame 10 or 11 it gets its canvas, but after a gap, say
// in frame 13, the wait starts over. `draw` must paint the copy into the canvas, which is the
// render target while it runs.
template <class F>
SdlRenderer::Prepared* SdlRenderer::preparedCopy(SDL_Texture* texture, const Texture& source,
                                                       const CopyKey& key, int canvasW, int canvasH,
                                                       uint32_t format, F&& draw) {
    if (sdlOnly_ || canvasW <= 0 || canvasH <= 0 || canvasW > kMaxCanvasSide || canvasH > kMaxCanvasSide)
        return nullptr;
    auto [it, fresh] = prepared_.try_emplace(key);
    Prepared& p = it->second;
    const uint64_t last = p.lastFrame;
    // Noted before the early returns, so that a refused copy still counts as drawn in this frame.
    p.lastFrame = frame_;
    if (fresh) {
        // A copy seen once may be a size passing by in an animation: SDL draws it.
        p.source = source.weak_from_this();
        return nullptr;
    }
    if (p.canvas) return &p;
    const size_t bytes = static_cast<size_t>(canvasW) * canvasH * 8;  // the canvas and its pixels read back
    // A copy over the budget is refused, and older ones are not pushed out to make room; space
    // returns as dropPrepared removes entries.
    if (last + 1 < frame_ || preparedBytes_ + bytes > kPreparedBudget) return nullptr;
    SDL_Texture* canvas = SDL_CreateTexture(sdl_, format, SDL_TEXTUREACCESS_TARGET, canvasW, canvasH);
    if (!canvas) return nullptr;
    // The failures up to here come before the texture's modulation is touched, so the tint set by
    // the caller still holds for its own draw.
    if (SDL_SetRenderTarget(sdl_, canvas) != 0) {
        SDL_DestroyTexture(canvas);
        return nullptr;
    }
    // SDL's own copy with nothing blended or modulated yet: what it would blit at every draw.
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    // Clear pixels, so whatever the copy leaves bare in the canvas stays transparent when blended
    // later.
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
    SDL_RenderClear(sdl_);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    // Neutral colours keep one canvas usable for different tints, which drawPrepared applies. The
    // texture is left like this because both drawTextureNow and drawTrianglesNow set the
    // modulation again before using it.
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    draw();
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormat(0, canvasW, canvasH, 32, SDL_PIXELFORMAT_ARGB8888);
    // Pixels are read back for ARGB8888 canvases alone. Without them the canvas remains usable,
    // but drawPrepared has to go through SDL.
    if (pixels && (format != SDL_PIXELFORMAT_ARGB8888 ||
                   SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels->pixels, pixels->pitch) != 0)) {
        SDL_FreeSurface(pixels);
        pixels = nullptr;
    }
    SDL_SetRenderTarget(sdl_, nullptr);
    // No real clip equals this value, so the next applyClip sets SDL's clip afresh after the
    // change of target.
    appliedClip_ = {-1, -1, -1, -1};
    SDL_SetTextureBlendMode(canvas, SDL_BLENDMODE_BLEND);
    p.canvas = canvas;
    p.pixels = pixels;
    p.width = canvasW;
    p.height = canvasH;
    preparedBytes_ += bytes;
    return &p;
}

void SdlRenderer::drawPrepared(const Prepared& copy, int x, int y, Color4B tint) {
    const SDL_Rect all{0, 0, copy.width, copy.height}, to{x + copy.offsetX, y + copy.offsetY, copy.width, copy.height};
    // Blending the read-back pixels is tried first; it declines when there are no target pixels to
    // write to, and the canvas is then copied by SDL with the same tint.
    if (copy.pixels && blendDirect(copy.pixels, all, to, tint)) return;
    SDL_SetTextureColorMod(copy.canvas, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(copy.canvas, tint.a);
    SDL_Rect at{x + copy.offsetX, y + copy.offsetY, copy.width, copy.height};
    clipped(at, [&] { SDL_RenderCopy(sdl_, copy.canvas, nullptr, &at); });
}

void SdlRenderer::turnedCopy(SDL_Texture* texture, const Texture& source, const SDL_Rect& src, const SDL_FRect& dst,
                             double angle, int flip, Color4B tint) {
    auto sdlFlip = static_cast<SDL_RendererFlip>(flip);
    // SDL turns and flips through fresh surfaces at every draw. Its corner is the truncated one.
    const int x = static_cast<int>(dst.x), y = static_cast<int>(dst.y);
    const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    // Less than a whole pixel in either direction makes no canvas and goes to SDL as it is.
    if (w > 0 && h > 0) {
        // The canvas holds the turned box with a clear margin; the copy's corner sits centred on it.
        const double turn = angle * std::numbers::pi / 180.0;
        const double c = std::abs(std::cos(turn)), s = std::abs(std::sin(turn));
        // Size of the turned box, rounded up. A 40 by 20 copy at 30 degrees needs 44.64 by 37.32,
        // so 45 by 38, and 51 by 44 with the margins.
        const int cw = static_cast<int>(std::ceil(w * c + h * s)) + 2 * kCanvasMargin;
        const int ch = static_cast<int>(std::ceil(w * s + h * c)) + 2 * kCanvasMargin;
        // In that example the corner sits at (5, 12). It can be negative for a long copy turned
        // upright; the copy turns about its centre, so the turned box still lands inside the
        // canvas.
        const int px = (cw - w) / 2, py = (ch - h) / 2;
        CopyKey key{source.id(), src.x, src.y, src.w, src.h, w, h, angle, flip};
        Prepared* copy = preparedCopy(texture, source, key, cw, ch, SDL_PIXELFORMAT_ARGB8888, [&] {
            SDL_FRect at{static_cast<float>(px), static_cast<float>(py), dst.w, dst.h};
            SDL_RenderCopyExF(sdl_, texture, &src, &at, angle, nullptr, sdlFlip);
        });
        if (copy) {
            // Undoes the placement inside the canvas, so that the unturned corner falls on (x, y)
            // again.
            copy->offsetX = -px;
            copy->offsetY = -py;
            drawPrepared(*copy, x, y, tint);
            return;
        }
    }
    clipped([&] { SDL_RenderCopyExF(sdl_, texture, &src, &dst, angle, nullptr, sdlFlip); });
}

void SdlRenderer::refreshOutputSize() {
    int w = 0, h = 0;
    if (sdl_) SDL_GetRendererOutputSize(sdl_, &w, &h);
    width_ = w;
    height_ = h;
    // The design height fills the output height: 720 design units on 1440 pixels give 2. The width
    // plays no part, and without either height the scale is 1.
    scale_ = designHeight_ > 0 && h > 0 ? static_cast<float>(h) / designHeight_ : 1.0f;
}

void SdlRenderer::beginFrame() {
    refreshOutputSize();
    clipStack_.clear();
    region_ = {{0, 0, static_cast<float>(width_), static_cast<float>(height_)}};
    window_ = damage_ = region_;
    appliedClip_ = {-1, -1, -1, -1};
    drawCalls_ = 0;
    occluded_ = 0;
    cutFills_ = 0;
    SDL_Surface* pixels = givenPixels_;
    // Asked for in every frame, because SDL replaces a window's surface when the window is
    // resized.
    if (!pixels && presents_ && sdl_) pixels = SDL_GetWindowSurface(SDL_RenderGetWindow(sdl_));
    // Direct blending needs a surface of a supported format whose size equals the renderer's
    // output; otherwise pixels_ is null and the drawing goes through SDL.
    pixels_ = blendableTarget(pixels) && pixels->w == width_ && pixels->h == height_ ? pixels : nullptr;
    commands_.clear();
    vertices_.clear();
    covered_ = false;
    clips_.clear();
    clipNoted_ = false;
    // Holding the calls back is tied to occlusion: with it off they draw as they arrive and
    // endFrame has nothing to replay.
    inFrame_ = occlusion_;
    if (!inFrame_) {
        lastValid_ = false;  // drawn as the calls come: nothing to compare the next frame with
        clearTarget();       // else at the end, unless a cover hides it too
    }
}

void SdlRenderer::clearTarget() {
    SDL_RenderSetClipRect(sdl_, nullptr);
    appliedClip_ = {-1, -1, -1, -1};
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl_, clear_.r, clear_.g, clear_.b, clear_.a);
    SDL_RenderClear(sdl_);
}

// ---------------------------------------------------------------- the frame's calls held

bool SdlRenderer::regionOpaque(const Texture& texture, const SDL_Rect& src) {
    if (texture.fullyOpaque()) return true;
    // The cache is emptied whole when it grows past its limit; the answers are simply worked out
    // again.
    if (opaqueRegions_.size() > kMaxOpaqueRegions) opaqueRegions_.clear();
    const OpaqueKey key{texture.id(), src.x, src.y, src.w, src.h};
    auto [it, fresh] = opaqueRegions_.try_emplace(key, false);
    if (!fresh) return it->second;
    const SDL_Surface* s = texture.surface();
    // A missing surface or one that needs locking counts as not opaque, which merely loses a
    // saving.
    bool opaque = s && s->pixels && !SDL_MUSTLOCK(s);
    for (int y = src.y; opaque && y < src.y + src.h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                            static_cast<size_t>(y) * s->pitch);
        // Alpha is the top byte of each 32-bit pixel, and the scan ends at the first one that is
        // not 255. No bounds are checked here: `src` must lie within the texture, as opaqueCopyBox
        // makes sure.
        for (int x = src.x; opaque && x < src.x + src.w; ++x) opaque = (row[x] >> 24) == 0xffu;
    }
    it->second = opaque;
    return opaque;
}

Rect SdlRenderer::opaqueFillBox(const Rect& rect, const AffineTransform& transform, Color4B color) const {
    if (color.a != 255) return {};
    const AffineTransform m = toPixels(transform);
    // The tolerance grows with the transform: at scale 2 the terms add up to 4, so skews below
    // 0.00004 count as none.
    const float eps = 1e-5f * (std::abs(m.a) + std::abs(m.b) + std::abs(m.c) + std::abs(m.d));
    if (std::abs(m.b) > eps || std::abs(m.c) > eps) return {};
    return pixelBounds(rect, transform);
}

Rect SdlRenderer::opaqueCopyBox(const Texture& texture, const TextureRegion& region, const Rect& dest,
                                const AffineTransform& transform, Color4B tint, bool& stretched) {
    // An empty box means that nothing can be promised about what lies beneath, which is the answer
    // for each case not proved opaque.
    if (tint.a != 255 || region.rotated) return {};
    // Upright and unflipped: y points down on the target, so design's up gives d < 0.
    const AffineTransform m = toPixels(transform);
    const float eps = 1e-5f * (std::abs(m.a) + std::abs(m.b) + std::abs(m.c) + std::abs(m.d));
    if (std::abs(m.b) > eps || std::abs(m.c) > eps || m.a <= 0 || m.d >= 0) return {};
    const SDL_Rect src = storedRect(region);
    if (src.w <= 0 || src.h <= 0 || src.x < 0 || src.y < 0 || src.x + src.w > texture.width() ||
        src.y + src.h > texture.height())
        return {};
    const Rect box = pixelBounds(dest, transform);
    // Comes before regionOpaque, which may read every pixel of the region, so small copies do not
    // pay for a scan.
    if (static_cast<int>(box.size.width) * static_cast<int>(box.size.height) < kMinHidingArea) return {};
    if (!regionOpaque(texture, src)) return {};
    stretched = static_cast<int>(box.size.width) != src.w || static_cast<int>(box.size.height) != src.h;
    if (!stretched) return box;
    // A stretched copy is trusted a pixel in from its edges, for the rounding of its first and last steps.
    return {box.minX() + 1, box.minY() + 1, box.size.width - 2, box.size.height - 2};
}

void SdlRenderer::noteOpaqueBox(const Rect& box, bool stretched, Command& command) {
    if (isEmpty(box) || region_.size() != 1 || width_ <= 0 || height_ <= 0) return;  // a clip of parts: left alone
    const Rect& clip = region_.front();
    const Rect target{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
    const bool clipIsTarget = contains(clip, target);
    // A stretch cut by a clip rounds its cut source anew: only one the clip leaves whole is trusted.
    if (stretched && !clipIsTarget && !contains(clip, box)) return;
    if (clipIsTarget && contains(box, target)) {
        // This is the index the command will get, so the box must be noted before the command is
        // pushed. A later full cover overwrites an earlier one, which leaves the last as the start
        // of the visible frame.
        cover_ = commands_.size();
        covered_ = true;
    }
    // Where the clip cuts the draw it hides nothing, so just the overlap is kept.
    command.hides = intersect(box, clip);
}

// What the later opaque draws hide of each fill before them, found from the last call back.
void SdlRenderer::findHiddenParts(size_t from) {
    std::vector<Rect> later;
    // Going backwards, `later` holds the boxes of the calls after this one. A call's own box is
    // added after its holes are taken, so it does not hide itself.
    for (size_t i = commands_.size(); i-- > from;) {
        Command& c = commands_[i];
        if (c.kind == Command::Kind::Fill && !later.empty()) {
            const Rect box = pixelBounds(c.rect, c.transform);
            for (const Rect& h : later)
                if (!isEmpty(intersect(h, box))) c.holes.push_back(h);
        }
        // The cap on boxes bounds the cutting work per fill. A box left out costs some overdraw
        // and changes no pixel.
        if (!isEmpty(c.hides) && later.size() < kMaxHoles &&
            c.hides.size.width * c.hides.size.height >= static_cast<float>(kMinHidingArea))
            later.push_back(c.hides);
    }
}

void SdlRenderer::replay() {
    // The clips were followed once while recording. They are run again from the whole target, so
    // that region_ is right for each command in turn.
    clipStack_.clear();
    const Rect all{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
    region_ = {all};
    const size_t from = covered_ ? cover_ : 0;
    findHiddenParts(from);
    // The order matters: damageSince needs this frame's list complete and last_ still holding the
    // previous frame.
    collectDrawn(from, now_);
    window_ = damageSince(last_, now_);
    // With a cover there is no clear at all, since the first drawn call paints the whole target.
    if (!covered_ && window_ == Region{all}) {
        clearTarget();
    } else if (!covered_) {
        // The clear of the damage alone: the same pixels as SDL's clear of the whole target there.
        SDL_RenderSetClipRect(sdl_, nullptr);
        appliedClip_ = {-1, -1, -1, -1};
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(sdl_, clear_.r, clear_.g, clear_.b, clear_.a);
        for (const Rect& w : window_) {
            const SDL_Rect r = toSdl(w);
            SDL_RenderFillRect(sdl_, &r);
        }
    }
    auto inDamage = [&](const Rect& reach) {
        return std::any_of(window_.begin(), window_.end(), [&](const Rect& w) { return !isEmpty(intersect(reach, w)); });
    };
    // Starts at 0 rather than at the cover, because clips pushed before it may still be open for
    // the calls after it.
    for (size_t i = 0; i < commands_.size(); ++i) {
        const Command& c = commands_[i];
        switch (c.kind) {
            case Command::Kind::PushClip: pushClipNow(c.rect, c.transform, c.inverted); break;
            case Command::Kind::PopClip: popClipNow(); break;
            default:
                if (i < from) {
                    ++occluded_;
                } else if (!inDamage(c.reach)) {
                    // the target still holds what it draws there
                } else if (c.kind == Command::Kind::Texture) {
                    drawTextureNow(*c.texture, c.region, c.rect, c.transform, c.color);
                } else if (c.kind == Command::Kind::Triangles) {
                    drawTrianglesNow(c.texture.get(), vertices_.data() + c.first, c.count, c.transform);
                } else {
                    fillRectNow(c.rect, c.transform, c.color, c.holes);
                }
        }
    }
    // damage_ keeps what was redrawn, and the window opens to the whole target again for draws
    // made outside a replay.
    damage_.swap(window_);
    window_ = {all};
    // This frame becomes the one to compare with, and the old lists are kept for refilling.
    std::swap(last_, now_);
    // A frame is kept for comparing only where the renderer's own loops draw: its cut stretches are exact.
    lastValid_ = damageTracking_ && pixels_ && !sdlOnly_;
    commands_.clear();
    vertices_.clear();
    covered_ = false;
}

void SdlRenderer::collectDrawn(size_t from, DrawnFrame& frame) const {
    frame.calls.clear();
    for (size_t i = from; i < commands_.size(); ++i) {
        const Command& c = commands_[i];
        // Clips need no entry of their own: each draw carries the index of the region it was
        // recorded under.
        if (c.kind == Command::Kind::PushClip || c.kind == Command::Kind::PopClip) continue;
        // Textures are noted by id, so a remembered frame does not keep them alive.
        frame.calls.push_back({c.kind, c.texture ? c.texture->id() : 0, c.region, c.rect, c.transform, c.color, c.clip,
                               c.first, c.count, c.reach, c.cutsExactly});
    }
    frame.clips = clips_;
    frame.vertices = vertices_;
    frame.covered = covered_;
    frame.clear = clear_;
    frame.width = width_;
    frame.height = height_;
    frame.scale = scale_;
    frame.pixels = pixels_;
}

// Clip indices belong to their own frame, so the regions they point to are compared, not the
// numbers. Triangles are matched by count and vertices, while the other kinds go by rectangle and
// texture region.
bool SdlRenderer::sameDraw(const Drawn& a, const DrawnFrame& fa, const Drawn& b, const DrawnFrame& fb) const {
    if (a.kind != b.kind || a.texture != b.texture || a.color != b.color || !sameTransform(a.transform, b.transform) ||
        fa.clips[a.clip] != fb.clips[b.clip])
        return false;
    if (a.kind == Command::Kind::Triangles)
        return a.count == b.count && std::equal(fa.vertices.begin() + static_cast<std::ptrdiff_t>(a.first),
                                                fa.vertices.begin() + static_cast<std::ptrdiff_t>(a.first + a.count),
                                                fb.vertices.begin() + static_cast<std::ptrdiff_t>(b.first), sameVertex);
    return a.rect == b.rect && a.region.rect == b.region.rect && a.region.rotated == b.region.rotated;
}

SdlRenderer::Region SdlRenderer::damageSince(const DrawnFrame& last, const DrawnFrame& now) const {
    // Without a comparable last frame, that is after a change of size, scale, pixels, cover or
    // clear colour, everything is damage.
    const Region all{{0, 0, static_cast<float>(width_), static_cast<float>(height_)}};
    if (!lastValid_ || !damageTracking_ || sdlOnly_ || !pixels_ || last.pixels != pixels_ || last.width != width_ ||
        last.height != height_ || last.scale != scale_ || last.covered != now.covered ||
        (!now.covered && last.clear != now.clear))
        return all;
    // The calls alike at both ends draw the same pixels wherever the ones between them do not reach.
    const size_t n = now.calls.size(), m = last.calls.size();
    // For A B C D followed by A X C D, the head is 1 and the tail 2, so just B and X are left to
    // cause damage. The tail is limited to what the head has not taken, so no call is counted
    // twice.
    size_t head = 0, tail = 0;
    while (head < n && head < m && sameDraw(now.calls[head], now, last.calls[head], last)) ++head;
    while (tail < n - head && tail < m - head &&
           sameDraw(now.calls[n - 1 - tail], now, last.calls[m - 1 - tail], last))
        ++tail;
    Region damage;
    // Adds what of `reach` the damage lacks. Past a count of parts the damage becomes the box round them.
    auto add = [&damage](const Rect& reach) {
        // New damage is cut by what is already there, which keeps the parts disjoint. Were they to
        // overlap, a translucent draw would be blended twice in the overlap.
        std::vector<Rect> pieces{reach};
        for (const Rect& d : damage) {
            std::vector<Rect> left;
            for (const Rect& p : pieces) subtract(p, d, left);
            pieces.swap(left);
        }
        std::erase_if(pieces, isEmpty);
        damage.insert(damage.end(), pieces.begin(), pieces.end());
        if (damage.size() > kMaxDamageParts) {
            Rect box;
            for (const Rect& d : damage) box = unite(box, d);
            damage = {box};
        }
    };
    for (size_t i = head; i < n - tail; ++i) add(now.calls[i].reach);
    // The old calls count as well: where one has vanished or moved away, what lies under it must
    // be drawn again.
    for (size_t i = head; i < m - tail; ++i) add(last.calls[i].reach);
    // A call the damage cuts that would round its cut anew is taken whole into one part, with the
    // parts it meets, which may widen the damage for others.
    auto takeWhole = [&damage](Rect reach) {
        // Taking in a part widens the reach, which may then meet parts already passed over, so the
        // search repeats until none is met.
        for (bool met = true; met;) {
            met = false;
            for (auto it = damage.begin(); it != damage.end();) {
                if (isEmpty(intersect(*it, reach))) {
                    ++it;
                    continue;
                }
                reach = unite(reach, *it);
                it = damage.erase(it);
                met = true;
            }
        }
        damage.push_back(reach);
    };
    // Runs until a pass changes nothing, since a part widened for one call may cut into another
    // that was checked before it. With no damage it does not start.
    for (bool grown = !damage.empty(); grown;) {
        grown = false;
        for (const Drawn& d : now.calls) {
            if (d.cutsExactly) continue;
            bool meets = false, inOnePart = false;
            for (const Rect& r : damage) {
                meets = meets || !isEmpty(intersect(d.reach, r));
                inOnePart = inOnePart || contains(r, d.reach);
            }
            if (meets && !inOnePart) {
                takeWhole(d.reach);
                grown = true;
            }
        }
    }
    return damage;
}

void SdlRenderer::noteReach(Command& command, const Rect& pixelBox, bool cutsExactly) {
    // Calls under the same clip share one stored region; pushClip and popClip clear the flag so
    // that the next draw stores a new one.
    if (!clipNoted_) {
        clips_.push_back(region_);
        clipNoted_ = true;
    }
    command.clip = clips_.size() - 1;
    command.cutsExactly = cutsExactly;
    // Widened for the rounding of edges; much more for turns and triangles, which SDL places itself.
    const float slack = cutsExactly ? 2.0f : 8.0f;
    // Rounded outwards to whole pixels: an exact span from 10.3 to 20.6 becomes 8 to 23. A reach
    // too large costs some redrawing, while one too small would leave old pixels standing.
    Rect box{std::floor(pixelBox.minX() - slack), std::floor(pixelBox.minY() - slack), 0, 0};
    box.size = {std::ceil(pixelBox.maxX() + slack) - box.origin.x, std::ceil(pixelBox.maxY() + slack) - box.origin.y};
    Rect clipBox;
    // One box round the clip's parts is enough here, as the draw itself is still cut by the parts.
    for (const Rect& r : region_) clipBox = unite(clipBox, r);
    command.reach = intersect(box, clipBox);
}

bool SdlRenderer::copyCutsExactly(const Texture& texture, const TextureRegion& region, const Rect& dest,
                                  const AffineTransform& transform) const {
    // Upright and unflipped (see drawTextureNow): copied unscaled, or stretched by the renderer's own loop.
    const AffineTransform m = toPixels(transform);
    const float eps = 1e-5f * (std::abs(m.a) + std::abs(m.b) + std::abs(m.c) + std::abs(m.d));
    if (region.rotated || std::abs(m.b) > eps || std::abs(m.c) > eps || m.a <= 0 || m.d >= 0) return false;
    const SDL_Rect dst = toSdl(pixelBounds(dest, transform)), src = storedRect(region);
    // Unscaled, each target pixel has its own source pixel, so a cut merely shifts the starting
    // point.
    if (dst.w == src.w && dst.h == src.h) return true;
    // These tests follow the choices in drawTextureNow and the bounds checks in stretchDirect. If
    // a route changes there, this answer must change too, or damage may cut through a stretch that
    // then rounds differently.
    const bool crossesEdge = dst.x < 0 || dst.y < 0 || dst.x + dst.w > width_ || dst.y + dst.h > height_;
    return !crossesEdge && pixels_ && !sdlOnly_ && blendablePicture(texture.surface()) && src.x >= 0 && src.y >= 0 &&
           src.w > 0 && src.h > 0 && src.x + src.w <= texture.width() && src.y + src.h <= texture.height();
}

void SdlRenderer::drawTexture(const Texture& texture, const TextureRegion& region, const Rect& dest,
                              const AffineTransform& transform, Color4B tint) {
    if (!recording()) {
        // A draw made outside a recorded frame alters the target unnoticed, so the next frame
        // cannot rely on what it holds.
        lastValid_ = false;
        return drawTextureNow(texture, region, dest, transform, tint);
    }
    if (tint.a == 0 || region_.empty() || dest.size.width <= 0 || dest.size.height <= 0) return;
    if (!reachesClip(dest, transform)) return;
    Command c{Command::Kind::Texture};
    bool stretched = false;
    const Rect opaque = opaqueCopyBox(texture, region, dest, transform, tint, stretched);
    // Must run before the command is pushed, because a cover is remembered as the current number
    // of commands.
    noteOpaqueBox(opaque, stretched, c);
    c.color = tint;
    // Shared ownership keeps the texture alive until the replay, even if the caller lets go of it
    // earlier.
    c.texture = texture.shared_from_this();
    c.region = region;
    c.rect = dest;
    c.transform = transform;
    noteReach(c, toPixels(transform).applyToRect(dest), copyCutsExactly(texture, region, dest, transform));
    commands_.push_back(std::move(c));
}

void SdlRenderer::drawTriangles(const Texture* texture, const Vertex* vertices, size_t count,
                                const AffineTransform& transform) {
    if (!recording()) {
        lastValid_ = false;
        return drawTrianglesNow(texture, vertices, count, transform);
    }
    // A trailing part of a triangle is dropped: 7 vertices count as 6.
    count -= count % 3;
    if (count == 0 || region_.empty()) return;
    Command c{Command::Kind::Triangles};
    if (texture) c.texture = texture->shared_from_this();
    c.transform = transform;
    // An offset rather than a pointer, since vertices_ may move as later calls add to it.
    c.first = vertices_.size();
    c.count = count;
    const AffineTransform m = toPixels(transform);
    Vec2 low = m.apply(vertices[0].position), high = low;
    for (size_t i = 1; i < count; ++i) {
        const Vec2 p = m.apply(vertices[i].position);
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    // Marked as not cut exactly, so the damage takes such a call whole instead of slicing through
    // it.
    noteReach(c, {low.x, low.y, high.x - low.x, high.y - low.y}, false);
    // Copied, because the caller's array may be gone by the replay; drawSegment, for one, passes a
    // local vector.
    vertices_.insert(vertices_.end(), vertices, vertices + count);
    commands_.push_back(std::move(c));
}

void SdlRenderer::fillRect(const Rect& rect, const AffineTransform& transform, Color4B color) {
    if (!recording()) {
        lastValid_ = false;
        return fillRectNow(rect, transform, color);
    }
    if (color.a == 0 || region_.empty() || !reachesClip(rect, transform)) return;
    Command c{Command::Kind::Fill};
    noteOpaqueBox(opaqueFillBox(rect, transform, color), false, c);
    c.color = color;
    c.rect = rect;
    c.transform = transform;
    const AffineTransform m = toPixels(transform);
    const float eps = 1e-5f * (std::abs(m.a) + std::abs(m.b) + std::abs(m.c) + std::abs(m.d));
    // A turned fill is drawn as triangles, so just an upright one can be cut exactly.
    noteReach(c, m.applyToRect(rect), std::abs(m.b) <= eps && std::abs(m.c) <= eps);
    commands_.push_back(std::move(c));
}

// The clip region is followed as the calls come, so that a cover is known when it is drawn.
void SdlRenderer::pushClip(const Rect& rect, const AffineTransform& transform, bool inverted) {
    pushClipNow(rect, transform, inverted);
    clipNoted_ = false;
    if (!recording()) return;
    Command c{Command::Kind::PushClip};
    c.inverted = inverted;
    c.rect = rect;
    c.transform = transform;
    commands_.push_back(std::move(c));
}

void SdlRenderer::popClip() {
    // Asked before the pop changes the stack. An unmatched pop is not recorded, so the replay does
    // not repeat its warning.
    const bool balanced = !clipStack_.empty();
    popClipNow();
    clipNoted_ = false;
    if (recording() && balanced) commands_.push_back(Command{Command::Kind::PopClip});
}

SDL_Surface* SdlRenderer::directPixels() {
    // SDL may hold drawing back in a queue: what it has must land before the pixels are touched.
    if (!pixels_ || sdlOnly_) return nullptr;
    SDL_RenderFlush(sdl_);
    return pixels_;
}

bool SdlRenderer::stretchDirect(const SDL_Surface* picture, const SDL_Rect& from, const SDL_Rect& to, Color4B tint) {
    // Declining comes before any pixel is written, so on false the caller can still draw the
    // picture by another route.
    if (!blendablePicture(picture) || from.x < 0 || from.y < 0 || from.w <= 0 || from.h <= 0 ||
        from.x + from.w > picture->w || from.y + from.h > picture->h)
        return false;
    SDL_Surface* pixels = directPixels();
    if (!pixels) return false;
    for (const Rect& clip : region_) {
        inWindow(clip, [&](const Rect& part) {
            blendStretch(pixels, toSdl(clip), toSdl(part), picture, from, to, tint.r, tint.g, tint.b, tint.a);
            ++drawCalls_;
        });
    }
    return true;
}

bool SdlRenderer::blendDirect(const SDL_Surface* picture, const SDL_Rect& from, const SDL_Rect& to, Color4B tint) {
    // Sizes must be equal, as pixels are copied one to one.
    if (!blendablePicture(picture) || from.x < 0 || from.y < 0 || from.x + from.w > picture->w ||
        from.y + from.h > picture->h || from.w != to.w || from.h != to.h)
        return false;
    SDL_Surface* pixels = directPixels();
    if (!pixels) return false;
    const Rect box{static_cast<float>(to.x), static_cast<float>(to.y), static_cast<float>(to.w),
                   static_cast<float>(to.h)};
    for (const Rect& clip : region_) {
        inWindow(intersect(clip, box), [&](const Rect& part) {
            const SDL_Rect at = toSdl(part);
            // The source start moves along with the cut: a copy placed at x 100 from source x 8,
            // drawn for a part starting at 130, reads from 38.
            blendCopy(pixels, at, picture, from.x + at.x - to.x, from.y + at.y - to.y, tint.r, tint.g, tint.b, tint.a);
            ++drawCalls_;
        });
    }
    return true;
}

void SdlRenderer::endFrame() {
    if (!clipStack_.empty()) logWarning("renderer: a clip was left open at the end of the frame");
    if (inFrame_) {
        // Recording ends before the replay, which goes straight to the drawing routines and then
        // empties the command list.
        inFrame_ = false;
        replay();
    }
    if (presents_)
        SDL_RenderPresent(sdl_);
    else
        SDL_RenderFlush(sdl_);
    // Counted up before the sweep, since the age of a prepared copy is measured against the new
    // number.
    ++frame_;
    dropPrepared(false);
    // A texture that went this frame takes its device copy with it: after a soft restart the old
    // run's pictures are gone by the end of the frame that dropped its scene.
    if (Texture::destroyedCount() != destroyedSeen_) sweepUploads(false);
}

SDL_Texture* SdlRenderer::deviceTexture(const Texture& texture) {
    auto it = uploads_.find(texture.id());
    if (it != uploads_.end()) return it->second.texture;
    SDL_Texture* t = SDL_CreateTextureFromSurface(sdl_, texture.surface());
    // A failure is not remembered, so the next draw of this texture tries again and logs again.
    if (!t) {
        logError("renderer: cannot upload \"" + texture.key() + "\": " + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // The weak reference lets the texture die while its device copy is cached; sweepUploads
    // notices and destroys the copy.
    uploads_[texture.id()] = {t, texture.weak_from_this()};
    return t;
}

void SdlRenderer::sweepUploads(bool all) {
    dropPrepared(all);
    opaqueRegions_.clear();  // keyed by ids that are never used again: cleared with the uploads
    // Remembered so that endFrame sweeps again only after a further texture has been destroyed.
    destroyedSeen_ = Texture::destroyedCount();
    for (auto it = uploads_.begin(); it != uploads_.end();) {
        if (all || it->second.source.expired()) {
            SDL_DestroyTexture(it->second.texture);
            it = uploads_.erase(it);
        } else {
            ++it;
        }
    }
}

AffineTransform SdlRenderer::toPixels(const AffineTransform& t) const {
    // Scales and turns y over, since design space starts at the bottom and pixels at the top. At
    // scale 2 on a 1440 high target, the design point (10, 20) lands on (20, 1400).
    AffineTransform view{scale_, 0, 0, -scale_, 0, static_cast<float>(height_)};
    return view * t;
}

Rect SdlRenderer::pixelBounds(const Rect& rect, const AffineTransform& transform) const {
    Rect b = toPixels(transform).applyToRect(rect);
    // Edges are rounded, not sizes: 10.4 to 20.6 becomes 10 to 21, and a neighbour starting at
    // 20.6 also starts at 21. For a turned rectangle this is its bounding box.
    float x0 = roundPx(b.minX()), y0 = roundPx(b.minY()), x1 = roundPx(b.maxX()), y1 = roundPx(b.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

bool SdlRenderer::reachesClip(const Rect& rect, const AffineTransform& transform) const {
    // Widened by a pixel or two for the rounding of edges, so nothing that SDL would draw is skipped.
    constexpr float kSlack = 2;
    Rect b = toPixels(transform).applyToRect(rect);
    b = {b.minX() - kSlack, b.minY() - kSlack, b.size.width + 2 * kSlack, b.size.height + 2 * kSlack};
    for (const Rect& r : region_)
        if (!isEmpty(intersect(r, b))) return true;
    return false;
}

void SdlRenderer::applyClip(const Rect& r) {
    // Saves a call when the clip is unchanged. Code that touches SDL's clip or target by itself
    // must void appliedClip_, or a needed change would be skipped here.
    if (r == appliedClip_) return;
    appliedClip_ = r;
    if (r.origin.x <= 0 && r.origin.y <= 0 && r.maxX() >= width_ && r.maxY() >= height_) {
        SDL_RenderSetClipRect(sdl_, nullptr);
    } else {
        SDL_Rect c = toSdl(r);
        SDL_RenderSetClipRect(sdl_, &c);
    }
}

// Runs the whole draw once per visible part with SDL's clip set to that part. The parts do not
// overlap, so nothing translucent is blended twice.
template <class F>
void SdlRenderer::clipped(F&& draw) {
    for (const Rect& r : region_) {
        inWindow(r, [&](const Rect& part) {
            applyClip(part);
            draw();
            ++drawCalls_;
        });
    }
}

template <class F>
void SdlRenderer::clipped(const SDL_Rect& bounds, F&& draw) {
    const Rect b{static_cast<float>(bounds.x), static_cast<float>(bounds.y), static_cast<float>(bounds.w),
                 static_cast<float>(bounds.h)};
    for (const Rect& r : region_) {
        inWindow(r, [&](const Rect& part) {
            if (isEmpty(intersect(part, b))) return;  // nothing of it shows there
            applyClip(part);
            draw();
            ++drawCalls_;
        });
    }
}

void SdlRenderer::pushClipNow(const Rect& rect, const AffineTransform& transform, bool inverted) {
    Rect hole = pixelBounds(rect, transform);
    Region next;
    for (const Rect& q : region_) {
        if (inverted) {
            // Cutting a hole may split a part into as many as four, so the region can grow with
            // nested inverted clips.
            subtract(q, hole, next);
        } else if (Rect i = intersect(q, hole); !isEmpty(i)) {
            next.push_back(i);
        }
    }
    // The old region is saved even when the new one is empty; draws then do nothing until the
    // matching pop.
    clipStack_.push_back(std::move(region_));
    region_ = std::move(next);
}

void SdlRenderer::popClipNow() {
    if (clipStack_.empty()) {
        logWarning("renderer: popClip without a clip");
        return;
    }
    region_ = std::move(clipStack_.back());
    clipStack_.pop_back();
}

void SdlRenderer::geometry(SDL_Texture* texture, const SDL_Vertex* v, int count, const int* indices, int indexCount) {
    // Untextured triangles blend with the draw blend mode, which an opaque fill may have turned off.
    if (!texture) SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    clipped([&] { SDL_RenderGeometry(sdl_, texture, v, count, indices, indexCount); });
}

void SdlRenderer::drawTextureNow(const Texture& texture, const TextureRegion& region, const Rect& dest,
                                 const AffineTransform& transform, Color4B tint) {
    if (tint.a == 0 || region_.empty() || dest.size.width <= 0 || dest.size.height <= 0) return;
    if (!reachesClip(dest, transform)) return;  // a row scrolled out of its list costs no more than this
    SDL_Texture* tex = deviceTexture(texture);
    if (!tex) return;
    // Set for each draw, because the texture is shared and the routes below that end in SDL rely
    // on it.
    SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(tex, tint.a);
    SDL_Rect src = storedRect(region);
    AffineTransform m = toPixels(transform);
    float size = std::abs(m.a) + std::abs(m.b) + std::abs(m.c) + std::abs(m.d);
    float eps = 1e-5f * size;

    if (std::abs(m.b) <= eps && std::abs(m.c) <= eps) {
        // Axis-aligned: whole-pixel edges, so pieces that share an edge meet without a seam.
        Rect box = pixelBounds(dest, transform);
        if (isEmpty(box)) return;
        // An upright picture has m.d below zero on the y-down target, so a value above zero is the
        // one that means upside down.
        int flip = (m.a < 0 ? SDL_FLIP_HORIZONTAL : 0) | (m.d > 0 ? SDL_FLIP_VERTICAL : 0);
        if (!region.rotated) {
            SDL_Rect dst = toSdl(box);
            if (flip != 0) {
                SDL_FRect at{box.origin.x, box.origin.y, box.size.width, box.size.height};
                turnedCopy(tex, texture, src, at, 0, flip, tint);
                return;
            }
            // SDL stretches a copy that crosses the target's edge into a fresh surface of its whole size.
            const bool stretched = dst.w != src.w || dst.h != src.h;
            const bool crossesEdge = dst.x < 0 || dst.y < 0 || dst.x + dst.w > width_ || dst.y + dst.h > height_;
            if (stretched && crossesEdge) {
                // The tint is not part of the key, so copies differing just in colour share one
                // canvas.
                CopyKey key{texture.id(), src.x, src.y, src.w, src.h, dst.w, dst.h, kPlainStretch, 0};
                const Prepared* copy = preparedCopy(tex, texture, key, dst.w, dst.h, formatOf(tex), [&] {
                    SDL_Rect at{0, 0, dst.w, dst.h};
                    SDL_RenderCopy(sdl_, tex, &src, &at);
                });
                if (copy) {
                    drawPrepared(*copy, dst.x, dst.y, tint);
                    return;
                }
            }
            // Direct blending comes before SDL's copy. Both helpers return false without drawing
            // when they cannot serve, and the SDL call below then does the work.
            if (!stretched && blendDirect(texture.surface(), src, dst, tint)) return;
            if (stretched && !crossesEdge && stretchDirect(texture.surface(), src, dst, tint)) return;
            clipped(dst, [&] { SDL_RenderCopy(sdl_, tex, &src, &dst); });
            return;
        }
        // Stored turned clockwise: drawn turned back, with the flips swapped to the stored axes.
        float cx = box.midX(), cy = box.midY();
        // Sides are swapped about the same centre, so that the quarter turn back fills the box: 60
        // by 20 centred on (100, 50) becomes (90, 20) with size 20 by 60.
        SDL_FRect dst{cx - box.size.height / 2, cy - box.size.width / 2, box.size.height, box.size.width};
        int storedFlip =
            (flip & SDL_FLIP_HORIZONTAL ? SDL_FLIP_VERTICAL : 0) | (flip & SDL_FLIP_VERTICAL ? SDL_FLIP_HORIZONTAL : 0);
        turnedCopy(tex, texture, src, dst, -90.0, storedFlip, tint);
        return;
    }

    float sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
    // The dot product of the two transformed axes is zero when they are still at right angles, and
    // then one turn, a size and possibly a flip describe the transform.
    if (std::abs(m.a * m.c + m.b * m.d) <= eps * size) {
        // Turned and scaled without shear: a rotated copy about the box's centre.
        bool mirrored = m.a * m.d - m.b * m.c > 0;  // y points down on screen, so a plain turn has det < 0
        // For a mirrored transform the x axis is reversed before its angle is taken, as the flip
        // passed along supplies that reversal. SDL turns clockwise for positive angles, so a node
        // turned 30 degrees counter-clockwise gives -30.
        double angle = (mirrored ? std::atan2(-m.b, -m.a) : std::atan2(m.b, m.a)) * 180.0 / std::numbers::pi;
        Vec2 c = m.apply({dest.midX(), dest.midY()});
        float w = sx * dest.size.width, h = sy * dest.size.height;
        if (!region.rotated) {
            SDL_FRect dst{c.x - w / 2, c.y - h / 2, w, h};
            turnedCopy(tex, texture, src, dst, angle, mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE, tint);
        } else {
            SDL_FRect dst{c.x - h / 2, c.y - w / 2, h, w};
            turnedCopy(tex, texture, src, dst, angle - 90.0, mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE, tint);
        }
        return;
    }

    // Sheared: two textured triangles.
    float tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
    auto corner = [&](Vec2 node, Vec2 fraction) {
        Vec2 p = m.apply(node);
        Vec2 uv = regionPoint(region, fraction);
        return SDL_Vertex{{p.x, p.y}, sdlColor(tint), {uv.x / tw, uv.y / th}};
    };
    // The node's upper edge is paired with fraction 0, the top of the upright picture, and
    // regionPoint sorts out turned storage.
    SDL_Vertex v[4] = {corner({dest.minX(), dest.maxY()}, {0, 0}), corner({dest.maxX(), dest.maxY()}, {1, 0}),
                       corner({dest.minX(), dest.minY()}, {0, 1}), corner({dest.maxX(), dest.minY()}, {1, 1})};
    static const int kQuad[6] = {0, 1, 2, 1, 3, 2};
    geometry(tex, v, 4, kQuad, 6);
}

void SdlRenderer::drawTrianglesNow(const Texture* texture, const Vertex* vertices, size_t count,
                                   const AffineTransform& transform) {
    count -= count % 3;
    if (count == 0 || region_.empty()) return;
    SDL_Texture* tex = texture ? deviceTexture(*texture) : nullptr;
    // A failed upload draws nothing, rather than falling through to untextured triangles.
    if (texture && !tex) return;
    if (tex) {
        // The colours travel in the vertices, so a tint left by an earlier drawTexture is cleared.
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
    }
    // Without a texture the divisor is 1, which keeps the unused coordinates finite.
    float tw = texture ? static_cast<float>(texture->width()) : 1,
          th = texture ? static_cast<float>(texture->height()) : 1;
    AffineTransform m = toPixels(transform);
    scratch_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        Vec2 p = m.apply(vertices[i].position);
        scratch_[i] = {
            {p.x, p.y}, sdlColor(vertices[i].color), {vertices[i].texCoord.x / tw, vertices[i].texCoord.y / th}};
    }
    geometry(tex, scratch_.data(), static_cast<int>(count), nullptr, 0);
}

void SdlRenderer::fillRectNow(const Rect& rect, const AffineTransform& transform, Color4B color,
                              const std::vector<Rect>& holes) {
    if (color.a == 0 || region_.empty() || !reachesClip(rect, transform)) return;
    AffineTransform m = toPixels(transform);
    float eps = 1e-5f * (std::abs(m.a) + std::abs(m.b) + std::abs(m.c) + std::abs(m.d));
    if (std::abs(m.b) <= eps && std::abs(m.c) <= eps) {
        Rect box = pixelBounds(rect, transform);
        if (isEmpty(box)) return;
        // What shows of it: inside the clip and outside what later opaque draws hide.
        std::vector<Rect>& parts = fillParts_;
        parts.clear();
        for (const Rect& clip : region_)
            inWindow(intersect(clip, box), [&](const Rect& part) { parts.push_back(part); });
        // Each hole is cut from what the previous ones left, so the parts stay disjoint and a fill
        // fully hidden ends up with none.
        for (const Rect& hole : holes) {
            std::vector<Rect> left;
            for (const Rect& part : parts) subtract(part, hole, left);
            parts.swap(left);
        }
        cutFills_ += holes.empty() ? 0 : 1;
        if (SDL_Surface* pixels = color.a != 255 ? directPixels() : nullptr) {
            // SDL blends a fill one pixel at a time through its generic macros.
            for (const Rect& part : parts) {
                blendFill(pixels, toSdl(part), color.r, color.g, color.b, color.a);
                ++drawCalls_;
            }
            return;
        }
        SDL_Rect r = toSdl(box);
        // An opaque fill simply overwrites, which gives the same colour as blending at full alpha.
        SDL_SetRenderDrawBlendMode(sdl_, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl_, color.r, color.g, color.b, color.a);
        // The full rectangle is passed each time and SDL's clip narrows it to the part.
        for (const Rect& part : parts) {
            applyClip(part);
            SDL_RenderFillRect(sdl_, &r);
            ++drawCalls_;
        }
        return;
    }
    // A turned fill becomes two triangles. The holes are not cut out here, as the later opaque
    // draws paint over them anyway.
    Vertex v[6] = {{{rect.minX(), rect.minY()}, color, {}}, {{rect.maxX(), rect.minY()}, color, {}},
                   {{rect.maxX(), rect.maxY()}, color, {}}, {{rect.minX(), rect.minY()}, color, {}},
                   {{rect.maxX(), rect.maxY()}, color, {}}, {{rect.minX(), rect.maxY()}, color, {}}};
    drawTrianglesNow(nullptr, v, 6, transform);
}

void SdlRenderer::fillRectNow(const Rect& rect, const AffineTransform& transform, Color4B color) {
    fillRectNow(rect, transform, color, {});
}

FrameImage SdlRenderer::readFrame() const {
    FrameImage image;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    if (w <= 0 || h <= 0) return image;
    image.width = w;
    image.height = h;
    image.rgb.resize(static_cast<size_t>(w) * h * 3);
    // Lifts the clip for the read; the remembered one is voided below so that later draws set
    // theirs again.
    SDL_RenderSetClipRect(sdl_, nullptr);
    if (SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGB24, image.rgb.data(), w * 3) != 0) {
        logError(std::string("renderer: cannot read the frame: ") + SDL_GetError());
        // On failure the image is empty with size 0, which savePng refuses to write.
        image = {};
    }
    appliedClip_ = {-1, -1, -1, -1};
    return image;
}

// ---------------------------------------------------------------- offscreen

OffscreenTarget::OffscreenTarget(int width, int height) : width_(width), height_(height) {
    // No alpha channel: blending into an ARGB target would write alpha into the frame.
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32, SDL_PIXELFORMAT_RGB888);
    // When the surface could not be made, sdl_ stays null and the same branch reports both
    // failures, leaving no renderer behind.
    if (surface_) sdl_ = SDL_CreateSoftwareRenderer(surface_);
    if (!sdl_) {
        logError(std::string("offscreen target: ") + SDL_GetError());
        return;
    }
    // Passing the surface lets frames be blended straight into its pixels; `false` means that
    // endFrame flushes instead of presenting.
    renderer_ = std::make_unique<SdlRenderer>(sdl_, false, surface_);
}

OffscreenTarget::~OffscreenTarget() {
    // The order counts: this renderer destroys textures that belong to sdl_, and sdl_ draws into
    // the surface, so each goes before what it depends on.
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    SDL_FreeSurface(surface_);
}

}  // namespace engine
