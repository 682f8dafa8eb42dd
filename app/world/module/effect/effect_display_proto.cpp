/*
 * Builds the effect records once, on first use, and answers lookups and filters on them. The get
 * functions read the shared table, while fetch works on a copy and narrows it by one condition per
 * pass, calling itself on the records the pass kept.
 */
#include "app/world/module/effect/effect_display_proto.h"

namespace effect_display_proto {
namespace {

nlohmann::json record(int duration, const char* model, int posType) {
    return {{"offsety", 0},        {"musicdelay", 0}, {"duration", duration}, {"model_res", model},
            {"pos_type", posType}, {"music", "0"},    {"offsetx", 0}};
}

const nlohmann::json& table() {
    static const nlohmann::json records = {
        {"10002", record(1000, "jinengchenggong_texiao.json", 3)},
        {"10001", record(500, "dianjipingmu.json", 3)},
        {"12", record(0, "dandao_2.json", 1)},
        {"11", record(0, "dandao_1.json", 2)},
        {"10", record(0, "guwuchixu.json", 1)},
        {"9", record(500, "guwu.json", 1)},
        {"8", record(0, "wudi.json", 1)},
        {"7", record(0, "gedang.json", 1)},
        {"6", record(0, "xuanyun.json", 1)},
        {"5", record(500, "jiaxue.json", 1)},
        {"4", record(0, "dandao_2.json", 1)},
        {"3", record(0, "dandao_1.json", 2)},
        {"2", record(500, "beiji2.json", 1)},
        {"1", record(500, "beiji1.json", 1)},
    };
    return records;
}

}  // namespace

const nlohmann::json& get() { return table(); }

std::optional<nlohmann::json> get(int key) { return get(std::to_string(key)); }

std::optional<nlohmann::json> get(std::string_view key) {
    auto found = table().find(std::string(key));
    if (found == table().end()) return std::nullopt;
    return *found;
}

nlohmann::json fetch() { return table(); }

// With the conditions pos_type 3 and then duration 500 and no part, the first pass keeps "10001"
// and "10002" and the second only "10001". The empty list then ends the recursion and returns that
// result.
std::optional<nlohmann::json> fetch(std::vector<Condition>& condition, std::optional<nlohmann::json> part) {
    if (condition.empty()) return part;
    if (!part) part = table();
    const auto [field, wanted] = condition.front();
    nlohmann::json kept = nlohmann::json::object();
    // A part that is not an object counts as having no records, so the result is an empty object
    // and not an absent one.
    if (part->is_object())
        for (const auto& [key, rec] : part->items()) {
            if (!rec.is_object()) continue;
            auto value = rec.find(field);
            if (value != rec.end() && *value == wanted) kept[key] = rec;
        }
    condition.erase(condition.begin());
    return fetch(condition, std::move(kept));
}

}  // namespace effect_display_proto
