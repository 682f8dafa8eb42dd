#pragma once
// What the stand-in knows of the store: the catalogue (the client's shipped tables, read by the
// server's own loader), the level bets and status tiers, the store's public key, and the orders it
// has credited. Purchase reports are checked and credited against it (handlers/store_handlers.cpp).
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace game_server {

struct StoreOptions {
  std::string publicKey;  // Base64 X.509 SubjectPublicKeyInfo; empty: no signature is accepted
  bool debug = false;     // the store's test product "android.test.purchased" counts for any goods id
  std::filesystem::path dataDir = LUMATIDE_GAME_DATA_DIR;  // game_store*.json, rewards.json, game_vip.json
};

class StoreBook {
 public:
  struct Item {
    int goodsid = 0;
    int cent = 0;
    double gold = 0;
    std::string playId;
  };

  explicit StoreBook(StoreOptions options);

  const Item* item(int goodsid) const;
  // The extra-bonus percent of a coin item: `time1` before the player's first credited purchase,
  // `time2` after; nothing without a record.
  std::optional<double> bonusPercent(int goodsid, bool firstPurchase) const;
  // The coin multiplier of a level (1 when no row holds it) and the store multiplier of a tier (1
  // without a row).
  double betOfLevel(int level) const;
  double storeMultiplier(int tier) const;
  // The status points at which a tier gives way to the next; nothing without a row.
  std::optional<double> tierThreshold(int tier) const;
  // Whether `signature` (Base64) is the store key's RSA PKCS#1 v1.5 SHA-256 signature of `text`.
  bool verify(const std::string& text, const std::string& signature) const;
  bool debug() const { return options_.debug; }

 private:
  struct Bonus {
    double time1 = 0;
    double time2 = 0;
  };
  struct LevelBet {
    int low = 0;
    int high = 0;
    double bet = 1;
  };

  StoreOptions options_;
  std::map<int, Item> items_;
  std::map<int, Bonus> bonuses_;
  std::vector<LevelBet> levelBets_;
  std::vector<double> storeMultipliers_;  // by tier, from 1
  std::vector<double> tierThresholds_;    // by tier, from 1
};

}  // namespace game_server
