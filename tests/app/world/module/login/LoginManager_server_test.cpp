// The sign-in road of a running client against the stand-in game server, in-process: from the login
// window to the lobby scene, and the social binding with its restart and automatic entry.
//
// The client runs on the test clock. A step waits (ten real seconds at most) until no request is on
// the wire, then lets one second pass and runs one frame, so a slow loopback answer never counts as
// a time-out.
#ifdef LUMATIDE_TEST_IN_PROCESS_GAME_SERVER

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/GameStart.h"
#include "app/Global.h"
#include "app/bridge/native_env.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/network/NetworkManager.h"
#include "app/network/NetworkServices.h"
#include "app/network/SessionData.h"
#include "app/scenes/MainScene.h"
#include "app/utils/int64.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/module/login/LoginManager.h"
#include "app/world/module/login/LoginWnd.h"
#include "app/world/module/login/PopWnd.h"
#include "app/world/support/server_road_fixture.h"
#include "engine/platform/device.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game_server/lib/game_server.h"
#include "support/app_fixture.h"

namespace {

// Hands the shared server fixture its suite name at compile time, as a template argument.
struct SignInSuite {
    static constexpr const char* kName = "signin";
};
using SignInRoadTest = testing_support::ServerRoadTest<SignInSuite>;

// Takes the guest's way: login, the choice between binding and later, then the lobby. The checks
// cover both ends, the client's role record and the server's own account of the traffic.
TEST_F(SignInRoadTest, AGuestSignsInAtTheAuthEndpointAndEntersTheLobbyWithTheServersRecord) {
    launch();
    ASSERT_TRUE(stepUntil([&] { return choiceOffered(); }));
    EXPECT_FALSE(global().SessionData.sessionid.empty());
    // No social account is stored for a guest, which is why the window offers the choice instead
    // of going on by itself.
    EXPECT_EQ(userdata_util::get_str("facobook"), "");

    tapOn(login()->loginWnd()->laterBtn);
    ASSERT_TRUE(stepUntil([&] { return inLobby(); }));
    // A scene change may still be pending when the lobby is reported; it is applied here so that
    // the entry scene and its window are gone before the checks.
    director().applyPendingScene();
    EXPECT_EQ(int64::i64_toString10(global().role.gold), "1000000");
    EXPECT_EQ(global().role.themeids, std::vector<int>{1001});
    EXPECT_FALSE(global().popwndMgr->isOpen(WND_NAME::LOGIN_WND));  // closed with the entry scene
    // The whole list is compared, so a repeated or additional request fails the test as much as a
    // missing one.
    EXPECT_EQ(requestNames(), (std::vector<std::string>{"user_login_c2s", "user_enter_lobby_c2s"}));
    const auto records = server->control({{"command", "records"}});
    // These lists are the server's view of signatures and protocol; the dump prints the offending
    // entries when one is not empty.
    EXPECT_TRUE(records["signatureMismatches"].empty()) << records["signatureMismatches"].dump();
    EXPECT_TRUE(records["protocolFaults"].empty()) << records["protocolFaults"].dump();
}

TEST_F(SignInRoadTest, ABindingRestartsTheClientWhichThenEntersTheLobbyByItself) {
    launch();
    ASSERT_TRUE(stepUntil([&] { return choiceOffered(); }));
    // The run number is taken before the tap, since the binding restarts the client and changes
    // it.
    const std::uint64_t firstRun = run;
    tapOn(login()->loginWnd()->facebookBtn);
    // Both conditions are needed: the changed run proves the restart, and the lobby proves that
    // the new run got through without another tap.
    ASSERT_TRUE(stepUntil([&] { return run != firstRun && inLobby(); }, 20));
    EXPECT_EQ(userdata_util::get_str("facobook"), socialId);
    EXPECT_EQ(userdata_util::get_str(setting_key::fbid), socialId);
    // The second user_login_c2s belongs to the restarted client, which logs in again and then
    // enters the lobby without a second binding.
    EXPECT_EQ(requestNames(), (std::vector<std::string>{"user_login_c2s", "platform_bind_c2s", "user_login_c2s",
                                                        "user_enter_lobby_c2s"}));
    EXPECT_FALSE(logged(socialToken));
}

TEST_F(SignInRoadTest, AConflictShowsTheOtherArchiveAndLoadingItRestartsIntoThatArchive) {
    // The level and gold set here are followed through the whole test: first as text in the
    // conflict window, then as the role record after the restart.
    misbehave({{"kind", "bind-conflict"}, {"archive", {{"lv", 27}, {"gold", 98765432}}}});
    launch();
    ASSERT_TRUE(stepUntil([&] { return choiceOffered(); }));
    login()->startBindPlat();
    ASSERT_TRUE(stepUntil([&] { return login()->popWnd() != nullptr; }));
    auto wnd = login()->popWnd();
    // Looks the label up by name at any depth of the layout and reads it as a text widget.
    auto text = [&](const char* name) {
        return std::dynamic_pointer_cast<engine::ui::Text>(wnd->csb->findChildRecursive(name))->getString();
    };
    EXPECT_EQ(text("Text_lv"), "lv: 27");
    EXPECT_EQ(text("Text_coin"), "gold: 98765432");

    const std::uint64_t firstRun = run;
    // Choosing the other archive also restarts the client, so the wait again asks for a new run as
    // well as the lobby.
    tapOn(wnd->csb->findChildRecursive("Button_load"));
    ASSERT_TRUE(stepUntil([&] { return run != firstRun && inLobby(); }, 20));
    // 27 and 98765432 now come from the lobby reply of the new run, not from the window that
    // showed them before.
    EXPECT_EQ(global().role.lv, 27);
    EXPECT_EQ(int64::i64_toString10(global().role.gold), "98765432");
}

TEST_F(SignInRoadTest, RefusedLoginAndRefusedBindingLeaveTheScreenAsItWas) {
    misbehave(
        {{"kind", "replace"}, {"msgname", "user_login_c2s"}, {"messages", {{{"msgname", "user_login_failed_s2c"}}}}});
    launch();
    // The predicate is never true, so this simply runs to its limit of 3 and gives the refusal
    // time to arrive. The result is ignored on purpose, as a timeout is the expected end.
    stepUntil([&] { return false; }, 3);
    auto wnd = login()->loginWnd();
    ASSERT_TRUE(wnd);
    EXPECT_FALSE(wnd->csb->isVisible());
    EXPECT_TRUE(logged("device login refused"));

    // The misbehaviour is lifted so that the same client, without a restart, can log in on its
    // second attempt.
    server->control({{"command", "clear"}});
    login()->firstLogin();
    ASSERT_TRUE(stepUntil([&] { return choiceOffered(); }));
    misbehave({{"kind", "replace"},
               {"msgname", "platform_bind_c2s"},
               {"messages", {{{"msgname", "platform_bind_failed_s2c"}}}}});
    const std::uint64_t firstRun = run;
    login()->startBindPlat();
    stepUntil([&] { return false; }, 3);
    EXPECT_TRUE(logged("binding was refused"));
    // A refused binding must not restart the client: the run number is unchanged and the choice is
    // still on screen.
    EXPECT_EQ(run, firstRun);
    EXPECT_TRUE(choiceOffered());
}

}  // namespace

#endif
