#pragma once
// The coin ledger: one entry for every change of a player's gold, in the order they happened. The
// archives' balances change only through Accounts::changeGold, which writes here, so the entries of
// a player always sum to that player's balance.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace game_server {

// Why gold moves: a short cause ("start", "spin", "purchase", ...) and the request that moved it.
struct GoldCause {
  std::string cause;
  std::optional<long long> msgid;   // the request's message id; absent for the server's own changes
  std::optional<long long> serial;  // the request's serial
};

struct LedgerEntry {
  std::size_t index = 0;  // position in the whole ledger, from 0
  int player = 0;         // the archive id
  std::string cause;
  std::optional<long long> msgid;
  std::optional<long long> serial;
  std::int64_t amount = 0;    // above 0 a credit, below 0 a debit
  std::uint64_t balance = 0;  // the player's gold after the change
};

nlohmann::json toJson(const LedgerEntry& entry);

class Ledger {
 public:
  // Files one change under the next index.
  const LedgerEntry& append(int player, const GoldCause& cause, std::int64_t amount, std::uint64_t balance);
  const std::vector<LedgerEntry>& entries() const { return entries_; }
  // Every entry of one player, in order.
  std::vector<LedgerEntry> entriesOf(int player) const;
  // Puts back the entries of a saved ledger (their indexes must run from 0).
  void restore(std::vector<LedgerEntry> entries) { entries_ = std::move(entries); }

 private:
  std::vector<LedgerEntry> entries_;
};

nlohmann::json toJson(const std::vector<LedgerEntry>& entries);

}  // namespace game_server
