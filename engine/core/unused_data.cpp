#include "engine/core/unused_data.h"

#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/skeleton/skeleton_data.h"

namespace engine {

ReleasedData releaseUnusedData(int sweeps) {
    ReleasedData released;
    released.skeletons = SkeletonDataCache::instance().releaseUnused(sweeps);
    released.sheets = SpriteFrameCache::instance().releaseUnusedSheets(sweeps);
    released.textures = TextureCache::instance().releaseUnusedFileTextures(sweeps);
    return released;
}

bool idleFor(std::unordered_map<std::string, int>& idle, const std::string& key, bool unused, int sweeps) {
    if (!unused) {
        idle.erase(key);
        return false;
    }
    if (++idle[key] < sweeps) return false;
    idle.erase(key);
    return true;
}

}  // namespace engine
