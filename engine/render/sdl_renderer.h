#pragma once
// The drawing backend over SDL's software renderer, for a window and for an offscreen surface,
// so that a frame has the same pixels in both. Design space (height kept) is scaled to the
// target's height; the visible width follows the target's aspect ratio.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/renderer.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Vertex;
struct SDL_Rect;
struct SDL_FRect;

namespace engine {

// A captured frame: 8-bit RGB pixels, origin top-left.
struct FrameImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Color4B at(int x, int y) const;
    // Writes the image as PNG; false (logged) on failure.
    bool savePng(const std::string& path) const;
};

class SdlRenderer : public Renderer {
public:
    // Draws through an SDL renderer it does not own; `presents` shows each frame (a window).
    // `pixels`, when given, is the surface the renderer draws into, which the renderer's own loops
    // then write too (a window's is looked up at each frame).
    SdlRenderer(SDL_Renderer* target, bool presents, SDL_Surface* pixels = nullptr);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void setDesignHeight(float height) { designHeight_ = height; }
    void setClearColor(Color4B c) { clear_ = c; }
    // Target pixels and design units per pixel (as of the last frame start).
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    float pixelScale() const { return scale_; }
    // The pixel a design point falls on (origin top-left).
    Vec2 designToPixel(Vec2 p) const { return {p.x * scale_, static_cast<float>(height_) - p.y * scale_}; }

    void beginFrame() override;
    void endFrame() override;
    void drawTexture(const Texture& texture, const TextureRegion& region, const Rect& dest,
                     const AffineTransform& transform, Color4B tint) override;
    void drawTriangles(const Texture* texture, const Vertex* vertices, size_t count,
                       const AffineTransform& transform) override;
    void fillRect(const Rect& rect, const AffineTransform& transform, Color4B color) override;
    void pushClip(const Rect& rect, const AffineTransform& transform, bool inverted) override;
    void popClip() override;

    // The target's current pixels.
    FrameImage readFrame() const;
    // Drawing calls handed to SDL since the frame started (tests and statistics).
    uint64_t drawCallsThisFrame() const { return drawCalls_; }
    size_t uploadedTextureCount() const { return uploads_.size(); }

    // Stretched, flipped and turned copies that SDL would make again at every draw are made once,
    // when the same copy comes back, and kept while it is drawn; blended fills and unscaled blended
    // copies go through the renderer's own loops. The pixels are SDL's either way: `sdlOnly` draws
    // everything through SDL itself, so that tests can compare the two.
    void setSdlOnly(bool sdlOnly);
    size_t preparedCopyCount() const;

