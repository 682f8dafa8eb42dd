#pragma once
// Frame animations: a list of sprite-frame names played one after another by the Animate action,
// and a cache that keeps animations under a name so they are built once and shared.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/actions/action.h"

namespace engine {

// Something that shows one named sprite frame at a time (a sprite). Animate drives it.
class FrameDisplay {
public:
    virtual ~FrameDisplay() = default;
    virtual void setSpriteFrameByName(const std::string& frameName) = 0;
    virtual std::string spriteFrameName() const = 0;
};

// The frames of an animation, the time each one shows, and how many passes one play makes.
class Animation {
public:
    // `loops` below 1 count as 1.
    static std::shared_ptr<Animation> create(std::vector<std::string> frameNames, float delayPerFrame,
                                             unsigned loops = 1);
    Animation(std::vector<std::string> frameNames, float delayPerFrame, unsigned loops);

    const std::vector<std::string>& getFrameNames() const { return frames_; }
    void addSpriteFrameName(std::string frameName) { frames_.push_back(std::move(frameName)); }
    float getDelayPerUnit() const { return delay_; }
    void setDelayPerUnit(float seconds) { delay_ = seconds; }
    unsigned getLoops() const { return loops_; }
    void setLoops(unsigned loops) { loops_ = loops < 1 ? 1 : loops; }
    // Whether the frame shown before the animation comes back when it stops.
    bool getRestoreOriginalFrame() const { return restoreOriginal_; }
    void setRestoreOriginalFrame(bool restore) { restoreOriginal_ = restore; }
    // One pass through the frames, in seconds.
    float getDuration() const { return delay_ * static_cast<float>(frames_.size()); }

    std::shared_ptr<Animation> clone() const { return std::make_shared<Animation>(*this); }

private:
    std::vector<std::string> frames_;
    float delay_;
    unsigned loops_;
    bool restoreOriginal_ = false;
};

// Plays an animation on a frame display: every pass of every loop, each frame for its delay, ending on
// the last frame (or on the original one when the animation restores it). It plays a copy of the
// animation as it is when the action is made, so later changes to a cached one do not reach a running
// play. On a node that is not a frame display it does nothing (logged once).
class Animate : public ActionInterval {
public:
    // None (logged) without an animation.
    static std::shared_ptr<Animate> create(std::shared_ptr<Animation> animation);
    explicit Animate(std::shared_ptr<Animation> animation);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionPtr clone() const override;
    // The frames in reverse order.
    FiniteActionPtr reverse() const override;
    const std::shared_ptr<Animation>& getAnimation() const { return animation_; }

private:
    std::shared_ptr<Animation> animation_;
    FrameDisplay* display_ = nullptr;
    std::weak_ptr<Node> targetHandle_;  // expired once the node is being destroyed
    std::string originalFrame_;
    size_t shown_ = 0;
    bool anyShown_ = false;
    bool warned_ = false;
};

// Animations kept by name for the whole run (a second loading screen reuses the first one's);
// Director::purgeCachedData() (the soft restart) empties it.
class AnimationCache {
public:
    static AnimationCache& instance();

    // Keeps an animation under a name, replacing one kept there before.
    void addAnimation(const std::string& name, std::shared_ptr<Animation> animation);
    // The animation kept under a name, or none.
    std::shared_ptr<Animation> getAnimation(const std::string& name) const;
    void removeAnimation(const std::string& name);
    // Forgets every animation (actions that play one keep theirs).
    void purge();
    size_t size() const { return animations_.size(); }

private:
    AnimationCache() = default;
    std::unordered_map<std::string, std::shared_ptr<Animation>> animations_;
};

}  // namespace engine
