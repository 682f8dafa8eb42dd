/*
 * Reads sprite sheets from JSON into named frames and keeps them in a shared cache. A loaded sheet
 * has a record in `sheets_` and its frames in `frames_`; when it falls out of use,
 * releaseUnusedSheets drops both and leaves a sleeping record with the names it still owned.
 * Asking for one of those names, or adding the sheet again, wakes it through loadSheet.
 * `sleepingOwner_` maps sleeping names to their sheet and must change together with `sleeping_`.
 * When two sheets use one name, the later takes it over, and frame pointers tell whose frame is
 * cached.
 */
#include "engine/render/sprite_frame.h"

#include <algorithm>
#include <cstdlib>

#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/core/unused_data.h"
#include "engine/platform/file_utils.h"

namespace engine {
namespace {

// The numbers of a text such as "{{1,2},{3,4}}", in order.
std::vector<float> numbersIn(const std::string& text) {
    std::vector<float> out;
    const char* p = text.c_str();
    while (*p) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.') {
            char* end = nullptr;
            float v = std::strtof(p, &end);
            // A lone sign or dot is no number: strtof then leaves `end` at `p`, and the scan steps
            // over that one character. After a number it goes on from `end`.
            if (end != p) {
                out.push_back(v);
                p = end;
                continue;
            }
        }
        ++p;
    }
    return out;
}

std::string textOf(const nlohmann::json& dict, const char* key) {
    auto it = dict.find(key);
    return it != dict.end() && it->is_string() ? it->get<std::string>() : std::string();
}

float numberOf(const nlohmann::json& dict, const char* key) {
    auto it = dict.find(key);
    return it != dict.end() && it->is_number() ? it->get<float>() : 0.0f;
}

bool flagOf(const nlohmann::json& dict, const char* key) {
    auto it = dict.find(key);
    return it != dict.end() && it->is_boolean() && it->get<bool>();
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string withExtension(const std::string& path, const std::string& ext) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "v1.2/hero" becomes "v1.2/hero.png", while
    // "ui/hero.plist" becomes "ui/hero.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    return path.substr(0, dot) + ext;
}

// One frame entry of a sheet, in any of the sheet formats (0 to 3).
SpriteFramePtr frameFromEntry(const nlohmann::json& entry, int format, const TexturePtr& texture) {
    Rect rect;
    Vec2 offset;
    Size original;
    bool rotated = false;
    if (format == 0) {
        rect = {numberOf(entry, "x"), numberOf(entry, "y"), numberOf(entry, "width"), numberOf(entry, "height")};
        offset = {numberOf(entry, "offsetX"), numberOf(entry, "offsetY")};
        original = {numberOf(entry, "originalWidth"), numberOf(entry, "originalHeight")};
    } else if (format == 3) {
        rect = parseRectText(textOf(entry, "textureRect"));
        offset = parsePointText(textOf(entry, "spriteOffset"));
        original = parseSizeText(textOf(entry, "spriteSourceSize"));
        rotated = flagOf(entry, "textureRotated");
    } else {
        rect = parseRectText(textOf(entry, "frame"));
        offset = parsePointText(textOf(entry, "offset"));
        original = parseSizeText(textOf(entry, "sourceSize"));
        rotated = flagOf(entry, "rotated");
    }
    // A missing or unreadable rectangle parses to zeros, so it ends here too; addSheetFrames logs
    // the null and goes on with the next entry.
    if (rect.size.width <= 0 || rect.size.height <= 0) return nullptr;
    if (original.width <= 0 || original.height <= 0) original = rect.size;
    // The sheet's rectangle was measured on another picture, so the placeholder gets a fixed
    // region; the original size is kept so that a sprite still takes the size the sheet gives.
    if (texture->isPlaceholder()) return SpriteFrame::create(texture, {0, 0, 64, 64}, false, {}, original);
    return SpriteFrame::create(texture, rect, rotated, offset, original);
}

