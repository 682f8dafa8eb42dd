#pragma once
// The engine's log: one sink, replaceable so tests can capture what was written. Every call knows
// where it was made (a defaulted std::source_location), so no line needs a hand-typed tag. The
// default sink writes to stderr, for example
//
//     [W] app/network/HttpClient.cpp:128 no answer from the game server
//
// and only lines at or above the threshold (Info unless set). An installed sink sees every line.
// Secrets never go into a message.
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view)>;

// Installs a sink and returns the previous one; an empty sink restores the default (stderr).
LogSink setLogSink(LogSink sink);
// The lowest level the default sink writes.
void setLogThreshold(LogLevel level);
LogLevel logThreshold();
// "debug", "info", "warning" or "error"; anything else is no level.
std::optional<LogLevel> logLevelNamed(std::string_view name);

void log(LogLevel level, std::string_view message, std::source_location where = std::source_location::current());

inline void logDebug(std::string_view m, std::source_location where = std::source_location::current()) {
    log(LogLevel::Debug, m, where);
}
inline void logInfo(std::string_view m, std::source_location where = std::source_location::current()) {
    log(LogLevel::Info, m, where);
}
inline void logWarning(std::string_view m, std::source_location where = std::source_location::current()) {
    log(LogLevel::Warning, m, where);
}
inline void logError(std::string_view m, std::source_location where = std::source_location::current()) {
    log(LogLevel::Error, m, where);
}

// A compiled file's name relative to the source root ("app/network/HttpClient.cpp"), whichever way
// the compiler was given it (absolute, relative to the build folder, or through the engine's include
// root).
std::string_view sourcePath(std::string_view file);
// One line as the default sink writes it, without the line end: "[W] file:line message".
std::string formatLogLine(LogLevel level, std::string_view message, const std::source_location& where);

}  // namespace engine
