#pragma once
// Small text forms the records, the ledger and the state file share: bytes as lower-case hex, and an
// optional value as JSON (null when absent).
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace game_server {

inline std::string hexText(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
  }
  return out;
}

template <typename T>
nlohmann::json optionalJson(const std::optional<T>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace game_server
