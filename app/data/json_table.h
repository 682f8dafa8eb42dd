#pragma once
// Reading a data table shipped with the client (a JSON file under data/).
//
// A patch may replace a table, so a copy found through the search paths can be missing or broken:
// that is logged with the file's name and the built-in copy below the resource root is read
// instead; when that one fails too the table is empty, and every reader copes with an empty table,
// so the start still reaches the update check that can repair it.
#include <string>

#include <nlohmann/json.hpp>

namespace json_table {

enum class Shape { Array, Object };

// The decoded table, of the shape asked for; an empty one of that shape when no copy is usable.
nlohmann::json read(const std::string& file, Shape shape);

}  // namespace json_table
