// The lobby's requests at the game endpoint: the bonus readiness (61), and the control commands that
// set a device's archive (the player record, the next chest time and the wheel's play of the day).
#include <algorithm>
#include <ctime>

#include "game_server/lib/handlers/handlers.h"
#include "game_server/lib/message_catalogue.h"

namespace game_server {
namespace {

std::vector<nlohmann::json> queryLotteryInfo(HandlerContext& context) {
  const Archive* archive = context.sessionArchive();
  if (!archive) {
    return {failedReply("query_lottery_info_failed_s2c", kReasonNoArchive)};
  }
  const Role& role = archive->role;
  // A chest due exactly now is ready. With collectTime 1000 and now 940 the reply says trea_clt 0
  // and secs 60; from 1000 on it says 1 and 0.
  const bool chestReady = role.collectTime <= context.now;
  nlohmann::json chest = {{"trea_clt", chestReady ? 1 : 0}, {"secs", chestReady ? 0 : role.collectTime - context.now}};
  const long long dayStart = context.clock ? context.clock->dayStart : BonusClock{}.dayStart;
  // The wheel is open unless its last play falls in the current game day, so it reopens when the
  // day number changes, without any reset.
  nlohmann::json wheel = {{"daily_clt", role.wheelPlayDay == gameDayOf(context.now, dayStart) ? 0 : 1}};
  // Position tells the entries apart: the chest is at index 1 and the wheel at index 2, so the
  // empty object must stay in front. The array travels as JSON text inside the message, hence the
  // dump.
  const nlohmann::json info = nlohmann::json::array({nlohmann::json::object(), chest, wheel});
  return {makeMessage("query_lottery_info_success_s2c", {{"lottery_info", info.dump()}})};
}

nlohmann::json failure(const std::string& why) { return {{"ok", false}, {"error", why}}; }

// Sets `target` from the command's member `key` when it is a whole number.
template <class T>
bool takeWhole(const nlohmann::json& command, const char* key, T& target, std::string* problem) {
  // A missing key counts as success and leaves the target as it was, which lets a command set just
  // some of the fields.
  auto it = command.find(key);
  if (it == command.end()) return true;
  if (!it->is_number_integer()) {
    *problem = std::string(key) + " must be a whole number";
    return false;
  }
  target = it->get<T>();
  return true;
}

}  // namespace

long long gameDayOf(long long unixSeconds, long long dayStart) {
  // Moving the moment back by dayStart makes the calendar day change at that hour: with 05:00, a
  // moment at 04:59 on 2 March becomes 23:59 on 1 March and belongs to that day.
  const std::time_t shifted = static_cast<std::time_t>(unixSeconds - dayStart);
  std::tm local{};
  localtime_r(&shifted, &local);
  // tm_yday counts from 0, so 1 January 2023 gives 2023000 and 31 December 2023 gives 2023364. The
  // numbers jump at the new year: compare them, but do not subtract them to count days.
  return (local.tm_year + 1900LL) * 1000 + local.tm_yday;
}

nlohmann::json clockControl(const nlohmann::json& command, BonusClock& clock) {
  // The changes go into a copy that replaces the clock only after every check, so a refused
  // command leaves the clock as it was.
  BonusClock next = clock;
  std::string problem;
  if (!takeWhole(command, "offset", next.offset, &problem) ||
      !takeWhole(command, "dayStart", next.dayStart, &problem) ||
      !takeWhole(command, "chestInterval", next.chestInterval, &problem)) {
    return failure(problem);
  }
  // dayStart may run from 0 to 86399. A chest interval of 0 is allowed.
  if (next.dayStart < 0 || next.dayStart >= 24 * 3600 || next.chestInterval < 0) {
    return failure("dayStart must lie within a day and chestInterval must not be negative");
  }
  clock = next;
  return {{"ok", true}, {"offset", clock.offset}, {"dayStart", clock.dayStart}, {"chestInterval", clock.chestInterval}};
}

// Handles both commands: "lottery" has its own branch and any other name is treated as "role". The
// values are read into a copy of the record, so a malformed field is refused before the archive's
// record changes.
nlohmann::json lobbyControl(const nlohmann::json& command, Accounts& accounts, long long now, const BonusClock& clock) {
  const std::string name = command.value("command", std::string());
  std::string problem;
  Archive* chosen = controlArchive(command, accounts, &problem);
  if (!chosen) return failure(name + " " + problem);
  Archive& archive = *chosen;
  Role role = archive.role;
  if (name == "lottery") {
    if (!takeWhole(command, "collectTime", role.collectTime, &problem)) return failure(problem);
    // "collectIn": the chest is due that many seconds from now (a fixture cannot name a moment).
    long long collectIn = -1;
    if (!takeWhole(command, "collectIn", collectIn, &problem)) return failure(problem);
    // Overrides a collectTime in the same command. With now 5000, a collectIn of 30 gives 5030,
    // and a negative one gives 5000, due at once.
    if (command.contains("collectIn")) role.collectTime = now + std::max(collectIn, 0LL);
    if (auto played = command.find("wheelPlayed"); played != command.end()) {
      if (!played->is_boolean()) return failure("wheelPlayed must be true or false");
      // -1 equals no game day number, so the wheel counts as not played.
      role.wheelPlayDay = played->get<bool>() ? gameDayOf(now, clock.dayStart) : -1;
    }
    if (auto group = command.find("nextGroupId"); group != command.end()) {
      if (!group->is_number_integer() || group->get<int>() < 0 || group->get<int>() > 15) {
        return failure("nextGroupId must be a whole number from 0 to 15");
      }
      // Appended, not replaced: repeated commands queue up several draws in order.
      role.nextGroupIds.push_back(group->get<int>());
    }
    if (auto number = command.find("nextNumber"); number != command.end()) {
      // The comparisons are negated so that NaN, which fails both, is refused as well.
      if (!number->is_number() || !(number->get<double>() >= 0) || !(number->get<double>() < 1000)) {
        return failure("nextNumber must be a number from 0 to below 1000");
      }
      role.nextNumbers.push_back(number->get<double>());
    }
    archive.role = role;
    return {{"ok", true},
            {"collectTime", role.collectTime},
            {"wheelPlayDay", role.wheelPlayDay},
            {"nextGroupIds", role.nextGroupIds.size()},
            {"nextNumbers", role.nextNumbers.size()}};
  }
  // "role": the player record's fields; the gold moves through the ledger.
  std::optional<std::uint64_t> gold;
  if (!takeWhole(command, "lv", role.lv, &problem) || !takeWhole(command, "vip", role.vip, &problem) ||
      !takeWhole(command, "vipexp", role.vipexp, &problem) || !takeWhole(command, "exp", role.exp, &problem)) {
    return failure(problem);
  }
  if (auto g = command.find("gold"); g != command.end()) {
    if (!g->is_number_unsigned() && !(g->is_number_integer() && g->get<long long>() >= 0)) {
      return failure("gold must be a whole number of 0 or more");
    }
    gold = g->get<std::uint64_t>();
  }
  if (auto ids = command.find("themeids"); ids != command.end()) {
    if (!ids->is_array()) return failure("themeids must be a list of machine ids");
    // Clears the copy only; a bad id further down the list still leaves the archive's own list
    // intact.
    role.themeids.clear();
    for (const auto& id : *ids) {
      if (!id.is_number_integer()) return failure("themeids must be a list of machine ids");
      role.themeids.push_back(id.get<int>());
    }
  }
  // "cards": the owned cards, one copy each, replacing the list (the sets paid stay paid).
  if (auto cards = command.find("cards"); cards != command.end()) {
    if (!cards->is_array()) return failure("cards must be a list of card ids");
    role.cards.clear();
    for (const auto& id : *cards) {
      if (!id.is_number_integer()) return failure("cards must be a list of card ids");
      // Counts up instead of setting 1, so an id listed twice ends with a count of 2.
      ++role.cards[id.get<int>()];
    }
  }
  // The fields are copied one by one rather than as a whole record, which leaves the balance to
  // changeGold below.
  const std::uint64_t before = archive.role.gold();
  archive.role.cards = role.cards;
  archive.role.lv = role.lv;
  archive.role.vip = role.vip;
  archive.role.vipexp = role.vipexp;
  archive.role.exp = role.exp;
  archive.role.themeids = role.themeids;
  // Asking for the balance the player already has makes no ledger entry.
  if (gold && *gold != before) {
    const bool up = *gold > before;
    // The smaller amount is taken from the larger, since unsigned subtraction would wrap below 0.
    // From 500 to 200 the delta is 300 and the ledger gets -300.
    const std::uint64_t delta = up ? *gold - before : before - *gold;
    // The limit comes first, so the cast and the negation in the call work on a value that fits a
    // signed 64-bit number.
    if (delta > static_cast<std::uint64_t>(INT64_MAX) ||
        !accounts.changeGold(archive, up ? static_cast<std::int64_t>(delta) : -static_cast<std::int64_t>(delta),
                             GoldCause{"control", std::nullopt, std::nullopt})) {
      return failure("the gold change is refused");
    }
  }
  // Built from the archive's record and not from the copy, whose balance dates from before the
  // gold change.
  return {{"ok", true}, {"roleinfo", roleInfoJson(archive.role)}};
}

void registerLobbyHandlers(HandlerTable& table) {
  table.add("query_lottery_info_c2s", Endpoint::Game, queryLotteryInfo);
}

}  // namespace game_server
