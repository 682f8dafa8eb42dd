/*
 * Drives the loading screen through both of its trips, lobby to machine and back, and checks what
 * it leaves behind in scenes, settings and search paths. A trip starts with enterLoadingScene; the
 * wnd_name in its parameters is the window being left, so MAINUI_WND leads to a machine and
 * GAME_WND to the lobby. On the machine trip a newer package is downloaded first, then the sheets
 * load frame by frame, and the scene changes once they are in and a second has been stepped.
 * Downloads are scripted: a test reports progress, success or failure by hand between frames. The
 * last test works a PreLoadManager alone, without any scene.
 */
#include "app/world/module/loading/LoadingManager.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/scenes/GameScene.h"
#include "app/scenes/LoadingScene.h"
#include "app/scenes/MainScene.h"
#include "app/utils/userdata_option.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/loading/LoadingWnd.h"
#include "app/world/module/loading/PreLoadManager.h"
#include "app/world/support/fake_download.h"
#include "app/world/support/windows_fixture.h"
#include "engine/platform/plist.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/ui/widgets.h"

namespace {

namespace fs = std::filesystem;

class LoadingScreenTest : public testing_support::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        runLobby();
        // The lobby's own start has already recorded calls, so they are dropped and count() sees
        // just those of the test.
        scenes.calls.clear();
    }

    static SceneParams toMachine(std::optional<int> tag) {
        SceneParams params;
        params.wnd_name = std::string(WND_NAME::MAINUI_WND);
        params.tag = tag;
        return params;
    }

    // A machine package installed in the writable folder, with its table and its two sheets.
    fs::path installPackage(int machine) {
        fs::path res = writable / "deploy/themes" / std::to_string(machine) / "res";
        fs::create_directories(res / "data");
        std::ofstream(res / "data/game_theme_line.json") << "[]";
        // Both sheets borrow an existing image, since the tests look up frame names and never the
        // picture.
        const fs::path texture = fs::path(LUMATIDE_TEST_GENERATED_ASSET_DIR) / "ui/csdResources/common/common.png";
        for (const char* sheet : {"game_theme", "paytable"}) {
            fs::path folder = res / "ui/csdResources" / sheet;
            fs::create_directories(folder);
            fs::copy_file(texture, folder / (std::string(sheet) + ".png"), fs::copy_options::overwrite_existing);
            nlohmann::json frame = {{"frame", "{{0,0},{6,64}}"},
                                    {"offset", "{0,0}"},
                                    {"rotated", false},
                                    {"sourceColorRect", "{{0,0},{6,64}}"},
                                    {"sourceSize", "{6,64}"}};
            // The frame name carries the machine and the sheet, such as m1002_paytable.png, so a
            // test can tell whose sheet was loaded.
            nlohmann::json plist = {
                {"frames", {{"m" + std::to_string(machine) + "_" + sheet + ".png", frame}}},
                {"metadata", {{"format", 2}, {"textureFileName", std::string(sheet) + ".png"}, {"size", "{6,64}"}}}};
            std::ofstream(folder / (std::string(sheet) + ".plist")) << engine::writePlist(plist);
        }
        // Files were just written behind the engine's back, so earlier cached lookups are dropped
        // before anything asks for them.
        engine::FileUtils::instance().purgeCachedEntries();
        return res;
    }

    std::shared_ptr<LoadingWnd> loadingWnd() { return global().loadingMgr->window(); }
    // Cuts off the fraction, and works on the machine trip only: the lobby trip has no
    // game_load_bar.
    int barPercent() { return static_cast<int>(loadingWnd()->game_load_bar->getPercent()); }
    bool inScene(const char* name) { return director().getRunningScene()->getName() == name; }
    int count(const std::string& call) {
        return static_cast<int>(std::count(scenes.calls.begin(), scenes.calls.end(), call));
    }
    // Enters the loading scene toward a machine and lets the engine switch to it.
    void enterMachine(std::optional<int> tag) {
        sceneMgr().enterLoadingScene(toMachine(tag));
        director().stepFrames(1);
    }

    testing_support::FakeDownloads downloads;
};

