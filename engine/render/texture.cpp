/*
 * Decodes pictures into 32-bit ARGB surfaces, wraps each in a shared Texture and keeps those
 * loaded from files in a map under their full path. A load goes from addImage through
 * fromImageData and fromSurface to the private constructor, and a failure along the way ends in
 * the shared placeholder, which is not cached. The cache holds one reference to each entry, so a
 * use count of 1 means nobody else has the texture; both clean-up methods rest on that. Keys given
 * to addTexture are remembered apart, because those pictures cannot be read back from a file.
 */
#include "engine/render/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <unordered_set>

#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/core/unused_data.h"
#include "engine/platform/file_utils.h"

namespace engine {
namespace {
// Ids start at 1 and are not given out again, so a backend's copy keyed by id cannot be mistaken
// for that of a later texture.
uint64_t nextTextureId() {
    static uint64_t counter = 0;
    return ++counter;
}

// Returns a reference so that the destructor can raise the same count destroyedCount() reads.
uint64_t& destroyedTextures() {
    static uint64_t count = 0;
    return count;
}

// Pixel access on a 32-bit ARGB surface.
uint32_t* row(SDL_Surface* s, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
}

bool everyPixelOpaque(SDL_Surface* s) {
    // Pixels that cannot be read directly count as not opaque, so the texture is treated as one
    // that may need blending.
    if (SDL_MUSTLOCK(s) || !s->pixels) return false;
    for (int y = 0; y < s->h; ++y) {
        const uint32_t* p = row(s, y);
        for (int x = 0; x < s->w; ++x)
            if ((p[x] >> 24) != 0xFFu) return false;
    }
    return true;
}

SDL_Surface* makeCheckerSurface() {
    constexpr int kSize = 64, kCell = 8;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    for (int y = 0; y < kSize; ++y) {
        uint32_t* p = row(s, y);
        // Cells alternate by the parity of their column plus row: pixel (8, 0) lies in cell 1 + 0
        // and is black, pixel (8, 8) in cell 1 + 1 and is magenta.
        for (int x = 0; x < kSize; ++x) p[x] = ((x / kCell + y / kCell) % 2 == 0) ? 0xFFFF00FFu : 0xFF000000u;
    }
    return s;
}
}  // namespace

bool logMissingOnce(const std::string& kind, const std::string& name) {
    // Nothing clears this set, so a name is reported once per run of the program, even after the
    // caches were emptied.
    static std::unordered_set<std::string> reported;
    if (!reported.insert(kind + '\n' + name).second) return false;
    logWarning(kind + " missing: \"" + name + "\" (drawn as a placeholder)");
    return true;
}

// Needs a non-null surface already in ARGB8888, which fromSurface makes sure of; the opacity scan
// reads the top byte of each pixel as alpha.
Texture::Texture(SDL_Surface* surface, std::string key)
    : surface_(surface), width_(surface->w), height_(surface->h), key_(std::move(key)), id_(nextTextureId()),
      opaque_(everyPixelOpaque(surface)) {}

Texture::~Texture() {
    SDL_FreeSurface(surface_);
    ++destroyedTextures();
}

uint64_t Texture::destroyedCount() { return destroyedTextures(); }

// The surface is consumed on every path: the new texture owns it, or it is freed here after the
// conversion. Callers must not touch it afterwards.
std::shared_ptr<Texture> Texture::fromSurface(SDL_Surface* surface, std::string key) {
    if (!surface) return nullptr;
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surface);
        if (!converted) {
            logWarning("texture: cannot convert \"" + key + "\": " + SDL_GetError());
            return nullptr;
        }
        surface = converted;
    }
    // The constructor is private, so make_shared could not reach it.
    return std::shared_ptr<Texture>(new Texture(surface, std::move(key)));
}

std::shared_ptr<Texture> Texture::fromImageData(const std::vector<uint8_t>& bytes, std::string key) {
    if (bytes.empty()) return nullptr;
    // The stream reads the caller's bytes in place; that holds because decoding is finished before
    // this function returns. The 1 passed to the loader makes it close the stream, also on
    // failure.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!s) {
        logWarning("texture: \"" + key + "\" is not a picture: " + IMG_GetError());
        return nullptr;
    }
    return fromSurface(s, std::move(key));
}

std::shared_ptr<Texture> Texture::placeholder() {
    // Made on first use and then kept for the whole run. If the checker cannot be created, the
    // null result is kept as well.
    static std::shared_ptr<Texture> shared = [] {
        auto t = fromSurface(makeCheckerSurface(), "<placeholder>");
        if (t) t->placeholder_ = true;
        return t;
    }();
    return shared;
}

Color4B Texture::pixelAt(int x, int y) const {
    // Positions outside the picture read as transparent, so grayscaleCopy may be given a region
    // that reaches over the edge.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    uint32_t p = row(surface_, y)[x];
    return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
            static_cast<uint8_t>(p >> 24)};
}

