// The card collection (game endpoint): the player's owned cards (40) and the reward of a completed
// set (43), paid once per set through the ledger. The cards themselves come with spins.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "game_server/lib/card_book.h"
#include "game_server/lib/handlers/handlers.h"
#include "game_server/lib/machine_play.h"
#include "game_server/lib/machine_tables.h"
#include "game_server/lib/message_catalogue.h"

namespace game_server {
namespace {

using nlohmann::json;

// Reason ids of collect_card_group_reward_failed_s2c (besides the shared ones of handlers.h).
constexpr int kNoCardTables = 401;
constexpr int kUnknownSet = 402;
constexpr int kSetIncomplete = 403;
constexpr int kSetPaid = 404;
constexpr int kRewardOutOfRange = 405;
constexpr int kCreditRefused = 406;

// Builds the reply from the archive's owned cards, one entry per card id with its count; a player
// without cards gets an empty list, not a failure.
std::vector<json> queryCards(HandlerContext& context) {
  Archive* archive = context.sessionArchive();
  if (!archive) return {failedReply("query_card_info_failed_s2c", kReasonNoArchive)};
  json cards = json::array();
  for (const auto& [cardid, count] : archive->role.cards) {
    const auto set = context.cards ? context.cards->setOf(cardid) : std::nullopt;
    // Without card tables, or for a card in no set, the group id is the card id divided by 100, so
    // card 1203 reports group 12.
    cards.push_back({{"cardid", cardid}, {"count", count}, {"groupid", set.value_or(cardid / 100)}});
  }
  return {makeMessage("query_card_info_success_s2c", {{"cardinfos", std::move(cards)}})};
}

std::vector<json> claimSet(HandlerContext& context, const StoreBook& store) {
  static constexpr std::string_view kFailed = "collect_card_group_reward_failed_s2c";
  Archive* archive = context.sessionArchive();
  if (!archive) return {failedReply(kFailed, kReasonNoArchive)};
  // The id is held to the range 0 to INT32_MAX before the cast to int below, so a large number
  // cannot wrap round to another set's id.
  const auto groupid = wholeNumber(context.message.value("groupid", json()));
  if (!groupid || *groupid < 0 || *groupid > INT32_MAX) return {failedReply(kFailed, kReasonInputFormat)};
  if (!context.cards) return {failedReply(kFailed, kNoCardTables)};
  const CardBook::Set* set = context.cards->set(static_cast<int>(*groupid));
  if (!set) return {failedReply(kFailed, kUnknownSet)};
  Role& role = archive->role;
  int owned = 0;
  // Counts different card ids, not copies: five copies of one card of the set add 1.
  for (const auto& [cardid, count] : role.cards) owned += context.cards->setOf(cardid) == set->id ? 1 : 0;
  // Completeness is tested before payment, so a paid set that no longer has enough cards answers
  // kSetIncomplete.
  if (owned < set->limit) return {failedReply(kFailed, kSetIncomplete)};
  if (role.paidSets.count(set->id)) return {failedReply(kFailed, kSetPaid)};
  // The set page's figure: the set's gold times the bet of the player's level.
  const double exact = std::floor(std::round(static_cast<double>(set->gold) * store.betOfLevel(role.lv) * 1e6) / 1e6);
  // The rounding to six decimals before the floor absorbs floating-point error: 2999.9999999
  // becomes 3000, not 2999. The upper bound is 2^63, the first double too large for int64, and the
  // negated test also refuses NaN.
  if (!(exact >= 0 && exact < 9223372036854775808.0)) return {failedReply(kFailed, kRewardOutOfRange)};
  const auto coins = static_cast<std::int64_t>(exact);
  // A reward of 0 makes no ledger entry, yet the set still becomes paid and the reply is a
  // success.
  if (coins > 0 && !context.accounts.changeGold(*archive, coins, context.goldCause("card-set"))) {
    return {failedReply(kFailed, kCreditRefused)};
  }
  // Marked only once the credit has succeeded, so after a refused credit the set can be claimed
  // again.
  role.paidSets.insert(set->id);
  return {makeMessage("collect_card_group_reward_success_s2c", {{"gold", coins}})};
}

}  // namespace

// Canned cards take precedence over a draw, even without card tables. Without either, the spin
// awards nothing. Lively machines draw with the owned cards as input, the others without them.
std::vector<int> awardSpinCards(HandlerContext& context, Role& role, const std::vector<int>* canned) {
  const bool lively = context.machines && context.machines->lively();
  std::vector<int> cards = canned          ? *canned
                           : !context.cards ? std::vector<int>()
                           : lively         ? context.cards->drawLivelyCards(role.cards)
                                            : context.cards->drawSpinCards();
  for (int cardid : cards) {
    // Only ids that belong to a set are added to the owned cards, one more per occurrence; the
    // returned list keeps the others too.
    if (context.cards && context.cards->setOf(cardid)) ++role.cards[cardid];
  }
  return cards;
}

void registerCardHandlers(HandlerTable& table, const StoreOptions& store) {
  // One book is built at registration and shared with the claim handler, whose captured pointer
  // keeps it alive after this function returns.
  auto book = std::make_shared<StoreBook>(store);
  table.add("query_card_info_c2s", Endpoint::Game, queryCards);
  table.add("collect_card_group_reward_c2s", Endpoint::Game,
            [book](HandlerContext& context) { return claimSet(context, *book); });
}

}  // namespace game_server
