#pragma once
// Every feature area's handler registration. A new area adds its file beside these and one line to
// registerAllHandlers.
#include "game_server/lib/handler_table.h"

namespace game_server {

// Device login at the auth endpoint and the lobby entry.
void registerLoginHandlers(HandlerTable& table);
// Social binding and the archive choice after a conflict, at the bind endpoint.
void registerBindHandlers(HandlerTable& table);

// Entering a machine and its spins.
void registerMachineHandlers(HandlerTable& table);
// The bonus game's query and choices.
void registerBonusGameHandlers(HandlerTable& table);

void registerAllHandlers(HandlerTable& table);

}  // namespace game_server
