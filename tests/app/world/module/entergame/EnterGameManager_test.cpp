/*
 * Starts the client against a local download server and steps its frames from the entry window
 * through the update check to the login. The server's files and faults are arranged before
 * launch(), since they decide which way the check goes. The enter state moves from Update over
 * Updating and UpdateFinish to LogIn, and a recording login window counts how often it is opened.
 * An installed patch begins a new run, after which the recording window has to be installed again
 * before the frames go on. The requests seen by the server show what the check asked for and in
 * what order.
 */
#include "app/world/module/entergame/EnterGameManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/GameStart.h"
#include "app/define/wnd_define.h"
#include "app/network/support/download_fixture.h"
#include "app/update/update.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/dialog/DialogManager.h"
#include "app/world/module/entergame/EnterGameWnd.h"
#include "app/world/support/windows_fixture.h"
#include "engine/platform/device.h"
#include "engine/skeleton/skeleton_animation.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The whole client started against the stand-in download server, with a recording login window.
class EnterGameTest : public testing_support::DownloadsTest {
protected:
    void SetUp() override {
        DownloadsTest::SetUp();
        auto& files = engine::FileUtils::instance();
        files.setDefaultResourceRootPath(LUMATIDE_TEST_ASSET_DIR);
        files.setSearchPaths({"", LUMATIDE_TEST_GENERATED_ASSET_DIR});
        // The published versions agree with the client's own package (1.0.0, patch 1).
        download_server::writeSample(serverRoot, "1.0.0", 1, {{1001, "1.0.0"}, {1003, "1.0.2"}}, nullptr);
    }
    void TearDown() override {
        feature.reset();
        DownloadsTest::TearDown();
    }

    // Starts the client; it shows the entry scene at the next frame.
    void launch(const std::vector<std::string>& overrides = {}) {
        AppConfig config = testConfig();
        const std::string base = server->baseUrl() + "/slots/";
        config.applyOverride("config_common.CONFIG_VERSION_URL=" + base + "versions/");
        config.applyOverride("config_common.CONFIG_PATCHES_URL=" + base + "patches/");
        config.applyOverride("config_common.CONFIG_THEME_VERSION_URL=" + base + "themes/");
        // The test's own settings come after the server addresses and before GameStart::launch()
        // takes the config.
        for (const auto& o : overrides) config.applyOverride(o);
        GameStart::launch(config);
        installLogin();
    }
    // The sign-in is not what is tested here: the login window only counts its openings.
    void installLogin() {
        // A fresh recorder starts counting at zero, so a test that launches several times can wait
        // for loginOpens() to be 1 after each launch.
        feature = std::make_unique<testing_support::TestFeature>();
        feature->add(WND_NAME::LOGIN_WND, WND_LAYER);
        // Remembers the run this recorder belongs to; a different global run number later means
        // that the client has restarted.
        run = global().runNumber();
    }
    int loginOpens() { return (*feature)[WND_NAME::LOGIN_WND].opens; }

    // Looks the manager up again at each call, so after a restart it gives the new run's manager.
    // The cast to a reference throws if the global holds another type.
    EnterGameManager& manager() { return dynamic_cast<EnterGameManager&>(*global().entergameMgr); }
    std::optional<EnterGameState> state() { return manager().m_enterstate; }
    std::shared_ptr<EnterGameWnd> wnd() { return manager().window(); }

    // The newest modal dialog's button of that name, tapped.
    bool tapDialogButton(const char* name) {
        // The loop does not stop at the first match, so the last dialog among the scene's children
        // wins, which is the newest. A missing dialog or button gives false, so the caller's
        // ASSERT_TRUE reports it instead of a crash.
        auto scene = director().getRunningScene();
        engine::NodePtr dialog;
        for (const auto& child : scene->getChildren())
            if (child->getTag() == DialogManager::CONSTDIALOGNAME) dialog = child;
        if (!dialog) return false;
        auto button = dialog->findChildRecursive(name);
        if (!button) return false;
        const engine::Rect box = button->getWorldBoundingBox();
        // Goes through the event dispatcher at the middle of the button, so the touch takes the
        // same way as a player's tap and the button's own handler runs.
        director().eventDispatcher().tap({box.midX(), box.midY()});
        return true;
    }
    // Searches every open dialog for the button, whereas tapDialogButton() looks in the newest one
    // alone.
    bool dialogShown(const char* button) {
        for (const auto& child : director().getRunningScene()->getChildren())
            if (child->getTag() == DialogManager::CONSTDIALOGNAME && child->findChildRecursive(button)) return true;
        return false;
    }
    // Keeps the order and the repeats of the requests, so comparing the whole list also catches an
    // extra or misplaced request.
    std::vector<std::string> servedPaths() const {
        std::vector<std::string> paths;
        for (const auto& s : server->served()) paths.push_back(s.path);
        return paths;
    }

