/*
 * Looks entries up by key or filters them by member values, handing out copies so that the stored
 * map stays unchanged.
 */
#include "app/data/DataTable.h"

using nlohmann::json;

// Anything but an object becomes an empty one, so the lookups can rely on entries_ being a map.
DataTable::DataTable(json entries) : entries_(entries.is_object() ? std::move(entries) : json::object()) {}

std::optional<json> DataTable::get(std::string_view key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return *it;
}

std::optional<json> DataTable::fetch(std::vector<Condition>& conditions, std::optional<json> start) const {
    if (conditions.empty()) return start;
    json kept = json::object();
    const json& from = start ? *start : entries_;
    // Copied before the erase, which would leave a reference to the front element dangling.
    const Condition condition = conditions.front();
    conditions.erase(conditions.begin());
    if (from.is_object()) {
        for (auto& [key, entry] : from.items()) {
            if (!entry.is_object()) continue;
            auto member = entry.find(condition.first);
            if (member != entry.end() && *member == condition.second) kept[key] = entry;
        }
    }
    // Each pass filters the survivors of the one before: with two conditions, the second sees only
    // entries that met the first. The emptied list ends the recursion.
    return fetch(conditions, std::move(kept));
}
