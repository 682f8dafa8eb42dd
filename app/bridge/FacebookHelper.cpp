/*
 * Turns the social operations into bridge calls, to a Java class on Android and to an Objective-C
 * class on iOS and macOS, and reads the text that a login answers with. `facebookHelperFor` picks
 * the implementation by platform name. Its operations go through `java` or `objc`, which log a
 * failed call and reduce the result to a bool. Callbacks are wrapped by `guarded` before they are
 * handed over, so a true result says only that the call went through, and the outcome arrives as
 * callback text.
 */
#include "app/bridge/FacebookHelper.h"

#include <charconv>
#include <utility>
#include <vector>

#include "engine/base/log.h"

namespace bridge {
namespace {

// Shared by both platforms' `restart`, so a change here renames the method called on each of them.
constexpr const char* kRestartMethod = "restart";

// Keeps empty pieces, so there is one field more than there are separators: "a##b" gives "a", ""
// and "b", and an empty text gives one empty field. The views point into `text`, whose characters
// must outlive the result.
std::vector<std::string_view> splitAtHash(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find('#', start);
        fields.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return fields;
        start = at + 1;
    }
}

// The digit loop runs first because `from_chars` alone would accept a leading minus sign.
bool isMillisecondsText(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    // The parsed number is dropped; parsing only checks the range. 9223372036854775807 passes, one
    // more gives an out-of-range error and the text is refused.
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// `args` are positional and must match `signature`, the JNI type descriptor, in number and order.
// A callback takes the place of an int ("I") there.
bool java(const char* method, const BridgeArgs& args, const char* signature) {
    const BridgeResult result =
        staticBridge().callJava(android_bridge::FacebookHelper::kClass, method, args, signature);
    if (!result.ok) logCallError(android_bridge::FacebookHelper::kClass, method, result.error);
    return result.ok;
}

// Arguments go by name here, so no type descriptor is needed; `std::nullopt` stands for a method
// without arguments.
bool objc(const char* method, std::optional<NamedArgs> args) {
    const BridgeResult result = staticBridge().callObjC(ios_bridge::FacebookHelper::kClass, method, args);
    if (!result.ok) logCallError(ios_bridge::FacebookHelper::kClass, method, result.error);
    return result.ok;
}

// The label is the same for all operations that take a callback, so it does not tell which of them
// an answer belongs to.
BridgeCallback guarded(BridgeCallback callback) {
    return guardedCallback(std::move(callback), "FacebookHelper callback");
}

}  // namespace

std::optional<FacebookLoginAnswer> parseFacebookLoginAnswer(std::string_view answer) {
    // This text would also fail the count below, as it makes a single field; the test names the
    // agreed failure answer before any splitting.
    if (answer == "0") return std::nullopt;
    const std::vector<std::string_view> fields = splitAtHash(answer);
    if (fields.size() != 4 && fields.size() != 5) return std::nullopt;
    // "7#Al#B#pic#tok" has five fields because of the "#" in the name; its fifth, "tok", is not a
    // number, so the answer is refused instead of taking "pic" as the token.
    if (fields.size() == 5 && !isMillisecondsText(fields[4])) return std::nullopt;
    // The fields are copied into strings, since the views reach only as far as the caller's
    // `answer` lives.
    FacebookLoginAnswer parsed{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                               std::string(fields[3]), std::nullopt};
    if (fields.size() == 5) parsed.expires = std::string(fields[4]);
    return parsed;
}

namespace {
// The answer holds the token: only its outcome is written down.
void logTestLoginAnswer(const std::string& answer) {
    const auto parsed = parseFacebookLoginAnswer(answer);
    engine::logInfo(std::string("FacebookHelper test_login answer: ") +
                    (parsed ? "signed in as " + parsed->userid : "failed"));
}
}  // namespace

// Names are compared exactly and in lower case. The result is null for any other name, so callers
// must test it before use.
std::shared_ptr<FacebookHelperInterface> facebookHelperFor(const std::string& platform) {
    if (platform == "android") return std::make_shared<android_bridge::FacebookHelper>();
    if (platform == "ios" || platform == "mac") return std::make_shared<ios_bridge::FacebookHelper>();
    return nullptr;
}

// ---- Android ----
namespace android_bridge {

bool FacebookHelper::login(BridgeCallback callback) { return java("login", {guarded(std::move(callback))}, "(I)V"); }

bool FacebookHelper::logout() { return java("logout", {}, "()V"); }

bool FacebookHelper::logEvent(const std::string& eventName) {
    return java("logEvent", {eventName}, "(Ljava/lang/String;)V");
}

bool FacebookHelper::logPurchase(const std::string& price, const std::string& currency) {
    return java("logPurchase", {price, currency}, "(Ljava/lang/String;Ljava/lang/String;)V");
}

bool FacebookHelper::restart() { return java(kRestartMethod, {}, "()V"); }

// The descriptor lists one int and four strings, in the order of the parameters. As the four are
// of one type, swapping two of them would still fit the descriptor.
bool FacebookHelper::share(BridgeCallback callback, const std::string& contentTitle, const std::string& imageUrl,
                           const std::string& desc, const std::string& actionType) {
    return java("share", {guarded(std::move(callback)), contentTitle, imageUrl, desc, actionType},
                "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
}

bool FacebookHelper::getFriendsInfo(BridgeCallback callback) {
    return java("getFriendsInfo", {guarded(std::move(callback))}, "(I)V");
}

// The Java method has a different name from this function, so renaming one does not call for
// renaming the other.
bool FacebookHelper::invateFriends(BridgeCallback callback, const std::string& userid) {
    return java("sendEmailsToUser", {guarded(std::move(callback)), userid}, "(ILjava/lang/String;)V");
}

// The modules hold no state, so the answer logs out through a fresh one.
void FacebookHelper::test_login() {
    // The logout sits inside the callback so that it follows the answer; called right after
    // `login`, it could run while the login is still pending.
    login([](const std::string& answer) {
        logTestLoginAnswer(answer);
        // Runs after a failed answer as well, as the outcome is not tested here.
        FacebookHelper().logout();
    });
}

void FacebookHelper::test_log() {
    logEvent("test");
    logPurchase("0.99", "USD");
}

}  // namespace android_bridge

// ---- iOS and macOS ----
namespace ios_bridge {

bool FacebookHelper::login(BridgeCallback callback) {
    return objc("login", NamedArgs{{"callback", guarded(std::move(callback))}});
}

bool FacebookHelper::logout() { return objc("logout", std::nullopt); }

bool FacebookHelper::logEvent(const std::string& eventName) {
    return objc("logEvent", NamedArgs{{"eventName", eventName}});
}

bool FacebookHelper::logPurchase(const std::string& price, const std::string& currency) {
    return objc("logPurchase", NamedArgs{{"price", price}, {"currency", currency}});
}

bool FacebookHelper::restart() { return objc(kRestartMethod, std::nullopt); }

// The keys, not their order, tell the values apart, so each must keep its spelling.
bool FacebookHelper::share(BridgeCallback callback, const std::string& contentTitle, const std::string& imageUrl,
                           const std::string& desc, const std::string& actionType) {
    return objc("share", NamedArgs{{"callback", guarded(std::move(callback))},
                                   {"contentTitle", contentTitle},
                                   {"imageUrl", imageUrl},
                                   {"desc", desc},
                                   {"actionType", actionType}});
}

bool FacebookHelper::getFriendsInfo(BridgeCallback callback) {
    return objc("getFriendsInfo", NamedArgs{{"callback", guarded(std::move(callback))}});
}

// The method called is "inviteFriend" here but "sendEmailsToUser" on Android; the key "userid"
// carries the same joined list.
bool FacebookHelper::invateFriends(BridgeCallback callback, const std::string& userid) {
    return objc("inviteFriend", NamedArgs{{"callback", guarded(std::move(callback))}, {"userid", userid}});
}

void FacebookHelper::test_login() {
    login([](const std::string& answer) {
        logTestLoginAnswer(answer);
        FacebookHelper().logout();
    });
}

void FacebookHelper::test_log() {
    logEvent("test");
    // Calls `objc` directly because `logPurchase` takes the price as a string, while this sends it
    // as a number.
    objc("logPurchase", NamedArgs{{"price", 0.99}, {"currency", std::string("USD")}});
}

}  // namespace ios_bridge

}  // namespace bridge
