/*
 * Draws a machine's reels, judges them against its paylines and runs the bonus game that a spin
 * can start. MachineRoom keeps what outlasts a spin: the generator, the lively mode, queued reels
 * and games, and the next game id. nextReels and dealBonus serve the queues first and draw at
 * random only when these are empty. control fills the queues and can set a player's unfinished
 * play, after checking the whole command. gameinfoOf writes the JSON of a bonus game, which
 * playBonusChoice then moves forward and bonusTotal prices.
 */
#include "game_server/lib/machine_play.h"

#include <algorithm>
#include <limits>

namespace game_server {
namespace {

using nlohmann::json;

constexpr int kPlainWeight = 10;  // each plain symbol; the three special ones are rarer
constexpr int kWildWeight = 4;
constexpr int kScatterWeight = 6;
constexpr int kBonusWeight = 6;
constexpr int kReplaceOneIn = 8;  // how often a random spin turns some cells wild
// The lively mode's weights: wilds, and so line wins, and bonus symbols come far more often; the
// scatters stay as they are, for more free spins would keep the player in runs that give no
// experience and so no level-ups.
constexpr int kLivelyWildWeight = 10;
constexpr int kLivelyScatterWeight = 6;
constexpr int kLivelyBonusWeight = 12;
// These limits apply to games given by command and hold the score of one to at most 10 x 20 x
// 1000000 = 200000000.
constexpr std::size_t kMaxTurns = 10;
constexpr std::size_t kMaxCatches = 20;
constexpr int kMaxCatchScore = 1000000;

std::optional<long long> member(const json& record, const char* key) {
  // The key is looked up first because reading a missing key of a const JSON object is undefined.
  // A missing key and a record that is no object both give nothing.
  return record.is_object() && record.contains(key) ? wholeNumber(record[key]) : std::nullopt;
}

// Returns cell numbers counted from 1, as paylines and replies use them, while the grid itself is
// indexed from 0.
std::vector<int> cellsHolding(const std::vector<int>& grid, int symbol) {
  std::vector<int> cells;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    if (grid[i] == symbol) cells.push_back(static_cast<int>(i) + 1);
  }
  return cells;
}

}  // namespace

int freeSpinsFor(int scatters) { return scatters >= 5 ? 20 : scatters == 4 ? 10 : scatters == 3 ? 5 : 0; }

int bonusTimesFor(int bonuses) { return bonuses >= 5 ? 8 : bonuses == 4 ? 3 : bonuses == 3 ? 1 : 0; }

