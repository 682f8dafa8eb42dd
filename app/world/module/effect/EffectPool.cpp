/*
 * Looks for a cached effect of the record's id before building a new one, and takes finished
 * effects back under the same text key, so that create finds what dispose stored.
 */
#include "app/world/module/effect/EffectPool.h"

#include "engine/base/log.h"

std::shared_ptr<BaseEffect> EffectPool::create(const EffectRecord& record) {
    // An object of another type casts to null and leads to createNew, just like finding nothing.
    if (auto cached = std::dynamic_pointer_cast<BaseEffect>(obtain(keyOf(record.effectId)))) {
        cached->reInit(record);
        return cached;
    }
    return createNew(record);
}

std::shared_ptr<BaseEffect> EffectPool::createNew(const EffectRecord& record) {
    engine::logDebug("!!!!!!!!!!!!! EffectPool create " + std::to_string(record.effectId));
    return engine::Node::create<BaseEffect>(record);
}

void EffectPool::dispose(const std::shared_ptr<BaseEffect>& effect, bool onlyCache) {
    if (!effect) return;
    engine::logDebug("EffectPool:dispose ======= " + std::to_string(effect->p_effectId));
    if (effect->p_isCached) cached(keyOf(effect->p_effectId), effect);
    if (!onlyCache) effect->removeFromParent();
}
