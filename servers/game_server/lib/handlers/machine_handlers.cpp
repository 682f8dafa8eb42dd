// Entering a machine and spinning it (game endpoint). Every coin a spin moves goes through the
// ledger under the spin's serial: the bet, the win and each level's reward, one entry each.
#include <cstdint>

#include "game_server/lib/handlers/handlers.h"
#include "game_server/lib/machine_play.h"
#include "game_server/lib/message_catalogue.h"
#include "game_server/lib/wire_amount.h"

namespace game_server {
namespace {

using nlohmann::json;

// Reason ids of refusals, one per failed check (besides the shared ones of handlers.h).
constexpr int kNoMachineTables = 301;
constexpr int kUnknownMachine = 302;
constexpr int kMachineNotPlayable = 303;
constexpr int kGoldNotBetTimesLines = 311;
constexpr int kLinesOutOfRange = 312;
constexpr int kBetNotOnLadder = 313;
constexpr int kBetAboveLevel = 314;
constexpr int kBetNotCovered = 315;
constexpr int kNoFreeSpinRun = 316;
constexpr int kWinOutOfRange = 317;

// A whole-number field within 32 bits, as the ids, lines, bets and flags of these messages are.
std::optional<long long> whole(const json& message, const char* key) {
  // A missing key is read as null. The 32-bit range is what lets the callers cast the result to
  // int without losing digits.
  const auto value = wholeNumber(message.value(key, json()));
  return value && *value >= INT32_MIN && *value <= INT32_MAX ? value : std::nullopt;
}

// Checks run from the session to the message to the tables, since each later one needs what the
// earlier one found; the first failure decides the reason id.
std::vector<json> enterTheme(HandlerContext& context) {
  static constexpr std::string_view kFailed = "user_enter_theme_failed_s2c";
  Archive* archive = context.sessionArchive();
  if (!archive) return {failedReply(kFailed, kReasonNoArchive)};
  const auto themeid = whole(context.message, "themeid");
  if (!themeid) return {failedReply(kFailed, kReasonInputFormat)};
  if (!context.machines) return {failedReply(kFailed, kNoMachineTables)};
  const MachineTheme* theme = context.machines->tables().theme(static_cast<int>(*themeid));
  if (!theme) return {failedReply(kFailed, kUnknownMachine)};
  if (!mayPlay(archive->role, *theme)) return {failedReply(kFailed, kMachineNotPlayable)};
  return {
      makeMessage("user_enter_theme_success_s2c", {{"themeinfo", themeInfoJson(archive->role.machines[theme->id])}})};
}

// The numbers as the client stated them: gold is the whole stake, bet the stake on one line. Only
// their form has been checked at this point; spin tests them against each other and the tables.
struct SpinRequest {
  int themeid = 0;
  std::uint64_t gold = 0;
  long long lines = 0;
  long long bet = 0;
  bool free = false;
};

// Returns nothing if even one field is missing or malformed, so the caller needs a single check.
// The gold amount must be text in the wire's form, unlike the other fields, which are whole
// numbers.
std::optional<SpinRequest> readSpin(const json& message) {
  const auto themeid = whole(message, "themeid");
  const auto lines = whole(message, "lines");
  const auto bet = whole(message, "bet");
  const auto isfree = whole(message, "isfree");
  const auto goldText = message.value("gold", json());
  const auto gold = goldText.is_string() ? amountFromWire(goldText.get<std::string>()) : std::nullopt;
  // The flag must be exactly 0 or 1; another number is a format error and is not read as true.
  if (!themeid || !lines || !bet || !isfree || !gold || (*isfree != 0 && *isfree != 1)) return std::nullopt;
  return SpinRequest{static_cast<int>(*themeid), *gold, *lines, *bet, *isfree == 1};
}

// Raises the level while the experience has reached the level's end, as the client's level-up loop
// does, crediting each new level's reward of (level - 1) x 100 coins.
void raiseLevels(HandlerContext& context, Archive& archive, const MachineTables& tables) {
  Role& role = archive.role;
  // One large gain can pass several levels, so this loops. The level cap is tested first, so
  // levelEnd is not asked about the highest level.
  while (role.lv < MachineTables::kHighestLevel && tables.levelEnd(role.lv) <= role.exp) {
    ++role.lv;
    // The level has already risen here, so reaching level 2 pays 100 and level 3 pays 200. Each
    // level gets its own ledger entry.
    context.accounts.changeGold(archive, static_cast<std::int64_t>(role.lv - 1) * 100, context.goldCause("level-up"));
  }
}

json cellsJson(const std::vector<CellSymbol>& cells) {
  json list = json::array();
  for (const auto& cell : cells) list.push_back({{"index", cell.index}, {"symbolid", cell.symbolid}});
  return list;
}

// Works in a fixed order: check the request, draw and judge the reels, move the gold, add
// experience, update the free-spin run and the bonus, then build the reply. All checks of the
// request come before the draw, so a request they refuse uses up no queued reels.
std::vector<json> spin(HandlerContext& context) {
  static constexpr std::string_view kFailed = "user_theme_spin_failed_s2c";
  Archive* archive = context.sessionArchive();
  if (!archive) return {failedReply(kFailed, kReasonNoArchive)};
  const auto request = readSpin(context.message);
  if (!request) return {failedReply(kFailed, kReasonInputFormat)};
  if (!context.machines) return {failedReply(kFailed, kNoMachineTables)};
  MachineRoom& room = *context.machines;
  const MachineTables& tables = room.tables();
  const MachineTheme* theme = tables.theme(request->themeid);
  if (!theme) return {failedReply(kFailed, kUnknownMachine)};
  Role& role = archive->role;
  if (!mayPlay(role, *theme)) return {failedReply(kFailed, kMachineNotPlayable)};
  std::uint64_t total = 0;
  // Negative values are ruled out before the casts, which would turn them into huge unsigned
  // numbers. The stated gold must equal the product: 200 on each of 15 lines needs exactly 3000.
  // This holds for free spins too.
  if (request->bet < 0 || request->lines < 0 ||
      __builtin_mul_overflow(static_cast<std::uint64_t>(request->bet), static_cast<std::uint64_t>(request->lines),
                             &total) ||
      total != request->gold) {
    return {failedReply(kFailed, kGoldNotBetTimesLines)};
  }
  // A reference into the role, so the run and bonus changes further down stay in the archive.
  MachinePlay& play = role.machines[theme->id];
  // A free spin is paid at the run's bet and lines, whatever the request says of them.
  std::int64_t lineBet = request->bet;
  int lines = static_cast<int>(request->lines);
  if (request->free) {
    // A free spin skips the line, ladder, level and balance checks below; what entitles the player
    // to it is the pending run.
    if (!play.run.pending()) return {failedReply(kFailed, kNoFreeSpinRun)};
    lineBet = play.run.bet;
    lines = play.run.lines;
  } else {
    if (request->lines < 1 || request->lines > static_cast<long long>(theme->paylines.size())) {
      return {failedReply(kFailed, kLinesOutOfRange)};
    }
    const auto position = tables.betPosition(request->bet);
    if (!position) return {failedReply(kFailed, kBetNotOnLadder)};
    // The ladder position is compared, not the amount: a bet can be on the ladder and still lie
    // above what the level allows.
    if (*position > tables.maxBetPosition(role.lv)) return {failedReply(kFailed, kBetAboveLevel)};
    // The stake is later negated as a signed 64-bit amount, so it must fit one as well as the
    // balance.
    if (request->gold > role.gold() || request->gold > static_cast<std::uint64_t>(INT64_MAX)) {
      return {failedReply(kFailed, kBetNotCovered)};
    }
  }

  const Reels reels = room.nextReels(*theme);
  // A machine holds one pending bonus at a time; while it is unfinished, a new one is not dealt,
  // as it would overwrite the old.
  const bool bonusAllowed = MachineRoom::hasBonusModule(theme->id) && !play.bonus;
  const SpinResult result = evaluateSpin(*theme, tables, reels, lines, bonusAllowed);
  std::int64_t win = 0;
  // The line pays are multipliers of the line bet: pays of 12 at a bet of 200 win 2400. This is
  // worked out before any gold moves, so a refusal for overflow costs the player nothing.
  if (lineBet < 0 || __builtin_mul_overflow(static_cast<std::int64_t>(result.linePays), lineBet, &win)) {
    return {failedReply(kFailed, kWinOutOfRange)};
  }

  // A paid spin gives as much experience as its stake, so 3000 gold gives 3000; a free spin gives
  // none.
  const std::uint64_t exp = request->free ? 0 : request->gold;
  // The bet is taken before the win is added, so the balance must cover the bet by itself.
  if (!request->free && !context.accounts.changeGold(*archive, -static_cast<std::int64_t>(request->gold),
                                                     context.goldCause("spin-bet"))) {
    return {failedReply(kFailed, kBetNotCovered)};
  }
  if (!context.accounts.changeGold(*archive, win, context.goldCause("spin-win"))) {
    win = 0;  // past the 64-bit balance: nothing credited, and the reply says so
  }
  // Stops at the 64-bit maximum instead of wrapping round to a small value.
  role.exp = exp > UINT64_MAX - role.exp ? UINT64_MAX : role.exp + exp;
  // Comes after the bet checks, so a level gained here allows higher bets only from the next spin
  // on.
  raiseLevels(context, *archive, tables);

  FreeSpinRun& run = play.run;
  if (request->free) {
    // The spin is counted before new free spins are looked at. A run on its fifth of 5 spins that
    // wins 5 more thus stands at 5 of 10, keeping its bet, lines and total.
    ++run.spin;
    run.totalGold += static_cast<std::uint64_t>(win);
  }
  if (result.freeSpins > 0) {
    if (run.pending() || request->free) {  // a run's spins, its last one too, extend it
      run.maxSpin += result.freeSpins;
    } else {
      // A new run remembers the bet and lines of the spin that started it, and its free spins are
      // paid with those.
      run = {result.freeSpins, 0, 0, lineBet, lines};
    }
  } else if (!run.pending()) {
    // A run that has just been used up is reset, so that its total does not leak into the next
    // one.
    run = {};
  }
  int gameid = 0;
  // evaluateSpin sets the times only when bonusAllowed was true, so no unfinished bonus is
  // replaced here.
  if (result.bonusTimes > 0) {
    play.bonus = room.dealBonus(lineBet, result.bonusTimes);
    gameid = play.bonus->gameid;
  }

  json symbols = json::array();
  for (std::size_t i = 0; i < reels.grid.size(); ++i) {
    // Cells count from 1 on the wire. The symbols are those drawn, before cells turn wild; the
    // changed cells are sent apart in replaces.
    symbols.push_back({{"index", i + 1}, {"symbolid", reels.grid[i]}});
  }
  json lineinfos = json::array();
  for (const auto& line : result.wins) {
    lineinfos.push_back({{"lineid", line.lineid}, {"flag", line.flag}, {"indexs", line.indexs}});
  }
  json rewardinfo = {{"exp", amountToWire(exp)},
                     {"gold", amountToWire(static_cast<std::uint64_t>(win))},
                     {"cardids", awardSpinCards(context, role, reels.cardsGiven ? &reels.cardids : nullptr)},
                     {"gameid", gameid},
                     {"spin", result.freeSpins}};
  return {makeMessage("user_theme_spin_success_s2c", {{"symbols", std::move(symbols)},
                                                      {"lineinfos", std::move(lineinfos)},
                                                      {"rewardinfo", std::move(rewardinfo)},
                                                      {"replaces", cellsJson(reels.replaces)}})};
}

}  // namespace

void registerMachineHandlers(HandlerTable& table) {
  table.add("user_enter_theme_c2s", Endpoint::Game, enterTheme);
  table.add("user_theme_spin_c2s", Endpoint::Game, spin);
}

}  // namespace game_server
