/*
 * Runs each track as a small timeline and reports what happens on it. setAnimation and
 * addAnimation build an entry, then start or queue it; update cuts its time step at each
 * hand-over, so the next entry gets the time left over. None of them calls the listener directly:
 * notifications are recorded in pending_, and drain sends them once the tracks have moved. A
 * public method that records one must therefore end with drain.
 */
#include "engine/skeleton/animation_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/base/error_boundary.h"
#include "engine/base/log.h"

namespace engine {
namespace {
// A huge step over a short loop would otherwise send thousands of completions in one frame.
constexpr int kMaxLoopsPerStep = 100;
}  // namespace

// A 2-second loop at trackTime 5 gives 1, and at trackTime 4 gives 2 rather than 0. The
// zero-length check also keeps fmod from dividing by 0.
float TrackEntry::animationTime() const {
    if (duration <= 0) return 0;
    if (!loop) return std::min(trackTime, duration);
    float t = std::fmod(trackTime, duration);
    // a loop that has just played through shows its last pose, not its first
    return t == 0 && trackTime > 0 ? duration : t;
}

float TrackEntry::mixAlpha() const { return mixDuration > 0 ? std::clamp(mixTime / mixDuration, 0.0f, 1.0f) : 1.0f; }

AnimationState::AnimationState(SkeletonDataPtr data) : data_(std::move(data)) {}

// Creating track 3 on an empty state also makes tracks 0 to 2, with nothing on them. The pointer
// lasts only until tracks_ next grows, so don't use it after drain, where a listener may add a
// track.
AnimationState::Track* AnimationState::track(int index, bool create) {
    if (index < 0 || index >= kMaxTracks) {
        logWarning("skeleton: track " + std::to_string(index) + " is out of range (0 to " +
                   std::to_string(kMaxTracks - 1) + ")");
        return nullptr;
    }
    if (index >= static_cast<int>(tracks_.size())) {
        if (!create) return nullptr;
        tracks_.resize(static_cast<size_t>(index) + 1);
    }
    return &tracks_[static_cast<size_t>(index)];
}

TrackEntryPtr AnimationState::makeEntry(int trackIndex, const std::string& name, bool loop, float delay) {
    const SkeletonAnimationData* anim = data_ ? data_->findAnimation(name) : nullptr;
    if (!anim) {
        logWarning("skeleton: " + (data_ ? data_->name() : std::string("(no skeleton)")) + " has no animation \"" +
                   name + "\"");
        return nullptr;
    }
    auto e = std::make_shared<TrackEntry>();
    e->trackIndex = trackIndex;
    e->animationName = name;
    e->loop = loop;
    e->duration = anim->duration;
    // A NaN delay would defeat the comparisons in updateTrack, so anything not finite counts as 0.
    e->delay = std::isfinite(delay) ? delay : 0;
    e->animation = anim;
    return e;
}

TrackEntryPtr AnimationState::setAnimation(int trackIndex, const std::string& name, bool loop) {
    auto entry = makeEntry(trackIndex, name, loop, 0);
    if (!entry) return nullptr;
    Track* t = track(trackIndex, true);
    if (!t) return nullptr;
    t->queue.clear();
    begin(*t, entry);
    drain();
    return entry;
}

TrackEntryPtr AnimationState::addAnimation(int trackIndex, const std::string& name, bool loop, float delay) {
    auto entry = makeEntry(trackIndex, name, loop, delay);
    if (!entry) return nullptr;
    Track* t = track(trackIndex, true);
    if (!t) return nullptr;
    if (!t->current && t->queue.empty() && entry->delay <= 0) {
        begin(*t, entry);
        drain();
        return entry;
    }
    // The delay counts from this call, so idle time left over from an earlier, cleared wait is
    // dropped.
    if (!t->current && t->queue.empty()) t->idleTime = 0;
    t->queue.push_back(entry);
    return entry;
}

// Zero, negative, infinite and NaN durations remove the pair. Direction counts: a mix from A to B
// says nothing about B to A.
void AnimationState::setMix(const std::string& from, const std::string& to, float duration) {
    if (duration > 0 && std::isfinite(duration))
        mixes_[{from, to}] = duration;
    else
        mixes_.erase({from, to});
}

float AnimationState::getMix(const std::string& from, const std::string& to) const {
    auto it = mixes_.find({from, to});
    return it == mixes_.end() ? 0.0f : it->second;
}

void AnimationState::clearTrack(int trackIndex) {
    Track* t = trackIndex >= 0 && trackIndex < trackCount() ? &tracks_[static_cast<size_t>(trackIndex)] : nullptr;
    if (!t) return;
    t->queue.clear();
    // No End is sent for this one: begin queued it when the entry was replaced.
    t->mixingFrom.reset();
    if (t->current) {
        TrackEntryPtr old = std::move(t->current);
        t->current.reset();
        queueEvent(TrackEventType::End, old);
    }
    drain();
}

void AnimationState::clearTracks() {
    for (int i = 0; i < trackCount(); ++i) {
        Track& t = tracks_[static_cast<size_t>(i)];
        t.queue.clear();
        t.mixingFrom.reset();
        if (t.current) queueEvent(TrackEventType::End, std::exchange(t.current, nullptr));
    }
    drain();
}

// With a 2-second current entry, delay -0.5 and mix 0.3 the result is 1.2. For a loop it still
// refers to the first pass, so it may lie behind trackTime; updateTrack then switches at once.
float AnimationState::startTime(const TrackEntry& queued, const TrackEntry& current) const {
    if (queued.delay > 0) return queued.delay;
    float mix = getMix(current.animationName, queued.animationName);
    return std::max(0.0f, current.duration + queued.delay - mix);
}

// End of the old entry is queued before Start of the new one. Only one outgoing entry is kept, so
// a replacement in mid-mix drops the one that was already fading.
void AnimationState::begin(Track& t, TrackEntryPtr entry) {
    TrackEntryPtr old = std::move(t.current);
    t.mixingFrom.reset();
    if (old) {
        queueEvent(TrackEventType::End, old);
        float mix = getMix(old->animationName, entry->animationName);
        if (mix > 0) {
            entry->mixDuration = mix;
            t.mixingFrom = old;
        }
    }
    t.current = entry;
    t.idleTime = 0;
    queueEvent(TrackEventType::Start, entry);
}

// base is the track time at which the current pass began, and nextEvent the first keyed event not
// yet sent in it. A fresh 1-second loop with an event at 0.25, stepped by 2.5, sends Event,
// Complete, Event, Complete, Event. The scan stops at the first event not yet due, so it needs the
// events sorted by time.
void AnimationState::advance(const TrackEntryPtr& entry, float dt) {
    TrackEntry& e = *entry;
    e.trackTime += dt;
    if (e.mixDuration > 0) e.mixTime += dt;
    const auto& events = e.animation->events;
    for (int loops = 0;; ++loops) {
        const float base = static_cast<float>(e.loopsDone) * e.duration;
        while (e.nextEvent < events.size() && base + events[e.nextEvent].time <= e.trackTime) {
            queueEvent(TrackEventType::Event, entry, &events[e.nextEvent]);
            ++e.nextEvent;
        }
        if (e.trackTime < base + e.duration) break;
        if (!e.loop) {
            // trackTime goes on growing while the last pose is held, so completeSent keeps later
            // updates from sending Complete again.
            if (!e.completeSent) queueEvent(TrackEventType::Complete, entry);
            e.completeSent = true;
            break;
        }
        queueEvent(TrackEventType::Complete, entry);
        ++e.loopsDone;
        e.nextEvent = 0;
        // For a 0.25-second loop stepped from 0 to 50, the 101st completion gets here and
        // loopsDone jumps to 200. Keyed events up to that point are passed over unsent.
        if (loops >= kMaxLoopsPerStep) {
            // skip the rest of a huge step: the entry lands where it would be, without the noise
            e.loopsDone = static_cast<int>(std::floor(e.trackTime / e.duration));
            while (e.nextEvent < events.size() &&
                   static_cast<float>(e.loopsDone) * e.duration + events[e.nextEvent].time <= e.trackTime)
                ++e.nextEvent;
            break;
        }
    }
}

// Spends dt in pieces. If the current entry is at 0.75 of 1 second and the next is queued with
// delay 0 and no mix, a step of 0.5 gives 0.25 to the old entry and 0.25 to the new one.
void AnimationState::updateTrack(Track& t, float dt) {
    if (t.mixingFrom) {
        t.mixingFrom->trackTime += dt;  // keeps moving while it fades out; sends nothing more
    }
    float left = dt;
    while (true) {
        if (!t.current) {
            if (t.queue.empty()) break;
            float wait = std::max(0.0f, t.queue.front()->delay) - t.idleTime;
            if (left < wait) {
                t.idleTime += left;
                break;
            }
            left -= std::max(0.0f, wait);
            TrackEntryPtr next = t.queue.front();
            t.queue.pop_front();
            begin(t, next);
            continue;
        }
        if (!t.queue.empty()) {
            float at = startTime(*t.queue.front(), *t.current);
            float until = at - t.current->trackTime;
            if (until <= left) {
                advance(t.current, std::max(0.0f, until));
                left -= std::max(0.0f, until);
                TrackEntryPtr next = t.queue.front();
                t.queue.pop_front();
                begin(t, next);
                continue;
            }
        }
        advance(t.current, left);
        break;
    }
    if (t.mixingFrom && t.current && t.current->mixTime >= t.current->mixDuration) t.mixingFrom.reset();
}

void AnimationState::update(float dt) {
    // Written as !(dt > 0) so that NaN is refused along with zero and negative steps.
    if (!(dt > 0) || !std::isfinite(dt)) return;
    for (size_t i = 0; i < tracks_.size(); ++i) updateTrack(tracks_[i], dt);
    drain();
}

TrackEntryPtr AnimationState::getCurrent(int trackIndex) const {
    return trackIndex >= 0 && trackIndex < trackCount() ? tracks_[static_cast<size_t>(trackIndex)].current : nullptr;
}

TrackEntryPtr AnimationState::getMixingFrom(int trackIndex) const {
    return trackIndex >= 0 && trackIndex < trackCount() ? tracks_[static_cast<size_t>(trackIndex)].mixingFrom : nullptr;
}

std::vector<TrackEntryPtr> AnimationState::getQueue(int trackIndex) const {
    if (trackIndex < 0 || trackIndex >= trackCount()) return {};
    const auto& q = tracks_[static_cast<size_t>(trackIndex)].queue;
    return {q.begin(), q.end()};
}

void AnimationState::queueEvent(TrackEventType type, const TrackEntryPtr& entry, const SkeletonEventData* event) {
    pending_.push_back({type, entry, event});
}

void AnimationState::drain() {
    if (draining_) return;  // a listener's own changes are sent by the drain already running
    draining_ = true;
    // Listeners may queue more while this runs, so walk by index and copy each one out.
    for (size_t i = 0; i < pending_.size(); ++i) {
        Pending p = pending_[i];
        if (listener_) guardCall("skeleton listener", [&] { listener_(p.type, p.entry, p.event); });
    }
    // Cleared only after the loop: a listener that calls setAnimation appends its End and Start
    // here, and the same loop reaches them in turn.
    pending_.clear();
    draining_ = false;
}

}  // namespace engine
