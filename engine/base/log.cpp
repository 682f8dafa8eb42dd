#include "engine/base/log.h"

#include <cstdio>

namespace engine {
namespace {
LogSink& currentSink() {
    static LogSink sink;
    return sink;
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

void log(LogLevel level, std::string_view message) {
    if (auto& sink = currentSink()) {
        sink(level, message);
        return;
    }
    std::fprintf(stderr, "[%s] %.*s\n", levelName(level), static_cast<int>(message.size()), message.data());
}

}  // namespace engine
