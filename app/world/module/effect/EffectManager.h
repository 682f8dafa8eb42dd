#pragma once
// The effect manager (Global::effectMgr): keeps the running effects, steps them every frame from a job
// of the scheduler manager, and hands the finished ones to the effect pool.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/world/manager/RunJob.h"
#include "app/world/module/effect/BaseEffect.h"
#include "app/world/module/effect/EffectManagerInterface.h"
#include "app/world/module/effect/EffectPool.h"

// A model that shows effects: the node they go on and where on it.
struct EffectModel {
    engine::NodePtr effectNode;
    engine::Vec2 effectPos;
};

class EffectManager : public EffectManagerInterface {
public:
    // Empty lists, a new pool, and the per-frame job.
    EffectManager();
    ~EffectManager() override;
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;

    // Registers the per-frame job (once); unregisters it.
    void start();
    void stop();
    // Empties both lists and purges the pool; the job stays registered.
    void doClean() override;
    void purgeCached() { p_effectPool.purgeCached(); }

    // An effect on a layer; the caller plays it.
    std::shared_ptr<BaseEffect> createUIEffect(int effectId, const engine::NodePtr& parent,
                                               std::optional<engine::Vec2> pos, std::optional<bool> needCache);
    // An effect on a model's effect node at its effect position (cached unless told otherwise).
    std::shared_ptr<BaseEffect> createEffectByModel(int effectId, const EffectModel& model,
                                                    std::optional<bool> needCache = true);
    // An effect on the battle world's effect layer; this client has no battle world, so none (logged).
    std::shared_ptr<BaseEffect> createBattleWorldEffect(int effectId, engine::Vec2 pos,
                                                        std::optional<bool> needCache = true);
    // Hands every live effect to the pool and empties the list.
    void disposAllEffect();
    // False while a live battle effect that does not loop remains.
    bool getBattleEffectIsFinish() const;
    std::shared_ptr<BaseEffect> _createEffect(int effectId, const engine::NodePtr& parent,
                                              std::optional<engine::Vec2> pos, std::optional<bool> needCache);
    // The per-frame job.
    void _renderEff(float dt, std::int64_t ms);

    // ---- state ----
    const std::vector<std::shared_ptr<BaseEffect>>& effects() const { return m_effectlist; }
    EffectPool& pool() { return p_effectPool; }
    int jobHandle() const { return m_schedulerHandle.handle(); }

private:
    std::vector<std::shared_ptr<BaseEffect>> m_effectlist;
    std::vector<std::shared_ptr<BaseEffect>> m_removeList;
    EffectPool p_effectPool;
    RunJob m_schedulerHandle;
};
