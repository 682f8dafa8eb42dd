/*
 * Turns a skeleton text and an atlas text into one shared SkeletonData, samples its animations at
 * a moment, and caches what was loaded. On a cache miss get calls load, which reads both files,
 * passes their texts to parse, then fetches the picture and drops regions that do not fit it. A
 * wrong format mark or size fails the whole skeleton, while a malformed animation or region is
 * left out alone. poseAt relies on what parseAnimation settled: a duration above 0, at least one
 * frame and keys in time order. The cache finds idle skeletons by the use count of their shared
 * pointers.
 */
#include "engine/skeleton/skeleton_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/core/unused_data.h"
#include "engine/platform/file_utils.h"

namespace engine {
namespace {

using nlohmann::json;

// The longest animation and the most frames a file may declare; beyond that it is taken as broken.
constexpr float kMaxDuration = 3600;
constexpr int kMaxFrames = 1000;

// Falls back when the member is missing, is not a number or is not finite. A number written as a
// string, such as "2", is not converted and gives the fallback too.
float number(const json& j, const char* key, float fallback) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return fallback;
    double v = it->get<double>();
    return std::isfinite(v) ? static_cast<float>(v) : fallback;
}

// False means missing as well as malformed, so the caller decides whether the pair is required. a
// and b are left alone unless the member is an array of exactly two numbers.
bool pairOf(const json& j, const char* key, float& a, float& b) {
    auto it = j.find(key);
    if (it == j.end()) return false;
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) return false;
    a = (*it)[0].get<float>();
    b = (*it)[1].get<float>();
    return std::isfinite(a) && std::isfinite(b);
}

std::optional<json> parseJson(const std::string& text, const std::string& what) {
    // The last argument turns exceptions off: a syntax error gives a discarded value, tested
    // below, instead of throwing out of the load.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        logError("skeleton: " + what + " is not a JSON object");
        return std::nullopt;
    }
    return j;
}

// Builds one animation with positions already multiplied by the load scale. Only a bad object or
// duration rejects it; a key that is not an object, or an event without a name, is passed over and
// the rest is kept.
std::optional<SkeletonAnimationData> parseAnimation(const std::string& name, const json& ja, float scale,
                                                    const std::string& file) {
    if (!ja.is_object()) {
        logWarning("skeleton: " + file + ": animation \"" + name + "\" is not an object; skipped");
        return std::nullopt;
    }
    SkeletonAnimationData a;
    a.name = name;
    a.duration = number(ja, "duration", 0);
    // poseAt divides by the duration, so 0 must not get through. The negated comparison would also
    // catch a NaN, which a plain "<= 0" would let pass.
    if (!(a.duration > 0) || a.duration > kMaxDuration) {
        logWarning("skeleton: " + file + ": animation \"" + name + "\" has no usable duration; skipped");
        return std::nullopt;
    }
    // At least one frame, as poseAt clamps to frames - 1. A fraction is cut off: 12.7 gives 12,
    // and 0 gives 1.
    a.frames = static_cast<int>(std::clamp(number(ja, "frames", 1), 1.0f, static_cast<float>(kMaxFrames)));
    if (auto keys = ja.find("keys"); keys != ja.end() && keys->is_array()) {
        for (const auto& jk : *keys) {
            if (!jk.is_object()) continue;
            SkeletonKey k;
            // A key outside the animation is moved to its nearest end: with a duration of 2, a key
            // at 5 counts as one at 2.
            k.time = std::clamp(number(jk, "time", 0), 0.0f, a.duration);
            // Only the position takes the load scale. The key's own scale is a factor on the
            // picture and would otherwise be scaled twice, since size_ has the load scale in it.
            k.x = number(jk, "x", 0) * scale;
            k.y = number(jk, "y", 0) * scale;
            k.rotation = number(jk, "rotation", 0);
            k.scale = number(jk, "scale", 1);
            k.alpha = std::clamp(number(jk, "alpha", 1), 0.0f, 1.0f);
            a.keys.push_back(k);
        }
    }
    // poseAt walks the keys in time order. The sort is stable, so keys at the same time stay in
    // file order and make a jump from the first to the last of them.
    std::stable_sort(a.keys.begin(), a.keys.end(), [](const auto& l, const auto& r) { return l.time < r.time; });
    if (auto events = ja.find("events"); events != ja.end() && events->is_array()) {
        for (const auto& je : *events) {
            if (!je.is_object() || !je.contains("name") || !je["name"].is_string()) continue;
            SkeletonEventData e;
            e.time = std::clamp(number(je, "time", 0), 0.0f, a.duration);
            e.name = je["name"].get<std::string>();
            // Kept within two billion either way, because converting a float beyond the range of
            // int is undefined.
            e.intValue = static_cast<int>(std::clamp(number(je, "int", 0), -2.0e9f, 2.0e9f));
            e.floatValue = number(je, "float", 0);
            if (auto s = je.find("string"); s != je.end() && s->is_string()) e.stringValue = s->get<std::string>();
            a.events.push_back(std::move(e));
        }
    }
    std::stable_sort(a.events.begin(), a.events.end(), [](const auto& l, const auto& r) { return l.time < r.time; });
    return a;
}