std::shared_ptr<Texture> Texture::grayscaleCopy(const TextureRegion& region) const {
    // Adding 0.5 before the cast rounds to the nearest pixel for the non-negative values of a
    // region.
    int w = static_cast<int>(region.rect.size.width + 0.5f);
    int h = static_cast<int>(region.rect.size.height + 0.5f);
    int ox = static_cast<int>(region.rect.origin.x + 0.5f);
    int oy = static_cast<int>(region.rect.origin.y + 0.5f);
    if (w <= 0 || h <= 0) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    for (int y = 0; y < h; ++y) {
        uint32_t* dst = row(out, y);
        for (int x = 0; x < w; ++x) {
            // A rotated region is stored turned clockwise: the upright row y is the stored column h-1-y.
            int sx = region.rotated ? ox + (h - 1 - y) : ox + x;
            // For an upright size of 2 by 3, the stored region is 3 wide and 2 high: upright (0,
            // 0) reads stored (2, 0), upright (1, 0) reads (2, 1) and upright (0, 2) reads (0, 0).
            int sy = region.rotated ? oy + x : oy + y;
            Color4B c = pixelAt(sx, sy);
            // The weights add up to 256, so the shift by 8 keeps white at 255; pure red becomes
            // 255 * 77 / 256 = 76.
            uint32_t grey = (c.r * 77u + c.g * 150u + c.b * 29u) >> 8;
            dst[x] = (static_cast<uint32_t>(c.a) << 24) | (grey << 16) | (grey << 8) | grey;
        }
    }
    auto copy = fromSurface(out, key_ + "#grey");
    // A grey copy of the placeholder still reports itself as one.
    if (copy) copy->placeholder_ = placeholder_;
    return copy;
}

// ---------------------------------------------------------------- cache

TextureCache& TextureCache::instance() {
    // The inner function runs once, so the purge hook is registered a single time, at the first
    // use of the cache.
    static TextureCache& cache = []() -> TextureCache& {
        static TextureCache c;
        // A soft restart drops every cached picture; what nodes still show stays alive with them.
        Director::instance().addPurgeHook([] { c.removeAllTextures(); });
        return c;
    }();
    return cache;
}

std::string TextureCache::keyFor(const std::string& path) const {
    std::string full = FileUtils::instance().fullPathForFilename(path);
    // Names that match no file are used as they are, which is how textures made at run time can be
    // found.
    return full.empty() ? path : full;
}

TexturePtr TextureCache::addImage(const std::string& path) {
    if (path.empty()) {
        logMissingOnce("picture", "(empty name)");
        return Texture::placeholder();
    }
    std::string full = FileUtils::instance().fullPathForFilename(path);
    if (full.empty()) {
        logMissingOnce("picture", path);
        return Texture::placeholder();
    }
    // The lookup uses the full path, so different spellings that resolve to the same file share
    // one texture.
    if (auto it = textures_.find(full); it != textures_.end()) return it->second;
    auto texture = Texture::fromImageData(FileUtils::instance().getDataFromFile(full), full);
    if (!texture) {
        logMissingOnce("picture", path);
        return Texture::placeholder();
    }
    textures_[full] = texture;
    // The entry now comes from a file, so releaseUnusedFileTextures may drop it.
    madeAtRunTime_.erase(full);
    return texture;
}

TexturePtr TextureCache::getTextureForKey(const std::string& path) const {
    auto it = textures_.find(keyFor(path));
    // addTexture stores its key unresolved, so the plain name is tried when the resolved path has
    // no entry.
    if (it == textures_.end()) it = textures_.find(path);
    return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::addTexture(const std::string& key, const TexturePtr& texture) {
    if (!texture) return;
    // An entry already under this key is replaced; whoever holds the old texture keeps it.
    textures_[key] = texture;
    madeAtRunTime_.insert(key);
}

void TextureCache::removeTexture(const std::string& path) {
    const std::string key = keyFor(path);
    if (textures_.erase(key) > 0) {
        madeAtRunTime_.erase(key);
    } else if (textures_.erase(path) > 0) {
        madeAtRunTime_.erase(path);
    }
}

void TextureCache::removeTexture(const TexturePtr& texture) {
    for (auto it = textures_.begin(); it != textures_.end(); ++it) {
        if (it->second == texture) {
            // The mark goes first, because the key belongs to the entry that the next line
            // destroys.
            madeAtRunTime_.erase(it->first);
            textures_.erase(it);
            return;
        }
    }
}

void TextureCache::removeAllTextures() {
    textures_.clear();
    madeAtRunTime_.clear();
    idleSweeps_.clear();
}

void TextureCache::removeUnusedTextures() {
    // Run-time textures are dropped here too, unlike in releaseUnusedFileTextures.
    std::erase_if(textures_, [](const auto& entry) { return entry.second.use_count() == 1; });
    std::erase_if(madeAtRunTime_, [this](const std::string& key) { return !textures_.count(key); });
}

size_t TextureCache::releaseUnusedFileTextures(int sweeps) {
    const size_t released = std::erase_if(textures_, [&](const auto& entry) {
        // Run-time textures count as used even when only the cache holds them, since addImage
        // could not bring them back.
        const bool unused = entry.second.use_count() == 1 && !madeAtRunTime_.count(entry.first);
        return idleFor(idleSweeps_, entry.first, unused, sweeps);
    });
    forgetIdleGone(idleSweeps_, textures_);
    return released;
}

size_t TextureCache::pixelBytes() const {
    size_t bytes = 0;
    for (const auto& [key, texture] : textures_)
        bytes += static_cast<size_t>(texture->width()) * static_cast<size_t>(texture->height()) * 4;
    return bytes;
}

}  // namespace engine
