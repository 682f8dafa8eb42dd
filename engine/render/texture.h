#pragma once
// Pictures in memory and the cache that loads them from files.
// A texture's pixels never change after creation; backends keep their own copies keyed by id().
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/base/types.h"
#include "engine/render/renderer.h"

struct SDL_Surface;

namespace engine {

class Texture : public std::enable_shared_from_this<Texture> {
public:
    // Takes ownership of the surface (converted to 32-bit ARGB when it is not). Null when the
    // surface is null or cannot be converted.
    static std::shared_ptr<Texture> fromSurface(SDL_Surface* surface, std::string key);
    // Decodes an image file's bytes (PNG, JPEG ...). Null when they are not a picture.
    static std::shared_ptr<Texture> fromImageData(const std::vector<uint8_t>& bytes, std::string key);
    // The shared stand-in for a missing picture: a magenta and black checker, 64 by 64.
    static std::shared_ptr<Texture> placeholder();

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    // The file it was loaded from, or a descriptive name.
    const std::string& key() const { return key_; }
    uint64_t id() const { return id_; }
    bool isPlaceholder() const { return placeholder_; }
    // Whether every pixel has full alpha (found once, when the texture is made).
    bool fullyOpaque() const { return opaque_; }
    // 32-bit ARGB pixels.
    SDL_Surface* surface() const { return surface_; }

    // How many textures were destroyed so far: backends free their copies when it moves.
    static uint64_t destroyedCount();

    // A new texture holding the region upright, in grey (alpha kept).
    std::shared_ptr<Texture> grayscaleCopy(const TextureRegion& region) const;
    // The colour of one pixel (tests and tools).
    Color4B pixelAt(int x, int y) const;

private:
    Texture(SDL_Surface* surface, std::string key);

    SDL_Surface* surface_ = nullptr;
    int width_ = 0, height_ = 0;
    std::string key_;
    uint64_t id_;
    bool placeholder_ = false;
    bool opaque_ = false;
};

using TexturePtr = std::shared_ptr<Texture>;

// Loads pictures through the file search paths and keeps them by their full path.
// Director::purgeCachedData() empties it.
class TextureCache {
public:
    static TextureCache& instance();

    // The texture of a picture file. A missing or broken file gives the placeholder (logged once
    // per name) and is not cached, so a file that appears later is found.
    TexturePtr addImage(const std::string& path);
    // The cached texture of a file, or null.
    TexturePtr getTextureForKey(const std::string& path) const;
    // Puts a texture made at run time in the cache under a name.
    void addTexture(const std::string& key, const TexturePtr& texture);
    // Drops a texture from the cache; sprites that use it keep drawing it.
    void removeTexture(const std::string& path);
    void removeTexture(const TexturePtr& texture);
    void removeAllTextures();
    // Drops every texture nothing else holds.
    void removeUnusedTextures();
    // Drops the textures loaded from files that nothing else has held at `sweeps` calls in a row,
    // this one included (addImage reads them again when asked); those made at run time stay.
    // Returns how many.
    size_t releaseUnusedFileTextures(int sweeps = 1);
    size_t textureCount() const { return textures_.size(); }
    // The pixels of the cached textures, in bytes.
    size_t pixelBytes() const;

private:
    std::string keyFor(const std::string& path) const;

    std::unordered_map<std::string, TexturePtr> textures_;
    std::unordered_set<std::string> madeAtRunTime_;  // keys given to addTexture
    std::unordered_map<std::string, int> idleSweeps_;  // calls of releaseUnusedFileTextures that found it unheld
};

// Logs a missing resource the first time its name is seen; returns whether it was logged now.
bool logMissingOnce(const std::string& kind, const std::string& name);

}  // namespace engine
