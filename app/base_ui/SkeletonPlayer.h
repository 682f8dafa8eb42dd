#pragma once
// Builds a skeleton animation from one parameter record, plays one animation or a chain of queued
// ones with their mixes, and forwards the animation's start, end, completion and keyed events to the
// record's callbacks.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node.h"

namespace engine {
class SkeletonAnimation;
}

namespace base_ui {

// One step of a chain: the mix from one animation into the next, then the next queued on a track.
struct SkeletonAniStep {
    std::string fromAniName, toAniName;
    float duration = 0;  // mix time in seconds
    int indexFrame = 0;  // track
    bool loop = false;
    float delay = 0;  // seconds after the entry before it started
};

using SkeletonCallback = std::function<void(const std::any& params)>;

struct SkeletonParams {
    std::string json = "spine/L1_01.json";
    std::string atlas = "spine/L1_01.atlas";
    std::function<void()> fun;  // the finish callback of finishCB
    float duration = 1;         // the scale the skeleton data is loaded at
    bool loop = true;           // whether the first animation loops
    float Scale = 1;            // the skeleton node's scale
    SkeletonCallback aniStartCB, aniEndCB, aniComCB, aniEvtCB;
    std::any aniStartCB_params, aniEndCB_params, aniComCB_params, aniEvtCB_params;
    std::map<std::string, std::string> animation{{"animation", "animation"}};  // kept, not used
    std::vector<std::string> skin;                                             // skins for setSkin by number
    std::string curskin;
    std::string curAni = "animation";   // played first
    std::optional<int> startindex = 0;  // its track
    bool aniType = false;               // false: one animation; true: the chain
    std::optional<std::vector<SkeletonAniStep>> aniSeq = std::vector<SkeletonAniStep>{
        {"walk", "jump", 0.2f, 0, false, 1},
        {"jump", "walk", 0.2f, 0, true, 1},
    };

    // A record holding the defaults.
    static SkeletonParams create() { return {}; }
};

class SkeletonPlayer : public SkeletonParams {
public:
    // Fills this wrapper from the record and gives a new container node holding the skeleton, scaled,
    // wired to the callbacks and playing its first animation or chain.
    engine::NodePtr create(const SkeletonParams& params);
    // Plays `name` on `track`, looping or once; nothing without a track or with an empty name.
    void setAnimation(std::optional<int> track, const std::string& name, bool loop);
    // Plays the chain: nothing at all without one.
    void setAnimationSqe();
    // A skin by name, or the skin of `skin` at 1-based `number`; other numbers do nothing.
    void setSkin(const std::string& name);
    void setSkin(int number);
    // Calls the finish callback 0.6 s later, unless the container is gone by then.
    void finishCB();
    // Sets the finish callback, replacing the earlier one.
    void onChangedcallback(std::function<void()> callback) { fun = std::move(callback); }

    static constexpr float kFinishDelay = 0.6f;
    const std::shared_ptr<engine::SkeletonAnimation>& skeleton() const { return skeleton_; }

private:
    void initWithParams(const SkeletonParams& params) { static_cast<SkeletonParams&>(*this) = params; }
    void registEvt();

    std::shared_ptr<engine::SkeletonAnimation> skeleton_;
    engine::NodeHandle container_;
};

}  // namespace base_ui
