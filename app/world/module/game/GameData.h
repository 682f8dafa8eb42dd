#pragma once
// The machine's data tables: the machine theme records, the bet ladder, the level ranges of the
// highest bet, and the level table with the experience curve beyond it. Read once when the machine
// manager is made and read-only afterwards.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/utils/int64.h"

// One machine of data/game_theme.json.
struct ThemeRecord {
    int themeID = 0;
    std::string name;
    std::vector<int> symbols;   // position p (from 1) names the frame "theme_sprite<p>.png"
    std::vector<int> row_reel;  // rows, columns; used only when it holds exactly two entries
    int lines = 0;
    int unlock_lv = 0;
    int opening = 0;
    int needmoney = 0;
    std::string themetoppic;
};

// One row of data/game_bet.json.
struct BetRecord {
    std::int64_t bet = 0;  // coins per active payline
    int betpos = 0;        // the row's own 1-based position
};

// One row of data/game_bet_level.json.
struct BetLevelRecord {
    int minlevel = 0;
    int maxlevel = 0;
    int betpos = 0;  // the highest bet index these levels may choose
};

struct RowColumn {
    int row = 3;
    int column = 5;
};

// The last three entries of a machine's symbols, in this order.
struct SpecialSymbols {
    int wild = 0;
    int scatter = 0;
    int bonus = 0;
};

class GameData {
public:
    // Levels at and below this have a record in data/game_level.json; the curve takes over above.
    static constexpr int kLastTableLevel = 29;
    // The curve is answered up to this level; a higher level is answered as this one (logged).
    static constexpr int kHighestLevel = 100000;

    // Reads the four tables from data/ (see json_table for a missing or broken one).
    GameData();
    // From decoded documents: the theme list, the level object, the bet ladder, the level ranges.
    GameData(const nlohmann::json& theme, const nlohmann::json& level, const nlohmann::json& bet,
             const nlohmann::json& betLevel);

    const std::vector<ThemeRecord>& getConfigTheme() const { return m_configTheme; }
    const std::vector<BetRecord>& getConfigBet() const { return m_configBet; }
    const std::vector<BetLevelRecord>& getConfigBetLevel() const { return m_configBetLevel; }

    // The record of machine `id`; the first record when none has that id; null when the table is empty.
    const ThemeRecord* getThemeInfoById(int id) const;
    // Wild, scatter and bonus of machine `id`; none when no record has that id or it lists fewer than three.
    std::optional<SpecialSymbols> getBonusScatterWildId(int id) const;
    // 3 by 5 unless that machine's record has a `row_reel` of exactly two entries.
    RowColumn getRowColumn(int id) const;
    // The betpos of the first ladder row whose bet equals `bet`; 1 when none does.
    int getBetPosition(std::int64_t bet) const;
    // The highest bet index of the player's level (Global.role.lv), see getMaxBetForLevel.
    int getMaxBet() const;
    // The betpos of the first range holding `lv`; for a level no range holds, the last range whose
    // minlevel is at or below it; else 1.
    int getMaxBetForLevel(int lv) const;

    // E(lv): the total experience at which level `lv` ends (0 below level 1).
    std::uint64_t getRoleExp(int lv) const;
    // The level bar's percent at level `lv` with experience `exp`, not capped: floor((exp - L) * 100 /
    // (H - L)) with L = E(lv - 1) (0 at level 1) and H = E(lv). When H is at or below L: 100 once exp
    // reaches H, else 0; otherwise 0 at or below L. Saturates at the 32-bit maximum.
    std::uint32_t getLevelPercent(int lv, const int64::Int64& exp) const;

    // D(i), the curve's increment of level i (30 and above).
    static std::uint64_t curveIncrement(int i);

    // The race the machine is played in, as its scene record gave it; none until a caller sets it.
    std::optional<nlohmann::json> tournamentinfo;

private:
    void load(const nlohmann::json& theme, const nlohmann::json& level, const nlohmann::json& bet,
              const nlohmann::json& betLevel);

    std::vector<ThemeRecord> m_configTheme;
    std::vector<std::uint64_t> m_configLevel;  // index lv - 1 for levels 1 to 29; 0 where no record
    std::vector<BetRecord> m_configBet;
    std::vector<BetLevelRecord> m_configBetLevel;
    // E(30 + k) at index k, extended on demand: every value is the rule's exact sum.
    mutable std::vector<std::uint64_t> m_curve;
};
