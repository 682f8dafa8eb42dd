#pragma once
// Skeleton data: a skeleton file (".json") and its atlas (".atlas") in our own small format,
// loaded once and shared by every animation node made from them.
//
// Skeleton file:
//   { "format": "lumatide-skeleton", "version": 1,
//     "size": [w, h],              the picture's size at load scale 1
//     "offset": [x, y],            where its centre sits from the node's origin (y up)
//     "skins": ["default", ...],   "default" is always there
//     "animations": { "<name>": { "duration": seconds, "frames": count,
//         "keys": [{ "time", "x", "y", "rotation" (degrees, clockwise), "scale", "alpha" }, ...],
//         "events": [{ "time", "name", "int", "float", "string" }, ...] } } }
// Atlas file:
//   { "format": "lumatide-atlas", "version": 1, "texture": "<picture beside the atlas>",
//     "size": [w, h], "regions": { "<skin>/<animation>/<frame>": [x, y, w, h], ... } }
// Region rectangles are in texture pixels, origin top-left. A frame missing for a skin is taken
// from the default skin.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/types.h"
#include "engine/render/texture.h"

namespace engine {

// A pose keyed at a time of an animation; between keys values move in a straight line.
struct SkeletonKey {
    float time = 0;
    float x = 0, y = 0;
    float rotation = 0;
    float scale = 1;
    float alpha = 1;
};

// What an animation shows at one moment.
struct SkeletonPose {
    float x = 0, y = 0;  // already at load scale
    float rotation = 0;
    float scale = 1;
    float alpha = 1;
    int frame = 0;
};

// An event keyed in an animation, handed to event listeners.
struct SkeletonEventData {
    float time = 0;
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct SkeletonAnimationData {
    std::string name;
    float duration = 0;
    int frames = 1;
    std::vector<SkeletonKey> keys;          // by time; positions at load scale
    std::vector<SkeletonEventData> events;  // by time

    // The pose at a time within the animation (clamped to 0..duration).
    SkeletonPose poseAt(float time) const;
};

class SkeletonData {
public:
    // Parses a skeleton file and its atlas. `name` (the skeleton file's name) labels log lines.
    // Null, with a log line, when either text is malformed. The texture is not loaded.
    static std::shared_ptr<SkeletonData> parse(const std::string& skeletonText, const std::string& atlasText,
                                               float scale, const std::string& name);
    // Reads both files through the search paths and loads the atlas's texture beside the atlas.
    // Null, with a log line, when a file is missing or malformed.
    static std::shared_ptr<SkeletonData> load(const std::string& skeletonFile, const std::string& atlasFile,
                                              float scale = 1);

    const std::string& name() const { return name_; }
    float scale() const { return scale_; }
    // The picture's size and centre offset, at load scale.
    Size size() const { return size_; }
    Vec2 offset() const { return offset_; }

    const std::vector<std::string>& skinNames() const { return skins_; }
    bool hasSkin(const std::string& skin) const;

    // Animation names in name order.
    std::vector<std::string> animationNames() const;
    const SkeletonAnimationData* findAnimation(const std::string& name) const;
    // The animation's length in seconds, or nothing when it has no such animation.
    std::optional<float> animationDuration(const std::string& name) const;

    // The picture of a frame in a skin (falling back to the default skin), or null.
    const TextureRegion* findRegion(const std::string& skin, const std::string& animation, int frame) const;
    const TextureRegion* findRegion(const std::string& regionName) const;
    static std::string regionName(const std::string& skin, const std::string& animation, int frame);
    // The atlas's picture file as the atlas names it, and the texture once loaded.
    const std::string& textureFile() const { return textureFile_; }
    const TexturePtr& texture() const { return texture_; }
    void setTexture(TexturePtr texture) { texture_ = std::move(texture); }

private:
    std::string name_;
    float scale_ = 1;
    Size size_;
    Vec2 offset_;
    std::vector<std::string> skins_;
    std::unordered_map<std::string, SkeletonAnimationData> animations_;
    std::unordered_map<std::string, TextureRegion> regions_;
    std::string textureFile_;
    TexturePtr texture_;
};

using SkeletonDataPtr = std::shared_ptr<const SkeletonData>;

// Loaded skeleton data by file names and load scale, shared by every node made from them.
// A skeleton that cannot be loaded is not remembered, so a file that appears later is found.
class SkeletonDataCache {
public:
    static SkeletonDataCache& instance();

    SkeletonDataPtr get(const std::string& skeletonFile, const std::string& atlasFile, float scale = 1);
    bool contains(const std::string& skeletonFile, const std::string& atlasFile, float scale = 1) const;
    // Nodes keep the data they hold; the next get loads it again.
    void remove(const std::string& skeletonFile, const std::string& atlasFile);
    void clear() {
        data_.clear();
        idleSweeps_.clear();
    }
    // Forgets the data no node has held at `sweeps` calls in a row, this one included (the next get
    // loads it again), and the pictures only they and the texture cache held; returns how many.
    size_t releaseUnused(int sweeps = 1);
    size_t size() const { return data_.size(); }

private:
    SkeletonDataCache();
    static std::string key(const std::string& skeletonFile, const std::string& atlasFile, float scale);

    std::unordered_map<std::string, SkeletonDataPtr> data_;
    std::unordered_map<std::string, int> idleSweeps_;  // calls of releaseUnused that found it unheld
};

}  // namespace engine
