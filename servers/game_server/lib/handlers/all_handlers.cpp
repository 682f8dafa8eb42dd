#include "game_server/lib/handlers/handlers.h"

#include "game_server/lib/message_catalogue.h"

namespace game_server {

nlohmann::json failedReply(std::string_view name, int reason) { return makeMessage(name, {{"reasonid", reason}}); }

void registerAllHandlers(HandlerTable& table, const StoreOptions& store) {
  registerLoginHandlers(table);
  registerBindHandlers(table);
  registerMachineHandlers(table);
  registerBonusGameHandlers(table);
  registerStoreHandlers(table, store);
  registerLobbyHandlers(table);
  registerLotteryHandlers(table, store.dataDir);
  registerCardHandlers(table, store);
  registerFriendHandlers(table);
  registerGiftHandlers(table);
  registerTournamentHandlers(table);
}

}  // namespace game_server
