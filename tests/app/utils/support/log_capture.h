#pragma once
// Collects every log line written while it lives, then restores the previous sink.
#include <string>
#include <vector>

#include "engine/base/log.h"

namespace testing_support {

class LogCapture {
public:
    LogCapture() {
        previous_ = engine::setLogSink([this](engine::LogLevel, std::string_view m) { lines.emplace_back(m); });
    }
    ~LogCapture() { engine::setLogSink(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines;

private:
    engine::LogSink previous_;
};

}  // namespace testing_support
