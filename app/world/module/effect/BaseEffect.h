#pragma once
// A timed visual effect: a node added to a parent layer when played, identified by its effect id, that
// runs for its duration (or endlessly when it loops) and is then handed back to the effect pool.
//
// What an effect shows is not loaded by the framework: `p_effect` (the content), `m_animationMgr` (its
// key-frame clips), `m_configItem` (its display record) and `p_isLoop` stay empty unless the code that
// creates the effect fills them. With a duration of 0, a played effect that does not loop ends at the
// first frame with a positive frame time.
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/world/module/effect/effect_define.h"
#include "engine/base/types.h"
#include "engine/core/node.h"

namespace engine::ui {
struct TimelineData;
class Timeline;
}  // namespace engine::ui

// What an effect is made or reused with.
struct EffectRecord {
    int effectId = 0;
    engine::NodePtr parent;                   // the layer it is added to when played
    std::optional<engine::Vec2> relativepos;  // kept, not applied
    std::optional<bool> needCache;            // back to the pool when it ends; false when absent
};

class BaseEffect : public engine::Node {
public:
    explicit BaseEffect(const EffectRecord& record);
    ~BaseEffect() override;

    // The common initialisation again, for an effect taken from the pool.
    void reInit(const EffectRecord& record) { _baseInit(record); }
    void _baseInit(const EffectRecord& record);
    // Adds the effect to its parent and starts it; with clips, plays the first one on the content in a
    // loop from its start.
    void play();
    // The per-frame step, only while running.
    void onUpdate(float dt);
    void endDispose() { m_state = EFFECT_DEFINE_STATE::RUBBISH; }
    void dispose() { m_state = EFFECT_DEFINE_STATE::RUBBISH; }

    int getState() const { return m_state; }
    engine::NodePtr getEffectObject() const { return p_effect.lock(); }
    bool getIsRunning() const { return m_state == EFFECT_DEFINE_STATE::RUNNING && engine::nodeExists(p_effect); }
    // Shown on a creature or on the battle world; an effect without a display record is neither.
    bool getIsBattleEffect() const;
    void toDestory() { removeFromParent(); }

    // ---- fields ----
    int p_effectId = 0;
    std::optional<nlohmann::json> m_configItem;
    engine::NodeHandle p_effect;
    std::shared_ptr<const engine::ui::TimelineData> m_animationMgr;
    engine::NodeHandle m_parent;
    std::optional<engine::Vec2> m_relativepos;
    bool p_isCached = false;
    int m_state = EFFECT_DEFINE_STATE::READY;
    float m_durationtime = 0;  // seconds run since play
    float m_duration = 0;      // seconds before it ends
    std::optional<bool> p_isLoop;

private:
    std::unique_ptr<engine::ui::Timeline> m_playing;  // the running copy of the clips
};
