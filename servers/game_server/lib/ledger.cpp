/*
 * Appends each gold change to one list shared by all players, numbers it by its place there, and
 * gives entries back by player or as JSON.
 */
#include "game_server/lib/ledger.h"

#include "game_server/lib/text_forms.h"

namespace game_server {

nlohmann::json toJson(const LedgerEntry& entry) {
  return {{"index", entry.index},
          {"player", entry.player},
          {"cause", entry.cause},
          {"msgid", optionalJson(entry.msgid)},
          {"serial", optionalJson(entry.serial)},
          {"amount", entry.amount},
          {"balance", entry.balance}};
}

nlohmann::json toJson(const std::vector<LedgerEntry>& entries) {
  auto list = nlohmann::json::array();
  for (const auto& entry : entries) {
    list.push_back(toJson(entry));
  }
  return list;
}

const LedgerEntry& Ledger::append(int player, const GoldCause& cause, std::int64_t amount, std::uint64_t balance) {
  LedgerEntry entry;
  // The size before the push is the new entry's position, so the first gets 0 and index and
  // position agree.
  entry.index = entries_.size();
  entry.player = player;
  entry.cause = cause.cause;
  entry.msgid = cause.msgid;
  entry.serial = cause.serial;
  entry.amount = amount;
  entry.balance = balance;
  entries_.push_back(std::move(entry));
  // The reference points into the vector; a later append may move the entries, so copy what must
  // last.
  return entries_.back();
}

// Scans the whole ledger and returns copies; an unknown player gives an empty list.
std::vector<LedgerEntry> Ledger::entriesOf(int player) const {
  std::vector<LedgerEntry> found;
  for (const auto& entry : entries_) {
    if (entry.player == player) {
      found.push_back(entry);
    }
  }
  return found;
}

}  // namespace game_server
