/*
 * Keeps the live effects in one list, which _createEffect fills from the pool and the scheduled
 * job steps through _renderEff. An effect is listed before anyone plays it and simply waits there,
 * since its step does nothing until it runs. It leaves after a step that finds it RUBBISH, or with
 * all others through disposAllEffect or doClean.
 */
#include "app/world/module/effect/EffectManager.h"

#include <algorithm>

#include "engine/base/log.h"

EffectManager::EffectManager() { start(); }

// The job's lambda holds a bare `this`, so it must not outlive the manager.
EffectManager::~EffectManager() { stop(); }

void EffectManager::start() {
    m_schedulerHandle.start([this](float dt, std::int64_t ms) { _renderEff(dt, ms); });
}

void EffectManager::stop() { m_schedulerHandle.stop(); }

void EffectManager::doClean() {
    m_effectlist.clear();
    m_removeList.clear();
    purgeCached();
}

std::shared_ptr<BaseEffect> EffectManager::createUIEffect(int effectId, const engine::NodePtr& parent,
                                                          std::optional<engine::Vec2> pos,
                                                          std::optional<bool> needCache) {
    return _createEffect(effectId, parent, pos, needCache);
}

std::shared_ptr<BaseEffect> EffectManager::createEffectByModel(int effectId, const EffectModel& model,
                                                               std::optional<bool> needCache) {
    // An absent flag means cached here, while createUIEffect passes it on absent and BaseEffect
    // reads that as not cached.
    return _createEffect(effectId, model.effectNode, model.effectPos, needCache.value_or(true));
}

std::shared_ptr<BaseEffect> EffectManager::createBattleWorldEffect(int effectId, engine::Vec2, std::optional<bool>) {
    engine::logWarning("no battle world for effect " + std::to_string(effectId));
    return nullptr;
}

std::shared_ptr<BaseEffect> EffectManager::_createEffect(int effectId, const engine::NodePtr& parent,
                                                         std::optional<engine::Vec2> pos,
                                                         std::optional<bool> needCache) {
    std::shared_ptr<BaseEffect> effect = p_effectPool.create({effectId, parent, pos, needCache});
    m_effectlist.push_back(effect);
    return effect;
}

void EffectManager::disposAllEffect() {
    // The list is taken over first, so it is already empty while the pool disposes of the effects.
    const std::vector<std::shared_ptr<BaseEffect>> live = std::move(m_effectlist);
    m_effectlist.clear();
    for (const auto& effect : live) p_effectPool.dispose(effect);
}

bool EffectManager::getBattleEffectIsFinish() const {
    // Effects created but not yet played count as unfinished too; an empty list gives true.
    return std::none_of(m_effectlist.begin(), m_effectlist.end(), [](const std::shared_ptr<BaseEffect>& effect) {
        return effect->getIsBattleEffect() && !effect->p_isLoop.value_or(false);
    });
}

void EffectManager::_renderEff(float dt, std::int64_t) {
    // By index and by value: a step may create effects, which the next pass meets.
    for (std::size_t i = 0; i < m_effectlist.size(); ++i) {
        std::shared_ptr<BaseEffect> effect = m_effectlist[i];
        effect->onUpdate(dt);
        if (effect->getState() == EFFECT_DEFINE_STATE::RUBBISH) {
            p_effectPool.dispose(effect);
            m_removeList.push_back(effect);
        }
    }
    // Erasing waits until the pass is over, because removing an entry during it would shift the
    // next effect under the index and skip its step.
    for (const auto& gone : m_removeList)
        m_effectlist.erase(std::remove(m_effectlist.begin(), m_effectlist.end(), gone), m_effectlist.end());
    m_removeList.clear();
}
