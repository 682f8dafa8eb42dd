#pragma once
// The client's handler of every uncaught error: the message and its stack trace between separator
// lines in the log and, on phones, a report to the crash-report service.
#include <functional>
#include <string>

namespace client_error {

inline constexpr const char* kSeparator = "----------------------------------------";

// The crash-report service's hook for errors (message, full stack trace); called on Android and iOS.
using CrashReportHook = std::function<void(const std::string& message, const std::string& trace)>;
void setCrashReportHook(CrashReportHook hook);

// The handler the entry point installs with engine::setErrorHandler.
void handleError(const std::string& message, const std::string& stack);

// Installs handleError.
void install();

}  // namespace client_error
