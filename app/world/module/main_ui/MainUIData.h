#pragma once
// The lobby's tables and the rules derived from them: which machines the player may play, the status
// tiers with their benefits, and the share templates. Read once when the lobby controller is made and
// read-only afterwards, except for the friend ids that the friends service replaces.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/world/module/game/GameData.h"

// One row of data/share.json.
struct ShareRecord {
    int id = 0;
    std::string action_type;
    std::string title;
    std::string img_name;
    std::string desc;  // a template for string_util::fillTemplate
};

// One row of data/rewards.json: row i describes status tier i.
struct RewardsRecord {
    std::string name;
    std::string pic;
    int vip_lv = 0;
    double bet_slotbonus = 1;
    double bet_storecoins = 1;
    double bet_freecoin = 1;
    double extra_loginbonus = 0;
};

// One row of data/game_vip.json.
struct VipRecord {
    long long vip_exp = 0;  // the cumulative points at which this tier gives way to the next
};

// A machine id as the tables and messages carry it: a number, or its decimal text.
struct ThemeId {
    ThemeId(int value) : id(value) {}  // NOLINT: a plain number is the usual form
    explicit ThemeId(std::optional<int> value) : id(value) {}
    // Decimal text; anything else is no id.
    static ThemeId fromText(std::string_view text);
    // A JSON number or decimal text; anything else is no id.
    static ThemeId fromJson(const nlohmann::json& value);
    std::optional<int> id;
};

class MainUIData {
public:
    // The highest status tier; rewards.json holds one row per tier.
    static constexpr int kTopTier = 8;

    // Reads data/game_theme.json, data/share.json, data/rewards.json and data/game_vip.json, in this
    // order (see json_table for a missing or broken one).
    MainUIData();
    // From decoded documents, for tests.
    MainUIData(const nlohmann::json& theme, const nlohmann::json& share, const nlohmann::json& rewards,
               const nlohmann::json& vip);

    // Adds points to Global.role.vipexp; below the top tier, points at or past the tier's threshold
    // raise it by one (at most one per call). Nothing is sent to the server.
    void modifyVip(long long exp_delta);

    const std::vector<RewardsRecord>& getRewardsData() const { return m_ConfigRewards; }
    // The player's tier row's fields; the empty text or 1 (a neutral factor) when the table is empty.
    std::string getCurRewardsPic() const;
    // Upper-cased.
    std::string getCurRewardsName() const;
    // Upper-cased; nothing at the top tier (the last row of rewards.json).
    std::optional<std::string> getNextRewardsName() const;
    long long getVipNextExp() const;
    double getRewardsSlot() const;
    double getRewardsStore() const;
    int getRewardsLv() const;

    // The first template with that id; the first template of the file when none has it; null when
    // the table is empty.
    const ShareRecord* getShareInfoById(int id) const;

    // The first machine row with that id; null for no id or an unknown one.
    const ThemeRecord* getThemeDataByID(ThemeId id) const;
    // The row's `opening` is 1 (0: coming soon).
    bool isThemeOpening(ThemeId id) const;
    // The player owns the machine (Global.role.themeids).
    bool isHadThisThemeByID(ThemeId id) const;
    // The player may play it: owned, or unlocked by level and not paid.
    bool getThemeStateByID(ThemeId id) const;
    // The row asks for money (`needmoney` above 0).
    bool isThemeOpenNeedMoneyByID(ThemeId id) const;
    // `lines` of the machine; nothing for an unknown id.
    std::optional<int> getGameLineByID(ThemeId id) const;

    // ---- tables and the friends list ----
    std::vector<ThemeRecord> m_ConfigDataInfo;
    std::vector<ShareRecord> m_ConfigShare;
    std::vector<RewardsRecord> m_ConfigRewards;
    std::vector<VipRecord> m_configVip;
    std::vector<std::string> m_ServerFriends;

private:
    void load(const nlohmann::json& theme, const nlohmann::json& share, const nlohmann::json& rewards,
              const nlohmann::json& vip);
    // The row of the player's tier; a tier outside the table reads the nearest row (logged).
    template <class Row>
    const Row* tierRow(const std::vector<Row>& rows, const char* table) const;
};
