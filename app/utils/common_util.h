#pragma once
// The one function through which gated sound effects are played.
#include <optional>
#include <string>

namespace common_util {

// Plays the file once (or looping) through the sound-effect player unless `play` is false. Gated
// callers pass the "Sounds_ON_OFF" setting, read with the default true.
void appPlaySound(const std::string& path, bool loop = false, std::optional<bool> play = std::nullopt);

}  // namespace common_util
