#pragma once
// Every call from the engine into client code goes through guardCall: an exception is handed,
// with a stack text, to the one handler the client installs, and the frame goes on.
#include <functional>
#include <string>
#include <utility>

namespace engine {

using ErrorHandler = std::function<void(const std::string& message, const std::string& stack)>;

ErrorHandler setErrorHandler(ErrorHandler handler);
// Reports an error through the installed handler (or the log when none is installed).
void reportError(const std::string& message);
std::string currentStackText();

// Runs f; returns false when it threw. `where` names the kind of callback in the report.
template <class F>
bool guardCall(const char* where, F&& f) {
    try {
        std::forward<F>(f)();
        return true;
    } catch (const std::exception& e) {
        reportError(std::string(where) + ": " + e.what());
    } catch (...) {
        reportError(std::string(where) + ": unknown exception");
    }
    return false;
}

}  // namespace engine
