#pragma once
// A small read-only data module: a map from key text to an entry, with the two accessors every such
// module offers.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

class DataTable {
public:
    // (field name, value): an entry matches when its member of that name equals the value.
    using Condition = std::pair<std::string, nlohmann::json>;

    DataTable() = default;
    explicit DataTable(nlohmann::json entries);

    // The whole map.
    const nlohmann::json& get() const { return entries_; }
    // The entry stored under the key (a number is turned into its text); nothing when there is none.
    std::optional<nlohmann::json> get(std::string_view key) const;
    std::optional<nlohmann::json> get(int key) const { return get(std::to_string(key)); }

    // The whole map.
    nlohmann::json fetch() const { return entries_; }
    // The entries of `start` (the whole map when absent) matching every condition, keys kept. The
    // conditions are used up one by one, so the list is empty afterwards; an empty list gives `start`.
    std::optional<nlohmann::json> fetch(std::vector<Condition>& conditions,
                                        std::optional<nlohmann::json> start = std::nullopt) const;

    size_t size() const { return entries_.size(); }

private:
    nlohmann::json entries_ = nlohmann::json::object();
};
