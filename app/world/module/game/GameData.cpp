/*
 * Turns four JSON tables into typed records and answers lookups on them by linear search, with
 * fallbacks where nothing matches. Both constructors go through load, which also fixes the size of
 * the level table. Experience totals come from that table up to level 29 and above it from a
 * running sum, which getRoleExp extends and caches in m_curve on demand. getLevelPercent builds on
 * two neighbouring totals.
 */
#include "app/world/module/game/GameData.h"

#include <algorithm>
#include <limits>

#include "app/Global.h"
#include "app/data/json_table.h"
#include "engine/base/log.h"

using nlohmann::json;

namespace {

using json_table::rowsOf;
using json_table::textField;
using json_table::wholeField;

// Wide enough for an experience value multiplied by 100, which can pass 64 bits. __extension__
// stops pedantic builds from warning about the non-standard type.
__extension__ typedef unsigned __int128 Wide;

// Values beyond the range of int are clamped rather than wrapped: 3000000000 becomes 2147483647.
int intField(const json& row, const char* key, int fallback = 0) {
    const std::int64_t value = wholeField(row, key, fallback);
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A missing key or a value that is not an array gives an empty list, and entries that are not
// whole numbers are left out.
std::vector<int> intList(const json& row, const char* key) {
    std::vector<int> values;
    auto it = row.find(key);
    if (it == row.end() || !it->is_array()) return values;
    for (const json& entry : *it)
        if (entry.is_number_integer()) values.push_back(static_cast<int>(entry.get<std::int64_t>()));
    return values;
}

// The value of an amount as a wide number; a negative one gives nothing.
std::optional<Wide> wideValue(const int64::Int64& amount) {
    if (amount.h < 0) return std::nullopt;
    // h supplies the bits above the lower 32, so h = 1 with l = 5 gives 4294967301.
    return (static_cast<Wide>(static_cast<std::uint64_t>(amount.h)) << 32) | amount.l;
}

}  // namespace

GameData::GameData() {
    load(json_table::read("data/game_theme.json", json_table::Shape::Array),
         json_table::read("data/game_level.json", json_table::Shape::Object),
         json_table::read("data/game_bet.json", json_table::Shape::Array),
         json_table::read("data/game_bet_level.json", json_table::Shape::Array));
}

GameData::GameData(const json& theme, const json& level, const json& bet, const json& betLevel) {
    load(theme, level, bet, betLevel);
}

void GameData::load(const json& theme, const json& level, const json& bet, const json& betLevel) {
    m_configTheme = rowsOf<ThemeRecord>(theme, "data/game_theme.json", [](const json& row) {
        ThemeRecord record;
        record.themeID = intField(row, "themeID");
        record.name = textField(row, "name");
        record.symbols = intList(row, "symbols");
        record.row_reel = intList(row, "row_reel");
        record.lines = intField(row, "lines");
        record.unlock_lv = intField(row, "unlock_lv");
        record.opening = intField(row, "opening");
        record.needmoney = intField(row, "needmoney");
        record.themetoppic = textField(row, "themetoppic");
        return record;
    });
    m_configBet = rowsOf<BetRecord>(bet, "data/game_bet.json", [](const json& row) {
        return BetRecord{wholeField(row, "bet"), intField(row, "betpos")};
    });
    m_configBetLevel = rowsOf<BetLevelRecord>(betLevel, "data/game_bet_level.json", [](const json& row) {
        return BetLevelRecord{intField(row, "minlevel"), intField(row, "maxlevel"), intField(row, "betpos")};
    });
    // All 29 slots exist from here on, so getRoleExp can index them without a check even when
    // records are missing; those levels read as 0.
    m_configLevel.assign(kLastTableLevel, 0);
    // An empty level table is one a caller did not ask for (the lobby reads only the themes), or a
    // missing file, which the table reader has already reported.
    if (level.is_object() && !level.empty()) {
        for (int lv = 1; lv <= kLastTableLevel; ++lv) {
            auto it = level.find(std::to_string(lv));
            if (it != level.end() && it->is_object())
                m_configLevel[lv - 1] = static_cast<std::uint64_t>(std::max<std::int64_t>(0, wholeField(*it, "exp")));
            else
                engine::logError("table data/game_level.json: no record of level " + std::to_string(lv));
        }
    }
    // The cached sums start from level 29's total, so they have to be dropped whenever the level
    // table is replaced.
    m_curve.clear();
}

// The result points into m_configTheme, so it must not be kept longer than this object.
const ThemeRecord* GameData::getThemeInfoById(int id) const {
    for (const ThemeRecord& record : m_configTheme)
        if (record.themeID == id) return &record;
    return m_configTheme.empty() ? nullptr : &m_configTheme.front();
}

// Unlike getThemeInfoById, an unknown id does not fall back to the first record. The symbols are
// counted from the end: for 4, 7, 8, 9 the wild is 7, the scatter 8 and the bonus 9.
std::optional<SpecialSymbols> GameData::getBonusScatterWildId(int id) const {
    for (const ThemeRecord& record : m_configTheme) {
        if (record.themeID != id) continue;
        const auto& s = record.symbols;
        if (s.size() < 3) return std::nullopt;
        return SpecialSymbols{s[s.size() - 3], s[s.size() - 2], s[s.size() - 1]};
    }
    return std::nullopt;
}

// The first record with the id decides; if its row_reel is unusable the search stops and the
// defaults of RowColumn apply.
RowColumn GameData::getRowColumn(int id) const {
    for (const ThemeRecord& record : m_configTheme) {
        if (record.themeID != id) continue;
        if (record.row_reel.size() == 2) return RowColumn{record.row_reel[0], record.row_reel[1]};
        break;
    }
    return RowColumn{};
}

int GameData::getBetPosition(std::int64_t bet) const {
    for (const BetRecord& record : m_configBet)
        if (record.bet == bet) return record.betpos;
    return 1;
}

int GameData::getMaxBet() const { return getMaxBetForLevel(global().role.lv); }

// With ranges 1 to 10 giving 3 and 11 to 20 giving 5, level 15 gets 5, level 25 also gets 5
// through the second loop, and level 0 gets 1. That second loop takes the last match in table
// order, so it relies on the rows being sorted by minlevel to find the nearest one.
int GameData::getMaxBetForLevel(int lv) const {
    for (const BetLevelRecord& range : m_configBetLevel)
        if (range.minlevel <= lv && range.maxlevel >= lv) return range.betpos;
    const BetLevelRecord* below = nullptr;
    for (const BetLevelRecord& range : m_configBetLevel)
        if (range.minlevel <= lv) below = &range;
    return below ? below->betpos : 1;
}

// Needs i of at least 30, as smaller values could turn negative before the unsigned casts. Level
// 30 has x 0, y 1, z 0 and gives 150000 + 50000 = 200000. Level 65 has x 1, y 2, z 1 and gives
// 150000 + 300000 + 100000 + 100000 = 650000.
std::uint64_t GameData::curveIncrement(int i) {
    const std::uint64_t x = static_cast<std::uint64_t>((i - 30) / 30);
    const int yWhole = (i - 29 + 29) / 30;  // ceil((i - 29) / 30) for i of 30 and above
    const std::uint64_t y = static_cast<std::uint64_t>(yWhole);
    const std::uint64_t z = static_cast<std::uint64_t>((i - 30 * yWhole) / 5);
    return 150000 + 6 * 50000 * (1 + x) * x / 2 + 50000 * y + 50000 * y * z;
}

std::uint64_t GameData::getRoleExp(int lv) const {
    if (lv < 1) return 0;
    if (lv <= kLastTableLevel) return m_configLevel[lv - 1];
    if (lv > kHighestLevel) {
        engine::logError("experience curve: level " + std::to_string(lv) + " is beyond the curve, level " +
                         std::to_string(kHighestLevel) + " is used");
        lv = kHighestLevel;
    }
    const std::size_t index = static_cast<std::size_t>(lv - 30);
    // Each total builds on the one before, so the gap up to the requested level is filled in
    // order. Asking for level 31 first stores level 30 as level 29's total plus 200000, then level
    // 31 as that plus another 200000. The level cap above bounds the cache at 99971 entries.
    while (m_curve.size() <= index) {
        const int level = 30 + static_cast<int>(m_curve.size());
        const std::uint64_t before = m_curve.empty() ? m_configLevel[kLastTableLevel - 1] : m_curve.back();
        m_curve.push_back(before + curveIncrement(level));
    }
    return m_curve[index];
}

// With level bounds 1000 and 3000, experience 1500 gives 500 * 100 / 2000 = 25, and 4000 gives
// 150. A negative amount gives 0.
std::uint32_t GameData::getLevelPercent(int lv, const int64::Int64& exp) const {
    const std::uint64_t low = lv > 1 ? getRoleExp(lv - 1) : 0;
    const std::uint64_t high = getRoleExp(lv);
    const std::optional<Wide> value = wideValue(exp);
    if (!value) return 0;
    if (high <= low) return *value >= high ? 100 : 0;  // a flat level is done once exp reaches it
    // Has to come before the subtraction, which is unsigned and would wrap to a huge value below
    // the lower bound.
    if (*value <= low) return 0;
    const Wide percent = (*value - low) * 100 / (high - low);
    return static_cast<std::uint32_t>(std::min<Wide>(percent, std::numeric_limits<std::uint32_t>::max()));
}
