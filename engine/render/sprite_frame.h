#pragma once
// Sprite frames (a picture inside a sheet) and the cache of frames loaded from sprite sheets.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/texture.h"

namespace engine {

class SpriteFrame {
public:
    // `rect` is in texture pixels with the upright size; `offset` moves the trimmed picture from
    // the centre of `originalSize` (y up); a rotated frame is stored turned 90 degrees clockwise.
    static std::shared_ptr<SpriteFrame> create(TexturePtr texture, Rect rect, bool rotated, Vec2 offset,
                                               Size originalSize);
    // The whole texture as one frame.
    static std::shared_ptr<SpriteFrame> createWithTexture(TexturePtr texture);
    // The shared stand-in for a missing frame.
    static std::shared_ptr<SpriteFrame> placeholder();

    const TexturePtr& getTexture() const { return texture_; }
    const Rect& getRect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    Vec2 getOffset() const { return offset_; }
    Size getOriginalSize() const { return originalSize_; }
    TextureRegion region() const { return {rect_, rotated_}; }
    // Where the trimmed picture lies in a node of the original size (node space, y up).
    Rect trimmedRect() const {
        return {(originalSize_.width - rect_.size.width) / 2 + offset_.x,
                (originalSize_.height - rect_.size.height) / 2 + offset_.y, rect_.size.width, rect_.size.height};
    }
    bool isPlaceholder() const { return texture_ && texture_->isPlaceholder(); }

    // The name it is cached under ("" when made outside the cache).
    const std::string& getName() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // The same frame in grey on a texture of its own (upright and trimmed like this one).
    std::shared_ptr<SpriteFrame> grayscaleCopy() const;

private:
    TexturePtr texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
    std::string name_;
};

using SpriteFramePtr = std::shared_ptr<SpriteFrame>;

// Frames by name, loaded per sprite sheet (a property list and its texture). Sheets stay loaded
// until removed; Director::purgeCachedData() empties the cache. A sheet loaded from a file that
// nothing shows may be put to sleep (releaseUnusedSheets): its frames and picture are dropped, and the
// first lookup of one of its frames, or loading it again, reads it back from its files.
class SpriteFrameCache {
public:
    static SpriteFrameCache& instance();

    // Loads the frames of a sheet; its texture is the metadata's "textureFileName" beside the
    // property list (else the list's own name with ".png"). False (logged) when the list is
    // missing or holds no frames. Loading a loaded sheet again does nothing.
    bool addSpriteFramesWithFile(const std::string& plist);
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    // Frames from an already parsed sheet and its texture; `sheetName` is what removal uses.
    bool addSpriteFramesWithDictionary(const nlohmann::json& sheet, const TexturePtr& texture,
                                       const std::string& sheetName);
    void addSpriteFrame(const SpriteFramePtr& frame, const std::string& name);

    // Removes the frames a sheet added (names another sheet took over stay) and drops its texture.
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFrames();

    // Puts to sleep the sheets loaded from files of which nothing but this cache (and the texture
    // cache) has held a frame or the picture at `sweeps` calls in a row, this one included: their
    // frames and pictures are dropped. Returns how many.
    size_t releaseUnusedSheets(int sweeps = 1);

    // True for a sleeping sheet too: its frames are found as if it were loaded.
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    // The frame, or null when no loaded sheet has it (logged once per name).
    SpriteFramePtr getSpriteFrameByName(const std::string& name);
    // The same without the log line.
    SpriteFramePtr findSpriteFrame(const std::string& name);
    size_t frameCount() const { return frames_.size(); }
    size_t sleepingSheetCount() const { return sleeping_.size(); }

private:
    struct Sheet {
        // The frames it added; a name another sheet took over later is not its own any more.
        std::vector<std::pair<std::string, const SpriteFrame*>> frames;
        std::string textureKey;
        bool fromFile = false;  // read from its property list, so it can be read again
    };
    // A sheet put to sleep: its files, and the frame names that were still its own.
    struct SleepingSheet {
        std::string textureKey;
        std::vector<std::string> names;
    };
    std::string sheetKey(const std::string& plist) const;
    bool loadSheet(const std::string& plist, const std::string& textureFile, const std::string& key,
                   const std::vector<std::string>* onlyNames);
    bool addSheetFrames(const nlohmann::json& sheet, const TexturePtr& texture, const std::string& sheetName,
                        const std::vector<std::string>* onlyNames);
    bool sheetUnused(const Sheet& sheet) const;
    // Reads a sleeping sheet back; false when `key` is not asleep or its files cannot be read.
    bool wake(const std::string& key);
    // The name is no longer a sleeping sheet's to give back when it wakes.
    void forgetSleepingName(const std::string& name);

    std::unordered_map<std::string, SpriteFramePtr> frames_;
    std::unordered_map<std::string, Sheet> sheets_;
    std::unordered_map<std::string, SleepingSheet> sleeping_;  // by sheet key
    std::unordered_map<std::string, std::string> sleepingOwner_;  // frame name -> sleeping sheet key
    std::unordered_map<std::string, int> idleSweeps_;  // calls of releaseUnusedSheets that found it unused
};

// Parses "{x,y}" and "{{x,y},{w,h}}" texts of sprite sheets; missing numbers read as 0.
Vec2 parsePointText(const std::string& text);
Size parseSizeText(const std::string& text);
Rect parseRectText(const std::string& text);

}  // namespace engine
