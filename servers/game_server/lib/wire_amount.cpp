/*
 * Converts 64-bit amounts to and from fixed-width hexadecimal text, so that a value written by one
 * function is read back unchanged by the other.
 */
#include "game_server/lib/wire_amount.h"

#include <charconv>
#include <cstdio>

namespace game_server {

std::string amountToWire(std::uint64_t value) {
  // Two prefix characters, 16 digits and the terminating null make 19; 255 becomes
  // 0x00000000000000FF.
  char text[19];
  std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(value));
  return text;
}

std::optional<std::uint64_t> amountFromWire(std::string_view text) {
  if (text.size() != 18 || text[0] != '0' || text[1] != 'x') {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
  // from_chars stops at the first character that is not a hexadecimal digit, so the end check is
  // what refuses fifteen digits followed by "g".
  if (ec != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace game_server
