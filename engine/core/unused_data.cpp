#include "engine/core/unused_data.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/skeleton/skeleton_data.h"

namespace engine {

ReleasedData releaseUnusedData(int sweeps) {
    ReleasedData released;
    released.skeletons = SkeletonDataCache::instance().releaseUnused(sweeps);
    released.sheets = SpriteFrameCache::instance().releaseUnusedSheets(sweeps);
    released.textures = TextureCache::instance().releaseUnusedFileTextures(sweeps);
#if defined(__GLIBC__)
    // What the dropped pictures and their small parts leave free in the heap goes back to the system.
    if (released.total() > 0) malloc_trim(0);
#endif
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
