#pragma once
// A static-method bridge that records every call, answers as the test scripts it, and lets the test
// answer a call's callback later, as the phone side would.
//
// Per method, a test scripts what the coming calls do (`script`): answer a text after a delay of game
// time (on the game thread, from the engine's scheduler, as the phone side answers on a later frame),
// stay silent, or fail as a bridge call. A method without a script left only records; the test may
// then answer by hand with `answer`.
//
//     bridge->script("getFriendsInfo", RecordingBridge::answerWith(RecordingBridge::fixtureFriendsAnswer()));
//     bridge->script("sendEmailsToUser", RecordingBridge::answerWith("0", 2.0f));
//     bridge->script("inviteFriend", RecordingBridge::failure());
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/bridge/StaticBridge.h"
#include "engine/core/director.h"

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

    // What one scripted call does.
    struct Scripted {
        enum class Outcome { Answer, Silence, Failure };
        Outcome outcome = Outcome::Answer;
        std::string text;    // the answer
        float delay = 0.0f;  // seconds of game time before the answer (0: the next frame)
    };
    static Scripted answerWith(std::string text, float delay = 0.0f) {
        return {Scripted::Outcome::Answer, std::move(text), delay};
    }
    static Scripted silence() { return {Scripted::Outcome::Silence, "", 0.0f}; }
    static Scripted failure() { return {Scripted::Outcome::Failure, "", 0.0f}; }

    // The coming calls of `method` (the Java or Objective-C method name), in order.
    void script(const std::string& method, Scripted step) { scripts_[method].push_back(std::move(step)); }
    // The calls of `method` made so far.
    std::vector<Call> callsOf(const std::string& method) const {
        std::vector<Call> out;
        for (const auto& c : calls)
            if (c.method == method) out.push_back(c);
        return out;
    }

    // The social network's friends answer to getFriendsInfo: `players` (records with `userid` and
    // `name`, as the stand-in game server's friends fixture lists them) are the friends who play
    // ("appStr", by user id), and every friend is in "allStr" by invitation token: the players as
    // "tok-" and their user id, then the `invitable` records ({id, name}) as they are.
    static std::string friendsAnswer(const nlohmann::json& players, const nlohmann::json& invitable) {
        nlohmann::json app = nlohmann::json::array(), all = nlohmann::json::array();
        for (const auto& p : players) {
            const std::string id = p.value("userid", ""), name = p.value("name", "");
            app.push_back({{"id", id}, {"name", name}});
            all.push_back({{"id", "tok-" + id}, {"name", name}});
        }
        for (const auto& f : invitable) all.push_back(f);
        return nlohmann::json{{"appStr", app}, {"allStr", all}}.dump();
    }
    // The players of the stand-in game server's friends fixture (servers/game_server/fixtures/friends.json).
    static nlohmann::json fixturePlayers() {
        std::ifstream in(std::string(LUMATIDE_TEST_SOURCE_DIR) + "/servers/game_server/fixtures/friends.json");
        const nlohmann::json fixture = nlohmann::json::parse(in, nullptr, false);
        return fixture.is_object() ? fixture.value("players", nlohmann::json::array()) : nlohmann::json::array();
    }
    // The fixture's players, and two friends to invite.
    static std::string fixtureFriendsAnswer() {
        return friendsAnswer(fixturePlayers(), nlohmann::json::array({{{"id", "inv-1"}, {"name", "Iris"}},
                                                                      {{"id", "inv-2"}, {"name", "Quinn"}}}));
    }

    bridge::BridgeResult callJava(const std::string& cls, const std::string& method, const bridge::BridgeArgs& args,
                                  const std::string& signature) override {
        calls.push_back({"java", cls, method, signature, args, std::nullopt});
        return perform(method);
    }
    bridge::BridgeResult callObjC(const std::string& cls, const std::string& method,
                                  const std::optional<bridge::NamedArgs>& named) override {
        calls.push_back({"objc", cls, method, "", {}, named});
        return perform(method);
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
    // The newest call's script step, else the queued results.
    bridge::BridgeResult perform(const std::string& method) {
        auto it = scripts_.find(method);
        if (it == scripts_.end() || it->second.empty()) return next();
        const Scripted step = it->second.front();
        it->second.pop_front();
        if (step.outcome == Scripted::Outcome::Failure) return {false, "scripted failure", std::nullopt};
        if (step.outcome == Scripted::Outcome::Answer) {
            if (const auto* cb = calls.back().callback()) {
                const std::string key = "recording_bridge_answer_" + std::to_string(++answersScheduled_);
                engine::Director::instance().scheduler().scheduleOnce(
                    [keep = *cb, text = step.text](float) { keep(text); }, nullptr, step.delay, key);
            }
        }
        return {true, "", std::nullopt};
    }
    bridge::BridgeResult next() {
        if (results.empty()) return {true, "", std::nullopt};
        bridge::BridgeResult r = results.front();
        results.pop_front();
        return r;
    }
    std::map<std::string, std::deque<Scripted>> scripts_;
    static inline int answersScheduled_ = 0;  // timer keys stay unique across bridges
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
