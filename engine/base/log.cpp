/*
 * Sends log messages to an installed sink or, without one, to stderr as lines that carry level,
 * source file and line number. Sink and threshold are function-local statics built on first use,
 * so logging also works while other static objects are still being constructed. The threshold is
 * tested only on the stderr path.
 */
#include "engine/base/log.h"

#include <cstdio>

#ifndef LUMATIDE_SOURCE_ROOT
#define LUMATIDE_SOURCE_ROOT ""
#endif

namespace engine {
namespace {
LogSink& currentSink() {
    static LogSink sink;
    return sink;
}
LogLevel& threshold() {
    static LogLevel level = LogLevel::Info;
    return level;
}
const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "D";
        case LogLevel::Info: return "I";
        case LogLevel::Warning: return "W";
        case LogLevel::Error: return "E";
    }
    return "?";
}
}  // namespace

LogSink setLogSink(LogSink sink) {
    LogSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

void setLogThreshold(LogLevel level) { threshold() = level; }

LogLevel logThreshold() { return threshold(); }

std::optional<LogLevel> logLevelNamed(std::string_view name) {
    if (name == "debug") return LogLevel::Debug;
    if (name == "info") return LogLevel::Info;
    if (name == "warning") return LogLevel::Warning;
    if (name == "error") return LogLevel::Error;
    return std::nullopt;
}

// Tries the engine include root first, then the compiled-in source root, and last strips leading
// ./ and ../ steps, so "../../app/main.cpp" becomes "app/main.cpp". The result is a view into
// `file` and must not outlive that text.
std::string_view sourcePath(std::string_view file) {
    constexpr std::string_view kEngineRoot = "engine-include/";
    if (size_t at = file.rfind(kEngineRoot); at != std::string_view::npos) return file.substr(at + kEngineRoot.size());
    constexpr std::string_view kSourceRoot = LUMATIDE_SOURCE_ROOT;
    if (!kSourceRoot.empty() && file.substr(0, kSourceRoot.size()) == kSourceRoot)
        return file.substr(kSourceRoot.size());
    // Relative to the build folder, which sits in the source root.
    while (file.substr(0, 3) == "../" || file.substr(0, 2) == "./")
        file.remove_prefix(file[0] == '.' && file[1] == '/' ? 2 : 3);
    return file;
}

std::string formatLogLine(LogLevel level, std::string_view message, const std::source_location& where) {
    std::string line = "[";
    line += levelName(level);
    line += "] ";
    line += sourcePath(where.file_name());
    line += ':';
    line += std::to_string(where.line());
    line += ' ';
    line += message;
    return line;
}

void log(LogLevel level, std::string_view message, std::source_location where) {
    // The sink gets the bare message; the source position of the call goes only into stderr lines.
    if (auto& sink = currentSink()) {
        sink(level, message);
        return;
    }
    if (level < threshold()) return;
    const std::string line = formatLogLine(level, message, where);
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace engine