// The installed package has no newer version on record, so loading starts at once and no
// downloader is made. The test then separates the two conditions for leaving: all sheets loaded,
// and one second stepped.
TEST_F(LoadingScreenTest, WithoutANewerPackageTheSheetsLoadOnePerFrameAndTheGameWaitsForOneSecond) {
    installPackage(1002);
    enterMachine(1002);
    ASSERT_TRUE(inScene("LoadingScene"));
    EXPECT_TRUE(downloads.made.empty());
    EXPECT_TRUE(loadingWnd()->startLoad);
    EXPECT_TRUE(global().loadingMgr->isTimerRunning());

    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        director().stepFrames(1);
        // Notes changes only, so frames in which the bar stands still add nothing.
        if (seen.empty() || seen.back() != barPercent()) seen.push_back(barPercent());
    }
    // Each frame's job may see the percentage before or after that frame's sheet.
    EXPECT_EQ(seen.back(), 100);
    // Steps in multiples of 25 fit a queue of four sheets, each worth a quarter of the bar. A
    // multiple is accepted because two sheets may show up between two readings.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ((seen[i] - seen[i - 1]) % 25, 0);
    EXPECT_TRUE(engine::SpriteFrameCache::instance().findSpriteFrame("m1002_game_theme.png"));
    EXPECT_TRUE(engine::SpriteFrameCache::instance().findSpriteFrame("m1002_paytable.png"));
    EXPECT_FALSE(global().preloadMgr->isLoading());

    // Loaded, but not a second of processor time yet; wall time alone does not count.
    clock.setMillis(clock.nowMillis() + 10'000);
    // Nine frames have run by now. The jump of ten seconds on the clock must not count towards the
    // wait, so the scene has to be unchanged.
    director().stepFrames(2);
    EXPECT_TRUE(inScene("LoadingScene"));
    EXPECT_EQ(barPercent(), 100);

    director().stepFrames(60);
    EXPECT_TRUE(inScene("GameScene"));
    EXPECT_EQ(count("gameMgr:startEnterGame"), 1);
    EXPECT_EQ(game->data.tag, 1002);
    EXPECT_FALSE(global().loadingMgr->isTimerRunning());
    // The trip's data outlives the loading scene and can still be read from the game scene.
    EXPECT_EQ(global().loadingMgr->data->tag, 1002);
}

// Version 7 is on offer and 6 is recorded, so the package counts as newer even though a copy is
// installed.
TEST_F(LoadingScreenTest, ANewerPackageIsDownloadedAndRecordedBeforeTheSheetsLoad) {
    installPackage(1002);
    userdata_util::save_str(setting_key::themeVersionNew(1002), "7");
    userdata_util::save_str(setting_key::themeVersion(1002), "6");
    enterMachine(1002);

    ASSERT_EQ(downloads.made.size(), 1u);
    auto* down = downloads.last();
    ASSERT_EQ(down->requests.size(), 1u);
    EXPECT_EQ(down->requests[0].kind, "theme");
    EXPECT_EQ(down->requests[0].version, "7");
    EXPECT_EQ(down->requests[0].themetag, 1002);
    EXPECT_EQ(barPercent(), LoadingWnd::kDownloadPercent);

    down->report(DownloadEvent::progress(0));
    down->report(DownloadEvent::progress(64.5));
    director().stepFrames(3);
    // Progress reports do not move the bar, not even 64.5: it stays at kDownloadPercent and no
    // sheet loads until the final report.
    EXPECT_EQ(barPercent(), LoadingWnd::kDownloadPercent);
    EXPECT_FALSE(loadingWnd()->startLoad);

    down->report(DownloadEvent::done());
    // No frame runs between the report and these checks, so recording the version, marking the
    // machine as present, starting the load and moving the search path all happen inside the
    // report itself.
    EXPECT_EQ(userdata_util::get_str(setting_key::themeVersion(1002)), "7");
    EXPECT_EQ(global().useroption->getOneThemeStateByID(1002), 1);
    EXPECT_EQ(userdata_option().getOneThemeStateByID(1002), 1);  // written to the option file
    EXPECT_TRUE(loadingWnd()->startLoad);
    EXPECT_EQ(engine::FileUtils::instance().getSearchPaths().front(), (writable / "deploy/themes/1002/res/").string());

    director().stepFrames(70);
    EXPECT_TRUE(inScene("GameScene"));
}

