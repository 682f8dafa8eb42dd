#pragma once
// The framed debug log: entries between separator lines, with the local date and the caller's source
// position. Switched off (all but throwError) by USERDATA_KEY_BOOL_NEED_PRINT.
//
//   quickLog::print(quickLog::here(), "spin", 3);
//   @@--------------------
//   Sat Jan  3 10:00:00 2026:app/world/module/game/GameWnd.cpp:120->:
//   spin,3
//   @@--------------------
//   (empty line)
#include <source_location>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "app/define/userdata_define.h"

namespace quickLog {

inline constexpr std::string_view kSeparator = "@@--------------------";

// A caller's source position.
struct SourcePosition {
    std::string source;
    int currentline = 0;
};
// The position of the line that calls it.
inline SourcePosition here(std::source_location where = std::source_location::current()) {
    return {where.file_name(), static_cast<int>(where.line())};
}

// The local date and time in the long form: "Sat Jan  3 10:00:00 2026".
std::string dateText();

namespace detail {
template <class T>
void append(std::ostringstream& out, const T& value) {
    if constexpr (std::is_same_v<T, bool>)
        out << (value ? "true" : "false");
    else if constexpr (std::is_same_v<T, nlohmann::json>)
        out << value.dump();
    else
        out << value;
}
template <class... Args>
std::string join(const Args&... args) {
    std::ostringstream out;
    bool first = true;
    ((out << (first ? "" : ","), first = false, append(out, args)), ...);
    return out.str();
}
void writeEntry(const SourcePosition* position, const std::string& text);
void writeDump(const SourcePosition* position, const nlohmann::json& value);
}  // namespace detail

// The arguments as text, joined with ",".
template <class... Args>
void print(const SourcePosition& position, const Args&... args) {
    if (!USERDATA_KEY_BOOL_NEED_PRINT) return;
    detail::writeEntry(&position, detail::join(args...));
}
template <class... Args>
void print(const Args&... args) {
    if (!USERDATA_KEY_BOOL_NEED_PRINT) return;
    detail::writeEntry(nullptr, detail::join(args...));
}

// A readable multi-line dump of the second argument (the first labels the call site only).
void dump(const SourcePosition& position, const nlohmann::json& first, const nlohmann::json& second);
void dump(const nlohmann::json& first, const nlohmann::json& second);

// printf-style text, logged as it is.
void format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// printf-style text in a framed entry.
void printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Hands the text to the client's error handler (logged in its frame), whatever the switch says.
void throwError(const std::string& text);

}  // namespace quickLog
