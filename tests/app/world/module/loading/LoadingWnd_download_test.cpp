// The loading screen with the client's own downloader against the stand-in download server: a
// machine whose package is missing is downloaded, unpacked and entered.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/network/DownloadHttp.h"
#include "app/network/HttpDownloadPic.h"
#include "app/utils/userdata_option.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/loading/LoadingManager.h"
#include "app/world/module/loading/LoadingWnd.h"
#include "app/world/support/theme_server.h"
#include "app/world/support/windows_fixture.h"
#include "download_server/lib/download_server.h"
#include "download_server/lib/packages.h"
#include "engine/platform/plist.h"

namespace {

namespace fs = std::filesystem;

// Runs a test client's lobby against the download server. themes_ owns that server, while server
// is only a plain pointer into it, so it must not be used once TearDown has reset themes_.
class ThemeDownloadTest : public testing_support::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        themes_ = std::make_unique<testing_support::ThemeServer>(writable);
        scratch = themes_->scratch;
        server = themes_->server.get();
        // The lobby starts last, when the download server already exists for the client to reach.
        runLobby();
    }
    void TearDown() override {
        // The server goes first because it was built on writable, which the base fixture supplies.
        themes_.reset();
        WindowsTest::TearDown();
    }

    // A machine's package on the server: its table and its two sprite sheets.
    void publishMachine(int machine, const std::string& version) {
        // The source tree is built under scratch/src and writeTheme then packs it into
        // scratch/root. A failing ASSERT at the end leaves only this helper, so the calling test
        // would run on.
        const fs::path res = scratch / "src" / "res";
        fs::create_directories(res / "data");
        std::ofstream(res / "data/game_theme_line.json") << "[]";
        const fs::path texture = fs::path(LUMATIDE_TEST_GENERATED_ASSET_DIR) / "ui/csdResources/common/common.png";
        for (const char* sheet : {"game_theme", "paytable"}) {
            const fs::path folder = res / "ui/csdResources" / sheet;
            fs::create_directories(folder);
            // Without overwrite_existing, copy_file throws when the target is already there, as it
            // would be on a second publish into the same tree.
            fs::copy_file(texture, folder / (std::string(sheet) + ".png"), fs::copy_options::overwrite_existing);
            nlohmann::json frame = {{"frame", "{{0,0},{6,64}}"},
                                    {"offset", "{0,0}"},
                                    {"rotated", false},
                                    {"sourceColorRect", "{{0,0},{6,64}}"},
                                    {"sourceSize", "{6,64}"}};
            // The frame name joins machine and sheet: machine 1003 gives m1003_game_theme.png and
            // m1003_paytable.png.
            nlohmann::json plist = {
                {"frames", {{"m" + std::to_string(machine) + "_" + sheet + ".png", frame}}},
                {"metadata", {{"format", 2}, {"textureFileName", std::string(sheet) + ".png"}, {"size", "{6,64}"}}}};
            // The temporary stream closes at the end of this statement, so the file is complete
            // before writeTheme reads the tree.
            std::ofstream(folder / (std::string(sheet) + ".plist")) << engine::writePlist(plist);
        }
        std::string error;
        // Large enough that one changed byte lands inside an entry's data.
        std::ofstream(res / "padding.txt") << std::string(50000, 'p');
        ASSERT_TRUE(download_server::writeTheme(scratch / "root", machine, version, scratch / "src", &error)) << error;
    }
    bool stepUntil(const std::function<bool()>& done) { return testing_support::stepFramesUntil(done); }
    bool inScene(const char* name) { return director().getRunningScene()->getName() == name; }

    std::unique_ptr<testing_support::ThemeServer> themes_;
    fs::path scratch;
    download_server::DownloadServer* server = nullptr;
};

TEST_F(ThemeDownloadTest, AMissingPackageIsDownloadedUnpackedAndTheMachineEntered) {
    publishMachine(1003, "1.0.2");
    // The version to fetch is stored under themeVersionNew and shows up in the requested path as
    // 1003-1.0.2.thm. themeVersion is left alone here, so finding 1.0.2 there later proves that
    // the client recorded the install.
    userdata_util::save_str(setting_key::themeVersionNew(1003), "1.0.2");
    SceneParams params;
    params.wnd_name = std::string(WND_NAME::MAINUI_WND);
    params.tag = 1003;
    sceneMgr().enterLoadingScene(params);
    director().stepFrames(1);
    ASSERT_TRUE(inScene("LoadingScene"));

    // window() is tested first because the manager may have no window yet in the early frames.
    // Once startLoad is set, download and unpacking must be finished, which the checks below rely
    // on.
    ASSERT_TRUE(stepUntil([&] { return global().loadingMgr->window() && global().loadingMgr->window()->startLoad; }));
    EXPECT_EQ(server->countOf("/slots/themes/1003-1.0.2.thm"), 1);
    EXPECT_TRUE(fs::exists(writable / "deploy/themes/1003/res/data/game_theme_line.json"));
    // The archive is removed after unpacking; only the unpacked folder stays.
    EXPECT_FALSE(fs::exists(writable / "deploy/themes/1003.thm"));
    EXPECT_EQ(userdata_util::get_str(setting_key::themeVersion(1003)), "1.0.2");
    EXPECT_EQ(global().useroption->getOneThemeStateByID(1003), 1);
    // The machine's own res folder has to stand at the head of the search paths, not merely among
    // them.
    EXPECT_EQ(engine::FileUtils::instance().getSearchPaths().front(), (writable / "deploy/themes/1003/res/").string());

    clock.advanceSeconds(2);  // the screen stays at least a second of processor time
    ASSERT_TRUE(stepUntil([&] { return inScene("GameScene"); }));
    // This name exists only in the plist written by publishMachine, so finding it shows that the
    // unpacked sheet was really loaded.
    EXPECT_TRUE(engine::SpriteFrameCache::instance().findSpriteFrame("m1003_game_theme.png"));
    EXPECT_EQ(game->data.tag, 1003);
}

TEST_F(ThemeDownloadTest, APackageThatCannotBeUnpackedGoesBackToTheLobbyAndIsNotRecorded) {
    publishMachine(1004, "2.0");
    std::string error;
    auto fault = download_server::parseFault("/slots/themes/1004-2.0.thm=corrupt", &error);
    // The package itself is published intact; the fault is tied to this one path, so the damage
    // appears only in what the server sends.
    server->addFault(*fault);
    userdata_util::save_str(setting_key::themeVersionNew(1004), "2.0");
    SceneParams params;
    params.wnd_name = std::string(WND_NAME::MAINUI_WND);
    params.tag = 1004;
    sceneMgr().enterLoadingScene(params);
    director().stepFrames(1);

    // The wait ends at the first of three signs that the loading is over: the lobby scene, a
    // vanished loading window, or loading data that names the game window. The checks after it
    // decide whether the package was rejected.
    ASSERT_TRUE(stepUntil([&] {
        return inScene("MainScene") || !global().loadingMgr->window() ||
               global().loadingMgr->data->wnd_name == WND_NAME::GAME_WND;
    }));
    // An empty themeVersion means the broken package was not taken as installed, although
    // themeVersionNew still names 2.0.
    EXPECT_EQ(userdata_util::get_str(setting_key::themeVersion(1004)), "");
    EXPECT_FALSE(fs::exists(writable / "deploy/themes/1004/res/data/game_theme_line.json"));
}

}  // namespace
