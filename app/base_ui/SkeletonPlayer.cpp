/*
 * Turns a parameter record into a container node with a running skeleton animation inside. The
 * record is first copied into the player's own inherited fields, which the later steps read; then
 * the skeleton is loaded, scaled, wired to its callbacks and started. The player keeps the
 * skeleton, so skins and animations can be changed after the build, but holds the container only
 * through a handle that has to be locked before use.
 */
#include "app/base_ui/SkeletonPlayer.h"

#include <string>

#include "engine/base/error_boundary.h"
#include "engine/base/log.h"
#include "engine/skeleton/skeleton_animation.h"

namespace base_ui {

engine::NodePtr SkeletonPlayer::create(const SkeletonParams& params) {
    initWithParams(params);
    auto container = engine::Node::create();
    skeleton_ = engine::SkeletonAnimation::create(json, atlas, duration);
    skeleton_->setScale(Scale);
    // The listeners go on before anything plays, so the first animation's start is reported too.
    registEvt();
    if (aniType)
        setAnimationSqe();
    else
        setAnimation(startindex, curAni, loop);
    container->addChild(skeleton_);
    container_ = container->handle();
    return container;
}

// Each notification calls its callback with its record; the callbacks are copied, so a wrapper that
// goes away before its skeleton leaves nothing dangling.
void SkeletonPlayer::registEvt() {
    auto forward = [](SkeletonCallback cb, std::any record) {
        return [cb = std::move(cb), record = std::move(record)](const engine::TrackEntry&) {
            if (cb) cb(record);
        };
    };
    auto onStart = forward(aniStartCB, aniStartCB_params);
    skeleton_->setStartListener([onStart](const engine::TrackEntry& entry) {
        engine::logDebug("SkeletonPlayer: start track " + std::to_string(entry.trackIndex) + " " + entry.animationName);
        onStart(entry);
    });
    skeleton_->setEndListener(forward(aniEndCB, aniEndCB_params));
    skeleton_->setCompleteListener(forward(aniComCB, aniComCB_params));
    skeleton_->setEventListener(
        [cb = aniEvtCB, record = aniEvtCB_params](const engine::TrackEntry&, const engine::SkeletonEventData&) {
            if (cb) cb(record);
        });
}

void SkeletonPlayer::setAnimation(std::optional<int> track, const std::string& name, bool loopIt) {
    if (!skeleton_ || !track || name.empty()) return;
    skeleton_->setAnimation(*track, name, loopIt);
}

void SkeletonPlayer::setAnimationSqe() {
    if (!skeleton_ || !aniSeq) return;
    setAnimation(startindex, curAni, loop);
    for (const SkeletonAniStep& step : *aniSeq) {
        // fromAniName only selects the mix; what really plays before a step is the entry queued
        // ahead of it. With the default record, "animation" starts on track 0, then "jump" and the
        // looping "walk" are queued behind it.
        skeleton_->setMix(step.fromAniName, step.toAniName, step.duration);
        skeleton_->addAnimation(step.indexFrame, step.toAniName, step.loop, step.delay);
    }
}

void SkeletonPlayer::setSkin(const std::string& name) {
    // curskin changes only when the skeleton accepts the name, so a refused one leaves the earlier
    // value.
    if (skeleton_ && skeleton_->setSkin(name)) curskin = name;
}

void SkeletonPlayer::setSkin(int number) {
    // With three skins, 1 to 3 are valid and 3 reads index 2.
    if (number < 1 || number > static_cast<int>(skin.size())) return;
    setSkin(skin[static_cast<size_t>(number - 1)]);
}

void SkeletonPlayer::finishCB() {
    auto container = container_.lock();
    if (!container) return;
    static unsigned calls = 0;  // each delayed call under a key of its own
    // The callback is copied now, so replacing it during the delay does not affect this call.
    container->scheduleOnce(
        [callback = fun](float) {
            if (callback) callback();
        },
        kFinishDelay, "SkeletonPlayer.finishCB." + std::to_string(++calls));
}

}  // namespace base_ui
