/*
 * Turns the key-frame JSON of a layout into clips and plays them on a node tree. Parsing checks
 * each value's type and sorts the keys, and playback relies on that when it reads values without
 * further checks. play() shows time 0 and schedules step() on the root; step() advances the clock,
 * handles the end or the wrap, and hands the time to apply(), which writes the interpolated values
 * to the nodes. Parsed data is shared and read-only, so several timelines can use it while each
 * keeps its own clock.
 */
#include "engine/ui/timeline.h"

#include <algorithm>
#include <cmath>

#include "engine/base/error_boundary.h"
#include "engine/base/log.h"
#include "engine/core/director.h"

namespace engine::ui {
namespace {

// Empty until setTimelineFrameSetter() is called; frame tracks change nothing until then.
FrameSetter& frameSetter() {
    static FrameSetter setter;
    return setter;
}

// Leaves out untouched when the name is unknown.
bool parseProperty(const std::string& s, TimelineProperty& out) {
    static const std::map<std::string, TimelineProperty> names = {
        {"position", TimelineProperty::Position}, {"scale", TimelineProperty::Scale},
        {"rotation", TimelineProperty::Rotation}, {"opacity", TimelineProperty::Opacity},
        {"visible", TimelineProperty::Visible},   {"frame", TimelineProperty::Frame}};
    auto it = names.find(s);
    if (it == names.end()) return false;
    out = it->second;
    return true;
}

bool isPair(const nlohmann::json& v) { return v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number(); }

// Decides which JSON types a key may hold, so that the get<>() calls in apply() match the stored
// type. Scale alone accepts either a pair or a single number.
bool valueFits(TimelineProperty p, const nlohmann::json& v) {
    switch (p) {
        case TimelineProperty::Position:
        case TimelineProperty::Scale: return isPair(v) || (p == TimelineProperty::Scale && v.is_number());
        case TimelineProperty::Rotation:
        case TimelineProperty::Opacity: return v.is_number();
        case TimelineProperty::Visible: return v.is_boolean();
        case TimelineProperty::Frame: return v.is_string();
    }
    return false;
}

Vec2 pairOf(const nlohmann::json& v) {
    if (v.is_number()) return {v.get<float>(), v.get<float>()};
    return {v[0].get<float>(), v[1].get<float>()};
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

uint64_t nextTimelineId() {
    static uint64_t id = 0;
    return ++id;
}

}  // namespace

void setTimelineFrameSetter(FrameSetter setter) { frameSetter() = std::move(setter); }

// A layout without timelines gives empty data, not null. A clip is taken whole or not at all: one
// bad key or track drops that clip, and the others still load.
std::shared_ptr<TimelineData> TimelineData::fromJson(const nlohmann::json& timelines, const std::string& source) {
    auto data = std::make_shared<TimelineData>();
    if (timelines.is_null()) return data;
    if (!timelines.is_object()) {
        logWarning("layout " + source + ": \"timelines\" is not an object; ignored");
        return data;
    }
    for (auto& [name, clipJson] : timelines.items()) {
        TimelineClip clip;
        clip.name = name;
        // A missing duration reads as -1 and fails the test, while 0 is allowed. The object test
        // must come first because value() throws on other JSON types.
        bool ok = clipJson.is_object() && clipJson.value("duration", -1.0) >= 0 && clipJson.contains("tracks") &&
                  clipJson["tracks"].is_array();
        if (ok) {
            clip.duration = clipJson["duration"].get<float>();
            for (auto& trackJson : clipJson["tracks"]) {
                TimelineTrack track;
                if (!trackJson.is_object() || !parseProperty(trackJson.value("property", ""), track.property) ||
                    !trackJson.contains("keys") || !trackJson["keys"].is_array()) {
                    ok = false;
                    break;
                }
                track.nodePath = trackJson.value("node", "");
                for (auto& k : trackJson["keys"]) {
                    if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !valueFits(track.property, k[1])) {
                        ok = false;
                        // Leaves only the key loop; ok carries the failure to the check after the
                        // sort, which leaves the track loop.
                        break;
                    }
                    track.keys.push_back({k[0].get<float>(), k[1]});
                }
                // apply() searches the keys by binary search and needs them in time order. The
                // stable sort keeps keys with equal times in file order.
                std::stable_sort(track.keys.begin(), track.keys.end(),
                                 [](const KeyFrame& a, const KeyFrame& b) { return a.time < b.time; });
                if (!ok || track.keys.empty()) {
                    // A track without keys is refused because apply() reads at least one key from
                    // every track.
                    ok = false;
                    break;
                }
                clip.tracks.push_back(std::move(track));
            }
        }
        if (!ok) {
            logWarning("layout " + source + ": timeline clip '" + name + "' is malformed; skipped");
            continue;
        }
        data->clips.emplace(name, std::move(clip));
    }
    return data;
}

// The numbered timer key keeps timelines on the same root apart, so stopping one does not
// unschedule another's timer.
Timeline::Timeline(std::shared_ptr<const TimelineData> data, NodeHandle root)
    : data_(std::move(data)), root_(std::move(root)), timerKey_("timeline#" + std::to_string(nextTimelineId())) {}

Timeline::~Timeline() { stop(); }

bool Timeline::hasClip(const std::string& name) const { return data_ && data_->clips.count(name) != 0; }

std::vector<std::string> Timeline::clipNames() const {
    std::vector<std::string> names;
    if (data_)
        for (auto& [name, clip] : data_->clips) names.push_back(name);
    return names;
}

// Restarts from time 0 even if a clip is already playing. It also returns false when the root node
// is gone.
bool Timeline::play(const std::string& name, bool loop) {
    auto root = root_.lock();
    if (!root || !hasClip(name)) {
        logWarning("timeline: no clip '" + name + "' to play");
        return false;
    }
    current_ = name;
    loop_ = loop;
    time_ = 0;
    playing_ = true;
    // Shows the first values at once instead of leaving the old pose until the first timer tick.
    apply(data_->clips.at(name), 0);
    // The timer belongs to the root node, so it ends with the tree; the tree cannot outlive `this`
    // unnoticed because the callback checks that the timeline is still the one playing.
    root->schedule([this](float dt) { step(dt); }, 0, timerKey_);
    return true;
}

// Leaves the nodes, the clip name and the time as they are and does not call the end callback.
void Timeline::stop() {
    playing_ = false;
    if (auto root = root_.lock(); root && Director::alive()) root->unschedule(timerKey_);
}

// Leaves the playback clock alone, so a clip that is playing writes its own values again on its
// next step.
void Timeline::gotoTime(const std::string& name, float seconds) {
    if (!hasClip(name)) return;
    apply(data_->clips.at(name), seconds);
}

void Timeline::step(float dt) {
    if (!playing_) return;
    const TimelineClip& clip = data_->clips.at(current_);
    time_ += dt;
    if (time_ >= clip.duration) {
        // A looping clip of zero duration takes the non-looping path, since fmod by 0 gives no
        // usable time.
        if (loop_ && clip.duration > 0) {
            // Shows the end values before wrapping, so keys at the very end are applied even when
            // a step jumps past them.
            apply(clip, clip.duration);
            // Keeps the overshoot so the loop does not drift: with duration 2, a time of 2.5
            // continues at 0.5.
            time_ = std::fmod(time_, clip.duration);
            if (onEnd_) guardCall("timeline end", onEnd_);
            // The end callback may have called stop(), and then the end pose stays.
            if (playing_) apply(clip, time_);
            return;
        }
        time_ = clip.duration;
        apply(clip, time_);
        // Stopped before the callback runs, so a callback that calls play() starts a clip that is
        // not stopped again here.
        stop();
        if (onEnd_) guardCall("timeline end", onEnd_);
        return;
    }
    apply(clip, time_);
}

void Timeline::apply(const TimelineClip& clip, float t) {
    auto root = root_.lock();
    if (!root) return;
    for (auto& track : clip.tracks) {
        NodePtr node = track.nodePath.empty() ? root : root->getChildByPath(track.nodePath);
        // A path that matches no node skips its track only; the rest of the clip still plays.
        if (!node) continue;
        // Find the keys around t; before the first key the first value holds, after the last the last.
        auto next = std::upper_bound(track.keys.begin(), track.keys.end(), t,
                                     [](float time, const KeyFrame& k) { return time < k.time; });
        // With keys at 0, 1 and 3 and t = 2, a is the key at 1, b the key at 3 and f is 0.5.
        // Outside the keys a and b are the same key, so span is 0 and f becomes 1.
        const KeyFrame& a = next == track.keys.begin() ? *next : *(next - 1);
        const KeyFrame& b = next == track.keys.end() ? track.keys.back() : *next;
        float span = b.time - a.time;
        float f = span > 0 ? std::clamp((t - a.time) / span, 0.0f, 1.0f) : 1.0f;
        switch (track.property) {
            case TimelineProperty::Position: {
                Vec2 p = pairOf(a.value), q = pairOf(b.value);
                node->setPosition(lerp(p.x, q.x, f), lerp(p.y, q.y, f));
                break;
            }
            case TimelineProperty::Scale: {
                Vec2 p = pairOf(a.value), q = pairOf(b.value);
                node->setScale(lerp(p.x, q.x, f), lerp(p.y, q.y, f));
                break;
            }
            case TimelineProperty::Rotation:
                node->setRotation(lerp(a.value.get<float>(), b.value.get<float>(), f));
                break;
            case TimelineProperty::Opacity:
                // Clamped before the cast, because converting a float outside the range of uint8_t
                // is undefined.
                node->setOpacity(static_cast<uint8_t>(
                    std::clamp(lerp(a.value.get<float>(), b.value.get<float>(), f), 0.0f, 255.0f)));
                break;
            case TimelineProperty::Visible:  // steps: a key holds until the next one
                node->setVisible((f >= 1.0f ? b : a).value.get<bool>());
                break;
            case TimelineProperty::Frame:
                if (auto& setter = frameSetter()) setter(*node, (f >= 1.0f ? b : a).value.get<std::string>());
                break;
        }
    }
}

// The initializer runs once, so the purge hook is registered once, on first use of the cache.
TimelineCache& TimelineCache::instance() {
    static TimelineCache& cache = []() -> TimelineCache& {
        static TimelineCache c;
        // A patched layout must play its own timelines after a soft restart.
        Director::instance().addPurgeHook([] { c.purge(); });
        return c;
    }();
    return cache;
}

// Returns null for a layout that was never added or has been purged.
std::shared_ptr<const TimelineData> TimelineCache::find(const std::string& layoutPath) const {
    auto it = data_.find(layoutPath);
    return it == data_.end() ? nullptr : it->second;
}

void TimelineCache::add(const std::string& layoutPath, std::shared_ptr<const TimelineData> data) {
    data_[layoutPath] = std::move(data);
}

// Timelines already made keep their clips, because each shares ownership of its data.
void TimelineCache::purge() { data_.clear(); }

}  // namespace engine::ui