    // A frame's drawing is held until endFrame, and what lies under its last opaque cover of the
    // whole unclipped target (an opaque fill, or a plain copy of an opaque part of a texture) is never
    // drawn, nor the parts of fills that later opaque draws hide: the pixels are the same either way.
    // Off draws every call as it comes, for comparison (from the next frame on).
    void setOcclusion(bool on) { occlusion_ = on; }
    // On a target the renderer alone draws into, a frame whose held draws differ from the last one's
    // only in some of them is drawn only inside what those draws reach, now or in the last frame
    // (widened to take whole any draw it cuts that would round differently when cut); the target
    // keeps the rest of the last frame. The pixels are the same either way. Off draws every frame whole.
    void setDamageTracking(bool on);
    // The next frame is drawn whole: the target's pixels may have been changed from outside (a window).
    void redrawWhole() { lastValid_ = false; }
    // The target pixels the last frame drew, as disjoint rectangles (none when it was the same as
    // the one before).
    const std::vector<Rect>& damageThisFrame() const { return damage_; }
    // Drawing calls of the last frame left out under such a cover.
    size_t occludedThisFrame() const { return occluded_; }
    // Fills of the last frame drawn only around what later opaque draws hide.
    size_t cutFillsThisFrame() const { return cutFills_; }

private:
    struct Upload {
        SDL_Texture* texture = nullptr;
        std::weak_ptr<const Texture> source;
    };
    // One copy as SDL makes it: a region, the whole-pixel size it is stretched to, and for a turned
    // or flipped copy its angle and flips (angle NaN for a plain stretch).
    struct CopyKey {
        uint64_t texture;
        int sx, sy, sw, sh, w, h;
        double angle;
        int flip;
        bool operator==(const CopyKey&) const = default;
    };
    struct CopyKeyHash {
        size_t operator()(const CopyKey& k) const;
    };
    // A copy made ahead: `canvas` holds SDL's own stretched (and turned) pixels with a clear margin,
    // drawn unscaled with its top-left `offset` away from the copy's whole-pixel corner.
    struct Prepared {
        SDL_Texture* canvas = nullptr;
        SDL_Surface* pixels = nullptr;  // the canvas read back, for the renderer's own loop
        int offsetX = 0, offsetY = 0, width = 0, height = 0;
        uint64_t lastFrame = 0;
        std::weak_ptr<const Texture> source;
    };
    using Region = std::vector<Rect>;  // disjoint pixel rectangles
    // One call of a frame, kept until its end. A textured one holds its texture, which the scene may
    // let go of before the frame ends; triangles keep their corners in `vertices_`.
    struct Command {
        enum class Kind : uint8_t { Texture, Triangles, Fill, PushClip, PopClip };
        explicit Command(Kind k) : kind(k) {}
        Kind kind;
        bool inverted = false;
        Color4B color{};
        std::shared_ptr<const Texture> texture;
        TextureRegion region{};
        Rect rect{};
        AffineTransform transform{};
        size_t first = 0, count = 0;
        Rect hides{};              // target pixels this draw covers with opaque pixels of its own
        std::vector<Rect> holes;   // a fill's parts that later draws hide (found at the frame's end)
        size_t clip = 0;           // the clip region it is drawn under, in `clips_`
        Rect reach{};              // target pixels it may change
        bool cutsExactly = false;  // whether a narrower clip leaves its pixels inside unchanged
    };
    // A drawing call of a frame as the next frame compares it: what it draws, where, and under
    // which clip (textures by id, which is never used again, and whose pixels never change).
    struct Drawn {
        Command::Kind kind;
        uint64_t texture = 0;
        TextureRegion region{};
        Rect rect{};
        AffineTransform transform{};
        Color4B color{};
        size_t clip = 0, first = 0, count = 0;
        Rect reach{};
        bool cutsExactly = false;
    };
    // A frame's drawn calls with the clip regions and corners they refer to.
    struct DrawnFrame {
        std::vector<Drawn> calls;
        std::vector<Region> clips;
        std::vector<Vertex> vertices;
        bool covered = false;
        Color4B clear{};
        int width = 0, height = 0;
        float scale = 0;  // target pixels per design unit, which the calls' transforms are drawn at
        SDL_Surface* pixels = nullptr;
    };
    // A region of a texture: the key of whether all its pixels are opaque.
    struct OpaqueKey {
        uint64_t texture;
        int x, y, w, h;
        bool operator==(const OpaqueKey&) const = default;
    };
    struct OpaqueKeyHash {
        size_t operator()(const OpaqueKey& k) const;
    };
    static constexpr size_t kMaxOpaqueRegions = 8192, kMaxHoles = 16, kMaxDamageParts = 256;
    static constexpr int kMinHidingArea = 64 * 64;  // smaller opaque draws are not worth cutting fills for

    // Whether calls are held for the end of the frame now.
    bool recording() const { return inFrame_; }
    // Whether every pixel of a texture's stored rectangle is opaque (found once per region).
    bool regionOpaque(const Texture& texture, const SDL_Rect& src);
    // The target pixels a draw surely covers with its own opaque pixels, whatever lies beneath
    // (before clipping), or an empty rectangle.
    Rect opaqueFillBox(const Rect& rect, const AffineTransform& transform, Color4B color) const;
    Rect opaqueCopyBox(const Texture& texture, const TextureRegion& region, const Rect& dest,
                       const AffineTransform& transform, Color4B tint, bool& stretched);
    // Keeps what a draw about to be held hides within the clip; one that hides the whole target is
    // the frame's cover so far.
    void noteOpaqueBox(const Rect& box, bool stretched, Command& command);
    void findHiddenParts(size_t from);
    // Draws the held calls from the last cover on, clips all along.
    void replay();
    // Gives a call about to be held its clip region, its reach and whether it cuts exactly.
    void noteReach(Command& command, const Rect& pixelBox, bool cutsExactly);
    bool copyCutsExactly(const Texture& texture, const TextureRegion& region, const Rect& dest,
                         const AffineTransform& transform) const;
    // This frame's drawn calls, from `from` on.
    void collectDrawn(size_t from, DrawnFrame& frame) const;
    bool sameDraw(const Drawn& a, const DrawnFrame& fa, const Drawn& b, const DrawnFrame& fb) const;
    // The target pixels this frame must draw again over the last one (the whole target without a
    // last frame to keep; none when nothing changed).
    Region damageSince(const DrawnFrame& last, const DrawnFrame& now) const;
    // Runs `draw` for each nonempty part of a clip rectangle inside the frame's window.
    template <class F>
    void inWindow(const Rect& clip, F&& draw) const;
    void clearTarget();
    void drawTextureNow(const Texture& texture, const TextureRegion& region, const Rect& dest,
                        const AffineTransform& transform, Color4B tint);
    void drawTrianglesNow(const Texture* texture, const Vertex* vertices, size_t count,
                          const AffineTransform& transform);
    void fillRectNow(const Rect& rect, const AffineTransform& transform, Color4B color);
    // The same leaving out `holes` (target pixels).
    void fillRectNow(const Rect& rect, const AffineTransform& transform, Color4B color,
                     const std::vector<Rect>& holes);
    void pushClipNow(const Rect& rect, const AffineTransform& transform, bool inverted);
    void popClipNow();

