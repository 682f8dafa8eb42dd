/*
 * Keeps one process-wide report hook beside the handler that logs uncaught errors; install()
 * registers that handler with the engine.
 */
#include "app/ClientErrorHandler.h"

#include "engine/base/error_boundary.h"
#include "engine/base/log.h"
#include "engine/platform/device.h"

namespace client_error {
namespace {
// Held inside a function, so it is built on first use, whatever the order of static
// initialisation.
CrashReportHook& crashReportHook() {
    static CrashReportHook hook;
    return hook;
}
}  // namespace

void setCrashReportHook(CrashReportHook hook) { crashReportHook() = std::move(hook); }

void handleError(const std::string& message, const std::string& stack) {
    engine::logError(kSeparator);
    engine::logError("SCRIPT ERROR: " + message + "\n");
    engine::logError(message + "\n" + stack);
    engine::logError(kSeparator);
    const std::string& platform = engine::Device::instance().getPlatformName();
    if (platform == "android" || platform == "ios") {
        // The hook is empty until one is set, and calling an empty std::function throws.
        if (auto& hook = crashReportHook())
            hook(message, engine::currentStackText());
        else
            engine::logWarning("crash report not sent: no crash-report service");
    }
}

void install() { engine::setErrorHandler(handleError); }

}  // namespace client_error