// Judges a spin without changing the reels or any player's state. The line pays it adds up are
// multipliers; the caller multiplies them by the line bet.
SpinResult evaluateSpin(const MachineTheme& theme, const MachineTables& tables, const Reels& reels, int lines,
                        bool bonusAllowed) {
  // The wild cells are put into a copy, since the caller still sends the drawn symbols and the
  // replacements separately.
  std::vector<int> grid = reels.grid;
  for (const CellSymbol& cell : reels.replaces) grid[static_cast<std::size_t>(cell.index - 1)] = theme.wild();
  SpinResult result;
  // A negative line count plays no line, and one above the table plays all that exist.
  const auto played = std::min<std::size_t>(static_cast<std::size_t>(std::max(lines, 0)), theme.paylines.size());
  for (std::size_t l = 0; l < played; ++l) {
    const Payline& line = theme.paylines[l];
    std::vector<int> symbols;
    for (const int cell : line.cells) symbols.push_back(grid[static_cast<std::size_t>(cell - 1)]);
    const int count = static_cast<int>(symbols.size());
    int wilds = 0;
    while (wilds < count && symbols[static_cast<std::size_t>(wilds)] == theme.wild()) ++wilds;
    // The leading wilds count as a win of their own first. In wild, wild, A, A, B they pay as two
    // wilds, while the run of A below is four long.
    std::uint64_t best = tables.wildPay(wilds);
    int bestRun = wilds;
    if (wilds < count) {
      const int lead = symbols[static_cast<std::size_t>(wilds)];
      // A scatter or bonus symbol has no plain position, so a line it leads, even after wilds, can
      // pay only for the wilds.
      if (const auto position = theme.plainPosition(lead)) {
        int run = wilds;
        while (run < count && (symbols[static_cast<std::size_t>(run)] == lead ||
                               symbols[static_cast<std::size_t>(run)] == theme.wild())) {
          ++run;
        }
        const std::uint64_t pay = tables.symbolPay(*position, run);
        // On equal pay the symbol's run wins over the wilds, so the longer run is shown.
        if (pay > 0 && pay >= best) {
          best = pay;
          bestRun = run;
        }
      }
    }
    if (best > 0) {
      // Only the cells of the winning run are listed, not the whole line.
      result.wins.push_back({line.id, 0, std::vector<int>(line.cells.begin(), line.cells.begin() + bestRun)});
      result.linePays += best;
    }
  }
  // Scatters and bonus symbols count anywhere on the grid, whichever lines are played.
  const auto scatters = cellsHolding(grid, theme.scatter());
  if ((result.freeSpins = freeSpinsFor(static_cast<int>(scatters.size()))) > 0) {
    result.wins.push_back({"noneline", 1, scatters});
  }
  const auto bonuses = cellsHolding(grid, theme.bonus());
  const int times = bonusTimesFor(static_cast<int>(bonuses.size()));
  // When a bonus is not allowed, its cells are left out of the wins too, so the reply shows no
  // bonus that was not dealt.
  if (times > 0 && bonusAllowed) {
    result.bonusTimes = times;
    result.wins.push_back({"noneline", 2, bonuses});
  }
  return result;
}

// Bet x times x score: 50 x 3 x 40 gives 6000. It uses the score fixed when the game was dealt,
// not the running currScore.
std::optional<std::int64_t> bonusTotal(const json& gameinfo) {
  const auto bet = member(gameinfo, "bet");
  const auto times = member(gameinfo, "times");
  const auto score = member(gameinfo, "score");
  if (!bet || !times || !score || *bet < 0 || *times < 0 || *score < 0) return std::nullopt;
  std::int64_t total = 0;
  // Both products are checked: a bet of 1000000000, 1000 times and a score of 200000000 would
  // exceed 64 bits.
  if (__builtin_mul_overflow(*bet, *times, &total) || __builtin_mul_overflow(total, *score, &total)) {
    return std::nullopt;
  }
  return total;
}

// Moves the game on by one reported step. Nothing returned means the step was accepted, and a text
// says why it was refused. Each turn goes from stage 1 through the catches of stage 2 to stage 3,
// which leads to the next turn or ends the game.
std::optional<std::string> playBonusChoice(json& gameinfo, const json& operate, bool* finished) {
  *finished = false;
  const auto serial = member(gameinfo, "gameSerial");
  // Turns are stored under their serial as text, "1", "2" and so on, beside the game's own fields.
  if (!serial || !gameinfo.contains(std::to_string(*serial)) || !gameinfo[std::to_string(*serial)].is_object()) {
    return "the game has no turn in play";
  }
  // A reference, so the changes to step and stepMaps below land in gameinfo itself.
  json& turn = gameinfo[std::to_string(*serial)];
  const auto chosenSerial = member(operate, "gameSerial");
  const auto step = member(operate, "step");
  const auto value = member(operate, "stepValue");
  if (!chosenSerial || !step || !value) return "operate is not an object of gameSerial, step and stepValue";
  if (*chosenSerial != *serial) return "operate names turn " + std::to_string(*chosenSerial) + ", not the turn in play";
  // A turn without a readable step equals no number, so it is refused here.
  if (*step != member(turn, "step")) return "operate names stage " + std::to_string(*step) + ", not the stage in play";
  const json scores = turn.value("clickScores", json::array());
  if (*step == 1) {
    const json fishs = turn.value("fishs", json::array());
    if (std::none_of(fishs.begin(), fishs.end(), [&](const json& fish) { return wholeNumber(fish) == *value; })) {
      return "stage 1 reports a value no fish has";
    }
    // With no catches to report, stage 2 is skipped.
    turn["step"] = scores.empty() ? 3 : 2;
    return std::nullopt;
  }
  if (*step == 2) {
    const long long made = member(turn["stepMaps"], "2").value_or(0);
    // Catches must be reported one by one: after two, only 3 is accepted, and it earns scores[2].
    // A repeated or skipped report is refused, so no score counts twice.
    if (*value != made + 1 || made + 1 > static_cast<long long>(scores.size())) {
      return "stage 2 expects catch " + std::to_string(made + 1);
    }
    turn["stepMaps"]["2"] = made + 1;
    // The points come from the stored list; the client reports only which catch it made.
    gameinfo["currScore"] = member(gameinfo, "currScore").value_or(0) + wholeNumber(scores[made]).value_or(0);
    if (made + 1 == static_cast<long long>(scores.size())) turn["step"] = 3;
    return std::nullopt;
  }
  if (*step == 3) {
    const long long next = member(turn, "nextGameSerial").value_or(0);
    // The client must name the serial that follows, or 0 on the last turn, where the game ends.
    if (*value != next) return "stage 3 expects the turn's nextGameSerial " + std::to_string(next);
    if (next == 0) {
      *finished = true;
    } else {
      // Each turn carries its own step, so the next one begins at stage 1 without a reset.
      gameinfo["gameSerial"] = *serial + 1;
    }
    return std::nullopt;
  }
  return "no stage " + std::to_string(*step);
}