    std::unique_ptr<testing_support::TestFeature> feature;
    std::uint64_t run = 0;
};

TEST_F(EnterGameTest, WithTheSwitchOffTheLoginOpensTwoFramesAfterTheWindowWithoutARequest) {
    launch({"config_common.NEED_UPDATE=false"});
    // Stops at the frame in which the window appears, so the single steps below can be counted
    // from there.
    ASSERT_TRUE(stepUntil([&] { return wnd() != nullptr; }));
    EXPECT_EQ(state(), EnterGameState_Update);
    EXPECT_EQ(director().getRunningScene()->getName(), "EnterScene");

    // The first frame finds the check switched off and moves the state to UpdateFinish; the login
    // opens in the second one, when that state is handled.
    director().stepFrames(1);
    EXPECT_EQ(state(), EnterGameState_UpdateFinish);
    EXPECT_EQ(loginOpens(), 0);
    director().stepFrames(1);
    EXPECT_EQ(state(), EnterGameState_LogIn);
    EXPECT_EQ(loginOpens(), 1);
    EXPECT_FALSE(manager().isTimerRunning());
    EXPECT_TRUE(server->served().empty());
}

TEST_F(EnterGameTest, TheCheckRunsOnceAndTheLoginOpensTheFrameAfterItsEnd) {
    launch();
    ASSERT_TRUE(stepUntil([&] { return wnd() != nullptr; }));
    EXPECT_TRUE(wnd()->loadingAnim);
    director().stepFrames(1);
    EXPECT_EQ(state(), EnterGameState_Updating);
    // The check turns its own switch off when it starts. The default of true makes the expectation
    // fail if the setting were merely missing.
    EXPECT_FALSE(global().config.getBool("NEED_UPDATE", true));

    ASSERT_TRUE(stepUntil([&] { return state() == EnterGameState_UpdateFinish; }));
    EXPECT_EQ(loginOpens(), 0) << "not at once";
    EXPECT_TRUE(wnd()->loadingAnim);
    // The published version and patch match the client's, so two requests are enough: the version
    // control file and the theme list of patch 1.
    EXPECT_EQ(servedPaths(), (Strings{"/slots/versions/version_ctrl", "/slots/themes/1.themes"}));

    director().stepFrames(1);
    EXPECT_EQ(loginOpens(), 1);
    EXPECT_EQ(state(), EnterGameState_LogIn);
    EXPECT_FALSE(wnd()->loadingAnim);
    // The login animation takes the place of the loading animation in the same frame that opens
    // the login.
    EXPECT_EQ(wnd()->FX_Login->getChildren().size(), 1u);
    EXPECT_EQ(wnd()->loginAnim->getCurrentAnimationName(), "login");
    EXPECT_FALSE(manager().isTimerRunning());
    // The texts only reach the log.
    EXPECT_TRUE(logged("VERSIONUP_MSG_DOWN_VERSION_FILE"));
    EXPECT_TRUE(logged("VERSIONUP_MSG_VERSIONUP_FINISH"));

    // Further frames must neither open the login a second time nor send another request.
    director().stepFrames(5);
    EXPECT_EQ(loginOpens(), 1);
    EXPECT_EQ(server->served().size(), 2u);
}