int sheetFormat(const nlohmann::json& sheet) {
    auto meta = sheet.find("metadata");
    if (meta != sheet.end() && meta->is_object()) {
        auto f = meta->find("format");
        if (f != meta->end() && f->is_number_integer()) return f->get<int>();
    }
    return 2;
}
}  // namespace

Vec2 parsePointText(const std::string& text) {
    auto n = numbersIn(text);
    // Pads short input with zeros and drops extra numbers, so the indexing below is in range:
    // "{5}" gives (5, 0).
    n.resize(2, 0.0f);
    return {n[0], n[1]};
}

Size parseSizeText(const std::string& text) {
    auto n = numbersIn(text);
    n.resize(2, 0.0f);
    return {n[0], n[1]};
}

Rect parseRectText(const std::string& text) {
    auto n = numbersIn(text);
    n.resize(4, 0.0f);
    return {n[0], n[1], n[2], n[3]};
}

// ---------------------------------------------------------------- frame

SpriteFramePtr SpriteFrame::create(TexturePtr texture, Rect rect, bool rotated, Vec2 offset, Size originalSize) {
    auto f = std::make_shared<SpriteFrame>();
    f->texture_ = texture ? std::move(texture) : Texture::placeholder();
    f->rect_ = rect;
    f->rotated_ = rotated;
    f->offset_ = offset;
    f->originalSize_ = originalSize;
    return f;
}

SpriteFramePtr SpriteFrame::createWithTexture(TexturePtr texture) {
    if (!texture) texture = Texture::placeholder();
    Size s = texture->size();
    return create(std::move(texture), {0, 0, s.width, s.height}, false, {}, s);
}

SpriteFramePtr SpriteFrame::placeholder() {
    static SpriteFramePtr shared = createWithTexture(Texture::placeholder());
    return shared;
}

SpriteFramePtr SpriteFrame::grayscaleCopy() const {
    auto grey = texture_ ? texture_->grayscaleCopy(region()) : nullptr;
    if (!grey) return SpriteFrame::placeholder();
    // The grey texture is taken to hold just this region, upright, so the new rectangle starts at
    // 0,0 and is not rotated. Offset and original size carry over, which keeps the trimmed picture
    // in the same place in its box.
    auto copy = create(grey, {0, 0, rect_.size.width, rect_.size.height}, false, offset_, originalSize_);
    copy->name_ = name_;
    return copy;
}

// ---------------------------------------------------------------- cache

SpriteFrameCache& SpriteFrameCache::instance() {
    static SpriteFrameCache& cache = []() -> SpriteFrameCache& {
        static SpriteFrameCache c;
        Director::instance().addPurgeHook([] { c.removeSpriteFrames(); });
        return c;
    }();
    return cache;
}

std::string SpriteFrameCache::sheetKey(const std::string& plist) const {
    std::string full = FileUtils::instance().fullPathForFilename(plist);
    return full.empty() ? plist : full;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) { return addSpriteFramesWithFile(plist, ""); }

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
    std::string key = sheetKey(plist);
    // `textureFile` counts only on a first load: a loaded sheet is left alone, and a sleeping one
    // is woken with its recorded picture key.
    if (sheets_.count(key)) return true;
    if (sleeping_.count(key)) return wake(key);
    return loadSheet(plist, textureFile, key, nullptr);
}

bool SpriteFrameCache::loadSheet(const std::string& plist, const std::string& textureFile, const std::string& key,
                                 const std::vector<std::string>* onlyNames) {
    auto& files = FileUtils::instance();
    if (!files.isFileExist(plist)) {
        logMissingOnce("sprite sheet", plist);
        return false;
    }
    nlohmann::json sheet = files.getValueMapFromFile(plist);
    std::string textureName = textureFile;
    // Without a given picture, the one named in the metadata is tried beside the sheet, then under
    // its bare name, and last comes the sheet's own name with .png. For "ui/hero.plist" naming
    // "a.png" that is "ui/a.png", "a.png", then "ui/hero.png".
    if (textureName.empty()) {
        auto meta = sheet.find("metadata");
        if (meta != sheet.end() && meta->is_object()) textureName = textOf(*meta, "textureFileName");
        if (!textureName.empty() && files.isFileExist(folderOf(plist) + textureName))
            textureName = folderOf(plist) + textureName;
        else if (textureName.empty() || !files.isFileExist(textureName))
            textureName = withExtension(plist, ".png");
    }
    if (!addSheetFrames(sheet, TextureCache::instance().addImage(textureName), key, onlyNames)) return false;
    // Set after addSheetFrames, which replaces the whole record. The flag marks a sheet that can
    // be read back from its file, and sheetUnused lets only such sheets go to sleep.
    sheets_[key].fromFile = true;
    return true;
}

