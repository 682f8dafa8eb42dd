#pragma once
// What the start-up and the transport call on the scene manager (Global::sceneMgr). The scene manager
// implements it; this header brings the whole scene manager, so a caller holding the registry field
// can hand it to a function of the interface.
#include "app/world/manager/SceneManager.h"
