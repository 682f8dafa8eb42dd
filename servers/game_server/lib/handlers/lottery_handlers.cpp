// The two bonuses (game endpoint): a play of the daily wheel (once per game day) or of the treasure
// chest (when its time has come). The server draws the outcome, credits the prize by the client's
// own rule from the client's shipped tables and the player's level and tier, and answers 66 with the
// result; 65 refuses.
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>

#include "game_server/lib/handlers/handlers.h"
#include "game_server/lib/message_catalogue.h"

namespace game_server {
namespace {

using nlohmann::json;

constexpr int kWheel = 1001;
constexpr int kTreasure = 1002;
constexpr int kSegments = 15;

// Reason ids of play_lottery_failed_s2c besides the shared ones.
constexpr int kWheelPlayedToday = 1001;
constexpr int kChestNotReady = 1002;
constexpr int kUnknownGame = 1003;
constexpr int kNoTable = 1004;
constexpr int kCreditRefused = 1005;

// Wraps a reason id in the one failure message that every refusal of play uses.
json refused(int reason) { return failedReply("play_lottery_failed_s2c", reason); }

// Takes out binary floating noise, so that a floor or a ceiling applied afterwards does not move
// by a whole coin.
double round6(double value) { return std::round(value * 1e6) / 1e6; }

// The integer part, plus 1 when the fraction exceeds 0.01 (after rounding to 6 decimals).
std::int64_t machineRound(double value) {
  // 12.01 gives 12 and 12.02 gives 13. The fraction is rounded again after the subtraction,
  // because that brings back noise which could tip an exact 0.01 over the limit.
  const double rounded = round6(value);
  const double whole = std::floor(rounded);
  return static_cast<std::int64_t>(whole) + (round6(rounded - whole) > 0.01 ? 1 : 0);
}

// The factor grows in steps of five levels, by integer division: levels 1 to 5 give 100, 6 to 10
// give 130, 11 to 15 give 190. A level below 1 counts as 1.
int specialOf(int lv) {
  const int x = (std::max(lv, 1) - 1) / 5;
  return 100 + 15 * x * (x + 1);
}

// A file that cannot be opened gives null, and bad JSON gives a discarded value since parse
// exceptions are off. Both fail the list test, so the server still starts, and plays that need the
// table are refused with kNoTable.
json readTable(const std::filesystem::path& file) {
  std::ifstream in(file);
  json table = in ? json::parse(in, nullptr, false) : json();
  if (!table.is_array()) {
    std::cerr << "lumatide-game-server: bonus tables: " << file.string() << " is missing or not a list" << std::endl;
    return json::array();
  }
  return table;
}

// Holds both tables, read once at construction, and one random generator shared by all players.
// What belongs to a player, such as the last play and queued outcomes, lives in the Role.
class LotteryBook {
 public:
  explicit LotteryBook(const std::filesystem::path& dataDir)
      : wheel_(readTable(dataDir / "daily_lottery_game.json")),
        tiers_(readTable(dataDir / "rewards.json")),
        random_(std::random_device{}()) {}

