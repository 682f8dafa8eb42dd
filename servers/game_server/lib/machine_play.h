#pragma once
// How the stand-in plays its machines: the reels of a spin (the oldest canned result of the
// machine, else a seeded random one), the wins they make, the bonus games it deals and the steps
// of their play; and the control command that sets a player's unfinished play and queues canned
// results and bonus games.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game_server/lib/accounts.h"
#include "game_server/lib/card_book.h"
#include "game_server/lib/machine_tables.h"

namespace game_server {

struct CellSymbol {
  int index = 0;  // 1 = top left, row by row
  int symbolid = 0;
};

struct Reels {
  std::vector<int> grid;             // the symbol of cell index i at grid[i - 1]
  std::vector<CellSymbol> replaces;  // cells that turn wild once the reels have stopped
  bool cardsGiven = false;           // a canned result names its cards; otherwise the card book draws them
  std::vector<int> cardids;
};

struct LineWin {
  std::string lineid;  // a payline's id, or "noneline"
  int flag = 0;        // 1 scatter, 2 bonus, 0 a line win
  std::vector<int> indexs;
};

struct SpinResult {
  std::vector<LineWin> wins;
  std::uint64_t linePays = 0;  // coins per line bet over every line win
  int freeSpins = 0;
  int bonusTimes = 0;  // 0: no bonus game
};

// Free spins for 3, 4 and 5 scatters, and bonus multipliers (`times`) for 3, 4 and 5 bonus symbols.
int freeSpinsFor(int scatters);
int bonusTimesFor(int bonuses);

// The wins of `reels` (their replacements applied) on the machine's first `lines` paylines: each
// line pays its best run from column 1 (a symbol with wilds, or wilds alone); scatters and bonus
// symbols count anywhere, a bonus only when `bonusAllowed`.
SpinResult evaluateSpin(const MachineTheme& theme, const MachineTables& tables, const Reels& reels, int lines,
                        bool bonusAllowed);

// The end total of a bonus game: bet x times x score (absent when it passes 63 bits).
std::optional<std::int64_t> bonusTotal(const nlohmann::json& gameinfo);

// Plays one choice of a bonus game on its document: the next expected choice moves it on (and
// `finished` tells whether that was its last); anything else leaves it as it was and answers why.
std::optional<std::string> playBonusChoice(nlohmann::json& gameinfo, const nlohmann::json& operate, bool* finished);

// The player may play the machine: it is released and has paylines, and it is owned, or free and
// unlocked at the player's level.
bool mayPlay(const Role& role, const MachineTheme& theme);
// The resume record of the enter-machine reply: zeros when nothing is unfinished.
nlohmann::json themeInfoJson(const MachinePlay& play);

class MachineRoom {
 public:
  MachineRoom(MachineTables tables, std::uint64_t seed);

  const MachineTables& tables() const { return tables_; }
  std::uint64_t seed() const { return seed_; }
  void reseed(std::uint64_t seed);
  // Machines whose bonus game the client carries built in.
  static bool hasBonusModule(int themeid);
  // The lively spin mode, for local play: the special symbols and the card awards come far more
  // often, so wins, free spins, bonus games, cards and level-ups all show within a few spins.
  bool lively() const { return lively_; }

  // The reels of the next spin of `theme`.
  Reels nextReels(const MachineTheme& theme);
  // A new bonus game under a new id: the oldest canned one, else a random one.
  PendingBonus dealBonus(std::int64_t lineBet, int times);

  // The "machine" control command: {"mode": "plain" or "lively" and "seed" alone, or "themeid", and any of "deviceid" or "player" with "freespins"
  // and "bonus" (a player's unfinished play), "results" (canned reels, with optional "cardids" of
  // `cards`' tables), "gameinfos" (canned bonus games), "seed"}. Answers {"ok": true, ...} or
  // {"ok": false, "error"}.
  nlohmann::json control(Accounts& accounts, const CardBook* cards, const nlohmann::json& command);

  // The queued results and games, the generator and the game ids, as the state file keeps them
  // (the tables are read at start); fromJson throws on a malformed record.
  nlohmann::json toJson() const;
  void fromJson(const nlohmann::json& saved);

 private:
  using Turns = std::vector<std::vector<int>>;  // the catch scores of each turn
  nlohmann::json gameinfoOf(std::int64_t lineBet, int times, const Turns& turns);
  std::optional<std::string> readReels(const MachineTheme& theme, const CardBook* cards, const nlohmann::json& given,
                                       Reels* reels) const;
  static std::optional<std::string> readTurns(const nlohmann::json& given, Turns* turns);

  MachineTables tables_;
  std::uint64_t seed_;
  std::mt19937_64 random_;
  std::map<int, std::deque<Reels>> cannedReels_;
  std::deque<Turns> cannedGames_;
  int nextGameId_ = 1;
  bool lively_ = false;
};

}  // namespace game_server
