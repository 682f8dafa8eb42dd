#pragma once
// Value maps in the XML property-list format, held as JSON values:
// dict -> object, array -> array, string -> string, integer -> integer, real -> number,
// true/false -> boolean; data and date are kept as their text.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// The root value of a property list, or nothing (with a log line) when the text is not one.
// Malformed entries inside an otherwise good list are skipped with a log line.
std::optional<nlohmann::json> parsePlist(std::string_view xml);

// A complete property-list document with the usual declaration and DOCTYPE.
// JSON values a property list cannot hold (null, binary) are left out with a log line.
std::string writePlist(const nlohmann::json& value);

}  // namespace engine
