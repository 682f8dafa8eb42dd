/*
 * Takes an effect from READY through RUNNING, entered by play(), to RUBBISH, once its content is
 * gone or its time is up. The effect only marks itself as finished; EffectManager sees the mark
 * after the step and hands it to the pool.
 */
#include "app/world/module/effect/BaseEffect.h"

#include "engine/base/log.h"
#include "engine/ui/timeline.h"

BaseEffect::BaseEffect(const EffectRecord& record)
    : p_effectId(record.effectId), p_isCached(record.needCache.value_or(false)), m_duration(0) {
    _baseInit(record);
}

BaseEffect::~BaseEffect() = default;

// Reuse through reInit passes here as well, so the id, cache flag, duration and content keep their
// former values.
void BaseEffect::_baseInit(const EffectRecord& record) {
    m_parent = record.parent;
    m_relativepos = record.relativepos;
    m_state = EFFECT_DEFINE_STATE::READY;
}

void BaseEffect::play() {
    m_durationtime = 0;
    if (engine::NodePtr parent = m_parent.lock()) {
        if (getParent() != parent.get()) {
            removeFromParent();
            parent->addChild(self());
        }
    } else {
        engine::logWarning("BaseEffect: effect " + std::to_string(p_effectId) + " has no parent to be shown on");
    }
    m_state = EFFECT_DEFINE_STATE::RUNNING;
    engine::NodePtr content = p_effect.lock();
    if (m_animationMgr && content && !m_animationMgr->clips.empty()) {
        m_playing = std::make_unique<engine::ui::Timeline>(m_animationMgr, content);
        m_playing->play(m_animationMgr->clips.begin()->first, true);
    }
}

void BaseEffect::onUpdate(float dt) {
    if (m_state != EFFECT_DEFINE_STATE::RUNNING) return;
    m_durationtime += dt;
    // Tested before the loop flag, so even a looping effect ends at its first step without
    // content.
    if (!engine::nodeExists(p_effect)) {
        dispose();
        return;
    }
    if (!p_isLoop.value_or(false) && m_durationtime > m_duration) endDispose();
}

bool BaseEffect::getIsBattleEffect() const {
    if (!m_configItem || !m_configItem->is_object()) return false;
    const nlohmann::json posType = m_configItem->value("pos_type", nlohmann::json());
    // A missing or non-numeric pos_type means no battle effect.
    if (!posType.is_number()) return false;
    const int kind = posType.get<int>();
    return kind == EFFECT_DEFINE_EFFECT_POS_TYPE::CREATURE || kind == EFFECT_DEFINE_EFFECT_POS_TYPE::BATTLEWORLD;
}