// Keeps the slash, so a file name can be appended directly: "ui/hero.atlas" gives "ui/". A path
// without a slash gives an empty string, and the appended name then stands alone.
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

SkeletonPose SkeletonAnimationData::poseAt(float time) const {
    SkeletonPose pose;
    time = std::clamp(time, 0.0f, duration);
    // With a duration of 2 and 8 frames, time 0.5 gives 0.25 * 8 = frame 2. At time 2 the product
    // is 8, one past the last frame, and the clamp brings it back to 7.
    pose.frame = std::clamp(static_cast<int>(std::floor(time / duration * static_cast<float>(frames))), 0, frames - 1);
    // An animation without keys still plays its frames; the rest of the pose keeps its defaults.
    if (keys.empty()) return pose;
    auto apply = [&pose](const SkeletonKey& k) {
        pose.x = k.x;
        pose.y = k.y;
        pose.rotation = k.rotation;
        pose.scale = k.scale;
        pose.alpha = k.alpha;
    };
    // Before the first key its values hold, with no blend from the default pose. This also means
    // the loop below starts with a time later than the first key.
    if (time <= keys.front().time) {
        apply(keys.front());
        return pose;
    }
    for (size_t i = 1; i < keys.size(); ++i) {
        const SkeletonKey& a = keys[i - 1];
        const SkeletonKey& b = keys[i];
        // The first key not earlier than the time ends the segment. With keys at 0, 1, 1 and 2,
        // time 1 shows the first key at 1, while 1.5 blends the second one with the key at 2.
        if (time > b.time) continue;
        float span = b.time - a.time;
        // The share of the way from a to b: between x 10 at time 1 and x 30 at time 3, time 1.5
        // gives 0.5 / 2 = 0.25 and x 15. The test keeps a zero span out of the division.
        float f = span > 0 ? (time - a.time) / span : 1;
        auto mix = [f](float from, float to) { return from + (to - from) * f; };
        pose.x = mix(a.x, b.x);
        pose.y = mix(a.y, b.y);
        pose.rotation = mix(a.rotation, b.rotation);
        pose.scale = mix(a.scale, b.scale);
        pose.alpha = mix(a.alpha, b.alpha);
        return pose;
    }
    // Past the last key its values hold until the animation ends.
    apply(keys.back());
    return pose;
}

