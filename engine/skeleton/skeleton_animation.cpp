/*
 * Puts a skeleton's animations on screen as a scene node. A timer armed in onEnter calls update,
 * which scales the time and moves state_; what happens there comes back through notify to the
 * node's four listeners. Drawing is separate: draw asks state_ for each track's current and fading
 * entry, and drawEntry turns an entry's time into a pose, finds the atlas region for that frame
 * and the chosen skin, and draws it as one rectangle.
 */
#include "engine/skeleton/skeleton_animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/base/error_boundary.h"
#include "engine/base/log.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

const char* const kUpdateKey = "skeleton_animation_update";

// translate(x, y) * rotate(clockwise degrees) * scale(s)
AffineTransform poseTransform(float x, float y, float degrees, float s) {
    // The minus makes positive degrees turn clockwise where y points up: 90 degrees at scale 1
    // gives about {0, -1, 1, 0, x, y}.
    float radians = -degrees * std::numbers::pi_v<float> / 180.0f;
    float cs = std::cos(radians), sn = std::sin(radians);
    return {cs * s, sn * s, -sn * s, cs * s, x, y};
}

}  // namespace

std::shared_ptr<SkeletonAnimation> SkeletonAnimation::create(const std::string& skeletonFile,
                                                             const std::string& atlasFile, float scale) {
    return createWithData(SkeletonDataCache::instance().get(skeletonFile, atlasFile, scale));
}

std::shared_ptr<SkeletonAnimation> SkeletonAnimation::createWithData(SkeletonDataPtr data) {
    return Node::create<SkeletonAnimation>(std::move(data));
}

// data_ copies the argument before state_ moves from it. Members are set in the order the class
// declares them, so swapping the two there could leave data_ empty. The listener can hold a bare
// this because state_ is part of the node.
SkeletonAnimation::SkeletonAnimation(SkeletonDataPtr data) : data_(data), state_(std::move(data)) {
    state_.setListener([this](TrackEventType type, const TrackEntryPtr& entry, const SkeletonEventData* event) {
        notify(type, entry, event);
    });
}

bool SkeletonAnimation::hasAnimation(const std::string& name) const {
    return data_ && data_->findAnimation(name) != nullptr;
}

// Listeners may drop the last reference to this node (removing it from its parent); each call
// that can reach them keeps the node alive until it returns.
TrackEntryPtr SkeletonAnimation::setAnimation(int track, const std::string& name, bool loop) {
    // lock() gives null when no shared_ptr owns the node, where shared_from_this() would throw.
    auto keep = weak_from_this().lock();
    return state_.setAnimation(track, name, loop);
}

TrackEntryPtr SkeletonAnimation::addAnimation(int track, const std::string& name, bool loop, float delay) {
    auto keep = weak_from_this().lock();
    return state_.addAnimation(track, name, loop, delay);
}

void SkeletonAnimation::setMix(const std::string& from, const std::string& to, float duration) {
    state_.setMix(from, to, duration);
}

void SkeletonAnimation::clearTrack(int track) {
    auto keep = weak_from_this().lock();
    state_.clearTrack(track);
}

void SkeletonAnimation::clearTracks() {
    auto keep = weak_from_this().lock();
    state_.clearTracks();
}

void SkeletonAnimation::update(float dt) {
    auto keep = weak_from_this().lock();
    // The scale stretches delays and mixes as well as poses. At 0 or below nothing moves, since
    // state_.update ignores such steps.
    state_.update(dt * timeScale_);
}

std::string SkeletonAnimation::getCurrentAnimationName(int track) const {
    auto e = state_.getCurrent(track);
    return e ? e->animationName : std::string();
}

bool SkeletonAnimation::isCurrentLooping(int track) const {
    auto e = state_.getCurrent(track);
    return e && e->loop;
}

SkeletonPose SkeletonAnimation::getCurrentPose(int track) const {
    auto e = state_.getCurrent(track);
    return e ? e->animation->poseAt(e->animationTime()) : SkeletonPose{};
}

std::string SkeletonAnimation::getCurrentRegionName(int track) const {
    auto e = state_.getCurrent(track);
    if (!e || !data_) return {};
    int frame = getCurrentPose(track).frame;
    // The chosen skin is tried first. If it lacks this frame, the default skin's region name is
    // returned, provided the atlas has it.
    for (const std::string& skin : {skin_, std::string("default")}) {
        std::string name = SkeletonData::regionName(skin, e->animationName, frame);
        if (data_->findRegion(name)) return name;
    }
    return {};
}

