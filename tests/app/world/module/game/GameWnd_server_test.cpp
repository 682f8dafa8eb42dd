// The machine window played end to end: the lobby controller asks to enter machine 1002 (31), the
// loading screen fetches its package, and a tap on Spin plays a scripted result of the stand-in game
// server. Screenshots of the idle, spinning and landed machine go to build/screenshots/.
#if defined(LUMATIDE_GAME_SERVER_PROGRAM) && defined(LUMATIDE_DOWNLOAD_PACK_PROGRAM)

#include <map>

#include "app/define/game_define.h"
#include "app/define/userdata_define.h"
#include "app/scenes/LoadingScene.h"
#include "app/utils/string_util.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/game/GameWnd.h"
#include "app/world/module/game/WheelCell.h"
#include "app/world/module/game/support/machine_road_fixture.h"
#include "app/world/module/main_ui/TopWnd.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/render/sdl_renderer.h"
#include "engine/ui/text.h"
#include "support/screenshot.h"

namespace {

using nlohmann::json;

class GameWndRoadTest : public testing_support::MachineRoadBase {
protected:
    GameManager& gameManager() { return dynamic_cast<GameManager&>(*global().gameMgr); }
    GameWnd* machine() { return dynamic_cast<GameWnd*>(gameManager().gameWnd().get()); }
    std::shared_ptr<TopWnd> topBar() {
        auto lobby = global().uicenterMgr;
        return lobby ? std::dynamic_pointer_cast<TopWnd>(lobby->m_topwnd()) : nullptr;
    }
    void screenshot(const std::string& name) { testing_support::writeScreenOf(director(), name); }
    void tapOn(const engine::NodePtr& node) {
        const engine::Rect box = node->getWorldBoundingBox();
        director().eventDispatcher().tap({box.midX(), box.midY()});
    }
    json lastSpinRequest() {
        json last;
        for (const auto& r : gameServer->requests())
            if (r.value("msgname", "") == "user_theme_spin_c2s") last = r.value("message", json());
        return last;
    }
    std::string text(const std::shared_ptr<engine::ui::Text>& t) { return t ? t->getString() : "?"; }
    // Enters 1002 the way a lobby tile does: the lobby controller sends 31.
    void enterByTheLobby() {
        global().uicenterMgr->send_user_enter_theme_c2s(1002);
        ASSERT_TRUE(roadUntil([&] { return inScene("GameScene") && machine() && topBar(); }));
    }

    testing_support::ServerSteps steps{clock};
};

TEST_F(GameWndRoadTest, ASpinPlaysFromTheTapToTheCreditedBalanceAndLevelBar) {
    signIn();
    enterByTheLobby();
    GameWnd* wnd = machine();
    ASSERT_TRUE(wnd);
    EXPECT_EQ(wnd->themeid, 1002);
    EXPECT_EQ(wnd->lines, 25);
    EXPECT_EQ(text(wnd->Text_totalbets), "1,250");
    ASSERT_TRUE(framesUntil([&] { return !topBar()->levelBarRunning(); }, 3000));
    screenshot("GameWnd_idle");

    // Five of the first symbol on the middle row: payline L1 pays.
    queueMiddleRowWin();
    const std::uint64_t before = clientGold();
    EXPECT_EQ(before, ledgerBalance());
    tapOn(wnd->Button_Spin);
    director().mainLoop(0.01f);
    EXPECT_EQ(clientGold(), before - 1250) << "the bet comes off at once";
    EXPECT_EQ(text(topBar()->Text_goldenNum), string_util::i64ToStr(global().role.gold));
    EXPECT_EQ(wnd->gameState, GameState::SPINNING);
    framesUntil([&] { return false; }, 200);
    screenshot("GameWnd_spinning");

    ASSERT_TRUE(framesUntil([&] { return wnd->getResultFromRemote; }));
    const std::int64_t arrived = clock.nowMillis();
    EXPECT_EQ(lastSpinRequest(), (json{{"msgid", 34},
                                       {"msgname", "user_theme_spin_c2s"},
                                       {"themeid", 1002},
                                       {"gold", "0x00000000000004E2"},
                                       {"lines", 25},
                                       {"bet", 50},
                                       {"isfree", 0}}));
    ASSERT_TRUE(wnd->rewardinfo.is_object());
    const auto win = int64::i64_hexStringToi64(wnd->rewardinfo.value("gold", ""));
    ASSERT_TRUE(win);
    EXPECT_GT(int64::i64_toInt(*win), 0) << wnd->rewardinfo.dump();
    EXPECT_EQ(clientGold(), ledgerBalance()) << "credited at once";
    EXPECT_EQ(text(topBar()->Text_goldenNum), string_util::i64ToStr(int64::i64_sub(global().role.gold, *win)))
        << "the bar waits for the count-up";

    // The reels are ordered to stop 1.0 s after the reply, then every 0.5 s.
    std::map<int, std::int64_t> ordered;
    ASSERT_TRUE(framesUntil([&] {
        for (int k = 0; k < 5; ++k)
            if (!ordered.count(k) && wnd->wheels[k]->stopping()) ordered[k] = clock.nowMillis() - arrived;
        return wnd->gameState == GameState::PAYOUT;
    }));
    ASSERT_EQ(ordered.size(), 5u);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(static_cast<double>(ordered[k]), 1000.0 + 500.0 * k, 20.0) << k + 1;
    EXPECT_EQ(wnd->result[0][1], 2001);

    // The win counts up on the bottom bar, the top bar runs to the credited balance, the level bar
    // moves to the new percent.
    // A big win shows its popup first; the machine counts on once it has closed by itself.
    ASSERT_TRUE(framesUntil([&] { return wnd->events.empty() && !wnd->eventState; }));
    framesUntil([&] { return false; }, 1500);
    EXPECT_EQ(text(wnd->Text_wins), string_util::i64ToStr(*win));
    EXPECT_EQ(text(topBar()->Text_goldenNum), string_util::i64ToStr(global().role.gold));
    EXPECT_EQ(clientGold(), ledgerBalance());
    const int percent = static_cast<int>(gameManager().m_data().getLevelPercent(global().role.lv, global().role.exp));
    EXPECT_EQ(wnd->process, percent);
    EXPECT_EQ(topBar()->process, percent);
    screenshot("GameWnd_landed");
}

TEST_F(GameWndRoadTest, ASpinTheServerRefusesGivesTheBetBackAndReturnsToTheLobby) {
    signIn();
    enterByTheLobby();
    GameWnd* wnd = machine();
    ASSERT_TRUE(wnd);
    // The server's balance no longer covers the bet the client still believes it can pay.
    gameServer->control({{"command", "role"}, {"deviceid", device}, {"gold", 1000}});
    const std::uint64_t before = clientGold();
    ASSERT_GE(before, 1250u);
    wnd->OnSpinButtonClick();
    EXPECT_EQ(clientGold(), before - 1250);
    ASSERT_TRUE(framesUntil([&] { return !gameManager().hasGameWnd(); }));
    EXPECT_EQ(clientGold(), before) << "the bet comes back whole";
    auto loading = std::dynamic_pointer_cast<LoadingScene>(global().sceneMgr->curScene());
    ASSERT_TRUE(loading);
    EXPECT_EQ(loading->data.wnd_name, "game");
    ASSERT_TRUE(roadUntil([&] { return inScene("MainScene"); }));
}

}  // namespace

#endif
