/*
 * Decides whether values taken from JSON or text may be used as numbers, versions or addresses,
 * and answers with none or false instead of throwing.
 */
#include "app/update/update_values.h"

#include <cctype>
#include <limits>

namespace update_values {

bool isVersionText(std::string_view text) {
    if (text.empty() || text.size() > 64 || text.front() == '.' || text.back() == '.') return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            // Looking back is within range, because a leading dot was refused above. "1..2" fails
            // here.
            if (text[i - 1] == '.') return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

std::optional<int> wholeNumber(const nlohmann::json& value) {
    // The parser stores whole numbers from 0 as unsigned, so this is the usual branch; 12.0 is a
    // float and gives none.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        // Compared at full width before the cast: 2147483648 is refused instead of wrapping.
        if (n > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(n);
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n < 0 || n > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(n);
    }
    return std::nullopt;
}

std::optional<std::string> versionMember(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    std::string text = it->get<std::string>();
    if (!isVersionText(text)) return std::nullopt;
    return text;
}

bool isWebAddress(std::string_view url) {
    auto startsWith = [&](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

}  // namespace update_values
