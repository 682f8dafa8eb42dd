#pragma once
// The engine's static-method bridge into the phone's native code, as the bridge modules see it: a
// call into a static Java method (class path, method name, argument list, JNI signature text) or an
// Objective-C class method (class name, method name, an optional record of named arguments).
//
// A call returns at once. A callback passed as an argument is answered later, once, with one text,
// on the game's thread; the bridge modules wrap every callback so that its answer runs inside the
// engine's error boundary.
//
// The phone-side code that carries these calls (JNI on Android, Objective-C on iOS and macOS) is not
// part of the desktop build: there the installed bridge refuses every call. Tests install their own.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace bridge {

// The function the phone side answers; it receives the answer text.
using BridgeCallback = std::function<void(const std::string& answer)>;

// One argument or result: an integer, a real number, a text, or a callback (a JNI "I" handle on
// Android, the named argument `callback` on iOS).
using BridgeValue = std::variant<int, double, std::string, BridgeCallback>;
using BridgeArgs = std::vector<BridgeValue>;
using NamedArgs = std::map<std::string, BridgeValue>;

struct BridgeResult {
    bool ok = false;
    std::string error;                 // the bridge's error value when !ok
    std::optional<BridgeValue> value;  // the method's result, when it has one
};

class StaticBridge {
public:
    virtual ~StaticBridge() = default;
    virtual BridgeResult callJava(const std::string& classPath, const std::string& method, const BridgeArgs& args,
                                  const std::string& signature) = 0;
    virtual BridgeResult callObjC(const std::string& className, const std::string& method,
                                  const std::optional<NamedArgs>& args) = 0;
};

// The bridge in use; never null (the desktop's refuses every call).
StaticBridge& staticBridge();
// The bridge in use, shared; never null.
std::shared_ptr<StaticBridge> installedStaticBridge();
// Installs a bridge (null puts the refusing one back) and gives the previous one.
std::shared_ptr<StaticBridge> setStaticBridge(std::shared_ptr<StaticBridge> bridge);

// Wraps a callback so that its answer runs inside the engine's error boundary.
BridgeCallback guardedCallback(BridgeCallback callback, const char* where);

// The common failure line of a bridge module: "call ", the class, a blank, the method, " error:" and
// the error value.
void logCallError(const std::string& className, const std::string& method, const std::string& error);

// The text or integer result of a call, when the call gave one of that type.
std::optional<std::string> textResult(const BridgeResult& result);
std::optional<int> intResult(const BridgeResult& result);

}  // namespace bridge
