/*
 * Builds a two-way index between message ids and names from two constant tables on first use, then
 * names and stamps messages with it. Lookups answer an unknown id or name with an empty optional,
 * so that callers can fall back. deliveredName chains messageIdOf and messageNameForId and turns
 * to the message's own msgname last, while makeMessage goes the other way, from name to id. The
 * index does not change once built, and the name views handed out point into it.
 */
#include "game_server/lib/message_catalogue.h"

#include <charconv>
#include <map>

namespace game_server {
namespace {

// A row expands to three names: the stem user_login gives user_login_c2s as 4,
// user_login_success_s2c as 5 and user_login_failed_s2c as 6.
struct Family {
  const char* stem;
  int request;
  int success;
  int failure;
};

// A request and its two answers; the mini game and lottery put the failure id before the success id.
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
  const char* name;
  int id;
};

// Names that do not fit the pattern of a request with two answers, written out in full. Id 23
// fills the gap that platform_bind leaves between 22 and 24.
constexpr Single kSingles[] = {
    {"server_version_s2c", 2},
    {"server_maintain_s2c", 15},
    {"platform_bind_conflict_s2c", 23},
    {"notify_user_msg_s2c", 67},
};

struct Maps {
  std::map<long long, std::string> byId;
  std::map<std::string, int, std::less<>> byName;

  Maps() {
    auto add = [this](std::string name, int id) {
      // The name is copied here and moved on the next line; swapping the two would index a
      // moved-from name. A repeated name or id would keep its first entry.
      byName.emplace(name, id);
      byId.emplace(id, std::move(name));
    };
    for (const auto& family : kFamilies) {
      const std::string stem = family.stem;
      add(stem + "_c2s", family.request);
      add(stem + "_success_s2c", family.success);
      add(stem + "_failed_s2c", family.failure);
    }
    for (const auto& single : kSingles) {
      add(single.name, single.id);
    }
  }
};

const Maps& maps() {
  // Built once, even when threads race for the first call, and constant from then on, so readers
  // need no lock.
  static const Maps instance;
  return instance;
}

}  // namespace

std::optional<std::string_view> messageNameForId(long long id) {
  const auto& byId = maps().byId;
  const auto it = byId.find(id);
  if (it == byId.end()) {
    return std::nullopt;
  }
  return std::string_view(it->second);
}

std::optional<int> messageIdForName(std::string_view name) {
  const auto& byName = maps().byName;
  const auto it = byName.find(name);
  if (it == byName.end()) {
    return std::nullopt;
  }
  return it->second;
}

std::size_t messageIdCount() { return maps().byId.size(); }

std::optional<long long> messageIdOf(const nlohmann::json& message) {
  if (!message.is_object()) {
    return std::nullopt;
  }
  const auto it = message.find("msgid");
  if (it == message.end()) {
    return std::nullopt;
  }
  if (it->is_number_integer()) {
    return it->get<long long>();
  }
  if (it->is_number_float()) {
    const double value = it->get<double>();
    const auto whole = static_cast<long long>(value);
    // A float counts only when it is whole: 4.0 gives 4, while 4.5 is cut to 4, differs from the
    // original and gives nothing.
    return static_cast<double>(whole) == value ? std::optional<long long>(whole) : std::nullopt;
  }
  if (it->is_string()) {
    const auto& text = it->get_ref<const std::string&>();
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The entire text must be the number: "35" gives 35, but "35x" stops early and is refused, as
    // are an empty text and a value too large for long long.
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) {
      return value;
    }
  }
  return std::nullopt;
}

std::optional<std::string> deliveredName(const nlohmann::json& message) {
  if (const auto id = messageIdOf(message)) {
    if (const auto name = messageNameForId(*id)) {
      return std::string(*name);
    }
  }
  if (message.is_object()) {
    const auto it = message.find("msgname");
    if (it != message.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
      return it->get<std::string>();
    }
  }
  return std::nullopt;
}

nlohmann::json makeMessage(std::string_view name, nlohmann::json fields) {
  nlohmann::json message = fields.is_object() ? std::move(fields) : nlohmann::json::object();
  message["msgname"] = std::string(name);
  // For an unknown name a msgid already in fields stays as it was, whereas msgname is overwritten
  // in either case.
  if (const auto id = messageIdForName(name)) {
    message["msgid"] = *id;
  }
  return message;
}

}  // namespace game_server
