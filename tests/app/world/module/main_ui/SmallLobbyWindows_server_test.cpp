// The small lobby windows of a running client against the stand-in game server, in-process: the
// first-login bonus of a new player, and the sign-out after a social binding, whose restart offers the
// sign-in choice instead of entering with the account.
#ifdef LUMATIDE_TEST_IN_PROCESS_GAME_SERVER

#include <algorithm>
#include <memory>
#include <string>

#include "app/GameStart.h"
#include "app/Global.h"
#include "app/define/sound_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/login/LoginManager.h"
#include "app/world/module/login/LoginWnd.h"
#include "app/world/module/main_ui/FirstBonus.h"
#include "app/world/module/main_ui/SettingsWnd.h"
#include "app/world/module/main_ui/SignOutWnd.h"
#include "app/world/module/main_ui/UICenterManager.h"
#include "app/world/module/main_ui/main_ui_fixture.h"
#include "app/world/support/server_road_fixture.h"
#include "engine/audio/audio_engine.h"
#include "engine/ui/text.h"
#include "game_server/lib/game_server.h"

namespace {

using nlohmann::json;

struct SmallWindowsSuite {
    static constexpr const char* kName = "small-windows";
};

class SmallWindowsRoadTest : public testing_support::ServerRoadTest<SmallWindowsSuite> {
protected:
    // The window factories are reached through a shared function and outlive a single test, so
    // they are emptied here, before the base class takes the client down.
    void TearDown() override {
        lobbyWindowFactories() = {};
        ServerRoadTest::TearDown();
    }
    std::shared_ptr<UICenterManager> lobby() {
        return std::dynamic_pointer_cast<UICenterManager>(global().uicenterMgr);
    }
    template <class W>
    std::shared_ptr<W> openWnd(std::string_view name) {
        global().popwndMgr->open(name);
        return std::dynamic_pointer_cast<W>(global().popwndMgr->getWndByName(name));
    }
    // The cast is to a reference, so it throws if the audio engine runs on a backend other than
    // the recording one.
    std::vector<std::string> played() {
        return dynamic_cast<engine::RecordingAudioBackend&>(engine::AudioEngine::instance().backend()).playedEffects();
    }
    // Needs a lobby to exist. A lobby without a bar gives a text that matches no amount, so a wait
    // on it simply goes on.
    std::string coins() {
        auto bar = lobby()->topBar();
        return bar && bar->Text_goldenNum ? bar->Text_goldenNum->getString() : std::string("<no bar>");
    }
};

TEST_F(SmallWindowsRoadTest, ANewPlayersFirstBonusShowsOverZeroAndCollectRefreshesTheLobby) {
    // Stored before the launch, since here the lobby must open the bonus by itself; the next test
    // does without this flag and opens the window by hand.
    userdata_util::save_bool(setting_key::FIRST_BONUS, true);
    launch();
    ASSERT_TRUE(stepUntil([&] { return choiceOffered(); }));
    tapOn(login()->loginWnd()->laterBtn);
    ASSERT_TRUE(stepUntil([&] { return inLobby(); }));
    director().applyPendingScene();
    ASSERT_EQ(global().role.lv, 1);
    ASSERT_EQ(int64::i64_toString10(global().role.gold), "1000000");

    // The lobby screen opens the bonus over "0" on a new player's first entry, and asks for nothing yet.
    ASSERT_TRUE(stepUntil([&] { return global().popwndMgr->isOpen(WND_NAME::FIRSTBONUS_WND); }));
    auto bonus = std::dynamic_pointer_cast<FirstBonus>(global().popwndMgr->getWndByName(WND_NAME::FIRSTBONUS_WND));
    ASSERT_TRUE(bonus);
    step();
    // The role already holds 1000000 while the bar reads 0: the bonus affects only what is
    // displayed, until Collect refreshes it.
    EXPECT_EQ(coins(), "0");
    EXPECT_EQ(played().back(), FIRST_BONUS_SOUND);
    // Counts over all requests sent so far, afresh on each call, so the same check can show 0
    // before Collect and 1 after it.
    auto lotteryQueries = [&] {
        const auto names = requestNames();
        return std::count(names.begin(), names.end(), "query_lottery_info_c2s");
    };
    EXPECT_EQ(lotteryQueries(), 0);

    tapOn(bonus->control("Button_collect"));
    EXPECT_FALSE(global().popwndMgr->isOpen(WND_NAME::FIRSTBONUS_WND));
    EXPECT_EQ(played().back(), COL_COINS_SOUND);
    // The refresh needs frames to run and a server to answer, so it is waited for and not checked
    // at once.
    EXPECT_TRUE(stepUntil([&] { return coins() == "1,000,000" && lotteryQueries() == 1; }));
    EXPECT_EQ(int64::i64_toString10(global().role.gold), "1000000") << "the window moves no coins";
}

TEST_F(SmallWindowsRoadTest, TheFirstBonusSocialButtonBindsAndRestartsUnderTheAccount) {
    launch();
    ASSERT_TRUE(stepUntil([&] { return choiceOffered(); }));
    tapOn(login()->loginWnd()->laterBtn);
    ASSERT_TRUE(stepUntil([&] { return inLobby(); }));
    director().applyPendingScene();
    settleLobby();
    auto bonus = openWnd<FirstBonus>(WND_NAME::FIRSTBONUS_WND);
    ASSERT_TRUE(bonus);
    const std::uint64_t firstRun = run;
    tapOn(bonus->control("Button_facebook"));
    // The player is in the lobby before the tap as well, so inLobby() alone would hold at once;
    // the changed run number shows that the client has restarted.
    ASSERT_TRUE(stepUntil([&] { return run != firstRun && inLobby(); }, 20));
    EXPECT_EQ(userdata_util::get_str(setting_key::fbid), socialId);
    const auto names = requestNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "platform_bind_c2s"), names.end());
}

