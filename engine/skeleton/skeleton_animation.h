#pragma once
// A node that plays a skeleton's animations (see animation_state.h for the rules of tracks,
// queues and mixes). It draws each track's current frame from the skeleton's atlas, moved,
// turned, scaled and faded by the animation's keys, and advances by itself every frame while it
// is in the running scene; update() advances it by hand.
#include <functional>
#include <string>

#include "engine/core/node.h"
#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/skeleton_data.h"

namespace engine {

class SkeletonAnimation : public Node {
public:
    using TrackListener = std::function<void(const TrackEntry&)>;
    using EventListener = std::function<void(const TrackEntry&, const SkeletonEventData&)>;

    // A node over the shared data of a skeleton file and its atlas, loaded at `scale` the first
    // time. A skeleton that cannot be loaded still gives a node: it draws the missing-picture
    // stand-in and plays nothing (logged).
    static std::shared_ptr<SkeletonAnimation> create(const std::string& skeletonFile, const std::string& atlasFile,
                                                     float scale = 1);
    static std::shared_ptr<SkeletonAnimation> createWithData(SkeletonDataPtr data);

    explicit SkeletonAnimation(SkeletonDataPtr data);

    const SkeletonDataPtr& getSkeletonData() const { return data_; }
    bool hasAnimation(const std::string& name) const;

    // ---- playing ----
    TrackEntryPtr setAnimation(int track, const std::string& name, bool loop);
    TrackEntryPtr addAnimation(int track, const std::string& name, bool loop, float delay = 0);
    void setMix(const std::string& from, const std::string& to, float duration);
    void clearTrack(int track = 0);
    void clearTracks();

    // ---- asking ----
    TrackEntryPtr getCurrent(int track = 0) const { return state_.getCurrent(track); }
    // "" when nothing plays on the track.
    std::string getCurrentAnimationName(int track = 0) const;
    bool isCurrentLooping(int track = 0) const;
    // The atlas region the track shows now ("default/win/3"), "" when it shows nothing.
    std::string getCurrentRegionName(int track = 0) const;
    // The pose the track shows now (its current entry, ignoring a mix).
    SkeletonPose getCurrentPose(int track = 0) const;
    AnimationState& state() { return state_; }
    const AnimationState& state() const { return state_; }

    // ---- skins and speed ----
    // False (logged), and the skin unchanged, when the skeleton has no such skin.
    bool setSkin(const std::string& skin);
    const std::string& getSkin() const { return skin_; }
    void setTimeScale(float scale) { timeScale_ = scale; }
    float getTimeScale() const { return timeScale_; }

    // ---- notifications (one listener each; an empty one removes it) ----
    void setStartListener(TrackListener l) { onStart_ = std::move(l); }
    void setEndListener(TrackListener l) { onEnd_ = std::move(l); }
    void setCompleteListener(TrackListener l) { onComplete_ = std::move(l); }
    void setEventListener(EventListener l) { onEvent_ = std::move(l); }

    // Advances the animations by dt seconds (times the time scale).
    void update(float dt);

    void onEnter() override;
    void draw(Renderer& renderer, const DrawState& state) override;

private:
    void notify(TrackEventType type, const TrackEntryPtr& entry, const SkeletonEventData* event);
    void drawEntry(Renderer& renderer, const DrawState& state, const TrackEntry& entry, float weight) const;

    SkeletonDataPtr data_;
    AnimationState state_;
    std::string skin_ = "default";
    float timeScale_ = 1;
    TrackListener onStart_, onEnd_, onComplete_;
    EventListener onEvent_;
};

}  // namespace engine
