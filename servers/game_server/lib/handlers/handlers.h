#pragma once
// Every feature area's handler registration. A new area adds its file beside these and one line to
// registerAllHandlers.
#include "game_server/lib/handler_table.h"
#include "game_server/lib/store_book.h"

namespace game_server {

// Device login at the auth endpoint and the lobby entry.
void registerLoginHandlers(HandlerTable& table);
// Social binding and the archive choice after a conflict, at the bind endpoint.
void registerBindHandlers(HandlerTable& table);

// Store purchase reports at the game endpoint, checked against the store's key and catalogue.
void registerStoreHandlers(HandlerTable& table, const StoreOptions& options);

void registerAllHandlers(HandlerTable& table, const StoreOptions& store = {});

}  // namespace game_server
