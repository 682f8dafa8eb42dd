#pragma once
// Key-frame animations stored inside a layout: named clips that move, scale, turn, fade,
// show/hide or re-frame nodes of that layout, played once or looping, with an end callback.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/node.h"

namespace engine::ui {

enum class TimelineProperty { Position, Scale, Rotation, Opacity, Visible, Frame };

struct KeyFrame {
    float time = 0;        // seconds from the clip's start
    nlohmann::json value;  // [x, y] for position and scale, a number, a bool, or a frame name
};

struct TimelineTrack {
    std::string nodePath;  // path below the layout root ("" is the root itself)
    TimelineProperty property = TimelineProperty::Position;
    std::vector<KeyFrame> keys;  // sorted by time
};

struct TimelineClip {
    std::string name;
    float duration = 0;
    std::vector<TimelineTrack> tracks;
};

// The clips of one layout file, shared by every node tree loaded from it.
struct TimelineData {
    std::map<std::string, TimelineClip> clips;
    // Parses the "timelines" member of a layout; malformed clips are logged and skipped.
    static std::shared_ptr<TimelineData> fromJson(const nlohmann::json& timelines, const std::string& source);
};

// Plays the clips of a layout on one loaded node tree. It runs on the frame loop as a node-bound
// timer of the root, so it stops with the tree.
class Timeline {
public:
    Timeline(std::shared_ptr<const TimelineData> data, NodeHandle root);
    ~Timeline();

    bool hasClip(const std::string& name) const;
    std::vector<std::string> clipNames() const;
    // Starts a clip from its first key; returns false (and logs) when the clip is unknown.
    bool play(const std::string& name, bool loop);
    void stop();
    bool isPlaying() const { return playing_; }
    const std::string& currentClip() const { return current_; }
    float currentTime() const { return time_; }
    // Called each time a non-looping clip reaches its end (looping clips: at every wrap).
    void setLastFrameCallback(std::function<void()> f) { onEnd_ = std::move(f); }
    // Applies the clip's values at a time, without playing.
    void gotoTime(const std::string& name, float seconds);
    void step(float dt);

private:
    void apply(const TimelineClip& clip, float t);

    std::shared_ptr<const TimelineData> data_;
    NodeHandle root_;
    std::string current_;
    std::string timerKey_;
    float time_ = 0;
    bool loop_ = false;
    bool playing_ = false;
    std::function<void()> onEnd_;
};

// Timeline data by layout file; Director::purgeCachedData() (the soft restart) empties it.
class TimelineCache {
public:
    static TimelineCache& instance();
    std::shared_ptr<const TimelineData> find(const std::string& layoutPath) const;
    void add(const std::string& layoutPath, std::shared_ptr<const TimelineData> data);
    void purge();
    size_t size() const { return data_.size(); }

private:
    std::map<std::string, std::shared_ptr<const TimelineData>> data_;
};

// Sets a sprite frame by name on nodes that show frames; registered by the drawing layer.
using FrameSetter = std::function<bool(Node&, const std::string& frameName)>;
void setTimelineFrameSetter(FrameSetter setter);

}  // namespace engine::ui
