#pragma once
// What the stand-in knows of the card collection: the sets and cards of the client's shipped card
// tables (read by the server's own reader), and the cards a random spin awards now and then.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace game_server {

class CardBook {
 public:
  struct Set {
    int id = 0;
    int limit = 10;
    std::int64_t gold = 0;  // the reward base, multiplied by the bet of the player's level
  };

  // Reads game_card_group.json and game_card_info.json from `dataDir`; a missing or malformed file
  // is named in `problems` and its table stays empty. `seed` drives the random awards.
  static CardBook load(const std::filesystem::path& dataDir, std::uint64_t seed, std::vector<std::string>* problems);

  const Set* set(int id) const;
  // The set a card belongs to; none for a card the table lacks.
  std::optional<int> setOf(int cardid) const;
  // One random spin in six awards one to three cards of the table (none without a table).
  std::vector<int> drawSpinCards();
  // The lively mode's award: one spin in three, the first card one the player lacks of the set
  // nearest to complete (`owned`: card id -> copies).
  std::vector<int> drawLivelyCards(const std::map<int, int>& owned);
  // The random awards' generator state, for the state file.
  std::string randomState() const;
  void setRandomState(const std::string& state);

 private:
  std::map<int, Set> sets_;
  std::map<int, int> cardSets_;  // card id -> set id
  std::vector<int> cardIds_;
  std::mt19937_64 random_;
};

}  // namespace game_server
