#include "game_server/lib/handlers/handlers.h"

namespace game_server {

void registerAllHandlers(HandlerTable& table, const StoreOptions& store) {
  registerLoginHandlers(table);
  registerBindHandlers(table);
  registerStoreHandlers(table, store);
}

}  // namespace game_server
