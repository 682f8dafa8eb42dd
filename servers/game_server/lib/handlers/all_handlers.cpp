/*
 * Holds what the handler areas share: the refusal message, the choice of the archive a control
 * command acts on, and the filling of one table from each area. The store options are passed on
 * only to the areas that take them. Refusals differ only in message name and reasonid.
 */
#include "game_server/lib/handlers/handlers.h"

#include "game_server/lib/message_catalogue.h"

namespace game_server {

nlohmann::json failedReply(std::string_view name, int reason) { return makeMessage(name, {{"reasonid", reason}}); }

Archive* controlArchive(const nlohmann::json& command, Accounts& accounts, std::string* problem) {
  // A text deviceid wins over account; one of another type is passed over and account is tried.
  const auto device = command.value("deviceid", nlohmann::json());
  if (device.is_string()) return &accounts.archiveForDevice(device.get<std::string>());
  const auto account = command.value("account", nlohmann::json());
  const auto opentype = account.is_object() ? account.value("opentype", nlohmann::json()) : nlohmann::json();
  const auto userid = account.is_object() ? account.value("userid", nlohmann::json()) : nlohmann::json();
  // The null defaults make a missing field fail like a mistyped one. The is_string test must
  // precede get_ref, which throws on other types.
  if (!opentype.is_number_integer() || !userid.is_string() || userid.get_ref<const std::string&>().empty()) {
    *problem = "needs \"deviceid\", a text, or \"account\", {\"opentype\", \"userid\"}";
    return nullptr;
  }
  return &accounts.archiveForAccount({opentype.get<int>(), userid.get<std::string>(), account.value("img", std::string()),
                                      account.value("name", std::string())});
}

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
  registerTournamentHandlers(table);
}

}  // namespace game_server