std::shared_ptr<SkeletonData> SkeletonData::parse(const std::string& skeletonText, const std::string& atlasText,
                                                  float scale, const std::string& name) {
    // The negated test refuses NaN along with 0 and negatives; infinity needs the check of its
    // own.
    if (!(scale > 0) || !std::isfinite(scale)) {
        logError("skeleton: " + name + ": load scale must be above 0");
        return nullptr;
    }
    auto sk = parseJson(skeletonText, name);
    auto at = parseJson(atlasText, "the atlas of " + name);
    // Tested only after both texts were parsed, so when both are broken each gets its log line.
    if (!sk || !at) return nullptr;
    if (sk->value("format", "") != "lumatide-skeleton") {
        logError("skeleton: " + name + " is not a skeleton file");
        return nullptr;
    }
    if (at->value("format", "") != "lumatide-atlas") {
        logError("skeleton: the atlas of " + name + " is not an atlas file");
        return nullptr;
    }

    auto data = std::make_shared<SkeletonData>();
    data->name_ = name;
    data->scale_ = scale;
    float w = 0, h = 0, ox = 0, oy = 0;
    if (!pairOf(*sk, "size", w, h) || w <= 0 || h <= 0) {
        logError("skeleton: " + name + " has no usable \"size\"");
        return nullptr;
    }
    // Unlike the size, the offset is optional: when it is absent ox and oy stay 0.
    pairOf(*sk, "offset", ox, oy);
    data->size_ = {w * scale, h * scale};
    data->offset_ = {ox * scale, oy * scale};

    // Put in before the file's list is read, so it comes first and a file that names it again adds
    // no second entry.
    data->skins_.push_back("default");
    if (auto skins = sk->find("skins"); skins != sk->end() && skins->is_array()) {
        for (const auto& s : *skins) {
            if (s.is_string() && !data->hasSkin(s.get<std::string>())) data->skins_.push_back(s.get<std::string>());
        }
    }
    if (auto anims = sk->find("animations"); anims != sk->end() && anims->is_object()) {
        for (auto it = anims->begin(); it != anims->end(); ++it) {
            if (auto a = parseAnimation(it.key(), it.value(), scale, name))
                data->animations_.emplace(it.key(), std::move(*a));
        }
    }

    data->textureFile_ = at->value("texture", "");
    if (auto regions = at->find("regions"); regions != at->end() && regions->is_object()) {
        for (auto it = regions->begin(); it != regions->end(); ++it) {
            const json& r = it.value();
            bool ok = r.is_array() && r.size() == 4;
            // Stops at the first entry that is not a number or is negative. The upper bounds have
            // to wait for load, where the picture's size is known.
            for (size_t i = 0; ok && i < 4; ++i) ok = r[i].is_number() && r[i].get<double>() >= 0;
            if (!ok) {
                logWarning("skeleton: the atlas of " + name + ": region \"" + it.key() + "\" is malformed; skipped");
                continue;
            }
            // Region rectangles stay in texture pixels; the load scale applies to size_ and
            // offset_, not to them.
            data->regions_[it.key()] =
                TextureRegion{Rect(r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()), false};
        }
    }
    return data;
}

std::shared_ptr<SkeletonData> SkeletonData::load(const std::string& skeletonFile, const std::string& atlasFile,
                                                 float scale) {
    FileUtils& files = FileUtils::instance();
    if (!files.isFileExist(skeletonFile) || !files.isFileExist(atlasFile)) {
        // asked for again on every node made from it: said once
        logMissingOnce("skeleton", files.isFileExist(skeletonFile) ? atlasFile : skeletonFile);
        return nullptr;
    }
    auto data = parse(files.getStringFromFile(skeletonFile), files.getStringFromFile(atlasFile), scale, skeletonFile);
    if (!data) return nullptr;
    if (data->textureFile_.empty()) {
        logError("skeleton: the atlas " + atlasFile + " names no texture");
        return nullptr;
    }
    // The atlas names its picture relative to itself: "ui/hero.atlas" with "hero.png" asks for
    // "ui/hero.png".
    data->texture_ = TextureCache::instance().addImage(folderOf(atlasFile) + data->textureFile_);
    // A region reaching outside the picture would draw whatever lies next to it in memory.
    const Size t = data->texture_->size();
    // A placeholder's size says nothing about the real picture, so measuring against it could
    // throw out good regions.
    if (!data->texture_->isPlaceholder()) {
        for (auto it = data->regions_.begin(); it != data->regions_.end();) {
            const Rect& r = it->second.rect;
            // On a picture 128 wide, a region at x 96 with width 64 reaches 160 and goes. A region
            // ending exactly at 128 stays.
            if (r.maxX() > t.width || r.maxY() > t.height) {
                logWarning("skeleton: " + atlasFile + ": region \"" + it->first +
                           "\" lies outside its texture; skipped");
                it = data->regions_.erase(it);
            } else {
                ++it;
            }
        }
    }
    return data;
}

bool SkeletonData::hasSkin(const std::string& skin) const {
    return std::find(skins_.begin(), skins_.end(), skin) != skins_.end();
}

std::vector<std::string> SkeletonData::animationNames() const {
    std::vector<std::string> names;
    // The map has no order of its own, hence the sort below.
    for (const auto& [n, a] : animations_) names.push_back(n);
    std::sort(names.begin(), names.end());
    return names;
}

// The pointer leads into this object's map, so the caller must keep the SkeletonData alive while
// using it.
const SkeletonAnimationData* SkeletonData::findAnimation(const std::string& name) const {
    auto it = animations_.find(name);
    return it == animations_.end() ? nullptr : &it->second;
}

