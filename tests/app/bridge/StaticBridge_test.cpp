/*
 * Checks that with no bridge installed both platforms' helpers return false, log the refusal and
 * never run the callback.
 */
#include "app/bridge/StaticBridge.h"

#include "app/bridge/FacebookHelper.h"
#include "support/engine_fixture.h"

namespace {

class StaticBridgeTest : public testing_support::EngineTest {};

TEST_F(StaticBridgeTest, TheDesktopBuildRefusesEveryCallAndNoAnswerFollows) {
    // The earlier bridge is kept and put back at the end, so that later tests do not inherit the
    // empty slot.
    auto previous = bridge::setStaticBridge(nullptr);
    int answers = 0;
    EXPECT_FALSE(bridge::android_bridge::FacebookHelper().login([&](const std::string&) { ++answers; }));
    EXPECT_FALSE(bridge::ios_bridge::FacebookHelper().logout());
    EXPECT_TRUE(logged("call com/morvel/lib/FacebookHelper login error:no native bridge in this build"));
    EXPECT_TRUE(logged("call FacebookHelper logout error:"));
    EXPECT_EQ(answers, 0);
    bridge::setStaticBridge(previous);
}

}  // namespace
