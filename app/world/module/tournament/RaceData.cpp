/*
 * Decodes the tournament table once into rows and an index from race id to row position, then
 * answers the time colour, the machines and the bar length of a race through find, with a fallback
 * for an id that has no row.
 */
#include "app/world/module/tournament/RaceData.h"

#include <algorithm>

#include "app/data/json_table.h"

RaceData::RaceData() : RaceData(json_table::read(kFile, json_table::Shape::Array)) {}

RaceData::RaceData(const nlohmann::json& table) {
    rows_ = json_table::rowsOf<Row>(table, kFile, [](const nlohmann::json& row) {
        Row r;
        r.id = json_table::wholeField(row, "id");
        r.duration = json_table::wholeField(row, "duration");
        if (auto it = row.find("themes"); it != row.end() && it->is_array()) {
            for (const auto& theme : *it)
                if (theme.is_number_integer()) r.themes.push_back(theme.get<int>());
        }
        return r;
    });
    // emplace leaves an existing key alone, so a repeated id keeps pointing at its first row. The
    // index stores positions, so rows_ must not be reordered afterwards.
    for (std::size_t i = 0; i < rows_.size(); ++i) byId_.emplace(rows_[i].id, i);
}

const RaceData::Row* RaceData::find(std::int64_t id) const {
    const auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : &rows_[it->second];
}

std::string RaceData::getTimeLevel(std::int64_t id, std::int64_t secondsLeft) const {
    const Row* row = find(id);
    if (!row) return "green";
    // Compared in tenths so that 0.3 × D needs no rounding.
    const std::int64_t tenths = secondsLeft * 10;
    // For a duration of 100, 30 s left give 300 >= 300 and green, 29 give yellow, 10 give 100 >=
    // 100 and still yellow, 9 give red.
    if (tenths >= 3 * row->duration) return "green";
    if (tenths >= row->duration) return "yellow";
    return "red";
}

std::vector<int> RaceData::getThemsById(std::int64_t id) const {
    const Row* row = find(id);
    return row ? row->themes : std::vector<int>{};
}

double RaceData::getBarSize(std::int64_t id, std::int64_t secondsLeft, double full) const {
    const Row* row = find(id);
    if (!row || row->duration == 0) return full;
    const double part = static_cast<double>(secondsLeft) / static_cast<double>(row->duration);
    return full * std::clamp(part, 0.0, 1.0);
}
