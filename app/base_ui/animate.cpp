/*
 * Builds a node whose sprite steps through numbered frames of a sheet. The sheet is loaded first,
 * since the frames are referred to by name; then the type decides between a named animation shared
 * through the animation cache and a fixed-length one built anew on each call. Both ways end in the
 * same helper, which runs the animation once or endlessly.
 */
#include "app/base_ui/animate.h"

#include <vector>

#include "engine/actions/animation.h"
#include "engine/actions/interval_actions.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"

namespace {

void play(engine::Sprite& sprite, const std::shared_ptr<engine::Animation>& animation, bool loop) {
    auto once = engine::Animate::create(animation);
    if (!once) return;
    if (loop)
        sprite.runAction(engine::RepeatForever::create(once));
    else
        sprite.runAction(once);
}

std::shared_ptr<engine::Animation> framesOf(const std::string& prefix, int count, float delay) {
    std::vector<std::string> names;
    // Frame numbers start at 1: the prefix "run" with a count of 3 gives run1.png, run2.png and
    // run3.png.
    for (int i = 1; i <= count; ++i) names.push_back(prefix + std::to_string(i) + ".png");
    return engine::Animation::create(std::move(names), delay);
}

}  // namespace

engine::NodePtr animate::create(const AnimateParams& params) {
    picType = params.picType;
    pic = params.pic;
    plist = params.plist;
    callFun = params.fun;
    type = params.type;
    loop = params.loop;
    TimeAl = params.TimeAl;

    auto node = engine::Node::create();
    if (!pic.empty() && !plist.empty()) engine::SpriteFrameCache::instance().addSpriteFramesWithFile(plist, pic);
    auto sprite = engine::Sprite::create();
    if (type == animateType_display) {
        node->addChild(sprite);
        newAniDisplay(params, *sprite);
        return node;
    }
    if (type == animateType_batch) {
        // The sprite sits in a node of its own, where the sheet's texture is drawn from.
        auto batch = engine::Node::create();
        batch->addChild(sprite);
        node->addChild(batch);
    } else if (type == animateType_framSprites) {
        node->addChild(sprite);
    }
    play(*sprite, framesOf(picType, kUncachedFrames, TimeAl), loop);
    return node;
}

void animate::newAniDisplay(const AnimateParams& params, engine::Sprite& sprite) {
    auto& cache = engine::AnimationCache::instance();
    // The name alone is the cache key. Once it is cached, a later call with another prefix or
    // length still plays the frames and timing of the first build.
    std::shared_ptr<engine::Animation> animation = cache.getAnimation(params.aniName);
    if (!animation) {
        // The length matters only when the animation has to be built; this check also keeps zero
        // out of the division below.
        if (params.len <= 0) {
            engine::logWarning("animate: " + params.aniName + " has no frames to play");
            return;
        }
        // Ten frames get 0.05 s each, twenty get 0.025 s.
        animation = framesOf(params.picType, params.len, kPassSeconds / static_cast<float>(params.len));
        cache.addAnimation(params.aniName, animation);
    }
    play(sprite, animation, params.loop);
}

void animate::finishCB() {
    static unsigned calls = 0;  // each delayed call under a key of its own
    // The copy fixes which function will run, even if onChangedcallback sets another during the
    // delay. The call is scheduled without a target, so it is not tied to the built node.
    auto fun = callFun;
    engine::Director::instance().scheduler().scheduleOnce(
        [fun](float) {
            if (fun) fun();
        },
        nullptr, kFinishDelay, "animate.finishCB." + std::to_string(++calls));
}
