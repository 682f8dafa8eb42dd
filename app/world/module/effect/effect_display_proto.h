#pragma once
// The effect display table: one record per effect id (keyed by the id's text) with offsety,
// musicdelay, duration, model_res, pos_type, music and offsetx.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace effect_display_proto {

// The whole table.
const nlohmann::json& get();
// The record under the key's text; absent when none.
std::optional<nlohmann::json> get(int key);
std::optional<nlohmann::json> get(std::string_view key);

// A field name and the value a record's field must equal.
using Condition = std::pair<std::string, nlohmann::json>;

// Without a condition list: the whole table.
nlohmann::json fetch();
// The records of `part` (the whole table when absent), with their keys, whose fields equal every
// condition. The conditions are used up: the list is empty afterwards. An empty list gives `part`
// itself (absent when none was given).
std::optional<nlohmann::json> fetch(std::vector<Condition>& condition,
                                    std::optional<nlohmann::json> part = std::nullopt);

}  // namespace effect_display_proto
