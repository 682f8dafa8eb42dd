#pragma once
// Which animations of a skeleton play on which track, and when they start, loop, end and mix.
//
// Each track plays one entry at a time. setAnimation replaces a track's entry at once (and drops
// what was queued on it); addAnimation queues an entry behind the last one. A queued entry with a
// delay above 0 starts that many seconds after the entry before it started; with a delay of 0 or
// below it starts when the entry before it has played through once, moved earlier by the delay and
// by the mix time between the two. On an empty track the delay counts from the call.
//
// A play-once entry that reaches its end stays on its track, holding its last pose, until it is
// replaced or cleared. When a mix time is set from the outgoing to the incoming animation, the
// outgoing one keeps moving and fades out over that time while the incoming one fades in.
//
// Notifications: start when an entry becomes its track's entry; complete each time it plays
// through (every loop, or once for a play-once entry); end when it leaves its track (replaced,
// cleared, or followed by a queued one); event for each keyed event its play passes. They go to
// the listener in that order, after the state has moved; a listener may change the state.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/skeleton/skeleton_data.h"

namespace engine {

struct TrackEntry {
    int trackIndex = 0;
    std::string animationName;
    bool loop = false;
    float duration = 0;
    float delay = 0;        // as given to addAnimation (0 for setAnimation)
    float trackTime = 0;    // seconds played since it started
    float mixDuration = 0;  // fading in over this long (0: no mix)
    float mixTime = 0;

    // Time within the animation: looping, or held at the end for a play-once entry.
    float animationTime() const;
    // A play-once entry that has played through.
    bool isComplete() const { return !loop && trackTime >= duration; }
    // How far the fade-in has come, 0..1 (1 when not mixing).
    float mixAlpha() const;

    const SkeletonAnimationData* animation = nullptr;

private:
    friend class AnimationState;
    int loopsDone = 0;
    size_t nextEvent = 0;
    bool completeSent = false;
};

using TrackEntryPtr = std::shared_ptr<TrackEntry>;

enum class TrackEventType { Start, End, Complete, Event };

class AnimationState {
public:
    // The most tracks a skeleton may use; a higher track number is refused (logged).
    static constexpr int kMaxTracks = 32;

    using Listener = std::function<void(TrackEventType, const TrackEntryPtr&, const SkeletonEventData*)>;

    explicit AnimationState(SkeletonDataPtr data);

    void setListener(Listener listener) { listener_ = std::move(listener); }

    // Null (logged) when the track number is out of range or the animation is unknown; the track
    // is then left as it was.
    TrackEntryPtr setAnimation(int track, const std::string& name, bool loop);
    TrackEntryPtr addAnimation(int track, const std::string& name, bool loop, float delay);

    // Mix time from one animation into another (0 removes it).
    void setMix(const std::string& from, const std::string& to, float duration);
    float getMix(const std::string& from, const std::string& to) const;

    // Ends the track's entry and drops its queue.
    void clearTrack(int track);
    void clearTracks();

    // Advances every track by dt seconds.
    void update(float dt);

    TrackEntryPtr getCurrent(int track) const;
    // The entry fading out under the current one, while a mix lasts.
    TrackEntryPtr getMixingFrom(int track) const;
    // Entries waiting on the track, in order.
    std::vector<TrackEntryPtr> getQueue(int track) const;
    // One more than the highest track used.
    int trackCount() const { return static_cast<int>(tracks_.size()); }

private:
    struct Track {
        TrackEntryPtr current;
        TrackEntryPtr mixingFrom;
        std::deque<TrackEntryPtr> queue;
        float idleTime = 0;  // time an empty track has waited for its first queued entry
    };
    struct Pending {
        TrackEventType type;
        TrackEntryPtr entry;
        const SkeletonEventData* event;
    };

    Track* track(int index, bool create);
    TrackEntryPtr makeEntry(int track, const std::string& name, bool loop, float delay);
    // When, in the current entry's time, the queued entry starts.
    float startTime(const TrackEntry& queued, const TrackEntry& current) const;
    void begin(Track& t, TrackEntryPtr entry);
    void advance(const TrackEntryPtr& entry, float dt);
    void updateTrack(Track& t, float dt);
    void queueEvent(TrackEventType type, const TrackEntryPtr& entry, const SkeletonEventData* event = nullptr);
    void drain();

    SkeletonDataPtr data_;
    std::vector<Track> tracks_;
    std::map<std::pair<std::string, std::string>, float> mixes_;
    Listener listener_;
    std::vector<Pending> pending_;
    bool draining_ = false;
};

}  // namespace engine
