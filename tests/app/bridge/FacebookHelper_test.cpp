/*
 * Checks how the Android and iOS Facebook helpers turn their functions into native calls, and how
 * they treat failures and answers. A recording bridge takes the place of the native side: it hands
 * out the results queued in `results`, notes each call in `calls`, and passes an answer to a
 * waiting callback when a test asks for it. Results must therefore be queued before the call they
 * are meant for, and `calls` is cleared between steps so that its indexes start again at zero. The
 * last two tests need no bridge, as they cover the parsing of the login answer and the choice of
 * helper by platform name.
 */
#include "app/bridge/FacebookHelper.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/recording_bridge.h"

namespace {

using testing_support::RecordingBridge;
using Strings = std::vector<std::string>;
using Named = std::map<std::string, std::string>;

class FacebookHelperTest : public testing_support::EngineTest {
protected:
    // Fills the callback parameter where the test looks only at the outgoing call; the recorder
    // notes it as "callback", whatever function it is.
    static void ignore(const std::string&) {}
    // In the tests this member hides the namespace of the same name, yet `bridge::` still
    // compiles, because a name before `::` is looked up only among namespaces, types and
    // templates.
    testing_support::InstalledBridge bridge;
};

TEST_F(FacebookHelperTest, AndroidFunctionsCallTheJavaMethodsWithTheirArgumentsAndSignatures) {
    bridge::android_bridge::FacebookHelper fb;
    struct Case {
        std::function<bool()> call;
        std::string method;
        Strings args;
        std::string signature;
    };
    const std::vector<Case> cases = {
        {[&] { return fb.login(ignore); }, "login", {"callback"}, "(I)V"},
        {[&] { return fb.logout(); }, "logout", {}, "()V"},
        {[&] { return fb.logEvent("spin"); }, "logEvent", {"text:spin"}, "(Ljava/lang/String;)V"},
        {[&] { return fb.logPurchase("4.99", "EUR"); },
         "logPurchase",
         {"text:4.99", "text:EUR"},
         "(Ljava/lang/String;Ljava/lang/String;)V"},
        {[&] { return fb.restart(); }, "restart", {}, "()V"},
        {[&] { return fb.share(ignore, "T", "http://p/i.png", "D", "win"); },
         "share",
         {"callback", "text:T", "text:http://p/i.png", "text:D", "text:win"},
         "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"},
        {[&] { return fb.getFriendsInfo(ignore); }, "getFriendsInfo", {"callback"}, "(I)V"},
        {[&] { return fb.invateFriends(ignore, "a1,b2"); },
         "sendEmailsToUser",
         {"callback", "text:a1,b2"},
         "(ILjava/lang/String;)V"},
    };
    for (const Case& c : cases) {
        bridge->calls.clear();
        EXPECT_TRUE(c.call()) << c.method;
        // Stops the test here if nothing was recorded, since the next line reads calls[0].
        ASSERT_EQ(bridge->calls.size(), 1u) << c.method;
        const auto& call = bridge->calls[0];
        EXPECT_EQ(call.kind, "java");
        EXPECT_EQ(call.cls, "com/morvel/lib/FacebookHelper");
        EXPECT_EQ(call.method, c.method);
        EXPECT_EQ(call.argList(), c.args) << c.method;
        EXPECT_EQ(call.signature, c.signature) << c.method;
    }
}

TEST_F(FacebookHelperTest, IosFunctionsCallTheClassMethodsWithNamedArguments) {
    bridge::ios_bridge::FacebookHelper fb;
    struct Case {
        std::function<bool()> call;
        std::string method;
        // Empty for methods called without any arguments, which is not the same as an empty map.
        std::optional<Named> named;
    };
    // Objective-C arguments are matched by name, so their order does not matter but each key must
    // be exact. The same invateFriends is called inviteFriend here.
    const std::vector<Case> cases = {
        {[&] { return fb.login(ignore); }, "login", Named{{"callback", "callback"}}},
        {[&] { return fb.logout(); }, "logout", std::nullopt},
        {[&] { return fb.logEvent("spin"); }, "logEvent", Named{{"eventName", "text:spin"}}},
        {[&] { return fb.logPurchase("4.99", "EUR"); }, "logPurchase",
         Named{{"price", "text:4.99"}, {"currency", "text:EUR"}}},
        {[&] { return fb.restart(); }, "restart", std::nullopt},
        {[&] { return fb.getFriendsInfo(ignore); }, "getFriendsInfo", Named{{"callback", "callback"}}},
        {[&] { return fb.invateFriends(ignore, "a1"); }, "inviteFriend",
         Named{{"callback", "callback"}, {"userid", "text:a1"}}},
        {[&] { return fb.share(ignore, "T", "I", "D", "A"); }, "share",
         Named{{"callback", "callback"},
               {"contentTitle", "text:T"},
               {"imageUrl", "text:I"},
               {"desc", "text:D"},
               {"actionType", "text:A"}}},
    };
    for (const Case& c : cases) {
        bridge->calls.clear();
        EXPECT_TRUE(c.call()) << c.method;
        ASSERT_EQ(bridge->calls.size(), 1u) << c.method;
        EXPECT_EQ(bridge->calls[0].kind, "objc");
        EXPECT_EQ(bridge->calls[0].cls, "FacebookHelper");
        EXPECT_EQ(bridge->calls[0].method, c.method);
        EXPECT_EQ(bridge->calls[0].namedList(), c.named) << c.method;
    }
}

TEST_F(FacebookHelperTest, AFailedCallIsLoggedWithTheClassMethodAndErrorAndGivesFalse) {
    // Results are used up one per call: the login takes "-3" and the invitation takes "no method".
    // A refused call must return false and leave its callback unused, hence the zero at the end.
    bridge->results = {{false, "-3", std::nullopt}, {false, "no method", std::nullopt}};
    int answers = 0;
    EXPECT_FALSE(bridge::android_bridge::FacebookHelper().login([&](const std::string&) { ++answers; }));
    EXPECT_FALSE(bridge::ios_bridge::FacebookHelper().invateFriends([&](const std::string&) { ++answers; }, ""));
    EXPECT_TRUE(logged("call com/morvel/lib/FacebookHelper login error:-3"));
    EXPECT_TRUE(logged("call FacebookHelper inviteFriend error:no method"));
    EXPECT_EQ(answers, 0);
}

TEST_F(FacebookHelperTest, TheDeveloperRoutinesLogNoTokenAndPassThePriceAsTheirPlatformDoes) {
    bridge::ios_bridge::FacebookHelper().test_log();
    ASSERT_EQ(bridge->calls.size(), 2u);
    // calls[1] is the purchase. iOS passes the price as a number, while Android below passes it as
    // text to fit its string signature.
    EXPECT_EQ(bridge->calls[1].namedList(), (Named{{"price", "real:0.99"}, {"currency", "text:USD"}}));
    bridge->calls.clear();
    bridge::android_bridge::FacebookHelper().test_log();
    EXPECT_EQ(bridge->calls[1].argList(), (Strings{"text:0.99", "text:USD"}));

    bridge->calls.clear();
    bridge::android_bridge::FacebookHelper().test_login();
    // Plays the native side's reply to the login. The fourth field is the token, which must stay
    // out of the log although the user id appears there, and the reply also triggers the logout
    // checked below.
    ASSERT_TRUE(bridge->answer("77#Ann#http://p#secret-token#1700000000000"));
    EXPECT_FALSE(logged("secret-token"));
    EXPECT_TRUE(logged("signed in as 77"));
    ASSERT_EQ(bridge->calls.size(), 2u);
    EXPECT_EQ(bridge->calls[1].method, "logout");
}

TEST_F(FacebookHelperTest, AnAnswerThatThrowsIsReportedAndTheGameGoesOn) {
    bridge::android_bridge::FacebookHelper().getFriendsInfo(
        [](const std::string&) { throw std::runtime_error("friends list broke"); });
    // The exception must not escape from answer(): it still returns true, and the error is
    // reported exactly once.
    EXPECT_TRUE(bridge->answer("-1"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("friends list broke"), std::string::npos);
}

TEST(FacebookLoginAnswerTest, FourFieldsOrFiveWithADigitExpiryAreALoginAndAnythingElseFails) {
    struct Case {
        std::string answer;
        bool ok;
        std::string token;
        std::optional<std::string> expires;
    };
    const std::vector<Case> cases = {
        {"0", false, "", std::nullopt},
        {"", false, "", std::nullopt},
        {"77#Ann#http://p/a.png#tok", true, "tok", std::nullopt},
        {"77#Ann#http://p/a.png#tok#1700000000123", true, "tok", "1700000000123"},
        {"77#Ann##tok#", false, "", std::nullopt},          // an empty fifth field is not an expiry
        {"77#A#nn#http://p#tok", false, "", std::nullopt},  // a "#" in the name would bind "http://p" as the token
        {"77#A#n#n#p#tok#1700000000123", false, "", std::nullopt},
        {"77#Ann#p#tok#17e12", false, "", std::nullopt},
        {"77#Ann#p#tok#99999999999999999999", false, "", std::nullopt},  // beyond a 64-bit number
        {"77#Ann#p", false, "", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = bridge::parseFacebookLoginAnswer(c.answer);
        ASSERT_EQ(parsed.has_value(), c.ok) << c.answer;
        // A refused answer has no fields to read. The accepted rows share user, name and photo, so
        // these are compared with fixed values.
        if (!parsed) continue;
        EXPECT_EQ(parsed->userid, "77");
        EXPECT_EQ(parsed->name, "Ann");
        EXPECT_EQ(parsed->photo, "http://p/a.png");
        EXPECT_EQ(parsed->token, c.token);
        EXPECT_EQ(parsed->expires, c.expires) << c.answer;
    }
}

TEST(FacebookHelperForTest, AndroidTakesJavaIosAndMacTakeObjectiveCOthersHaveNone) {
    // The cast gives null for a helper of the wrong type, so each line checks the kind as well as
    // the presence.
    EXPECT_TRUE(
        std::dynamic_pointer_cast<bridge::android_bridge::FacebookHelper>(bridge::facebookHelperFor("android")));
    EXPECT_TRUE(std::dynamic_pointer_cast<bridge::ios_bridge::FacebookHelper>(bridge::facebookHelperFor("ios")));
    EXPECT_TRUE(std::dynamic_pointer_cast<bridge::ios_bridge::FacebookHelper>(bridge::facebookHelperFor("mac")));
    for (const char* other : {"linux", "windows", ""}) EXPECT_EQ(bridge::facebookHelperFor(other), nullptr) << other;
}

}  // namespace