std::optional<float> SkeletonData::animationDuration(const std::string& name) const {
    const SkeletonAnimationData* a = findAnimation(name);
    return a ? std::optional<float>(a->duration) : std::nullopt;
}

std::string SkeletonData::regionName(const std::string& skin, const std::string& animation, int frame) {
    return skin + "/" + animation + "/" + std::to_string(frame);
}

const TextureRegion* SkeletonData::findRegion(const std::string& name) const {
    auto it = regions_.find(name);
    return it == regions_.end() ? nullptr : &it->second;
}

// Looks for the skin's own picture first, such as "red/walk/3", then for "default/walk/3". When
// the skin is already "default" a second search would only repeat the first.
const TextureRegion* SkeletonData::findRegion(const std::string& skin, const std::string& animation, int frame) const {
    const TextureRegion* own = findRegion(regionName(skin, animation, frame));
    return own || skin == "default" ? own : findRegion(regionName("default", animation, frame));
}

// ---- cache ----

SkeletonDataCache& SkeletonDataCache::instance() {
    static SkeletonDataCache cache;
    return cache;
}

SkeletonDataCache::SkeletonDataCache() {
    // The hook holds no pointer and looks the cache up when it runs. It empties the cache, while
    // nodes keep the data they hold.
    Director::instance().addPurgeHook([] { SkeletonDataCache::instance().clear(); });
}

// The two names and the scale, parted by newlines, as in "hero.json", "hero.atlas" and "0.5".
// remove builds the first part of this key itself, so the two must change together.
std::string SkeletonDataCache::key(const std::string& skeletonFile, const std::string& atlasFile, float scale) {
    char s[32];
    std::snprintf(s, sizeof s, "%g", static_cast<double>(scale));
    return skeletonFile + "\n" + atlasFile + "\n" + s;
}

// The caller's copy of the pointer is what marks the entry as in use for releaseUnused; code that
// keeps only a raw pointer from it does not count as a holder.
SkeletonDataPtr SkeletonDataCache::get(const std::string& skeletonFile, const std::string& atlasFile, float scale) {
    std::string k = key(skeletonFile, atlasFile, scale);
    if (auto it = data_.find(k); it != data_.end()) return it->second;
    SkeletonDataPtr data = SkeletonData::load(skeletonFile, atlasFile, scale);
    if (data) data_.emplace(std::move(k), data);
    return data;
}

size_t SkeletonDataCache::releaseUnused(int sweeps) {
    std::vector<TexturePtr> pictures;
    const size_t released = std::erase_if(data_, [&](const auto& entry) {
        // A use count of 1 means the map is the only holder.
        if (!idleFor(idleSweeps_, entry.first, entry.second.use_count() == 1, sweeps)) return false;
        // Copied before the entry goes, so the picture outlives its skeleton long enough to be
        // checked below.
        if (entry.second->texture()) pictures.push_back(entry.second->texture());
        return true;
    });
    forgetIdleGone(idleSweeps_, data_);
    // A dropped skeleton's picture has gone unseen as long as the skeleton: it goes now too (not some
    // sweeps later), unless something else holds it (a sprite, the skeleton at another scale).
    std::sort(pictures.begin(), pictures.end());
    // Skeletons dropped together may share a picture. A second copy in this list would raise its
    // use count to 3 and the test for 2 would keep it, so doubles must go before the counting.
    pictures.erase(std::unique(pictures.begin(), pictures.end()), pictures.end());
    for (const auto& picture : pictures) {
        if (picture.use_count() == 2) TextureCache::instance().removeTexture(picture);  // here and in the cache
    }
    return released;
}

bool SkeletonDataCache::contains(const std::string& skeletonFile, const std::string& atlasFile, float scale) const {
    return data_.count(key(skeletonFile, atlasFile, scale)) > 0;
}

// Removes the pair at every load scale, since the scale comes last in the key. The closing newline
// in the prefix keeps "a.atlas" from matching "a.atlas2".
void SkeletonDataCache::remove(const std::string& skeletonFile, const std::string& atlasFile) {
    std::string prefix = skeletonFile + "\n" + atlasFile + "\n";
    for (auto it = data_.begin(); it != data_.end();) {
        if (it->first.compare(0, prefix.size(), prefix) == 0)
            it = data_.erase(it);
        else
            ++it;
    }
}

}  // namespace engine
