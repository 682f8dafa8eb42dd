/*
 * Checks that the push helper reads its key from the run's configuration, passes its arguments to
 * Java in order with the right signature, and returns "--" when the key is empty or the call
 * fails.
 */
#include "app/bridge/PushHelper.h"

#include <string>
#include <vector>

#include "app/Global.h"
#include "support/app_fixture.h"
#include "support/recording_bridge.h"

namespace {

using bridge::android_bridge::PushHelper;

class PushHelperTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The configuration belongs to the run, so the run must begin before the Android table is
        // put into it.
        Global::beginRun();
        global().config = testConfig().tableFor("android");
    }
    testing_support::InstalledBridge bridge;
};

TEST_F(PushHelperTest, WithoutAConfiguredKeyTheTestPushIsNotSentAndTheMissingKeyIsLogged) {
    // Getting "" and not the fallback "unset" proves that the setting exists but is empty.
    EXPECT_EQ(global().config.getString(PushHelper::kApiKeySetting, "unset"), "");  // shipped empty
    EXPECT_EQ(PushHelper::test_gcm("hello", 2), "--");
    EXPECT_TRUE(bridge->calls.empty());
    EXPECT_TRUE(logged("push_api_key"));

    // The helper picks up the key at the time of the call, so setting it now is enough for the
    // second attempt to reach the bridge.
    global().config.set(PushHelper::kApiKeySetting, "Kq7vN2xRt8LmW4pZc9HsB3dYf6GjT1uEo5aXi0r");
    bridge->results = {{true, "", std::string("sent")}};
    EXPECT_EQ(PushHelper::test_gcm("hello", 2), "sent");
    ASSERT_EQ(bridge->calls.size(), 1u);
    EXPECT_EQ(bridge->calls[0].argList(),
              (std::vector<std::string>{"text:Kq7vN2xRt8LmW4pZc9HsB3dYf6GjT1uEo5aXi0r", "text:hello", "int:2"}));
    EXPECT_EQ(bridge->calls[0].signature, "(Ljava/lang/String;Ljava/lang/String;I)V");
}

TEST_F(PushHelperTest, NotificationsCarryTheirArgumentsAndAFailedTokenReadGivesDashes) {
    EXPECT_TRUE(PushHelper::add_local(7, "Your bonus is ready", 3600, 1));
    EXPECT_EQ(bridge->calls[0].argList(),
              (std::vector<std::string>{"int:7", "text:Your bonus is ready", "int:3600", "int:1"}));
    EXPECT_EQ(bridge->calls[0].signature, "(ILjava/lang/String;II)V");
    bridge->results = {{false, "-4", std::nullopt}};
    EXPECT_EQ(PushHelper::get_token(), "--");
    EXPECT_TRUE(logged("call com/morvel/lib/PushHelper get_token error:-4"));
}

}  // namespace
