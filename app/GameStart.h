#pragma once
// Starting, restarting and ending the client.
//
// A start runs the entry point: the error handler, a fresh registry, then MyApp (search paths,
// configuration, daily flag), the managers, the network and the entry scene. A soft restart drops the
// whole run and starts the next one: the old run's scheduler is cleaned at once and its scene takes
// no more input; at the end of the frame every object of the old run is destroyed (with its cached
// timelines and frame animations, its fixed-priority touch listeners and the frame-end calls it queued
// after the call), the search paths go back to the engine's own, and the entry point runs again. The
// old scene stays on screen, frozen, until the new run's first scene replaces it, and its exit hooks
// are skipped then.
#include <functional>
#include <string>

#include "app/AppConfig.h"

namespace GameStart {

// ---- the process ----
// The first start: keeps the configuration for every later start and runs the entry point.
void launch(AppConfig config);
// The entry point of a run.
void runEntryPoint();
const AppConfig& appConfig();

// The phone bridge's runtime-permission request. It calls `answer` later, once, with the answer text,
// and returns false when the request could not be made.
using PermissionAnswer = std::function<void(const std::string& answer)>;
using PermissionRequest = std::function<bool(PermissionAnswer answer)>;
void setPermissionRequest(PermissionRequest request);

// ---- the start-up ----
// On Android waits for the permission answer (stored under "READ_PHONE_STATE"), then doStart.
void startup();
// Creates the managers, sets GAMING, starts the network and enters the entry scene.
void doStart();
// Hides the frame statistics and enters the entry scene.
void startEnterGame();

// ---- restart and exit ----
// Soft restart; see above. A second call before the first has finished does nothing.
void restart();
bool isRestarting();
// Cleans the scheduler and the effect manager, each only when it exists.
void doClean();
// Ends the director's frame loop and, on every platform but Android, the process (the entry
// function returns; see exitRequested).
void exit(bool isActive = true);
// Whether the process should end once the frame loop has stopped.
bool exitRequested();
// Asks the network manager to log out; it offers no such operation, so this only logs.
void logout();
// Logs the memory in use when the configuration's DEBUG_MEM is on.
void clearMemory(bool isTextureOnly = false);

// Tests: forgets the process state (configuration, permission request, pending restart, exit).
void resetForTest();

}  // namespace GameStart
