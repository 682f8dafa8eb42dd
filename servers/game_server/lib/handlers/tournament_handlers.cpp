// The tournaments (game endpoint): the race list (101) and the prize query (106). No coins move here.
// The replies' ids are outside the client's id map (which has none for 101 to 119), so the client
// dispatches them by their names.
#include "game_server/lib/handlers/handlers.h"
#include "game_server/lib/message_catalogue.h"

namespace game_server {
namespace {

using nlohmann::json;

constexpr int kListSuccessId = 102;
constexpr int kListFailedId = 103;
constexpr int kPrizeSuccessId = 107;

json withId(std::string_view name, int id, json fields = json::object()) {
  json message = makeMessage(name, std::move(fields));
  message["msgid"] = id;
  return message;
}

}  // namespace

json tournamentFixture() {
  return json::array({
      {{"id", 1}, {"rank", 3}, {"gold", "0x00000000000F4240"}, {"time", 900}, {"count", 12}},
      {{"id", 2}, {"rank", 0}, {"gold", "0x00000000001E8480"}, {"time", 1500}, {"count", 40}},
      {{"id", 4}, {"rank", 0}, {"gold", "0x0000000000989680"}, {"time", 60}, {"count", 8}},
  });
}

void registerTournamentHandlers(HandlerTable& table) {
  table.add("query_tournament_info_c2s", Endpoint::Game, [](HandlerContext& context) -> std::vector<json> {
    if (!context.sessionArchive()) {
      return {withId("query_tournament_info_failed_s2c", kListFailedId, {{"reasonid", kReasonNoArchive}})};
    }
    return {withId("query_tournament_info_success_s2c", kListSuccessId, {{"tournamentinfos", tournamentFixture()}})};
  });
  table.add("query_tournament_prize_info_c2s", Endpoint::Game, [](HandlerContext&) -> std::vector<json> {
    return {withId("query_tournament_prize_info_success_s2c", kPrizeSuccessId)};
  });
}

}  // namespace game_server