// Owning a machine lifts the level and price conditions, but not the need for it to be open and to
// have paylines.
bool mayPlay(const Role& role, const MachineTheme& theme) {
  if (theme.opening != 1 || theme.paylines.empty()) return false;
  const bool owned = std::find(role.themeids.begin(), role.themeids.end(), theme.id) != role.themeids.end();
  // A machine with a price above 0 is open to owners only, whatever the level.
  return owned || (theme.unlockLv <= role.lv && theme.needmoney <= 0);
}

// Without a pending run all run fields are 0, so the client does not resume a finished one; a
// gameid of 0 means no pending bonus.
json themeInfoJson(const MachinePlay& play) {
  const bool run = play.run.pending();
  return {{"gameid", play.bonus ? play.bonus->gameid : 0},
          {"max_spin", run ? play.run.maxSpin : 0},
          {"spin", run ? play.run.spin : 0},
          {"total_gold", run ? play.run.totalGold : 0},
          {"bet", run ? play.run.bet : 0}};
}

MachineRoom::MachineRoom(MachineTables tables, std::uint64_t seed)
    : tables_(std::move(tables)), seed_(seed), random_(seed) {}

// The same seed followed by the same calls gives the same draws. The seed is kept so that control
// can report it.
void MachineRoom::reseed(std::uint64_t seed) {
  seed_ = seed;
  random_.seed(seed);
}

bool MachineRoom::hasBonusModule(int themeid) { return themeid == 1001; }

// Queued reels of this machine are used up first, in order, and leave the generator untouched.
Reels MachineRoom::nextReels(const MachineTheme& theme) {
  auto& canned = cannedReels_[theme.id];
  if (!canned.empty()) {
    Reels reels = std::move(canned.front());
    canned.pop_front();
    return reels;
  }
  std::vector<int> weights(theme.symbols.size(), kPlainWeight);
  // The last three symbols of a machine are its wild, scatter and bonus, in that order, so the
  // list needs at least three. With eight plain symbols the weights add up to 80 + 4 + 6 + 6 = 96,
  // and a cell is wild 4 times in 96.
  weights[weights.size() - 3] = lively_ ? kLivelyWildWeight : kWildWeight;
  weights[weights.size() - 2] = lively_ ? kLivelyScatterWeight : kScatterWeight;
  weights[weights.size() - 1] = lively_ ? kLivelyBonusWeight : kBonusWeight;
  std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
  Reels reels;
  for (int i = 0; i < theme.cellCount(); ++i) reels.grid.push_back(theme.symbols[pick(random_)]);
  if (random_() % kReplaceOneIn == 0) {
    std::vector<int> plain;
    for (int i = 1; i <= theme.cellCount(); ++i) {
      // Only plain cells may turn wild, so a replacement never takes away a scatter or a bonus
      // symbol.
      if (theme.plainPosition(reels.grid[static_cast<std::size_t>(i - 1)])) plain.push_back(i);
    }
    std::shuffle(plain.begin(), plain.end(), random_);
    // One or two cells are kept. Cutting a shuffled list picks them without repeats, and the
    // minimum covers a grid with fewer plain cells than asked for.
    plain.resize(std::min<std::size_t>(plain.size(), 1 + random_() % 2));
    std::sort(plain.begin(), plain.end());
    for (const int index : plain) reels.replaces.push_back({index, theme.wild()});
  }
  return reels;
}

