/*
 * Turns two JSON tables into lookup maps and draws random cards from them. `load` fills the set
 * table, the card-to-set map and the flat list of card ids, and the draws pick from that list.
 * Both draws advance one shared generator, so what a call gives depends on the seed and on the
 * draws made before it. With no cards loaded both draws return empty without touching the
 * generator.
 */
#include "game_server/lib/card_book.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "game_server/lib/machine_tables.h"

namespace game_server {
namespace {

using nlohmann::json;

json readList(const std::filesystem::path& file, std::vector<std::string>* problems) {
  // Parsing with exceptions off gives a discarded value for bad JSON, and that is no array either,
  // so an unreadable, broken or wrongly typed file ends in the same message and an empty list.
  std::ifstream in(file);
  json rows = in ? json::parse(in, nullptr, false) : json();
  if (!rows.is_array()) {
    if (problems) problems->push_back(file.string() + " is missing or not a JSON list");
    return json::array();
  }
  return rows;
}

std::optional<long long> field(const json& row, const char* key) {
  return row.is_object() && row.contains(key) ? wholeNumber(row[key]) : std::nullopt;
}

}  // namespace

CardBook CardBook::load(const std::filesystem::path& dataDir, std::uint64_t seed, std::vector<std::string>* problems) {
  CardBook book;
  book.random_.seed(seed ^ 0x6361726473ULL);  // apart from the reels' sequence
  for (const auto& row : readList(dataDir / "game_card_group.json", problems)) {
    const auto id = field(row, "groupID");
    if (!id) continue;
    // `emplace` keeps the first row of a repeated id.
    book.sets_.emplace(
        static_cast<int>(*id),
        Set{static_cast<int>(*id), static_cast<int>(field(row, "limit").value_or(10)), field(row, "gold").value_or(0)});
  }
  for (const auto& row : readList(dataDir / "game_card_info.json", problems)) {
    const auto id = field(row, "cardID");
    const auto group = field(row, "groupID");
    // Skipping a repeated id keeps `cardIds_` free of duplicates, which gives each card the same
    // chance in a draw.
    if (!id || !group || book.cardSets_.count(static_cast<int>(*id))) continue;
    book.cardSets_[static_cast<int>(*id)] = static_cast<int>(*group);
    book.cardIds_.push_back(static_cast<int>(*id));
  }
  return book;
}

const CardBook::Set* CardBook::set(int id) const {
  auto it = sets_.find(id);
  return it == sets_.end() ? nullptr : &it->second;
}

std::optional<int> CardBook::setOf(int cardid) const {
  auto it = cardSets_.find(cardid);
  return it == cardSets_.end() ? std::nullopt : std::optional(it->second);
}

std::vector<int> CardBook::drawSpinCards() {
  std::vector<int> cards;
  // The empty check comes first, as `cardIds_.size() - 1` below would wrap around on an empty
  // list.
  if (cardIds_.empty() || std::uniform_int_distribution<int>(1, 6)(random_) != 1) return cards;
  const int count = std::uniform_int_distribution<int>(1, 3)(random_);
  std::uniform_int_distribution<std::size_t> pick(0, cardIds_.size() - 1);
  // Picks are independent, so one spin can award the same card twice.
  for (int i = 0; i < count; ++i) cards.push_back(cardIds_[pick(random_)]);
  return cards;
}

std::vector<int> CardBook::drawLivelyCards(const std::map<int, int>& owned) {
  std::vector<int> cards;
  if (cardIds_.empty() || std::uniform_int_distribution<int>(1, 3)(random_) != 1) return cards;
  std::map<int, int> ownedOf;  // set id -> different cards owned
  for (const auto& [card, copies] : owned) {
    if (const auto set = setOf(card); set && copies > 0) ++ownedOf[*set];
  }
  // Starting at -1 lets a set with no owned card win. The strict comparison leaves a tie with the
  // lower id: with 3, 9 and 10 cards owned in three sets of limit 10, the full one is passed over
  // and the one with 9 is chosen.
  int nearest = 0, most = -1;
  for (const auto& [id, set] : sets_) {
    const int have = ownedOf.count(id) ? ownedOf[id] : 0;
    if (have < set.limit && have > most) {
      nearest = id;
      most = have;
    }
  }
  for (const int card : cardIds_) {
    if (cardSets_[card] == nearest && !owned.count(card)) {
      cards.push_back(card);
      break;
    }
  }
  std::uniform_int_distribution<std::size_t> pick(0, cardIds_.size() - 1);
  // Zero to two more cards come from the whole table, owned ones included.
  for (int extra = std::uniform_int_distribution<int>(0, 2)(random_); extra > 0; --extra) cards.push_back(cardIds_[pick(random_)]);
  return cards;
}

}  // namespace game_server
