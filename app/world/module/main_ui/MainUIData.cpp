/*
 * Turns the lobby's JSON tables into typed rows and answers questions about machines, status tiers
 * and share templates from them. Both constructors go through load, and later calls only scan the
 * rows. The player's tier, level and owned machines are read from global().role at each call, so
 * answers follow the role with no refresh step. modifyVip is the one method here that writes to
 * the role. Row pointers point into the member vectors, so they hold only as long as those vectors
 * are left unchanged.
 */
#include "app/world/module/main_ui/MainUIData.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

#include "app/Global.h"
#include "app/data/json_table.h"
#include "engine/base/log.h"

using nlohmann::json;

namespace {

using json_table::rowsOf;
using json_table::textField;
using json_table::wholeField;

// An absent key and a value of another type, such as the text "1.5", both give the fallback.
double numberField(const json& row, const char* key, double fallback) {
    auto it = row.find(key);
    return it != row.end() && it->is_number() ? it->get<double>() : fallback;
}

// The lambda takes unsigned char because toupper is undefined for negative char values. It works
// byte by byte, so the text keeps its length.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

}  // namespace

// The parse must use up the whole text: "12" gives 12, while "12a", " 12", "+12" and a number too
// large for int give no id.
ThemeId ThemeId::fromText(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return ThemeId(std::nullopt);
    return ThemeId(value);
}

ThemeId ThemeId::fromJson(const json& value) {
    // The range is checked in 64 bits before narrowing, so 3000000000 becomes no id instead of a
    // wrapped int. A JSON 5.0 is a float, not an integer, and gives no id either.
    if (value.is_number_integer() && value.get<long long>() >= std::numeric_limits<int>::min() &&
        value.get<long long>() <= std::numeric_limits<int>::max())
        return ThemeId(static_cast<int>(value.get<long long>()));
    if (value.is_string()) return fromText(value.get<std::string>());
    return ThemeId(std::nullopt);
}

MainUIData::MainUIData() {
    load(json_table::read("data/game_theme.json", json_table::Shape::Array),
         json_table::read("data/share.json", json_table::Shape::Array),
         json_table::read("data/rewards.json", json_table::Shape::Array),
         json_table::read("data/game_vip.json", json_table::Shape::Array));
}

MainUIData::MainUIData(const json& theme, const json& share, const json& rewards, const json& vip) {
    load(theme, share, rewards, vip);
}

void MainUIData::load(const json& theme, const json& share, const json& rewards, const json& vip) {
    m_ServerFriends.clear();
    // The machine rows are read exactly as the machine reads them.
    m_ConfigDataInfo = GameData(theme, json::object(), json::array(), json::array()).getConfigTheme();
    m_ConfigShare = rowsOf<ShareRecord>(share, "data/share.json", [](const json& row) {
        return ShareRecord{static_cast<int>(wholeField(row, "id")), textField(row, "action_type"),
                           textField(row, "title"), textField(row, "img_name"), textField(row, "desc")};
    });
    // The fallbacks are neutral: a missing factor multiplies by 1 and a missing login bonus adds
    // 0.
    m_ConfigRewards = rowsOf<RewardsRecord>(rewards, "data/rewards.json", [](const json& row) {
        return RewardsRecord{textField(row, "name"),
                             textField(row, "pic"),
                             static_cast<int>(wholeField(row, "vip_lv")),
                             numberField(row, "bet_slotbonus", 1),
                             numberField(row, "bet_storecoins", 1),
                             numberField(row, "bet_freecoin", 1),
                             numberField(row, "extra_loginbonus", 0)};
    });
    m_configVip = rowsOf<VipRecord>(vip, "data/game_vip.json",
                                    [](const json& row) { return VipRecord{wholeField(row, "vip_exp")}; });
}

template <class Row>
const Row* MainUIData::tierRow(const std::vector<Row>& rows, const char* table) const {
    if (rows.empty()) return nullptr;
    const int tier = global().role.vip;
    // Tiers count from 1 and the vector from 0. With 8 rows, tier 3 reads index 2, tier 0 is
    // clamped to row 1 and tier 9 to row 8; the last two are logged.
    const int index = std::clamp(tier, 1, static_cast<int>(rows.size()));
    if (index != tier)
        engine::logWarning("status tier " + std::to_string(tier) + " has no row in " + table + "; row " +
                           std::to_string(index) + " is read");
    return &rows[static_cast<std::size_t>(index - 1)];
}