// The full score is summed up front: turns of 10, 20 and of 5 give 35. currScore starts at 0 and
// grows as the catches are reported.
json MachineRoom::gameinfoOf(std::int64_t lineBet, int times, const Turns& turns) {
  long long score = 0;
  for (const auto& turn : turns) {
    for (const int catchScore : turn) score += catchScore;
  }
  json gameinfo = {{"gameSerial", 1}, {"currScore", 0}, {"bet", lineBet}, {"times", times}, {"score", score}};
  std::uniform_int_distribution<int> decoy(1, 6);
  for (std::size_t t = 0; t < turns.size(); ++t) {
    const int serial = static_cast<int>(t) + 1;
    gameinfo[std::to_string(serial)] = {{"step", 1},
                                        {"fishs", {1, 2, 3}},
                                        {"selectCounts", {decoy(random_), decoy(random_)}},
                                        {"clickScores", turns[t]},
                                        {"stepMaps", {{"2", 0}}},
                                        {"nextGameSerial", t + 1 < turns.size() ? serial + 1 : 0}};
  }
  return gameinfo;
}

PendingBonus MachineRoom::dealBonus(std::int64_t lineBet, int times) {
  Turns turns;
  // Queued games are shared by all machines, unlike queued reels, which belong to one.
  if (!cannedGames_.empty()) {
    turns = std::move(cannedGames_.front());
    cannedGames_.pop_front();
  } else {
    std::uniform_int_distribution<int> turnCount(1, 3), catches(2, 5), fifths(1, 10);
    turns.resize(static_cast<std::size_t>(turnCount(random_)));
    for (auto& turn : turns) {
      // Each catch is worth 5 to 50 in steps of 5, so a random game scores from 10 (one turn, two
      // catches) to 750 (three turns of five).
      for (int c = catches(random_); c > 0; --c) turn.push_back(5 * fifths(random_));
    }
  }
  // control takes ids from the same counter, so two games of this room do not share one.
  return {nextGameId_++, gameinfoOf(lineBet, times, turns)};
}

// Returns the problem as text, or nothing when the reels are good. It fills reels while reading,
// so after a problem they are half filled and the caller must drop them.
std::optional<std::string> MachineRoom::readReels(const MachineTheme& theme, const CardBook* cards, const json& given,
                                                  Reels* reels) const {
  const json symbols = given.is_object() ? given.value("symbols", json()) : json();
  if (!symbols.is_array() || static_cast<int>(symbols.size()) != theme.cellCount()) {
    return "a result needs \"symbols\": " + std::to_string(theme.cellCount()) + " symbol ids";
  }
  for (const auto& symbol : symbols) {
    const auto id = wholeNumber(symbol);
    if (!id || std::find(theme.symbols.begin(), theme.symbols.end(), *id) == theme.symbols.end()) {
      return "symbol " + symbol.dump() + " is not one of machine " + std::to_string(theme.id) + "'s";
    }
    reels->grid.push_back(static_cast<int>(*id));
  }
  for (const auto& cell : given.value("replaces", json::array())) {
    const auto index = member(cell, "index");
    // The range is tested before the cell is looked up, because the index is used directly on the
    // grid.
    if (!index || *index < 1 || *index > theme.cellCount() ||
        !theme.plainPosition(reels->grid[static_cast<std::size_t>(*index - 1)]) ||
        member(cell, "symbolid") != theme.wild()) {
      return "a replacement turns a plain symbol's cell into the wild " + std::to_string(theme.wild());
    }
    reels->replaces.push_back({static_cast<int>(*index), theme.wild()});
  }
  if (given.contains("cardids")) {
    // Only cards of the tables: the spin credits them as the random road does, so the player can
    // complete and claim a set with them.
    const json& list = given["cardids"];
    if (!list.is_array()) return "\"cardids\" is a list of card ids";
    // Set for an empty list as well, so that "no cards" stays different from "cards not given".
    reels->cardsGiven = true;
    for (const auto& card : list) {
      const auto id = wholeNumber(card);
      if (!id) return "card id " + card.dump() + " is not a whole number";
      // The range test comes before the cast to int, which could turn a large id into some other
      // card's.
      if (*id < 0 || *id > INT32_MAX || !cards || !cards->setOf(static_cast<int>(*id))) {
        return "card " + std::to_string(*id) + " is in no set of the card tables (game_card_info.json)";
      }
      reels->cardids.push_back(static_cast<int>(*id));
    }
  }
  return std::nullopt;
}