TEST_F(EnterGameTest, BothButtonsOfTheNewVersionDialogContinueTheCheckAndOnlyGoOpensTheStore) {
    for (const char* button : {"Button_play", "Button_go"}) {
        SCOPED_TRACE(button);
        // The request list is compared as a whole further down, so what the first pass left must
        // go.
        server->clearServed();
        // The server offers 1.1.0 while the client is at 1.0.0, which is what brings up the
        // new-version dialog.
        download_server::writeVersionControl(serverRoot, download_server::versionControl("1.1.0", 5), nullptr);
        launch();
        // The platform name becomes part of a request path (versions/android/1.0.0), so it is set
        // before the first frames run.
        engine::Device::instance().setPlatformName("android");
        ASSERT_TRUE(stepUntil([&] { return dialogShown("Button_go"); }));
        EXPECT_EQ(state(), EnterGameState_Updating);
        // Gives the check time to send its next request, so a count that stays at 1 shows that it
        // really waits.
        stepFor(0.05);
        EXPECT_EQ(server->served().size(), 1u) << "the check waits for the player";

        ASSERT_TRUE(tapDialogButton(button));
        ASSERT_TRUE(stepUntil([&] { return loginOpens() == 1; }));
        // The list is the same for both buttons. The theme list asked for is number 1, although
        // the control file was written with 5.
        EXPECT_EQ(servedPaths(),
                  (Strings{"/slots/versions/version_ctrl", "/slots/versions/android/1.0.0", "/slots/themes/1.themes"}));
        const auto& urls = engine::Device::instance().openedUrls();
        if (std::string(button) == "Button_go") {
            ASSERT_EQ(urls.size(), 1u);
            EXPECT_EQ(urls[0], global().config.getString("CONFIG_GOOGLE_URL"));
        } else {
            EXPECT_TRUE(urls.empty());
        }
        download_http::useLayer(nullptr);
        // The device is one shared instance, so the platform name and the opened addresses would
        // otherwise reach into the next pass.
        engine::Device::instance().reset();
    }
}

TEST_F(EnterGameTest, TwentyFailedFirstRequestsAskForARetryWhichStartsTheCheckAgain) {
    // The first 20 requests are answered with status 500 and the 21st goes through.
    addFault("/slots/versions/version_ctrl=500:20");
    launch();
    ASSERT_TRUE(stepUntil([&] { return dialogShown("Button_conn"); }));
    EXPECT_EQ(state(), EnterGameState_Updating);
    EXPECT_TRUE(wnd()->loadingAnim) << "the screen waits with the loading animation";
    EXPECT_EQ(server->countOf("/slots/versions/version_ctrl"), 20);
    EXPECT_EQ(loginOpens(), 0);

    // The retry starts the check again within the same window, so the state stays Updating and the
    // loading goes on until the login.
    ASSERT_TRUE(tapDialogButton("Button_conn"));
    EXPECT_EQ(state(), EnterGameState_Updating);
    ASSERT_TRUE(stepUntil([&] { return loginOpens() == 1; }));
    // The 20 failed requests and the one that succeeded after the retry.
    EXPECT_EQ(server->countOf("/slots/versions/version_ctrl"), 21);
}

TEST_F(EnterGameTest, AnInstalledPatchRestartsTheClientWhichThenGoesOnToTheLogin) {
    // Same version but patch 2, while the client is at patch 1: this leads to a patch download and
    // not to the new-version dialog.
    download_server::writeVersionControl(serverRoot, download_server::versionControl("1.0.0", 2), nullptr);
    download_server::writeThemeList(serverRoot, 2, {{1003, "1.0.3"}}, nullptr);
    download_server::writePatch(serverRoot, 2, folderWith("p2", {{"res/ui/Login/enter_logo.png", "patched"}}), nullptr);
    launch();
    const std::uint64_t firstRun = run;
    // The restart shows as a new run number; the login of the first run must not have opened by
    // then.
    ASSERT_TRUE(stepUntil([&] { return global().runNumber() != firstRun; }));
    EXPECT_EQ(loginOpens(), 0) << "the old run never reached its login";
    // The restart began a new run, so the recording login is set up again before its frames reach
    // the login. The check above had to read the old recorder first.
    installLogin();
    EXPECT_EQ(userdata_util::get_int(USERDATA_KEY_STR_LOCAL_SMALL_VERSION), 2);
    EXPECT_EQ(userdata_util::get_str(setting_key::themeVersionNew(1003)), "1.0.3");
    // The assets hold a logo of the same name, so this path shows that the patched file is found
    // before the packaged one.
    EXPECT_EQ(engine::FileUtils::instance().fullPathForFilename("ui/Login/enter_logo.png"),
              (writable / "deploy/patches/res/ui/Login/enter_logo.png").string());

    // The next run finds itself up to date.
    ASSERT_TRUE(stepUntil([&] { return loginOpens() == 1; }));
    // Each of the two runs checked the version once, but the patch was downloaded in the first one
    // alone.
    EXPECT_EQ(server->countOf("/slots/versions/version_ctrl"), 2);
    EXPECT_EQ(server->countOf("/slots/patches/2.pch"), 1);
}

