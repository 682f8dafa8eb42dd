/*
 * Checks that each run gets its own registry. beginRun() installs a new Global with default fields
 * as the current one, global() returns it, and endRun() hands it to the caller and leaves none
 * current. The first test covers what happens while a manager field is still empty: the call is
 * skipped with a log line, and the clock function answers from the local clock instead.
 */
#include "app/Global.h"

#include "app/world/module/serverdatetime/ServerDateTimeManagerInterface.h"
#include "support/app_fixture.h"

namespace {

class GlobalTest : public testing_support::AppTest {};

struct FixedServerClock : ServerDateTimeManagerInterface {
    std::int64_t getServerCurrentTimeStamp() const override { return 42; }
};

TEST_F(GlobalTest, ACallOnAnEmptyFieldIsSkippedWithOneLineAndGivesItsFallback) {
    Global& g = Global::beginRun();
    int calls = 0;
    callMgr(g.servertimeMgr, "servertimeMgr:getServerCurrentTimeStamp",
            [&](ServerDateTimeManagerInterface&) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(logLines.size(), 1u);
    EXPECT_TRUE(logged("Global.servertimeMgr:getServerCurrentTimeStamp skipped"));

    // The server clock falls back to the local clock.
    EXPECT_EQ(serverCurrentTimeStamp(), clock.nowSeconds());
    // Filling the field is enough: the next call reads it again, so 42 replaces the local time.
    g.servertimeMgr = std::make_shared<FixedServerClock>();
    EXPECT_EQ(serverCurrentTimeStamp(), 42);
}

TEST_F(GlobalTest, EveryRunGetsAFreshRegistry) {
    Global& first = Global::beginRun();
    first.role.lv = 12;
    first.FIRST_DAILY = false;
    first.gameState = GLOBAL_GAME_STATE::ERROR;
    // Copied as a value, so the check after the next beginRun() needs nothing from `first`.
    const auto number = first.runNumber();

    Global& second = Global::beginRun();
    EXPECT_EQ(second.runNumber(), number + 1);
    EXPECT_EQ(&global(), &second);
    EXPECT_EQ(second.role.lv, 1);
    EXPECT_EQ(second.role.vipexp, 1);
    EXPECT_TRUE(second.FIRST_DAILY);
    EXPECT_FALSE(second.gameState.has_value());

    auto taken = Global::endRun();
    EXPECT_EQ(taken.get(), &second);
    EXPECT_FALSE(Global::hasCurrent());
}

TEST_F(GlobalTest, ASoftRestartBeginsWithoutASessionAndWithTheDefaultEndpoints) {
    Global& first = Global::beginRun();
    first.SessionData.sessionid = "sess-1";
    first.SessionData.secretKey = "key-1";
    first.NetworkDefine.PATH_AUTH = {false, "old.host", 1, "/auth"};

    Global& second = Global::beginRun();
    EXPECT_TRUE(second.SessionData.sessionid.empty());
    EXPECT_TRUE(second.SessionData.secretKey.empty());
    EXPECT_EQ(second.NetworkDefine.PATH_AUTH, (EndpointRecord{true, "", 443, "/auth"}));
}

}  // namespace