// Nothing is recorded for machine 1003, so the offered version 2 calls for a download.
TEST_F(LoadingScreenTest, AFailedDownloadGoesBackToTheLobbySilently) {
    userdata_util::save_str(setting_key::themeVersionNew(1003), "2");
    enterMachine(1003);
    downloads.last()->report(DownloadEvent::progress(30));
    downloads.last()->report(DownloadEvent::failed());
    downloads.last()->report(DownloadEvent::done());  // nothing after the final report counts

    // One frame lets the return trip replace the machine trip. The scene name is the same for
    // both, so the data has to tell them apart: GAME_WND and no tag mean the way back.
    director().stepFrames(1);
    ASSERT_TRUE(inScene("LoadingScene"));
    auto* scene = dynamic_cast<LoadingScene*>(director().getRunningScene().get());
    EXPECT_EQ(scene->data.wnd_name, WND_NAME::GAME_WND);
    EXPECT_FALSE(scene->data.tag.has_value());
    // The late success must leave no mark. With the version still empty and the state 0, the next
    // entry finds the same situation as this one and downloads again.
    EXPECT_EQ(userdata_util::get_str(setting_key::themeVersion(1003)), "");
    EXPECT_EQ(global().useroption->getOneThemeStateByID(1003), 0);
    EXPECT_FALSE(global().loadingMgr->isTimerRunning());

    // The return trip has its own one-second wait, and the lobby interface must be built exactly
    // once at its end.
    director().stepFrames(62);
    EXPECT_TRUE(inScene("MainScene"));
    EXPECT_EQ(count("uicenterMgr:initUI"), 1);
}

// The machine id names folders and settings keys and may come from a server notice: only a positive
// id is taken, anything else goes back to the lobby as a failed download does.
TEST_F(LoadingScreenTest, AMachineIdThatIsNotPositiveGoesBackToTheLobby) {
    // Taken before the loop, to show afterwards that no refused id put a folder in the list.
    const std::vector<std::string> pathsBefore = engine::FileUtils::instance().getSearchPaths();
    // Zero, a negative number and a missing id are the three ways to be refused. The second and
    // third attempts start while the previous return trip is still on screen.
    for (std::optional<int> tag : {std::optional<int>(0), std::optional<int>(-1002), std::optional<int>()}) {
        enterMachine(tag);
        director().stepFrames(1);
        ASSERT_TRUE(inScene("LoadingScene"));
        auto* scene = dynamic_cast<LoadingScene*>(director().getRunningScene().get());
        EXPECT_EQ(scene->data.wnd_name, WND_NAME::GAME_WND);
        EXPECT_TRUE(logged("is not a positive id"));
    }
    // A refusal comes before any work: no download is made, no path is added and no sheet is
    // queued.
    EXPECT_TRUE(downloads.made.empty());
    EXPECT_EQ(engine::FileUtils::instance().getSearchPaths(), pathsBefore);
    EXPECT_EQ(global().preloadMgr->queueLength(), 0u);
}

TEST_F(LoadingScreenTest, WithoutADownloaderANewerPackageFailsLikeADownload) {
    // Takes the factory away after the fixture has set up its fake downloads, so that the newer
    // version 9 cannot be fetched.
    DownloadPic::setFactory(nullptr);
    userdata_util::save_str(setting_key::themeVersionNew(1002), "9");
    enterMachine(1002);
    director().stepFrames(1);
    auto* scene = dynamic_cast<LoadingScene*>(director().getRunningScene().get());
    // The cast gives null when another kind of scene is running, so this stops the test before
    // data is read.
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->data.wnd_name, WND_NAME::GAME_WND);
}

TEST_F(LoadingScreenTest, TheLatestMachinesFolderComesFirstInTheSearchPaths) {
    // The search paths hold folders with a closing slash, so the expected strings need one too.
    const auto a = installPackage(1002).string() + "/";
    const auto b = installPackage(1003).string() + "/";
    auto& files = engine::FileUtils::instance();
    // Going to 1002, 1003 and 1002 again covers a folder that is already in the list: it has to
    // move back to the front.
    for (auto [machine, folder] : {std::pair{1002, a}, std::pair{1003, b}, std::pair{1002, a}}) {
        enterMachine(machine);
        // Read one frame into the trip, because the sheet names are the same for both machines and
        // the first matching folder decides whose files load.
        EXPECT_EQ(files.getSearchPaths().front(), folder);
        director().stepFrames(70);
        ASSERT_TRUE(inScene("GameScene"));
    }
    // Moving one folder to the front does not remove the other machine's folder.
    EXPECT_NE(std::find(files.getSearchPaths().begin(), files.getSearchPaths().end(), b), files.getSearchPaths().end());
}

