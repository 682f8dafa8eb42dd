#pragma once
// Reading a data table shipped with the client (a JSON file under data/).
//
// A patch may replace a table, so a copy found through the search paths can be missing or broken:
// that is logged with the file's name and the built-in copy below the resource root is read
// instead; when that one fails too the table is empty, and every reader copes with an empty table,
// so the start still reaches the update check that can repair it.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/log.h"

namespace json_table {

enum class Shape { Array, Object };

// The decoded table, of the shape asked for; an empty one of that shape when no copy is usable.
nlohmann::json read(const std::string& file, Shape shape);

// A whole-number member of a table row, or `fallback` when it is absent or of another type (an
// unsigned value beyond the signed range gives the largest one).
std::int64_t wholeField(const nlohmann::json& row, const char* key, std::int64_t fallback = 0);
// A text member of a table row; the empty text when it is absent or of another type.
std::string textField(const nlohmann::json& row, const char* key);

// Logs that a row of `file` was left out for not being a record.
void logSkippedRow(const char* file);

// The rows of a list table that are records, each made into a Record by `make`; the others are
// logged with the file's name and left out.
template <class Record, class Make>
std::vector<Record> rowsOf(const nlohmann::json& table, const char* file, Make make) {
    std::vector<Record> rows;
    if (!table.is_array()) return rows;
    for (const nlohmann::json& row : table) {
        if (row.is_object())
            rows.push_back(make(row));
        else
            logSkippedRow(file);
    }
    return rows;
}

}  // namespace json_table
