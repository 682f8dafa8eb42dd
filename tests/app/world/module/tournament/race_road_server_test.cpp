// The tournament list of a running client against the stand-in game server, in-process: the reply's
// msgid is outside the client's id map, so it is dispatched by its name into the open tournament lobby;
// a refusal and an unasked push are logged.
#ifdef LUMATIDE_TEST_IN_PROCESS_GAME_SERVER

#include <gtest/gtest.h>

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/tournament/RaceLobbyWnd.h"
#include "app/world/module/tournament/RaceManager.h"
#include "app/world/support/server_road_fixture.h"

namespace {

using nlohmann::json;

struct RaceSuite {
    static constexpr const char* kName = "tournaments";
};

class RaceRoadTest : public testing_support::ServerRoadTest<RaceSuite> {
protected:
    RaceManager& races() { return dynamic_cast<RaceManager&>(*global().raceMgr); }
};

TEST_F(RaceRoadTest, TheStandInsRacesReachTheOpenLobbyAndAPushIsLogged) {
    enterLobbyAsGuest();
    ASSERT_FALSE(HasFatalFailure());
    global().popwndMgr->open(WND_NAME::RACELOBBYWND);
    ASSERT_TRUE(stepUntil([&] { return races().m_racelobbywnd() != nullptr; }));
    auto wnd = races().m_racelobbywnd();
    ASSERT_EQ(wnd->info().size(), 5u) << "the samples first";

    misbehave({{"kind", "multi"},
               {"msgname", "query_tournament_info_c2s"},
               {"messages", json::array({{{"msgname", "notify_tournament_info_s2c"}, {"msgid", 104}}})}});
    ASSERT_TRUE(races().send_query_tournament_info_c2s());
    ASSERT_TRUE(stepUntil([&] { return wnd->info().size() == 3u; }));
    EXPECT_EQ(wnd->info()[0].id, 1) << "the entered race first";
    EXPECT_EQ(wnd->info()[0].rank, 3);
    EXPECT_TRUE(wnd->rowOf(4));
    EXPECT_FALSE(wnd->rowOf(5));
    EXPECT_TRUE(stepUntil([&] { return logged("notify_tournament_info_s2c"); }));

    // A refusal is logged and leaves the list as it was.
    misbehave({{"kind", "replace"},
               {"msgname", "query_tournament_info_c2s"},
               {"messages", json::array({{{"msgname", "query_tournament_info_failed_s2c"}, {"msgid", 103}}})}});
    ASSERT_TRUE(races().send_query_tournament_info_c2s());
    EXPECT_TRUE(stepUntil([&] { return logged("query_tournament_info_failed_s2c"); }));
    EXPECT_EQ(wnd->info().size(), 3u);
}

}  // namespace

#endif  // LUMATIDE_TEST_IN_PROCESS_GAME_SERVER