bool SpriteFrameCache::addSpriteFramesWithDictionary(const nlohmann::json& sheet, const TexturePtr& texture,
                                                     const std::string& sheetName) {
    return addSheetFrames(sheet, texture, sheetName, nullptr);
}

bool SpriteFrameCache::addSheetFrames(const nlohmann::json& sheet, const TexturePtr& texture,
                                      const std::string& sheetName, const std::vector<std::string>* onlyNames) {
    auto frames = sheet.find("frames");
    if (!sheet.is_object() || frames == sheet.end() || !frames->is_object() || frames->empty()) {
        logWarning("sprite sheet \"" + sheetName + "\" holds no frames");
        return false;
    }
    int format = sheetFormat(sheet);
    Sheet record;
    // The key stays empty for the placeholder, so that removing this sheet does not take the
    // placeholder out of the texture cache.
    record.textureKey = texture && !texture->isPlaceholder() ? texture->key() : std::string();
    for (auto it = frames->begin(); it != frames->end(); ++it) {
        if (!it->is_object()) continue;
        // A sheet read back takes only the names that were still its own when it went to sleep.
        if (onlyNames && std::find(onlyNames->begin(), onlyNames->end(), it.key()) == onlyNames->end()) continue;
        auto frame = frameFromEntry(*it, format, texture ? texture : Texture::placeholder());
        if (!frame) {
            logWarning("sprite sheet \"" + sheetName + "\": frame \"" + it.key() + "\" has no size; skipped");
            continue;
        }
        addSpriteFrame(frame, it.key());
        // The raw pointer owns nothing and is kept for comparing: it shows later whether the name
        // still belongs to this sheet, and does not raise the use count that sheetUnused reads.
        record.frames.emplace_back(it.key(), frame.get());
    }
    sheets_[sheetName] = std::move(record);
    return true;
}

void SpriteFrameCache::addSpriteFrame(const SpriteFramePtr& frame, const std::string& name) {
    if (!frame) return;
    frame->setName(name);
    frames_[name] = frame;
    // A name taken over is no longer a sleeping sheet's to give back.
    forgetSleepingName(name);
}

void SpriteFrameCache::forgetSleepingName(const std::string& name) {
    auto owner = sleepingOwner_.find(name);
    if (owner == sleepingOwner_.end()) return;
    std::erase(sleeping_[owner->second].names, name);
    sleepingOwner_.erase(owner);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    std::string key = sheetKey(plist);
    // Sheets added from a dictionary are stored under the name they were given, so that name is
    // tried when the full path matches nothing.
    if (!sheets_.count(key) && !sleeping_.count(key)) key = plist;
    // A sleeping sheet gave up its frames and picture when it was released; only its names are
    // left to forget.
    if (auto asleep = sleeping_.find(key); asleep != sleeping_.end()) {
        for (const auto& name : asleep->second.names) sleepingOwner_.erase(name);
        sleeping_.erase(asleep);
        return;
    }
    auto it = sheets_.find(key);
    if (it == sheets_.end()) return;
    for (const auto& [name, added] : it->second.frames) {
        auto f = frames_.find(name);
        // A frame that replaced this sheet's under the same name stays.
        if (f != frames_.end() && f->second.get() == added) frames_.erase(f);
    }
    if (!it->second.textureKey.empty()) TextureCache::instance().removeTexture(it->second.textureKey);
    sheets_.erase(it);
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    frames_.erase(name);
    // Without this, a later wake would bring the removed name back.
    forgetSleepingName(name);
}