// Like readReels, it fills its target while reading and returns the problem as text; scores from 0
// to kMaxCatchScore pass.
std::optional<std::string> MachineRoom::readTurns(const json& given, Turns* turns) {
  const json list = given.is_object() ? given.value("turns", json()) : json();
  if (!list.is_array() || list.empty() || list.size() > kMaxTurns) {
    return "a bonus game needs \"turns\": 1 to " + std::to_string(kMaxTurns) + " lists of catch scores";
  }
  for (const auto& turn : list) {
    if (!turn.is_array() || turn.empty() || turn.size() > kMaxCatches) {
      return "a turn is a list of 1 to " + std::to_string(kMaxCatches) + " catch scores";
    }
    auto& scores = turns->emplace_back();
    for (const auto& score : turn) {
      const auto value = wholeNumber(score);
      if (!value || *value < 0 || *value > kMaxCatchScore) return "a catch score is a whole number from 0";
      scores.push_back(static_cast<int>(*value));
    }
  }
  return std::nullopt;
}

// Takes two kinds of command: a mode without a themeid sets the whole room, and one with a themeid
// queues results for a machine and may set a player's unfinished play there.
json MachineRoom::control(Accounts& accounts, const CardBook* cards, const json& command) {
  auto failure = [](std::string text) { return json{{"ok", false}, {"error", "machine: " + std::move(text)}}; };
  const json mode = command.value("mode", json());
  if (!mode.is_null() && mode != "plain" && mode != "lively") return failure("\"mode\" is \"plain\" or \"lively\"");
  // This form ends here, so other fields in the same command, such as results, are not read.
  if (!mode.is_null() && !command.contains("themeid")) {
    const auto seed = member(command, "seed");
    if (command.contains("seed") && (!seed || *seed < 0)) return failure("\"seed\" is a whole number from 0");
    if (seed) reseed(static_cast<std::uint64_t>(*seed));
    lively_ = mode == "lively";
    return {{"ok", true}, {"mode", mode}, {"seed", seed_}};
  }
  const auto themeid = member(command, "themeid");
  const MachineTheme* theme = themeid ? tables_.theme(static_cast<int>(*themeid)) : nullptr;
  if (!theme) return failure("\"themeid\" names no machine of the tables");
  // Everything is checked before anything changes.
  std::vector<Reels> reels;
  for (const auto& given : command.value("results", json::array())) {
    // An empty text stands for no problem, as the reading functions return nothing on success.
    std::string problem = readReels(*theme, cards, given, &reels.emplace_back()).value_or("");
    if (!problem.empty()) return failure(problem);
  }
  std::vector<Turns> games;
  for (const auto& given : command.value("gameinfos", json::array())) {
    std::string problem = readTurns(given, &games.emplace_back()).value_or("");
    if (!problem.empty()) return failure(problem);
  }
  std::optional<std::uint64_t> seed;
  if (command.contains("seed")) {
    const auto given = member(command, "seed");
    if (!given || *given < 0) return failure("\"seed\" is a whole number from 0");
    seed = static_cast<std::uint64_t>(*given);
  }
  const bool setsPlay = command.contains("freespins") || command.contains("bonus");
  Archive* archive = nullptr;
  // A player id goes before a deviceid; the device is looked at only when no whole-number player
  // is given.
  if (const auto player = member(command, "player")) {
    archive = accounts.findArchive(static_cast<int>(*player));
  } else if (command.value("deviceid", json()).is_string()) {
    archive = accounts.findDeviceArchive(command["deviceid"].get<std::string>());
  }
  if (setsPlay && !archive) return failure("unfinished play needs the \"deviceid\" or \"player\" of an archive");
  FreeSpinRun run;
  const json freespins = command.value("freespins", json::object());
  if (command.contains("freespins")) {
    const auto maxSpin = member(freespins, "max_spin"), spin = member(freespins, "spin");
    const auto totalGold = member(freespins, "total_gold"), bet = member(freespins, "bet");
    const auto lines = member(freespins, "lines");
    // The upper limits keep the later casts to int exact. A spin equal to max_spin is allowed.
    if (!maxSpin || !spin || !totalGold || !bet || !lines || *spin < 0 || *spin > *maxSpin || *maxSpin > 100000 ||
        *totalGold < 0 || *bet < 0 || *bet > 1000000000 || *lines < 1 ||
        *lines > static_cast<long long>(theme->paylines.size())) {
      return failure("\"freespins\" needs max_spin, spin (0 to max_spin), total_gold, bet and lines (1 to " +
                     std::to_string(theme->paylines.size()) + ")");
    }
    run = {static_cast<int>(*maxSpin), static_cast<int>(*spin), static_cast<std::uint64_t>(*totalGold), *bet,
           static_cast<int>(*lines)};
  }
  std::optional<Turns> bonusTurns;
  long long bonusBet = 0, bonusTimes = 0;
  // A missing bonus and an explicit null look the same here; the key itself is tested again below,
  // where null drops the pending game and a missing key leaves it.
  const json bonus = command.value("bonus", json());
  if (bonus.is_object()) {
    bonusTurns.emplace();
    const auto bet = member(bonus, "bet"), times = member(bonus, "times");
    if (!bet || !times || *bet < 0 || *bet > 1000000000 || *times < 1 || *times > 1000) {
      return failure("\"bonus\" needs bet, times (1 to 1000) and turns");
    }
    std::string problem = readTurns(bonus, &*bonusTurns).value_or("");
    if (!problem.empty()) return failure(problem);
    bonusBet = *bet;
    bonusTimes = *times;
  } else if (!bonus.is_null()) {
    return failure("\"bonus\" is an object, or null to drop the pending one");
  }

  // Must come before the bonus is built, since gameinfoOf draws from the generator and should
  // follow the new seed.
  if (seed) reseed(*seed);
  if (!mode.is_null()) lively_ = mode == "lively";
  auto& queue = cannedReels_[theme->id];
  // New results go behind those still waiting, so the queue sizes in the answer include earlier
  // ones.
  queue.insert(queue.end(), reels.begin(), reels.end());
  cannedGames_.insert(cannedGames_.end(), games.begin(), games.end());
  json answer = {{"ok", true}, {"queued", queue.size()}, {"gameinfos", cannedGames_.size()}, {"seed", seed_}};
  // Queueing alone needs no archive. If one was named, its play on this machine is reported even
  // when nothing in it changed.
  if (archive) {
    MachinePlay& play = archive->role.machines[theme->id];
    if (command.contains("freespins")) play.run = run;
    if (bonusTurns) {
      // Takes the place of a pending bonus, if there is one, under a new game id.
      play.bonus = PendingBonus{nextGameId_++, gameinfoOf(bonusBet, static_cast<int>(bonusTimes), *bonusTurns)};
    } else if (command.contains("bonus")) {
      play.bonus.reset();
    }
    answer["player"] = archive->id;
    answer["themeinfo"] = themeInfoJson(play);
  }
  return answer;
}

}  // namespace game_server