void MainUIData::modifyVip(long long exp_delta) {
    Role& role = global().role;
    // The sum is made in 64 bits and then clamped, so points near the limit of int stay at that
    // limit instead of overflowing the role's field.
    const long long points = std::clamp<long long>(static_cast<long long>(role.vipexp) + exp_delta,
                                                   std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    role.vipexp = static_cast<int>(points);
    // At the top tier the points still grow, but the tier stays.
    if (role.vip >= kTopTier) return;
    const VipRecord* row = tierRow(m_configVip, "data/game_vip.json");
    // The threshold is that of the tier held before the call. If row 2 asks for 500, a tier 2
    // player going from 480 to 510 becomes tier 3, even if 510 also passes row 3. A tier of 0 or
    // less is tested against row 1 and becomes 1.
    if (row && role.vipexp >= row->vip_exp) role.vip = std::max(role.vip, 0) + 1;
}

std::string MainUIData::getCurRewardsPic() const {
    const RewardsRecord* row = tierRow(m_ConfigRewards, "data/rewards.json");
    return row ? row->pic : std::string();
}

std::string MainUIData::getCurRewardsName() const {
    const RewardsRecord* row = tierRow(m_ConfigRewards, "data/rewards.json");
    return row ? upper(row->name) : std::string();
}

// The end is judged by the table's size, not by kTopTier. With 8 rows, tier 3 gives the name at
// index 3 (row 4), tier 0 gives row 1 and tier 8 gives nothing.
std::optional<std::string> MainUIData::getNextRewardsName() const {
    const int tier = global().role.vip;
    if (tier >= static_cast<int>(m_ConfigRewards.size())) return std::nullopt;
    const int next = std::max(tier, 0) + 1;
    return upper(m_ConfigRewards[static_cast<std::size_t>(next - 1)].name);
}

long long MainUIData::getVipNextExp() const {
    const VipRecord* row = tierRow(m_configVip, "data/game_vip.json");
    return row ? row->vip_exp : 0;
}

double MainUIData::getRewardsSlot() const {
    const RewardsRecord* row = tierRow(m_ConfigRewards, "data/rewards.json");
    return row ? row->bet_slotbonus : 1;
}

double MainUIData::getRewardsStore() const {
    const RewardsRecord* row = tierRow(m_ConfigRewards, "data/rewards.json");
    return row ? row->bet_storecoins : 1;
}

int MainUIData::getRewardsLv() const {
    const RewardsRecord* row = tierRow(m_ConfigRewards, "data/rewards.json");
    return row ? row->vip_lv : 1;
}

const ShareRecord* MainUIData::getShareInfoById(int id) const {
    for (const ShareRecord& row : m_ConfigShare)
        if (row.id == id) return &row;
    // The pointer is null only for an empty table, so an unknown id still yields a usable
    // template.
    return m_ConfigShare.empty() ? nullptr : &m_ConfigShare.front();
}

const ThemeRecord* MainUIData::getThemeDataByID(ThemeId id) const {
    if (!id.id) return nullptr;
    for (const ThemeRecord& row : m_ConfigDataInfo)
        if (row.themeID == *id.id) return &row;
    return nullptr;
}

bool MainUIData::isThemeOpening(ThemeId id) const {
    const ThemeRecord* row = getThemeDataByID(id);
    return row && row->opening == 1;
}

bool MainUIData::isHadThisThemeByID(ThemeId id) const {
    if (!id.id) return false;
    const auto& owned = global().role.themeids;
    return std::find(owned.begin(), owned.end(), *id.id) != owned.end();
}

// Ownership is tested first, so a bought machine stays playable whatever its level or price.
// Otherwise a free machine with unlock_lv 10 is refused at level 9 and allowed at level 10, and
// one with needmoney 500 is refused at any level until it is owned.
bool MainUIData::getThemeStateByID(ThemeId id) const {
    if (!id.id) return false;
    if (isHadThisThemeByID(id)) return true;
    const ThemeRecord* row = getThemeDataByID(id);
    if (row && row->unlock_lv <= global().role.getlv()) return row->needmoney <= 0;
    return false;
}

// This looks at the table alone, so it stays true for a paid machine that the player already owns.
bool MainUIData::isThemeOpenNeedMoneyByID(ThemeId id) const {
    const ThemeRecord* row = getThemeDataByID(id);
    return row && row->needmoney > 0;
}

// An unknown machine gives nothing, which callers can tell apart from a row whose lines is 0.
std::optional<int> MainUIData::getGameLineByID(ThemeId id) const {
    const ThemeRecord* row = getThemeDataByID(id);
    if (!row) return std::nullopt;
    return row->lines;
}
