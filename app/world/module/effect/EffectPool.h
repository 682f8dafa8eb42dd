#pragma once
// Recycles effects by effect id: a finished effect marked for caching waits here until the next
// creation with its id takes it again.
#include <memory>

#include "app/world/base/ObjectPool.h"
#include "app/world/module/effect/BaseEffect.h"

class EffectPool : public ObjectPool {
public:
    // A cached effect of the record's id, re-initialised with the record, else a new one.
    std::shared_ptr<BaseEffect> create(const EffectRecord& record);
    std::shared_ptr<BaseEffect> createNew(const EffectRecord& record);
    // Caches the effect under its id when it is marked for caching, and, unless only caching, removes
    // it from its parent. Nothing for no effect.
    void dispose(const std::shared_ptr<BaseEffect>& effect, bool onlyCache = false);

    static std::string keyOf(int effectId) { return std::to_string(effectId); }
};
