#pragma once
// The offered languages: for each language id (as text) whether it is open, its image, its own name
// and its place in a list of languages.
#include "app/data/DataTable.h"

namespace mutil_language_setting {
const DataTable& table();
}  // namespace mutil_language_setting