void SpriteFrameCache::removeSpriteFrames() {
    frames_.clear();
    sheets_.clear();
    sleeping_.clear();
    sleepingOwner_.clear();
    idleSweeps_.clear();
}

bool SpriteFrameCache::sheetUnused(const Sheet& sheet) const {
    if (!sheet.fromFile) return false;
    long cacheHeld = 0;  // the references to the picture the cache's own frames hold
    for (const auto& [name, added] : sheet.frames) {
        auto f = frames_.find(name);
        if (f == frames_.end() || f->second.get() != added) continue;
        if (f->second.use_count() > 1) return false;  // a node shows it
        if (sheet.textureKey.empty() || f->second->getTexture()->key() == sheet.textureKey) ++cacheHeld;
    }
    if (sheet.textureKey.empty()) return true;
    TexturePtr texture = TextureCache::instance().getTextureForKey(sheet.textureKey);
    // Held by the texture cache, by `texture` here and by the frames: nothing else draws it.
    return !texture || texture.use_count() <= cacheHeld + 2;
}

size_t SpriteFrameCache::releaseUnusedSheets(int sweeps) {
    size_t released = 0;
    for (auto it = sheets_.begin(); it != sheets_.end();) {
        if (!idleFor(idleSweeps_, it->first, sheetUnused(it->second), sweeps)) {
            ++it;
            continue;
        }
        SleepingSheet asleep{it->second.textureKey, {}};
        for (const auto& [name, added] : it->second.frames) {
            auto f = frames_.find(name);
            if (f == frames_.end() || f->second.get() != added) continue;
            frames_.erase(f);
            // `name` lives in the sheet's record, not in `frames_`, so it is still valid after the
            // erase. Names taken over by others are left out and so are not read back later.
            asleep.names.push_back(name);
            sleepingOwner_[name] = it->first;
        }
        if (!asleep.textureKey.empty()) TextureCache::instance().removeTexture(asleep.textureKey);
        sleeping_[it->first] = std::move(asleep);
        it = sheets_.erase(it);
        ++released;
    }
    forgetIdleGone(idleSweeps_, sheets_);
    return released;
}

bool SpriteFrameCache::wake(const std::string& key) {
    auto it = sleeping_.find(key);
    if (it == sleeping_.end()) return false;
    // The record is moved out and its owners erased before loading, because addSpriteFrame calls
    // forgetSleepingName, which would otherwise cut names out of the list being searched. If the
    // load fails, the sheet is no longer asleep either, and its names are not found again until it
    // is added anew.
    SleepingSheet asleep = std::move(it->second);
    sleeping_.erase(it);
    for (const auto& name : asleep.names) sleepingOwner_.erase(name);
    // The sheet's key is its full path, and so is the picture's: read back the very files it came from.
    return loadSheet(key, asleep.textureKey, key, &asleep.names);
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    const std::string key = sheetKey(plist);
    // A sleeping sheet counts as loaded, because asking for one of its frames wakes it.
    return sheets_.count(key) > 0 || sheets_.count(plist) > 0 || sleeping_.count(key) > 0 || sleeping_.count(plist) > 0;
}

SpriteFramePtr SpriteFrameCache::findSpriteFrame(const std::string& name) {
    auto it = frames_.find(name);
    if (it != frames_.end()) return it->second;
    auto owner = sleepingOwner_.find(name);
    // The key is copied because wake erases the `sleepingOwner_` entry that `owner` points to
    // while it still needs the key.
    if (owner == sleepingOwner_.end() || !wake(std::string(owner->second))) return nullptr;
    // Waking can succeed without this name, if the file no longer holds it, so the lookup is
    // repeated.
    it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second;
}

SpriteFramePtr SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    auto frame = findSpriteFrame(name);
    if (!frame) logMissingOnce("sprite frame", name);
    return frame;
}

}  // namespace engine
