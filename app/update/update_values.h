#pragma once
// Checks for the values the download server sends that end up in file paths, addresses and settings
// keys: patch numbers and theme ids must be whole numbers, versions digits joined by dots.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace update_values {

// "1", "1.0.10": decimal digits joined by single dots.
bool isVersionText(std::string_view text);
// The value when it is a JSON whole number from 0 that fits an int.
std::optional<int> wholeNumber(const nlohmann::json& value);
// The member `key` of an object as a version text; none when absent or not one.
std::optional<std::string> versionMember(const nlohmann::json& object, const char* key);
// Only http and https addresses.
bool isWebAddress(std::string_view url);

}  // namespace update_values
