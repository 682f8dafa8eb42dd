#pragma once
// The machine window's small shared helpers: the click wiring of its buttons, the cell-index
// arithmetic, the payline lookup, and the reading and checking of a machine's payline table.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/node.h"

// One payline of data/game_theme_line.json.
struct PaylineRecord {
    std::string line_id;               // the key a spin reply names the payline by
    std::array<int, 5> line_pos{};     // element j is the payline's cell index in column j + 1
    std::array<int, 3> line_color{};   // lower stroke and frames, 0 to 255
    std::array<int, 3> line_color2{};  // upper stroke
};

namespace game_util {

inline constexpr const char* kPaylineTable = "data/game_theme_line.json";

// When a touch ends on the widget `btn`, plays the click sound (through the sound setting) and calls
// `callback`. Nothing for a node that is not a widget.
void addBtnClickEvent(const engine::NodePtr& btn, std::function<void()> callback);
// The row of a cell: `index` divided by `num`, rounded up.
int getLinePos(int index, int num);
// The column of a cell: `index` modulo `num`, 0 standing for `num`.
int getColumn(int index, int num);
// The 1-based position of the first payline whose key is `lineid`; none when no record has it.
std::optional<int> getLineByKey(const std::vector<PaylineRecord>& array, const nlohmann::json& lineid);
// The payline table of the document `table` read from `file`: an array of records, each with a text
// `line_id`, a `line_pos` of five whole numbers 1 to 15 whose element j lies in column j, and two
// colours of three whole numbers 0 to 255. Anything else refuses the whole table, with a log line
// naming the file and the record.
std::optional<std::vector<PaylineRecord>> checkPaylineTable(const nlohmann::json& table, const std::string& file);
// Reads `kPaylineTable` through the search paths and checks it; none (logged) when it is missing,
// undecodable or fails the check.
std::optional<std::vector<PaylineRecord>> readPaylineTable();
// A whole number of a reply (an integer, or a float without a fraction); none for anything else.
std::optional<long long> wholeNumber(const nlohmann::json& value);

}  // namespace game_util
