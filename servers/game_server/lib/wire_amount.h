#pragma once
// The wire form of a 64-bit amount: "0x" and exactly 16 hexadecimal digits, upper case.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game_server {

std::string amountToWire(std::uint64_t value);
// Reads "0x" and 16 hexadecimal digits in either case; nullopt for anything else.
std::optional<std::uint64_t> amountFromWire(std::string_view text);

}  // namespace game_server
