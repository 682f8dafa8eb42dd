// The bonus game (game endpoint): the query of a pending game's gameinfo, as far as it was played,
// and each choice, which must be the next one the game expects; the last credits its total.
#include <iostream>

#include "game_server/lib/handlers/handlers.h"
#include "game_server/lib/machine_play.h"
#include "game_server/lib/message_catalogue.h"

namespace game_server {
namespace {

using nlohmann::json;

// Reason ids of refusals, one per failed check (besides the shared ones of handlers.h).
constexpr int kNoPendingGame = 321;
constexpr int kOperateNotJson = 322;
constexpr int kNotTheExpectedChoice = 323;
constexpr int kTotalOutOfRange = 324;

// The player's pending bonus game of that id, in whichever machine it was won.
PendingBonus* pendingGame(HandlerContext& context, Archive** archive) {
  *archive = context.sessionArchive();
  const auto gameid = context.message.value("gameid", json());
  if (!*archive || !gameid.is_number_integer()) return nullptr;
  for (auto& [themeid, play] : (*archive)->role.machines) {
    if (play.bonus && play.bonus->gameid == gameid.get<long long>()) return &*play.bonus;
  }
  return nullptr;
}

std::vector<json> queryGame(HandlerContext& context) {
  static constexpr std::string_view kFailed = "query_mini_game_info_failed_s2c";
  Archive* archive = nullptr;
  const PendingBonus* game = pendingGame(context, &archive);
  if (!archive) return {failedReply(kFailed, kReasonNoArchive)};
  if (!context.message.value("gameid", json()).is_number_integer()) return {failedReply(kFailed, kReasonInputFormat)};
  if (!game) return {failedReply(kFailed, kNoPendingGame)};
  return {makeMessage("query_mini_game_info_success_s2c", {{"gameinfo", game->gameinfo.dump()}})};
}

std::vector<json> playGame(HandlerContext& context) {
  static constexpr std::string_view kFailed = "play_mini_game_failed_s2c";
  Archive* archive = nullptr;
  PendingBonus* game = pendingGame(context, &archive);
  if (!archive) return {failedReply(kFailed, kReasonNoArchive)};
  if (!context.message.value("gameid", json()).is_number_integer()) return {failedReply(kFailed, kReasonInputFormat)};
  if (!game) return {failedReply(kFailed, kNoPendingGame)};
  const auto operateText = context.message.value("operate", json());
  const json operate = operateText.is_string() ? json::parse(operateText.get<std::string>(), nullptr, false) : json();
  if (!operate.is_object()) return {failedReply(kFailed, kOperateNotJson)};
  json played = game->gameinfo;
  bool finished = false;
  if (const auto refusal = playBonusChoice(played, operate, &finished)) {
    std::cout << "lumatide-game-server: bonus game " << game->gameid << ": " << *refusal << std::endl;
    return {failedReply(kFailed, kNotTheExpectedChoice)};
  }
  if (finished) {
    const auto total = bonusTotal(played);
    if (!total || !context.accounts.changeGold(*archive, *total, context.goldCause("bonus-win"))) {
      return {failedReply(kFailed, kTotalOutOfRange)};
    }
    for (auto& [themeid, play] : archive->role.machines) {
      if (play.bonus && &*play.bonus == game) play.bonus.reset();
    }
  } else {
    game->gameinfo = std::move(played);
  }
  return {makeMessage("play_mini_game_success_s2c", json::object())};
}

}  // namespace

void registerBonusGameHandlers(HandlerTable& table) {
  table.add("query_mini_game_info_c2s", Endpoint::Game, queryGame);
  table.add("play_mini_game_c2s", Endpoint::Game, playGame);
}

}  // namespace game_server
