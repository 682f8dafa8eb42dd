#pragma once
// The localisation table: the text of every key of the client's key list in the current language,
// read once from "data/localization.data" (one JSON object: key -> {"word_language_<code>": text}).
#include <string>
#include <string_view>
#include <vector>

#include "app/data/DataTable.h"

namespace localization {

inline constexpr const char* kDataFile = "data/localization.data";

// The keys the table holds, in order.
const std::vector<std::string_view>& keyList();

// Builds the table for a language code: each key's entry is {"word": its text}, without "word" when
// the file has none. A missing or unreadable file gives an empty table and a log line; at debug
// level 1 a missing file also gives the data-lost warning.
DataTable load(const std::string& languageCode, int debugLevel);

}  // namespace localization
