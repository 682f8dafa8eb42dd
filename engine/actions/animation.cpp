#include "engine/actions/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/core/node.h"

namespace engine {

// ---------------------------------------------------------------- Animation

std::shared_ptr<Animation> Animation::create(std::vector<std::string> frameNames, float delayPerFrame, unsigned loops) {
    return std::make_shared<Animation>(std::move(frameNames), delayPerFrame, loops);
}

Animation::Animation(std::vector<std::string> frameNames, float delayPerFrame, unsigned loops)
    : frames_(std::move(frameNames)), delay_(delayPerFrame), loops_(loops < 1 ? 1 : loops) {}

// ---------------------------------------------------------------- Animate

std::shared_ptr<Animate> Animate::create(std::shared_ptr<Animation> animation) {
    if (!animation) {
        logWarning("Animate: no animation to play");
        return nullptr;
    }
    return std::make_shared<Animate>(std::move(animation));
}

Animate::Animate(std::shared_ptr<Animation> animation)
    : ActionInterval(animation->getDuration() * static_cast<float>(animation->getLoops())),
      animation_(animation->clone()) {}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    display_ = dynamic_cast<FrameDisplay*>(target);
    targetHandle_ = target->weak_from_this();
    anyShown_ = false;
    originalFrame_.clear();
    if (display_) {
        originalFrame_ = display_->spriteFrameName();
    } else if (!warned_) {
        warned_ = true;
        logWarning("Animate: node '" + target->getName() + "' shows no sprite frames; the animation is skipped");
    }
}

void Animate::stop() {
    // A node being destroyed stops its actions from its own destructor, when the frame display part
    // of it is already gone: then there is nothing left to restore.
    const bool alive = !targetHandle_.expired();
    if (display_ && target_ && alive && animation_->getRestoreOriginalFrame() && !originalFrame_.empty())
        display_->setSpriteFrameByName(originalFrame_);
    display_ = nullptr;
    ActionInterval::stop();
}

void Animate::update(float t) {
    const auto& frames = animation_->getFrameNames();
    if (!display_ || !target_ || frames.empty()) return;
    const size_t count = frames.size();
    size_t index = count - 1;
    if (t < 1) {
        // Where in the current pass we are, counted in frames; a hair of slack against float drift
        // so a frame boundary reached exactly shows the new frame.
        float passes = std::max(0.0f, t) * static_cast<float>(animation_->getLoops());
        float within = passes - std::floor(passes);
        index = std::min(count - 1, static_cast<size_t>(within * static_cast<float>(count) + 1e-4f));
    }
    if (anyShown_ && index == shown_) return;
    shown_ = index;
    anyShown_ = true;
    display_->setSpriteFrameByName(frames[index]);
}

ActionPtr Animate::clone() const { return std::make_shared<Animate>(animation_); }

FiniteActionPtr Animate::reverse() const {
    std::vector<std::string> frames(animation_->getFrameNames().rbegin(), animation_->getFrameNames().rend());
    auto copy = Animation::create(std::move(frames), animation_->getDelayPerUnit(), animation_->getLoops());
    copy->setRestoreOriginalFrame(animation_->getRestoreOriginalFrame());
    return std::make_shared<Animate>(std::move(copy));
}

// ---------------------------------------------------------------- AnimationCache

AnimationCache& AnimationCache::instance() {
    static AnimationCache& cache = []() -> AnimationCache& {
        static AnimationCache c;
        // Animations hold the frames of the sheets that the same purge drops.
        Director::instance().addPurgeHook([] { c.purge(); });
        return c;
    }();
    return cache;
}

void AnimationCache::addAnimation(const std::string& name, std::shared_ptr<Animation> animation) {
    if (!animation) {
        logWarning("AnimationCache: no animation given for '" + name + "'");
        return;
    }
    animations_[name] = std::move(animation);
}

std::shared_ptr<Animation> AnimationCache::getAnimation(const std::string& name) const {
    auto it = animations_.find(name);
    return it == animations_.end() ? nullptr : it->second;
}

void AnimationCache::removeAnimation(const std::string& name) { animations_.erase(name); }

void AnimationCache::purge() { animations_.clear(); }

}  // namespace engine
