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
  entry.index = entries_.size();
  entry.player = player;
  entry.cause = cause.cause;
  entry.msgid = cause.msgid;
  entry.serial = cause.serial;
  entry.amount = amount;
  entry.balance = balance;
  entries_.push_back(std::move(entry));
  return entries_.back();
}

void Ledger::restore(std::vector<LedgerEntry> entries) {
  entries_ = std::move(entries);
  rowsText_.clear();
  rowsInText_ = 0;
}

void Ledger::writeRows(std::ostream& out) const {
  for (; rowsInText_ < entries_.size(); ++rowsInText_) {
    rowsText_.push_back(rowsInText_ == 0 ? '[' : ',');
    rowsText_ += ledgerRow(entries_[rowsInText_]).dump();
  }
  out << (rowsText_.empty() ? "[" : rowsText_) << ']';
}

nlohmann::json ledgerRow(const LedgerEntry& e) {
  return {e.player, e.cause, optionalJson(e.msgid), optionalJson(e.serial), e.amount, e.balance};
}

LedgerEntry ledgerEntryFromRow(const nlohmann::json& row, std::size_t index) {
  LedgerEntry e;
  e.index = index;
  e.player = row.at(0).get<int>();
  e.cause = row.at(1).get<std::string>();
  e.msgid = row.at(2).is_null() ? std::nullopt : std::optional(row.at(2).get<long long>());
  e.serial = row.at(3).is_null() ? std::nullopt : std::optional(row.at(3).get<long long>());
  e.amount = row.at(4).get<std::int64_t>();
  e.balance = row.at(5).get<std::uint64_t>();
  return e;
}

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
