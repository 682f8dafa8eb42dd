/*
 * Turns the JSON tables on disk into vectors once, in load, and answers lookups from them
 * afterwards. The helpers above load refuse bad input without throwing: an unusable file becomes
 * an empty table, while an unusable record is skipped or read as zero, depending on whether its
 * place in the table carries meaning. Lookups take 1-based positions and levels and fall back to
 * 0, 1, null or absent when nothing matches. After loading, only the experience curve still
 * changes, growing as higher levels are asked for.
 */
#include "game_server/lib/machine_tables.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace game_server {
namespace {

using nlohmann::json;

// Levels above this one come from the formula in levelEnd, whose literal 30 is this value plus
// one, so the two must change together.
constexpr int kLastTableLevel = 29;
constexpr int kPlainPayNodes = 9;  // "Node_1" to "Node_9": the pays of plain symbols 1 to 9

// Parsing runs with exceptions off, so a broken file yields a discarded value instead of a throw.
// The fallback is an empty container of the requested kind because callers iterate it or call
// value() on it, and value() throws on anything but an object. `problems` may be null.
json readTable(const std::filesystem::path& path, bool array, std::vector<std::string>* problems) {
  std::ifstream file(path);
  json value = file ? json::parse(file, nullptr, false) : json(json::value_t::discarded);
  if (value.is_discarded() || (array ? !value.is_array() : !value.is_object())) {
    if (problems) {
      problems->push_back(path.string() +
                          (file ? " is not a JSON " + std::string(array ? "array" : "object") : " cannot be read"));
    }
    return array ? json::array() : json::object();
  }
  return value;
}

// A missing key, a non-object record and a value that is not whole, such as 2.5, all give
// `otherwise`.
int intField(const json& record, const char* key, int otherwise = 0) {
  const auto found = record.is_object() && record.contains(key) ? wholeNumber(record[key]) : std::nullopt;
  return found ? static_cast<int>(*found) : otherwise;
}

// "10,000" -> 10000; absent for anything but digits and separators.
std::optional<std::uint64_t> payNumber(std::string text) {
  std::erase(text, ',');
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return std::nullopt;
  }
  // The text is digits only by now, so stoull can fail only on a number past 64 bits, which counts
  // as absent.
  try {
    return std::stoull(text);
  } catch (...) {
    return std::nullopt;
  }
}

