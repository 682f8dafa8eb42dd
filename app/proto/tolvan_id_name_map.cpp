/*
 * Expands two compact tables into one lookup from message id to message name and uses it to name
 * decoded records. Each family row yields three entries by adding a suffix to its stem, and the
 * single messages are added with their full names. The map is built once and not changed
 * afterwards, so lookups can hand out views into it.
 */
#include "app/proto/tolvan_id_name_map.h"

#include <string>

namespace tolvan_pb {
namespace {

// A request and its two answers; `failed` comes before `success` in two families.
struct Family {
    const char* stem;
    int request;
    int success;
    int failed;
};

// The numbers are read by position as request, success, failed. {"play_mini_game", 49, 51, 50}
// therefore makes 51 the success answer and 50 the failed one. Ids must be unique across this
// table and kSingles.
constexpr Family kFamilies[] = {
    {"user_login", 4, 5, 6},
    {"user_auth", 7, 8, 9},
    {"platform_bind", 21, 22, 24},
    {"platform_bind_use_archive", 25, 26, 27},
    {"user_enter_lobby", 28, 29, 30},
    {"user_enter_theme", 31, 32, 33},
    {"user_theme_spin", 34, 35, 36},
    {"user_theme_unlock", 37, 38, 39},
    {"query_card_info", 40, 41, 42},
    {"collect_card_group_reward", 43, 44, 45},
    {"query_mini_game_info", 46, 47, 48},
    {"play_mini_game", 49, 51, 50},
    {"query_store", 52, 53, 54},
    {"app_store_buy", 55, 56, 57},
    {"play_store_buy", 58, 59, 60},
    {"query_lottery_info", 61, 62, 63},
    {"play_lottery", 64, 66, 65},
    {"query_friend", 68, 69, 70},
    {"update_friend", 71, 72, 73},
    {"query_friend_level_rank", 74, 75, 76},
    {"query_friend_top_win_rank", 77, 78, 79},
    {"query_friend_blance_rank", 80, 81, 82},
    {"query_vip_rank", 83, 84, 85},
    {"query_collect_info", 86, 87, 88},
    {"query_send_friends", 89, 90, 91},
    {"send_friend_gift", 92, 93, 94},
    {"collect_friend_gift", 95, 96, 97},
    {"share_friend", 98, 99, 100},
    {"notify_user_win", 120, 121, 122},
};

struct Single {
    int id;
    const char* name;
};

constexpr Single kSingles[] = {
    {2, "server_version_s2c"},
    {15, "server_maintain_s2c"},
    {23, "platform_bind_conflict_s2c"},
    {67, "notify_user_msg_s2c"},
};

// The row {"user_theme_spin", 34, 35, 36} becomes "34" -> user_theme_spin_c2s, "35" ->
// user_theme_spin_success_s2c and "36" -> user_theme_spin_failed_s2c. emplace keeps the first
// entry of a key, so a repeated id would be dropped silently.
IdNameMap buildMap() {
    IdNameMap map;
    for (const Family& f : kFamilies) {
        const std::string stem = f.stem;
        map.emplace(std::to_string(f.request), stem + "_c2s");
        map.emplace(std::to_string(f.success), stem + "_success_s2c");
        map.emplace(std::to_string(f.failed), stem + "_failed_s2c");
    }
    for (const Single& s : kSingles) map.emplace(std::to_string(s.id), s.name);
    return map;
}

}  // namespace

const IdNameMap& tolvan_id_name_map() {
    static const IdNameMap map = buildMap();
    return map;
}

std::optional<std::string_view> nameForMsgid(const nlohmann::json& msgid) {
    std::string key;
    if (msgid.is_number_integer()) {
        key = msgid.dump();  // decimal text, signed or unsigned
    } else if (msgid.is_string()) {
        // Text is matched exactly: "35" is found, while "035" or " 35" is not.
        key = msgid.get_ref<const std::string&>();
    } else {
        // A fractional type lands here as well: 35.0 is a float in JSON terms, not an integer.
        return std::nullopt;
    }
    const auto& map = tolvan_id_name_map();
    auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    // The view points into the static map, so it stays valid after this function returns.
    return std::string_view(it->second);
}

void applyIdMapName(nlohmann::json& msg) {
    if (!msg.is_object()) return;
    auto id = msg.find("msgid");
    if (id == msg.end()) return;
    if (auto name = nameForMsgid(*id)) msg["msgname"] = std::string(*name);
}

}  // namespace tolvan_pb