bool SkeletonAnimation::setSkin(const std::string& skin) {
    if (!data_ || !data_->hasSkin(skin)) {
        logWarning("skeleton: " + (data_ ? data_->name() : std::string("(no skeleton)")) + " has no skin \"" + skin +
                   "\"");
        return false;
    }
    skin_ = skin;
    return true;
}

// Runs inside state_'s drain, so the tracks have already moved, and a listener that changes them
// only adds notifications behind those still waiting.
void SkeletonAnimation::notify(TrackEventType type, const TrackEntryPtr& entry, const SkeletonEventData* event) {
    switch (type) {
        case TrackEventType::Start:
            logDebug("skeleton: track " + std::to_string(entry->trackIndex) + " starts \"" + entry->animationName +
                     "\"");
            if (onStart_) onStart_(*entry);
            break;
        case TrackEventType::End:
            if (onEnd_) onEnd_(*entry);
            break;
        case TrackEventType::Complete:
            if (onComplete_) onComplete_(*entry);
            break;
        case TrackEventType::Event:
            if (onEvent_ && event) onEvent_(*entry, *event);
            break;
    }
}

// The timer goes through update(), so the time scale and the keep-alive apply to it just as to a
// call by hand.
void SkeletonAnimation::onEnter() {
    Node::onEnter();
    // (Re)armed on every entry: a cleanup on removal takes the node's timers away.
    schedule([this](float dt) { update(dt); }, 0, kUpdateKey);
}

// Needs data_ to be set, which draw checks first. A frame without a region draws nothing.
void SkeletonAnimation::drawEntry(Renderer& renderer, const DrawState& state, const TrackEntry& entry,
                                  float weight) const {
    SkeletonPose pose = entry.animation->poseAt(entry.animationTime());
    const TextureRegion* region = data_->findRegion(skin_, entry.animationName, pose.frame);
    const TexturePtr& texture = data_->texture();
    if (!region || !texture) return;
    TextureRegion shown = *region;
    if (texture->isPlaceholder())
        shown = TextureRegion{Rect(0, 0, texture->size().width, texture->size().height), false};
    Vec2 at = data_->offset() + Vec2(pose.x, pose.y);
    AffineTransform transform = state.transform * poseTransform(at.x, at.y, pose.rotation, pose.scale);
    Size size = data_->size();
    // Opacity 0.5, key alpha 0.8 and weight 0.5 give 0.2, stored as 51. The clamp keeps the cast
    // to eight bits from wrapping.
    float alpha = std::clamp(state.opacity * pose.alpha * weight, 0.0f, 1.0f);
    Color4B tint{state.color.r, state.color.g, state.color.b, static_cast<uint8_t>(std::lround(alpha * 255))};
    // Centred on the origin, so the pose turns and scales the picture about its middle.
    renderer.drawTexture(*texture, shown, Rect(-size.width / 2, -size.height / 2, size.width, size.height), transform,
                         tint);
}

void SkeletonAnimation::draw(Renderer& renderer, const DrawState& state) {
    if (!data_) {
        // a skeleton that could not be loaded shows the missing-picture stand-in
        auto texture = Texture::placeholder();
        Size s = texture->size();
        Color4B tint{state.color.r, state.color.g, state.color.b,
                     static_cast<uint8_t>(std::lround(std::clamp(state.opacity, 0.0f, 1.0f) * 255))};
        renderer.drawTexture(*texture, TextureRegion{Rect(0, 0, s.width, s.height), false},
                             Rect(-s.width / 2, -s.height / 2, s.width, s.height), state.transform, tint);
        return;
    }
    // Tracks are drawn in index order, so a higher one lies on top. At 0.1 seconds into a
    // 0.4-second mix, the outgoing entry is drawn with weight 0.75 and the incoming one over it
    // with 0.25.
    for (int i = 0; i < state_.trackCount(); ++i) {
        auto current = state_.getCurrent(i);
        if (!current) continue;
        auto from = state_.getMixingFrom(i);
        if (from) drawEntry(renderer, state, *from, 1 - current->mixAlpha());
        drawEntry(renderer, state, *current, from ? current->mixAlpha() : 1);
    }
}

}  // namespace engine
