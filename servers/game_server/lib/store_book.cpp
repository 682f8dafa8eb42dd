/*
 * Reads the store's JSON tables once, in the constructor, and afterwards only answers questions
 * about them by goods id, level or tier, besides checking signatures against the configured public
 * key. The helpers at the top turn a missing or unparsable file into an empty table and a missing
 * number into a default or a skipped row. After construction nothing here changes the tables, so
 * lookups depend only on what was loaded.
 */
#include "game_server/lib/store_book.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <fstream>

#include <nlohmann/json.hpp>

namespace game_server {
namespace {

// The `false` makes the parser return a discarded value instead of throwing, so broken JSON fails
// the array test and gives no rows, just as a missing file does.
nlohmann::json readRows(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) {
    return nlohmann::json::array();
  }
  auto rows = nlohmann::json::parse(in, nullptr, false);
  return rows.is_array() ? rows : nlohmann::json::array();
}

std::optional<int> wholeNumber(const nlohmann::json& row, const char* key) {
  const auto it = row.find(key);
  if (it == row.end()) {
    return std::nullopt;
  }
  if (it->is_number_integer()) {
    return it->get<int>();
  }
  if (it->is_string()) {
    try {
      std::size_t used = 0;
      const int value = std::stoi(it->get<std::string>(), &used);
      if (used == it->get<std::string>().size()) {
        return value;
      }
    } catch (const std::exception&) {
    }
  }
  return std::nullopt;
}

double realNumber(const nlohmann::json& row, const char* key, double fallback) {
  const auto it = row.find(key);
  return it != row.end() && it->is_number() ? it->get<double>() : fallback;
}

// Answers an empty string for bad input. EVP_DecodeBlock counts each '=' as a zero byte, so the
// padding is cut off afterwards: "TWE=" decodes to 3 bytes, less 1 for padding, leaving the 2
// bytes "Ma".
std::string decodeBase64(const std::string& text) {
  if (text.empty() || text.size() % 4 != 0) {
    return {};
  }
  std::string out(text.size() / 4 * 3, '\0');
  const int size = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                   reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (size < 0) {
    return {};
  }
  std::size_t padding = 0;
  for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) {
    ++padding;
  }
  out.resize(static_cast<std::size_t>(size) - padding);
  return out;
}

}  // namespace

StoreBook::StoreBook(StoreOptions options) : options_(std::move(options)) {
  for (const auto& row : readRows(options_.dataDir / "game_store.json")) {
    const auto goodsid = row.is_object() ? wholeNumber(row, "goodsid") : std::nullopt;
    // The first row for a goods id wins; later duplicates are ignored.
    if (goodsid && !items_.count(*goodsid)) {
      items_[*goodsid] = {*goodsid, wholeNumber(row, "cent").value_or(0), realNumber(row, "gold", 0),
                          row.value("play_id", "")};
    }
  }
  for (const auto& row : readRows(options_.dataDir / "game_store_extra_bonus.json")) {
    const auto id = row.is_object() ? wholeNumber(row, "id") : std::nullopt;
    if (id && !bonuses_.count(*id)) {
      bonuses_[*id] = {realNumber(row, "time1", 0), realNumber(row, "time2", 0)};
    }
  }
  for (const auto& row : readRows(options_.dataDir / "game_store_bet_level.json")) {
    const auto low = row.is_object() ? wholeNumber(row, "level_min") : std::nullopt;
    const auto high = row.is_object() ? wholeNumber(row, "level_max") : std::nullopt;
    if (low && high) {
      levelBets_.push_back({*low, *high, realNumber(row, "bet", 1)});
    }
  }
  for (const auto& row : readRows(options_.dataDir / "rewards.json")) {
    // A row that is not an object still takes a place, because the position is the tier: the third
    // row must stay at index 2 for tier 3.
    storeMultipliers_.push_back(row.is_object() ? realNumber(row, "bet_storecoins", 1) : 1);
  }
  for (const auto& row : readRows(options_.dataDir / "game_vip.json")) {
    tierThresholds_.push_back(row.is_object() ? realNumber(row, "vip_exp", 0) : 0);
  }
}

// The pointer goes into the book's own map, so it must not outlive the book.
const StoreBook::Item* StoreBook::item(int goodsid) const {
  const auto it = items_.find(goodsid);
  return it != items_.end() ? &it->second : nullptr;
}

std::optional<double> StoreBook::bonusPercent(int goodsid, bool firstPurchase) const {
  const auto it = bonuses_.find(goodsid);
  if (it == bonuses_.end()) {
    return std::nullopt;
  }
  return firstPurchase ? it->second.time1 : it->second.time2;
}

double StoreBook::betOfLevel(int level) const {
  // Both bounds are inclusive, and where ranges overlap the earlier row in the file decides.
  for (const auto& row : levelBets_) {
    if (row.low <= level && row.high >= level) {
      return row.bet;
    }
  }
  return 1;
}

double StoreBook::storeMultiplier(int tier) const {
  return tier >= 1 && static_cast<std::size_t>(tier) <= storeMultipliers_.size() ? storeMultipliers_[tier - 1] : 1;
}

std::optional<double> StoreBook::tierThreshold(int tier) const {
  if (tier < 1 || static_cast<std::size_t>(tier) > tierThresholds_.size()) {
    return std::nullopt;
  }
  return tierThresholds_[tier - 1];
}

bool StoreBook::verify(const std::string& text, const std::string& signature) const {
  const std::string der = decodeBase64(options_.publicKey);
  const std::string raw = decodeBase64(signature);
  if (der.empty() || raw.empty()) {
    return false;
  }
  // d2i_PUBKEY moves the pointer it is given past what it has read, hence a separate cursor.
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &cursor, static_cast<long>(der.size()));
  if (!key) {
    return false;
  }
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // Only 1 means success; OpenSSL reports a mismatch or an error with other values, some of them
  // negative, which would count as true without the comparison.
  const bool ok = context && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                  EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(raw.data()), raw.size(),
                                   reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1;
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(key);
  return ok;
}

}  // namespace game_server
