/*
 * Checks how the manager turns server day messages into a running clock: a usable stamp is kept
 * with the local second of its arrival, and the current time is that stamp plus the local seconds
 * passed since. The tests move the fixture's clock by hand and call the message handlers directly.
 */
#include "app/world/module/serverdatetime/ServerDateTimeManager.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace {

class ServerDateTimeManagerTest : public testing_support::EngineTest {};

TEST_F(ServerDateTimeManagerTest, TheServerTimeFollowsTheLastStampByTheLocalSecondsSinceIt) {
    ServerDateTimeManager clockMgr;
    EXPECT_EQ(clockMgr.getServerCurrentTimeStamp(), clock.nowSeconds()) << "the local clock before any stamp";
    clock.setMillis(500'000);
    clockMgr.recv_server_day_init_s2c({{"timestamp", 900}});
    clock.setMillis(500'999);
    EXPECT_EQ(clockMgr.getServerCurrentTimeStamp(), 900) << "whole seconds only";
    clockMgr.recv_server_day_change_s2c({{"timestamp", 1000}});
    clock.advanceSeconds(10);
    // This stamp arrived at local 500'999 ms, which counts as second 500; ten seconds later the
    // result is 1000 + (510 - 500) = 1010.
    EXPECT_EQ(clockMgr.getServerCurrentTimeStamp(), 1010);
    EXPECT_EQ(clockMgr.data().receivedAt(), 500);
}

TEST_F(ServerDateTimeManagerTest, AStampWithoutAUsableTimestampIsIgnored) {
    ServerDateTimeManager clockMgr;
    clock.setMillis(2'000'000);
    clockMgr.recv_server_day_init_s2c({{"timestamp", 1500}});
    // A string, a missing key, an array and a number too large for a 64-bit integer must each
    // leave the stamp 1500 in force.
    for (const nlohmann::json& msg : {nlohmann::json{{"timestamp", "1600"}}, nlohmann::json{{"time", 1}},
                                      nlohmann::json::array(), nlohmann::json{{"timestamp", 1e300}}})
        clockMgr.recv_server_day_change_s2c(msg);
    EXPECT_EQ(clockMgr.getServerCurrentTimeStamp(), 1500);
    EXPECT_TRUE(logged("without a usable timestamp"));
}

}  // namespace
