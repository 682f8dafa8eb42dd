#pragma once
// A static-method bridge that records every call, answers as the test scripts it, and lets the test
// answer a call's callback later, as the phone side would.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bridge/StaticBridge.h"

namespace testing_support {

class RecordingBridge : public bridge::StaticBridge {
public:
    struct Call {
        std::string kind;  // "java" or "objc"
        std::string cls;
        std::string method;
        std::string signature;  // java only
        bridge::BridgeArgs args;
        std::optional<bridge::NamedArgs> named;

        // Each argument as "text:...", "int:...", "real:..." or "callback".
        std::vector<std::string> argList() const {
            std::vector<std::string> out;
            for (const auto& a : args) out.push_back(describe(a));
            return out;
        }
        // The named arguments the same way; none when the call had no record.
        std::optional<std::map<std::string, std::string>> namedList() const {
            if (!named) return std::nullopt;
            std::map<std::string, std::string> out;
            for (const auto& [k, v] : *named) out[k] = describe(v);
            return out;
        }
        const bridge::BridgeCallback* callback() const {
            for (const auto& a : args)
                if (const auto* f = std::get_if<bridge::BridgeCallback>(&a)) return f;
            if (named) {
                auto it = named->find("callback");
                if (it != named->end()) return std::get_if<bridge::BridgeCallback>(&it->second);
            }
            return nullptr;
        }
    };

    static std::string describe(const bridge::BridgeValue& v) {
        if (const auto* i = std::get_if<int>(&v)) return "int:" + std::to_string(*i);
        if (const auto* d = std::get_if<double>(&v)) {
            std::string text = std::to_string(*d);
            text.erase(text.find_last_not_of('0') + 1);
            return "real:" + text;
        }
        if (const auto* s = std::get_if<std::string>(&v)) return "text:" + *s;
        return "callback";
    }

    bridge::BridgeResult callJava(const std::string& cls, const std::string& method, const bridge::BridgeArgs& args,
                                  const std::string& signature) override {
        calls.push_back({"java", cls, method, signature, args, std::nullopt});
        return next();
    }
    bridge::BridgeResult callObjC(const std::string& cls, const std::string& method,
                                  const std::optional<bridge::NamedArgs>& named) override {
        calls.push_back({"objc", cls, method, "", {}, named});
        return next();
    }

    // Answers the callback of the newest call that has one, as the phone side does.
    bool answer(const std::string& text) {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (const auto* cb = it->callback()) {
                const bridge::BridgeCallback keep = *cb;  // the call list may grow while it runs
                keep(text);
                return true;
            }
        }
        return false;
    }

    // The results of the coming calls, in order; once empty every call succeeds without a result.
    std::deque<bridge::BridgeResult> results;
    std::vector<Call> calls;

private:
    bridge::BridgeResult next() {
        if (results.empty()) return {true, "", std::nullopt};
        bridge::BridgeResult r = results.front();
        results.pop_front();
        return r;
    }
};

// Installs a recording bridge for a test's lifetime.
class InstalledBridge {
public:
    InstalledBridge() : bridge_(std::make_shared<RecordingBridge>()) { previous_ = bridge::setStaticBridge(bridge_); }
    ~InstalledBridge() { bridge::setStaticBridge(previous_); }
    InstalledBridge(const InstalledBridge&) = delete;
    InstalledBridge& operator=(const InstalledBridge&) = delete;
    RecordingBridge& operator*() { return *bridge_; }
    RecordingBridge* operator->() { return bridge_.get(); }

private:
    std::shared_ptr<RecordingBridge> bridge_;
    std::shared_ptr<bridge::StaticBridge> previous_;
};

}  // namespace testing_support
