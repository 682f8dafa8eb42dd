#pragma once
// The social network's phone-side helper class `FacebookHelper`: one bridge function per static
// method, on Android through Java ("com/morvel/lib/FacebookHelper") and on iOS and macOS through
// Objective-C ("FacebookHelper"). Every function returns false when the bridge call fails (logged);
// no callback follows then.
//
// Callback texts: `login` answers "0" (failed) or "id#name#photo#token[#expiry]" (see
// parseFacebookLoginAnswer); `getFriendsInfo` "0" (failed), "-1" (session expired) or a JSON object
// with the lists "appStr" and "allStr"; `share` and `invateFriends` "0" for failure, any other text
// for success.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/bridge/StaticBridge.h"

namespace bridge {

// A social login that succeeded.
struct FacebookLoginAnswer {
    std::string userid;
    std::string name;
    std::string photo;
    std::string token;
    std::optional<std::string> expires;  // milliseconds since the Unix epoch, decimal; absent when not given
};

// Reads a login answer. The answer is split at "#": four fields, or five whose fifth is all digits
// (the expiry, at most a 64-bit number). "0" and every other shape count as a failed login (nothing),
// so a display name holding "#" never shifts another text into the token.
std::optional<FacebookLoginAnswer> parseFacebookLoginAnswer(std::string_view answer);

class FacebookHelperInterface {
public:
    virtual ~FacebookHelperInterface() = default;
    [[nodiscard]] virtual bool login(BridgeCallback callback) = 0;
    [[nodiscard]] virtual bool logout() = 0;
    [[nodiscard]] virtual bool logEvent(const std::string& eventName) = 0;
    [[nodiscard]] virtual bool logPurchase(const std::string& price, const std::string& currency) = 0;
    // Tells the phone side that the client is about to restart.
    [[nodiscard]] virtual bool restart() = 0;
    [[nodiscard]] virtual bool share(BridgeCallback callback, const std::string& contentTitle,
                                     const std::string& imageUrl, const std::string& desc,
                                     const std::string& actionType) = 0;
    [[nodiscard]] virtual bool getFriendsInfo(BridgeCallback callback) = 0;
    // `userid`: the invite tokens of the chosen friends joined by ",".
    [[nodiscard]] virtual bool invateFriends(BridgeCallback callback, const std::string& userid) = 0;

    // Developer routines: a login whose answer is logged (never the token), then a logout; and an
    // analytics event "test" with a purchase of 0.99 USD.
    virtual void test_login() = 0;
    virtual void test_log() = 0;
};

namespace android_bridge {
class FacebookHelper final : public FacebookHelperInterface {
public:
    static constexpr const char* kClass = "com/morvel/lib/FacebookHelper";

    bool login(BridgeCallback callback) override;
    bool logout() override;
    bool logEvent(const std::string& eventName) override;
    bool logPurchase(const std::string& price, const std::string& currency) override;
    bool restart() override;
    bool share(BridgeCallback callback, const std::string& contentTitle, const std::string& imageUrl,
               const std::string& desc, const std::string& actionType) override;
    bool getFriendsInfo(BridgeCallback callback) override;
    bool invateFriends(BridgeCallback callback, const std::string& userid) override;
    void test_login() override;
    void test_log() override;
};
}  // namespace android_bridge

namespace ios_bridge {
class FacebookHelper final : public FacebookHelperInterface {
public:
    static constexpr const char* kClass = "FacebookHelper";

    bool login(BridgeCallback callback) override;
    bool logout() override;
    bool logEvent(const std::string& eventName) override;
    bool logPurchase(const std::string& price, const std::string& currency) override;
    bool restart() override;
    bool share(BridgeCallback callback, const std::string& contentTitle, const std::string& imageUrl,
               const std::string& desc, const std::string& actionType) override;
    bool getFriendsInfo(BridgeCallback callback) override;
    bool invateFriends(BridgeCallback callback, const std::string& userid) override;
    void test_login() override;
    // The purchase goes with the price 0.99 as a number.
    void test_log() override;
};
}  // namespace ios_bridge

// The social bridge of a platform: the Java one on "android", the Objective-C one on "ios" and "mac",
// none elsewhere (the callers skip the call or use their desktop substitute).
std::shared_ptr<FacebookHelperInterface> facebookHelperFor(const std::string& platform);

}  // namespace bridge