std::vector<std::string> textLines(const json& value) {
  std::vector<std::string> lines;
  if (!value.is_string()) return lines;
  std::istringstream in(value.get<std::string>());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One bad cell drops the whole payline, since a line missing a cell would no longer match its
// columns. With 3 rows and 5 columns, cells 1 to 15 are accepted.
std::vector<Payline> readPaylines(const std::filesystem::path& path, int cellCount,
                                  std::vector<std::string>* problems) {
  std::vector<Payline> lines;
  for (const auto& record : readTable(path, true, problems)) {
    Payline line;
    const auto id = record.is_object() ? record.value("line_id", json()) : json();
    const auto cells = record.is_object() ? record.value("line_pos", json()) : json();
    bool good = id.is_string() && cells.is_array() && !cells.empty();
    for (const auto& cell : good ? cells : json::array()) {
      const auto index = wholeNumber(cell);
      // Once `good` turns false it stays false, so later cells are neither checked nor stored.
      good = good && index && *index >= 1 && *index <= cellCount;
      if (good) line.cells.push_back(static_cast<int>(*index));
    }
    if (!good) {
      if (problems) problems->push_back(path.string() + ": a payline without a text line_id and cells skipped");
      continue;
    }
    line.id = id.get<std::string>();
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

std::optional<long long> wholeNumber(const json& value) {
  if (value.is_number_integer()) return value.get<long long>();
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // Within 9e15 a double holds every whole number exactly and the cast to long long is defined.
    // The range test comes first for that reason, and NaN fails it too.
    if (number >= -9e15 && number <= 9e15 && number == static_cast<double>(static_cast<long long>(number))) {
      return static_cast<long long>(number);
    }
  }
  return std::nullopt;
}

std::optional<int> MachineTheme::plainPosition(int symbol) const {
  // Stops before wild, scatter and bonus. This needs at least three symbols, which load ensures by
  // skipping machines with fewer than four.
  const auto end = symbols.end() - 3;
  const auto it = std::find(symbols.begin(), end, symbol);
  return it == end ? std::nullopt : std::optional<int>(static_cast<int>(it - symbols.begin()) + 1);
}

MachineTables MachineTables::load(const std::filesystem::path& dataDir, const std::filesystem::path& themesDir,
                                  std::vector<std::string>* problems) {
  MachineTables tables;
  for (const auto& record : readTable(dataDir / "game_theme.json", true, problems)) {
    MachineTheme theme;
    theme.id = intField(record, "themeID");
    const auto symbols = record.is_object() ? record.value("symbols", json()) : json();
    for (const auto& symbol : symbols.is_array() ? symbols : json::array()) {
      if (const auto id = wholeNumber(symbol)) theme.symbols.push_back(static_cast<int>(*id));
    }
    // The size comparison catches symbols that were not whole numbers. Dropping just those would
    // shift the last three places, which decide wild, scatter and bonus. Past this check the
    // record is known to be an object, so the value() calls below cannot throw on its type.
    if (theme.id == 0 || theme.symbols.size() < 4 || theme.symbols.size() != symbols.size()) {
      if (problems) problems->push_back("game_theme.json: a machine without an id or four symbols skipped");
      continue;
    }
    const auto grid = record.value("row_reel", json());
    // An absent optional compares as less than 0, so a size that is not a whole number fails here
    // and the default 3 by 5 grid stays.
    if (grid.is_array() && grid.size() == 2 && wholeNumber(grid[0]) > 0 && wholeNumber(grid[1]) > 0) {
      theme.rows = static_cast<int>(*wholeNumber(grid[0]));
      theme.columns = static_cast<int>(*wholeNumber(grid[1]));
    }
    theme.name = record.value("name", json()).is_string() ? record["name"].get<std::string>() : "";
    theme.unlockLv = intField(record, "unlock_lv");
    theme.opening = intField(record, "opening");
    theme.needmoney = intField(record, "needmoney");
    // Must follow the grid size, because cellCount() bounds the cells a payline may name.
    theme.paylines = readPaylines(themesDir / std::to_string(theme.id) / "res" / "data" / "game_theme_line.json",
                                  theme.cellCount(), problems);
    tables.themes_.push_back(std::move(theme));
  }
  for (const auto& record : readTable(dataDir / "game_bet.json", true, problems)) {
    // An unreadable bet is stored as 0 rather than skipped, so later bets keep their ladder
    // positions.
    tables.ladder_.push_back(intField(record, "bet"));
  }
  for (const auto& record : readTable(dataDir / "game_bet_level.json", true, problems)) {
    tables.ranges_.push_back({intField(record, "minlevel"), intField(record, "maxlevel"), intField(record, "betpos")});
  }
  const json levels = readTable(dataDir / "game_level.json", false, problems);
  for (int lv = 1; lv <= kLastTableLevel; ++lv) {
    const auto record = levels.value(std::to_string(lv), json());
    const auto exp = record.is_object() ? wholeNumber(record.value("exp", json())) : std::nullopt;
    // A missing or non-positive level still takes a slot, keeping level lv at index lv - 1.
    tables.levelTable_.push_back(exp && *exp > 0 ? static_cast<std::uint64_t>(*exp) : 0);
  }
  const json pays = readTable(dataDir / "game_paytable.json", false, problems);
  for (int position = 1; position <= kPlainPayNodes; ++position) {
    std::vector<std::uint64_t> row;  // five of a kind first
    for (const auto& line : textLines(pays.value("Node_" + std::to_string(position), json()))) {
      // Lines that are not numbers take no slot. "1,000", "200", "50" become 1000 for five of a
      // kind, 200 for four and 50 for three.
      if (const auto pay = payNumber(line)) row.push_back(*pay);
    }
    tables.symbolPays_.push_back(std::move(row));
  }
  for (const auto& line : textLines(pays.value("Node_wild_text2", json()))) {
    // Each line reads count=pay: "5=10,000" stores 10000 at index 5. Lines that do not parse are
    // passed over, and a repeated count keeps the last pay.
    const auto equals = line.find('=');
    const auto count = equals == std::string::npos ? std::nullopt : payNumber(line.substr(0, equals));
    const auto pay = count ? payNumber(line.substr(equals + 1)) : std::nullopt;
    // The cap keeps a stray large count from resizing the vector to a huge length.
    if (pay && *count <= 64) {
      tables.wildPays_.resize(std::max<std::size_t>(tables.wildPays_.size(), *count + 1), 0);
      tables.wildPays_[*count] = *pay;
    }
  }
  return tables;
}

// The pointer leads into themes_, so it must not outlive these tables. With duplicate ids the
// first machine wins.
const MachineTheme* MachineTables::theme(int id) const {
  const auto it = std::find_if(themes_.begin(), themes_.end(), [&](const MachineTheme& t) { return t.id == id; });
  return it == themes_.end() ? nullptr : &*it;
}

std::optional<int> MachineTables::betPosition(std::int64_t bet) const {
  const auto it = std::find(ladder_.begin(), ladder_.end(), bet);
  return it == ladder_.end() ? std::nullopt : std::optional<int>(static_cast<int>(it - ladder_.begin()) + 1);
}

int MachineTables::maxBetPosition(int lv) const {
  for (const Range& range : ranges_) {
    if (range.minlevel <= lv && lv <= range.maxlevel) return range.betpos;
  }
  // Reached when a level lies in a gap or past the last range. With ranges 1-10 and 11-20, level
  // 25 takes the second one's position.
  for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it) {
    if (it->minlevel <= lv) return it->betpos;
  }
  return 1;
}

// Each level past the table adds an increment to the end of the level before, so the curve is
// filled in order and kept for later calls. The clamp to kHighestLevel bounds its length. Growing
// it writes to curve_ from a const method, so calls from several threads need a shared lock.
std::uint64_t MachineTables::levelEnd(int lv) const {
  lv = std::min(lv, kHighestLevel);
  if (lv < 1) return 0;
  if (lv <= kLastTableLevel) return levelTable_[static_cast<std::size_t>(lv - 1)];
  while (curve_.size() <= static_cast<std::size_t>(lv - 30)) {
    // The level being added. Level 30 has x = 0, y = 1, z = 0 and adds 200000 to E(29); level 35
    // has z = 1 and adds 250000; level 60 has x = 1, y = 2, z = 0 and adds 550000.
    const std::uint64_t i = 30 + curve_.size();
    const std::uint64_t x = (i - 30) / 30;
    const std::uint64_t y = (i - 29 + 29) / 30;  // (i - 29) / 30 rounded up
    // y equals i / 30 rounded down, so 30 * y never exceeds i and the unsigned subtraction cannot
    // wrap.
    const std::uint64_t z = (i - 30 * y) / 5;
    const std::uint64_t increment = 150000 + 6 * 50000 * (1 + x) * x / 2 + 50000 * y + 50000 * y * z;
    curve_.push_back((curve_.empty() ? levelTable_.back() : curve_.back()) + increment);
  }
  return curve_[static_cast<std::size_t>(lv - 30)];
}

std::uint64_t MachineTables::symbolPay(int position, int count) const {
  if (position < 1 || position > static_cast<int>(symbolPays_.size()) || count < 1 || count > 5) return 0;
  const auto& row = symbolPays_[static_cast<std::size_t>(position - 1)];
  // Rows start at five of a kind, so count 5 reads slot 0 and count 3 reads slot 2. A count beyond
  // the row's end pays 0.
  const auto slot = static_cast<std::size_t>(5 - count);
  return slot < row.size() ? row[slot] : 0;
}

std::uint64_t MachineTables::wildPay(int count) const {
  return count >= 0 && static_cast<std::size_t>(count) < wildPays_.size() ? wildPays_[static_cast<std::size_t>(count)]
                                                                          : 0;
}

}  // namespace game_server
