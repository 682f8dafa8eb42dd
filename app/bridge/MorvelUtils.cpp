/*
 * Calls the Android helper class for toasts, permissions, fonts and free space, and turns what it
 * returns into C++ values. The longest path is `get_biggest_font`: `get_system_fonts` fetches one
 * text, `parseSystemFonts` cuts it into entries, and `biggestFont` compares their sizes. A failed
 * call is logged in `call` and comes out as false, an empty list, "" or 0.
 */
#include "app/bridge/MorvelUtils.h"

#include <optional>
#include <utility>

#include "engine/base/log.h"

namespace bridge::android_bridge {
namespace {

BridgeResult call(const char* method, const BridgeArgs& args, const char* signature) {
    BridgeResult result = staticBridge().callJava(MorvelUtils::kClass, method, args, signature);
    if (!result.ok) logCallError(MorvelUtils::kClass, method, result.error);
    return result;
}

// `separator` must not be empty, or `start` would never advance. The result has at least one part,
// and its views point into `text`.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

std::optional<double> readSize(const std::string& text) {
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        // `stod` stops at the first character it cannot use, so "12px" reads as 12 with `used` 2
        // of 4 and is refused. Text without a number, or out of range, throws and also ends as
        // nothing.
        if (used == text.size()) return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace

bool MorvelUtils::show_toast(const std::string& text) { return call("show_toast", {text}, "(Ljava/lang/String;)V").ok; }

bool MorvelUtils::request_all_permission(BridgeCallback callback) {
    return call("request_all_permission", {guardedCallback(std::move(callback), "MorvelUtils permission answer")},
                "(I)V")
        .ok;
}

std::vector<MorvelUtils::FontEntry> MorvelUtils::get_system_fonts() {
    const BridgeResult result = call("get_system_fonts", {}, "()Ljava/lang/String;");
    if (!result.ok) return {};
    return parseSystemFonts(textResult(result).value_or(""));
}

std::string MorvelUtils::get_biggest_font() {
    const std::string name = biggestFont(get_system_fonts());
    engine::logInfo("biggest system font: " + name);
    return name;
}

// 0 may mean a full disk, a failed call or a result that is not an int.
int MorvelUtils::get_free_space(const std::string& path) {
    const BridgeResult result = call("get_free_space", {path}, "(Ljava/lang/String;)I");
    return result.ok ? intResult(result).value_or(0) : 0;
}

std::vector<MorvelUtils::FontEntry> MorvelUtils::parseSystemFonts(std::string_view text) {
    std::vector<FontEntry> fonts;
    if (text.empty()) return fonts;
    for (std::string_view entry : split(text, "###")) {
        const auto parts = split(entry, "@@@");
        // "A@@@90###bad###B@@@120" gives A and B; "bad" has one part and is skipped without
        // spoiling the rest.
        if (parts.size() == 2) fonts.push_back({std::string(parts[0]), std::string(parts[1])});
    }
    return fonts;
}

std::string MorvelUtils::biggestFont(const std::vector<FontEntry>& fonts) {
    std::string best;
    std::optional<double> bestSize;
    for (const FontEntry& font : fonts) {
        const auto size = readSize(font.size);
        if (!size) continue;
        // Sizes compare as numbers, so "120" beats "90", which text order would reverse. On a tie
        // the earlier font stays; with no readable size the name stays empty.
        if (!bestSize || *size > *bestSize) {
            bestSize = size;
            best = font.name;
        }
    }
    return best;
}

}  // namespace bridge::android_bridge
