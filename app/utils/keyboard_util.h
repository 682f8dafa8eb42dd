#pragma once
// The key handling of the lobby scene: the back key's exit confirmation on Android and the F5
// restart on the Windows and macOS desktop builds. Other platforms get neither.
#include "engine/core/node.h"

namespace keyboard_util {

// Seconds after regist before the back key is listened to on Android.
inline constexpr float kBackKeyDelay = 0.5f;

// Installs both key handlings on the scene; their listening nodes go with it.
void regist(engine::Node& scene);
// Windows and macOS: F5 asks whether to restart.
void pc(engine::Node& scene);
// Android: from 0.5 seconds on, the back key asks whether to exit.
void android(engine::Node& scene);
// The back key's question (Android only).
void BackKeyDownOp();

}  // namespace keyboard_util
