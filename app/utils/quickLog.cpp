/*
 * Writes debug entries framed by separators, with a header that holds the time and, when known,
 * the source position. The dump and printf-style calls test one shared print switch first and
 * return before doing any formatting; error reports do not depend on it. Both printf-style calls
 * get their text from one helper that measures the result before writing it.
 */
#include "app/utils/quickLog.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "engine/base/clock.h"
#include "engine/base/error_boundary.h"
#include "engine/base/log.h"

namespace quickLog {
namespace {

// Without a position the text is empty, so the header shows the time, a colon and the arrow.
std::string positionText(const SourcePosition* position) {
    if (!position) return {};
    return position->source + ":" + std::to_string(position->currentline);
}

std::string header(const SourcePosition* position, std::string_view arrow) {
    return std::string(kSeparator) + "\n" + dateText() + ":" + positionText(position) + std::string(arrow) + "\n";
}

void closing() { engine::logDebug(std::string(kSeparator) + "\n"); }

std::string vformat(const char* fmt, va_list args) {
    va_list copy;
    // The measuring pass uses up the list it is given, so it runs on a copy and leaves `args` for
    // the second pass.
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    // A negative size means the formatting failed; this and an empty result both give an empty
    // string.
    if (size <= 0) return {};
    // The extra byte is for the terminator that vsnprintf writes, which the returned string leaves
    // out.
    std::vector<char> buffer(static_cast<size_t>(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), fmt, args);
    return std::string(buffer.data(), static_cast<size_t>(size));
}

}  // namespace

std::string dateText() {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    engine::CalendarFields now = engine::clock().localNow();
    char text[64];
    // Months count from 1, so adding 11 modulo 12 gives the table index: 1 becomes 0 and 12
    // becomes 11. A weekday of 7 wraps to "Sun".
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", kDays[now.weekday % 7],
                  kMonths[(now.month + 11) % 12], now.day, now.hour, now.minute, now.second, now.year);
    return text;
}

namespace detail {
void writeEntry(const SourcePosition* position, const std::string& text) {
    engine::logDebug(header(position, "->:") + text);
    closing();
}

void writeDump(const SourcePosition* position, const nlohmann::json& value) {
    engine::logDebug(header(position, "->") + value.dump(4));
    closing();
}
}  // namespace detail

void dump(const SourcePosition& position, const nlohmann::json&, const nlohmann::json& second) {
    if (!USERDATA_KEY_BOOL_NEED_PRINT) return;
    detail::writeDump(&position, second);
}

void dump(const nlohmann::json&, const nlohmann::json& second) {
    if (!USERDATA_KEY_BOOL_NEED_PRINT) return;
    detail::writeDump(nullptr, second);
}

// Logs the bare text without header or separators, unlike printf below, which writes a framed
// entry.
void format(const char* fmt, ...) {
    if (!USERDATA_KEY_BOOL_NEED_PRINT) return;
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    engine::logDebug(text);
}

void printf(const char* fmt, ...) {
    if (!USERDATA_KEY_BOOL_NEED_PRINT) return;
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    detail::writeEntry(nullptr, text);
}

void throwError(const std::string& text) { engine::reportError(text); }

}  // namespace quickLog
