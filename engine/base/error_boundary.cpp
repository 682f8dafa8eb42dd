/*
 * Keeps one process-wide error handler and passes it each reported message together with the text
 * of the current call stack. With no handler installed, message and stack go to the log instead.
 */
#include "engine/base/error_boundary.h"

#include <execinfo.h>

#include <cstdlib>
#include <memory>

#include "engine/base/log.h"

namespace engine {
namespace {
ErrorHandler& currentHandler() {
    static ErrorHandler handler;
    return handler;
}
}  // namespace

ErrorHandler setErrorHandler(ErrorHandler handler) {
    ErrorHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

std::string currentStackText() {
    void* frames[48];
    int count = backtrace(frames, 48);
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    std::string text;
    if (!symbols) return text;
    for (int i = 1; i < count; ++i) {  // skip this function
        text += symbols.get()[i];
        text += '\n';
    }
    return text;
}

void reportError(const std::string& message) {
    std::string stack = currentStackText();
    if (auto& handler = currentHandler()) {
        try {
            handler(message, stack);
            return;
        } catch (...) {
            // The exception ends here: guardCall calls reportError from inside its own catch
            // blocks, so a second throw would escape into the engine. Only the message is logged
            // in this case.
            logError("error handler threw while reporting: " + message);
            return;
        }
    }
    logError(message + "\n" + stack);
}

}  // namespace engine