TEST_F(SmallWindowsRoadTest, SignOutRestartsIntoTheSignInChoiceInsteadOfTheAccount) {
    launch();
    ASSERT_TRUE(stepUntil([&] { return choiceOffered(); }));
    std::uint64_t firstRun = run;
    // Signing in with the account restarts the client too, so the run number is compared here and
    // noted again before the sign-out.
    tapOn(login()->loginWnd()->facebookBtn);
    ASSERT_TRUE(stepUntil([&] { return run != firstRun && inLobby(); }, 20));
    director().applyPendingScene();
    settleLobby();

    auto settings = openWnd<SettingsWnd>(WND_NAME::SETTINGS_WND);
    ASSERT_TRUE(settings);
    EXPECT_EQ(std::dynamic_pointer_cast<engine::ui::Text>(settings->control("Text_username"))->getString(),
              "Road Tester");
    tapOn(settings->control("Button_signout"));
    auto confirm = std::dynamic_pointer_cast<SighOutWnd>(global().popwndMgr->getWndByName(WND_NAME::SIGNOUT_WND));
    ASSERT_TRUE(confirm);
    firstRun = run;
    // Marks where the sign-out begins in the list of requests: with 12 sent so far, the comparison
    // below starts at index 12.
    const std::size_t before = requestNames().size();
    tapOn(confirm->control("Button_signout"));
    ASSERT_TRUE(stepUntil([&] { return run != firstRun && choiceOffered(); }, 20));
    // The result is dropped on purpose: the wait gives the client time to enter the lobby, so the
    // next check does not pass merely by looking too early.
    stepUntil([&] { return inLobby(); }, 3);
    EXPECT_FALSE(inLobby()) << "the restart does not enter with the signed-out account";
    const auto names = requestNames();
    EXPECT_EQ(std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(before), names.end()),
              (std::vector<std::string>{"user_login_c2s"}));
    EXPECT_TRUE(userdata_util::get_bool(setting_key::isSignOut, false));
    // The default "x" differs from the expected empty text, so a name missing from the store
    // cannot pass for a cleared one.
    EXPECT_EQ(userdata_util::get_str(setting_key::fbusername, "x"), "");
}

}  // namespace

#endif  // LUMATIDE_TEST_IN_PROCESS_GAME_SERVER
