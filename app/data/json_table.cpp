/*
 * Loads a JSON table in up to two attempts, first through the search paths and then from the
 * default resource root. Each attempt checks that the file exists, parses and has the wanted outer
 * shape, and logs its own reason for failing. If both fail, the caller still gets an empty value
 * of that shape. The field readers then take single members out of a row without failing on absent
 * ones.
 */
#include "app/data/json_table.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "engine/base/log.h"
#include "engine/platform/file_utils.h"

namespace json_table {
namespace {

using nlohmann::json;

bool hasShape(const json& value, Shape shape) { return shape == Shape::Array ? value.is_array() : value.is_object(); }

const char* shapeName(Shape shape) { return shape == Shape::Array ? "a JSON array" : "a JSON object"; }

// The decoded file at `path` (through the search paths when relative), or nothing with a log line.
std::optional<json> decode(const std::string& path, const std::string& file, Shape shape, const char* which) {
    auto& files = engine::FileUtils::instance();
    if (!files.isFileExist(path)) {
        engine::logError("table " + file + ": " + which + " is missing");
        return std::nullopt;
    }
    // With exceptions switched off, broken JSON comes back as a discarded value, which the next
    // check catches together with a wrong outer shape.
    json value = json::parse(files.getStringFromFile(path), nullptr, false);
    if (value.is_discarded() || !hasShape(value, shape)) {
        engine::logError("table " + file + ": " + which + " (" + files.fullPathForFilename(path) + ") is not " +
                         shapeName(shape));
        return std::nullopt;
    }
    return value;
}

}  // namespace

json read(const std::string& file, Shape shape) {
    if (auto found = decode(file, file, shape, "the copy on the search path")) return *found;
    const std::string builtIn = engine::FileUtils::instance().getDefaultResourceRootPath() + file;
    // Only an absolute path is tried, because a relative one would go through the search paths
    // again and could find the same unusable copy.
    if (engine::FileUtils::isAbsolutePath(builtIn)) {
        if (auto found = decode(builtIn, file, shape, "the built-in copy")) {
            engine::logInfo("table " + file + ": the built-in copy is used");
            return *found;
        }
    }
    engine::logError("table " + file + ": no usable copy, the table stays empty");
    // The empty value keeps the requested shape, so a caller can iterate or search it without a
    // special case.
    return shape == Shape::Array ? json::array() : json::object();
}

std::int64_t wholeField(const json& row, const char* key, std::int64_t fallback) {
    auto it = row.find(key);
    if (it == row.end()) return fallback;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_unsigned())
        return static_cast<std::int64_t>(std::min<std::uint64_t>(
            it->get<std::uint64_t>(), static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    // Reached for a text, a bool or null, and also for a number written with a fraction: 5.0 is
    // held as floating point and is not taken as 5.
    return fallback;
}

std::string textField(const json& row, const char* key) {
    // find() gives end() for a value that is not an object, so such a row yields the empty text
    // too.
    auto it = row.find(key);
    return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Called once for each bad row, so three of them give three equal lines; the row's position is not
// logged.
void logSkippedRow(const char* file) {
    std::string line = "table ";
    line += file;
    line += ": a row that is not a record is left out";
    engine::logError(line);
}

}  // namespace json_table
