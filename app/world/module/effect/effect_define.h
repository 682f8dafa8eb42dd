#pragma once
// The states of an effect and the kinds of place an effect is shown at.

namespace EFFECT_DEFINE_STATE {
inline constexpr int READY = 1;    // built or taken from the pool, not played yet
inline constexpr int RUNNING = 2;  // played
inline constexpr int END = 3;
inline constexpr int RUBBISH = 4;  // finished: the manager hands it to the pool
inline constexpr int CACHED = 5;
}  // namespace EFFECT_DEFINE_STATE

namespace EFFECT_DEFINE_EFFECT_POS_TYPE {
inline constexpr int CREATURE = 1;     // on a creature of the battle world
inline constexpr int BATTLEWORLD = 2;  // on the battle world itself
inline constexpr int UI = 3;           // on a screen layer
}  // namespace EFFECT_DEFINE_EFFECT_POS_TYPE
