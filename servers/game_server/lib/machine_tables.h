#pragma once
// The machines as the client's own tables describe them, read by the server's own reader: the
// theme list, the bet ladder and its level ranges, the level table with the experience curve
// beyond it, the pay texts, and each machine package's payline table.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace game_server {

// A JSON number that is whole (12 or 12.0), as the tables and the messages write them; absent
// for anything else.
std::optional<long long> wholeNumber(const nlohmann::json& value);

struct Payline {
  std::string id;          // `line_id`, the `lineid` of a win on it
  std::vector<int> cells;  // cell indices, one per column from the left
};

struct MachineTheme {
  int id = 0;
  std::string name;
  std::vector<int> symbols;  // the plain symbols, then wild, scatter, bonus
  int rows = 3;
  int columns = 5;
  int unlockLv = 0;
  int opening = 0;
  int needmoney = 0;
  std::vector<Payline> paylines;  // from the machine package; empty: the machine cannot be played

  int wild() const { return symbols[symbols.size() - 3]; }
  int scatter() const { return symbols[symbols.size() - 2]; }
  int bonus() const { return symbols[symbols.size() - 1]; }
  int cellCount() const { return rows * columns; }
  // The 1-based position of a plain symbol in `symbols`; absent for the three special ones or a
  // foreign id.
  std::optional<int> plainPosition(int symbol) const;
};

class MachineTables {
 public:
  // Reads the tables from `dataDir` and the payline tables from `themesDir`/<id>/res/data/. A
  // missing or malformed file leaves its table empty and adds a line naming it to `problems`.
  static MachineTables load(const std::filesystem::path& dataDir, const std::filesystem::path& themesDir,
                            std::vector<std::string>* problems);

  const MachineTheme* theme(int id) const;
  const std::vector<MachineTheme>& themes() const { return themes_; }
  // The 1-based ladder position of the first row whose bet is `bet`.
  std::optional<int> betPosition(std::int64_t bet) const;
  // The highest ladder position at level `lv`: the first range holding it, else the last range
  // starting at or below it, else 1.
  int maxBetPosition(int lv) const;
  // E(lv): the total experience at which level `lv` ends; 0 below level 1.
  std::uint64_t levelEnd(int lv) const;
  // Coins per line bet for `count` of the plain symbol at `position` on a line, and for a run of
  // `count` wilds; 0 when the pay texts give nothing.
  std::uint64_t symbolPay(int position, int count) const;
  std::uint64_t wildPay(int count) const;

  // Levels are answered up to this one, as the client does.
  static constexpr int kHighestLevel = 100000;

 private:
  std::vector<MachineTheme> themes_;
  std::vector<std::int64_t> ladder_;  // line bets, position 1 first
  struct Range {
    int minlevel, maxlevel, betpos;
  };
  std::vector<Range> ranges_;
  std::vector<std::uint64_t> levelTable_;               // E(1) .. E(29); 0 where the table has no record
  std::vector<std::vector<std::uint64_t>> symbolPays_;  // [position - 1][5 - count]
  std::vector<std::uint64_t> wildPays_;                 // [count], 0 where none
  mutable std::vector<std::uint64_t> curve_;            // E(30 + k), grown on demand
};

}  // namespace game_server