TEST_F(EnterGameTest, TheScreenGoesOnToTheLoginWheneverTheCheckStopsWithoutAWayOn) {
    // A stop of the check and the server set-up that causes it; arrange runs after the common
    // files are written, so it can overwrite them.
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases = {
        {"patch download fails its digest",
         [&] {
             download_server::writeVersionControl(serverRoot, download_server::versionControl("1.0.0", 2), nullptr);
             download_server::writePatch(serverRoot, 2, folderWith("p2", {{"res/a.txt", "x"}}), nullptr);
             addFault("/slots/patches/2.pch=corrupt");
         }},
        {"twentieth failure at the theme list", [&] { addFault("/slots/themes/1.themes=404"); }},
        {"failures at the version file, then the theme list failing",
         [&] {
             addFault("/slots/versions/version_ctrl=500:5");
             addFault("/slots/themes/1.themes=500");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Faults and files of the case before are replaced first, then the case adds its own. In
        // the other order the sample would wipe out the patch 2 that the first case publishes.
        server->clearFaults();
        download_server::writeSample(serverRoot, "1.0.0", 1, {{1001, "1.0.0"}}, nullptr);
        c.arrange();
        launch();
        ASSERT_TRUE(stepUntil([&] { return loginOpens() == 1; }));
        EXPECT_FALSE(GameStart::isRestarting());
        // A failed check must leave the stored patch number alone: after the corrupt download it
        // is still 1, not 2, so a later start can try again.
        EXPECT_EQ(userdata_util::get_int(USERDATA_KEY_STR_LOCAL_SMALL_VERSION), 1);
        download_http::useLayer(nullptr);
    }

    // A request failure without an error code (the HTTP client gives none on its own).
    launch({"config_common.NEED_UPDATE=false"});
    ASSERT_TRUE(stepUntil([&] { return wnd() != nullptr; }));
    // With the switch off no check is running, so the state is set by hand and the event is the
    // only thing that can move it on. Its empty payload carries no error code.
    manager().m_enterstate = EnterGameState_Updating;
    manager().update_callback({std::string(EVENT_DOWNLOAD_REMOTE_VERSION_FAILD), {}});
    EXPECT_TRUE(logged("VERSIONUP_MSG_DOWN_VER_FILE_ERROR"));
    director().stepFrames(1);
    EXPECT_EQ(loginOpens(), 1);
}

TEST_F(EnterGameTest, AfterALoginOnFailuresTheCheckRetriesBehindItAndItsLateEventsStillAct) {
    // Two dropped connections and 17 answers with status 500 make 19 failures, one short of the
    // twenty that ask for a retry, so the 20th request succeeds. Status 500 alone keeps the login
    // closed, as the retry test shows; the dropped connections let it open.
    addFault("/slots/versions/version_ctrl=drop:2");
    addFault("/slots/versions/version_ctrl=500:17");
    download_server::writeVersionControl(serverRoot, download_server::versionControl("1.1.0", 1), nullptr);
    launch();
    ASSERT_TRUE(stepUntil([&] { return loginOpens() == 1; }));
    EXPECT_FALSE(manager().isTimerRunning());

    // The retries go on and, once one succeeds, the new-version dialog opens over the login.
    ASSERT_TRUE(stepUntil([&] { return dialogShown("Button_go"); }));
    EXPECT_EQ(server->countOf("/slots/versions/version_ctrl"), 20);
    EXPECT_EQ(loginOpens(), 1);

    // An event that only moves the state changes nothing once the login is open.
    manager().update_callback({std::string(EVENT_ALREADY_NEW_VERSION), {}});
    director().stepFrames(3);
    EXPECT_EQ(loginOpens(), 1);
    EXPECT_FALSE(manager().isTimerRunning());

    // A late restart event restarts wherever the player is.
    manager().update_callback({std::string(EVENT_UPDATE_FINISHED), {}});
    // Unlike the event before, this one does not depend on the enter state, so the restart happens
    // with the login already open.
    EXPECT_TRUE(GameStart::isRestarting());
}

}  // namespace
