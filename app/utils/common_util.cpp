/*
 * Plays a sound effect through the shared audio engine; an absent switch counts as on.
 */
#include "app/utils/common_util.h"

#include "engine/audio/audio_engine.h"

namespace common_util {

void appPlaySound(const std::string& path, bool loop, std::optional<bool> play) {
    if (play.value_or(true)) engine::AudioEngine::instance().playEffect(path, loop);
}

}  // namespace common_util