// The lobby trip has no load bar and no loading timer; it shows the login art while the second
// passes.
TEST_F(LoadingScreenTest, TheTripToTheLobbyShowsTheEntryArtAndSwitchesAfterOneSecond) {
    SceneParams back;
    back.wnd_name = std::string(WND_NAME::GAME_WND);
    back.enterCard = true;
    sceneMgr().enterLoadingScene(back);
    director().stepFrames(1);
    auto wnd = loadingWnd();
    ASSERT_TRUE(wnd);
    ASSERT_TRUE(wnd->loginCsb);
    EXPECT_FALSE(wnd->game_load_bar);
    EXPECT_FALSE(global().loadingMgr->isTimerRunning());
    EXPECT_EQ(wnd->loadingCircle->getCurrentAnimationName(), "login_loading");
    EXPECT_EQ(wnd->loginAnimation->getCurrentAnimationName(), "login");
    EXPECT_EQ(wnd->loginAnimation->getParent()->getName(), "FX_Login");

    // Brackets the wait: after 56 frames in all the loading scene is still up, and after 66 the
    // lobby has replaced it.
    director().stepFrames(55);
    EXPECT_TRUE(inScene("LoadingScene"));
    director().stepFrames(10);
    EXPECT_TRUE(inScene("MainScene"));
    ASSERT_TRUE(std::holds_alternative<SceneParams>(uicenter->data));
    // The parameters given at the start reach the lobby interface unchanged, so enterCard survives
    // the trip.
    EXPECT_TRUE(std::get<SceneParams>(uicenter->data).enterCard);
}

// The animations are looked up by name in the shared cache, where entering the loading scene has
// put them.
TEST_F(LoadingScreenTest, TheMachineTripPlaysItsThreeCachedAnimations) {
    installPackage(1002);
    enterMachine(1002);
    auto& cache = engine::AnimationCache::instance();
    for (auto [name, frames] :
         {std::pair{"theme_load_bg", 5}, std::pair{"theme_load", 2}, std::pair{"theme_load_text", 8}}) {
        auto animation = cache.getAnimation(name);
        ASSERT_TRUE(animation) << name;
        EXPECT_EQ(animation->getFrameNames().size(), static_cast<size_t>(frames));
        // Each animation lasts half a second whatever its length, so the time per frame differs:
        // 0.1 s for five frames, 0.25 s for two and 0.0625 s for eight.
        EXPECT_FLOAT_EQ(animation->getDuration(), 0.5f);
    }
    // Frame files are numbered from 1, so index 7 is the eighth and last picture.
    EXPECT_EQ(cache.getAnimation("theme_load_text")->getFrameNames()[7], "theme_load_text_8.png");
    EXPECT_TRUE(engine::SpriteFrameCache::instance().isSpriteFramesWithFileLoaded(LoadingWnd::kAnimationSheet));
}

TEST_F(LoadingScreenTest, ThePreloaderCountsTheShareOfTheLastStartedQueue) {
    PreLoadManager preload;                // driven by hand here
    EXPECT_EQ(preload.getPercent(), 100);  // nothing ever queued
    // Adding only queues. The share is measured from startLoader, and each onUpdate then takes one
    // sheet off the queue.
    for (int i = 0; i < 4; ++i) preload.addPreLoadByFile("sheet" + std::to_string(i) + ".plist");
    EXPECT_EQ(preload.getPercent(), 100);  // not started yet
    preload.startLoader();
    std::vector<int> percents{preload.getPercent()};
    for (int i = 0; i < 4; ++i) {
        preload.onUpdate();
        percents.push_back(preload.getPercent());
    }
    EXPECT_EQ(percents, (std::vector<int>{0, 25, 50, 75, 100}));
    // An update on an empty queue changes nothing, so the percentage stays at 100.
    preload.onUpdate();
    EXPECT_EQ(preload.getPercent(), 100);

    // The same name three times counts as three sheets. The new start also forgets the earlier
    // four: one of three gives 33, where a running total would give five of seven, 71.
    for (int i = 0; i < 3; ++i) preload.addPreLoadByFile("more.plist");
    preload.startLoader();
    preload.onUpdate();
    EXPECT_EQ(preload.getPercent(), 33);  // one of three loaded
}

}  // namespace