    SDL_Texture* deviceTexture(const Texture& texture);
    void sweepUploads(bool all);
    void refreshOutputSize();
    AffineTransform toPixels(const AffineTransform& t) const;
    Rect pixelBounds(const Rect& rect, const AffineTransform& transform) const;
    // Whether a node-space rectangle reaches the clip region at all.
    bool reachesClip(const Rect& rect, const AffineTransform& transform) const;
    // Runs `draw` once per rectangle of the current clip region (not at all when it is empty).
    template <class F>
    void clipped(F&& draw);
    // The same, skipping the rectangles that `bounds` (target pixels) does not reach.
    template <class F>
    void clipped(const SDL_Rect& bounds, F&& draw);
    void applyClip(const Rect& r);
    void geometry(SDL_Texture* texture, const SDL_Vertex* v, int count, const int* indices, int indexCount);
    // The copy made ahead for `key`, or null while it is drawn through SDL: it is made at its second
    // draw in two frames, by `draw` on a clear canvas with the texture unblended and unmodulated.
    template <class F>
    Prepared* preparedCopy(SDL_Texture* texture, const Texture& source, const CopyKey& key, int canvasW,
                                 int canvasH, uint32_t format, F&& draw);
    // Draws a prepared copy whose SDL copy would have had its whole-pixel corner at (x, y).
    void drawPrepared(const Prepared& copy, int x, int y, Color4B tint);
    void dropPrepared(bool all);
    // A turned or flipped copy: prepared when turned by whole quarters, else drawn through SDL.
    void turnedCopy(SDL_Texture* texture, const Texture& source, const SDL_Rect& src, const SDL_FRect& dst,
                    double angle, int flip, Color4B tint);

    // The target's pixels for the renderer's own loops, or null where only SDL draws.
    SDL_Surface* directPixels();
    // Blends `from` of a 32-bit picture unscaled at `to` through the renderer's own loop; false
    // (nothing drawn) where that loop cannot, and SDL must.
    bool blendDirect(const SDL_Surface* picture, const SDL_Rect& from, const SDL_Rect& to, Color4B tint);
    // The same stretched over `to`, which lies inside the target.
    bool stretchDirect(const SDL_Surface* picture, const SDL_Rect& from, const SDL_Rect& to, Color4B tint);

    SDL_Renderer* sdl_;
    bool presents_;
    SDL_Surface* givenPixels_;
    SDL_Surface* pixels_ = nullptr;
    float designHeight_ = 1536;
    Color4B clear_{0, 0, 0, 255};
    int width_ = 0, height_ = 0;
    float scale_ = 1;
    std::vector<Region> clipStack_;
    Region region_;
    mutable Rect appliedClip_{-1, -1, -1, -1};  // what SDL has now; reading pixels resets it
    std::unordered_map<uint64_t, Upload> uploads_;
    uint64_t destroyedSeen_ = 0;  // Texture::destroyedCount() at the last sweep
    uint64_t drawCalls_ = 0;
    std::vector<SDL_Vertex> scratch_;
    std::unordered_map<CopyKey, Prepared, CopyKeyHash> prepared_;
    size_t preparedBytes_ = 0;
    uint64_t frame_ = 1;
    bool sdlOnly_ = false;
    bool occlusion_ = true;
    bool inFrame_ = false;  // between the start and end of a frame held for occlusion
    std::vector<Command> commands_;
    std::vector<Vertex> vertices_;
    size_t cover_ = 0;  // the index of the frame's last cover, while `covered_`
    bool covered_ = false;
    size_t occluded_ = 0;
    size_t cutFills_ = 0;
    std::unordered_map<OpaqueKey, bool, OpaqueKeyHash> opaqueRegions_;
    std::vector<Rect> fillParts_;
    bool damageTracking_ = true;
    bool lastValid_ = false;      // whether the target holds `last_` as drawn, and nothing else since
    std::vector<Region> clips_;   // this frame's clip regions, as its held calls refer to them
    bool clipNoted_ = false;      // whether `clips_` ends with the current region
    DrawnFrame last_, now_;
    Region window_;  // the pixels the frame being drawn may change (disjoint): all, or its damage
    Region damage_;  // the last frame's window
};

// An offscreen target: a surface without alpha and a software renderer drawing into it.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool valid() const { return renderer_ != nullptr; }
    SdlRenderer& renderer() { return *renderer_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    int width_, height_;
};

}  // namespace engine
