#include "game_server/lib/handlers/handlers.h"

namespace game_server {

void registerAllHandlers(HandlerTable& table) {
  registerLoginHandlers(table);
  registerBindHandlers(table);
  registerLobbyHandlers(table);
}

}  // namespace game_server