  // Both games run in the same order: is it time, draw, compute the prize, credit it, and only
  // then record the play. A refused credit therefore leaves the day or the chest open.
  std::vector<json> play(HandlerContext& context) {
    Archive* archive = context.sessionArchive();
    if (!archive) {
      return {refused(kReasonNoArchive)};
    }
    const json gameid = context.message.value("gameid", json());
    if (!gameid.is_number_integer()) {
      return {refused(kReasonInputFormat)};
    }
    const BonusClock clock = context.clock ? *context.clock : BonusClock{};
    Role& role = archive->role;
    const json* tier = tierRow(role.vip);
    if (gameid == kWheel) {
      const long long today = gameDayOf(context.now, clock.dayStart);
      if (role.wheelPlayDay == today) {
        return {refused(kWheelPlayedToday)};
      }
      const int group = drawGroup(role);
      // Group 0 stands for segment 15, which is row 14 of the table; the reply still carries the
      // group as it was drawn.
      const int segment = group == 0 ? kSegments : group;
      // The size is tested before the row is read, so a short or empty wheel table ends in a
      // refusal.
      if (!tier || wheel_.size() != kSegments || !wheel_[segment - 1].value("weights", json()).is_number()) {
        return {refused(kNoTable)};
      }
      // A weight of 2.5 at level 7 gives 2.5 x 130 = 325. With an extra_loginbonus of 10 percent
      // that is 357.5, and the ceiling pays 358.
      const double win = round6(wheel_[segment - 1]["weights"].get<double>() * specialOf(role.lv));
      const double bonus = win * tier->value("extra_loginbonus", 0.0) / 100;
      const auto prize = static_cast<std::int64_t>(std::ceil(round6(win + bonus)));
      // A prize of 0 writes no ledger entry but still uses up the day's play.
      if (prize > 0 && !context.accounts.changeGold(*archive, prize, context.goldCause("daily-wheel"))) {
        return {refused(kCreditRefused)};
      }
      role.wheelPlayDay = today;
      return {success({{"gameid", kWheel}, {"group_id", group}})};
    }
    if (gameid == kTreasure) {
      // A collect time equal to now counts as ready.
      if (role.collectTime > context.now) {
        return {refused(kChestNotReady)};
      }
      if (!tier) {
        return {refused(kNoTable)};
      }
      const double number = drawNumber(role);
      const std::int64_t total = machineRound(number * specialOf(role.lv));
      // Rounding happens twice, and it matters: 0.07 at level 6 is 9.1, which becomes 10, and a
      // bet_slotbonus of 1.5 makes it 15. A single rounding at the end would give 14.
      const std::int64_t prize = machineRound(static_cast<double>(total) * tier->value("bet_slotbonus", 1.0));
      if (prize > 0 && !context.accounts.changeGold(*archive, prize, context.goldCause("treasure"))) {
        return {refused(kCreditRefused)};
      }
      // The next wait runs from this collection, not from the moment the chest became ready.
      role.collectTime = context.now + clock.chestInterval;
      return {success({{"gameid", kTreasure}, {"number", number}})};
    }
    return {refused(kUnknownGame)};
  }

 private:
  static json success(const json& result) {
    // The result travels as JSON text inside a string field, not as a nested object.
    return makeMessage("play_lottery_success_s2c", {{"result", result.dump()}});
  }

  const json* tierRow(int vip) const {
    // Tiers count from 1 and rows from 0, so tier 1 is row 0. A tier outside the table gives null,
    // which both games answer with kNoTable.
    if (vip < 1 || static_cast<std::size_t>(vip) > tiers_.size() || !tiers_[vip - 1].is_object()) {
      return nullptr;
    }
    return &tiers_[vip - 1];
  }
  int drawGroup(Role& role) {
    // Queued outcomes go first and are removed as they are used; the generator is drawn from only
    // when the queue is empty.
    if (!role.nextGroupIds.empty()) {
      const int group = role.nextGroupIds.front();
      role.nextGroupIds.pop_front();
      return group;
    }
    return std::uniform_int_distribution<int>(1, kSegments)(random_);
  }
  double drawNumber(Role& role) {
    if (!role.nextNumbers.empty()) {
      const double number = role.nextNumbers.front();
      role.nextNumbers.pop_front();
      return number;
    }
    // Whole hundredths from 0.00 to 9.99.
    return std::uniform_int_distribution<int>(0, 999)(random_) / 100.0;
  }

  json wheel_;
  json tiers_;
  std::mt19937 random_;
};

}  // namespace

void registerLotteryHandlers(HandlerTable& table, const std::filesystem::path& dataDir) {
  // The handler keeps its own shared pointer, so the book lives as long as the handler does.
  auto book = std::make_shared<LotteryBook>(dataDir);
  table.add("play_lottery_c2s", Endpoint::Game, [book](HandlerContext& context) { return book->play(context); });
}

}  // namespace game_server
