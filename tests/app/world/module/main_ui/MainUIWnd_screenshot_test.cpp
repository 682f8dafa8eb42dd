// Screenshots of the lobby screen for a person to look at: every tile state, a ring mid-way with a
// level flag out, and the unlock popup over the lobby.
#include <gtest/gtest.h>

#include "app/define/wnd_define.h"
#include "app/utils/userdata_option.h"
#include "app/world/module/main_ui/lobby_screen_fixture.h"
#include "app/world/support/fake_download.h"
#include "engine/render/sdl_renderer.h"
#include "support/screenshot.h"

namespace {

class LobbyScreenshotTest : public testing_support::LobbyScreenTest {
protected:
    void shoot(const std::string& name) {
        const engine::Size frame = director().screen().frameSize;
        engine::OffscreenTarget target(static_cast<int>(frame.width), static_cast<int>(frame.height));
        ASSERT_TRUE(target.valid());
        director().setRenderer(&target.renderer());
        director().drawFrame();
        director().setRenderer(nullptr);
        testing_support::writeScreenshot(target.renderer().readFrame(), name);
    }
};

TEST_F(LobbyScreenshotTest, EveryTileStateARingMidWayAndTheUnlockPopup) {
    director().screen().frameSize = {1366, 768};
    // Downloaded with an update; to download; locked by level; paid; coming soon (both pictures).
    themes() = {row(1001),
                row(1002),
                row(1003, 9),
                row(1004),
                row(1005, 1, 1, 500),
                row(1006, 1, 0),
                row(1007, 10, 0, 0, "gameList_comesoon.png")};
    for (int i = 0; i < 6; ++i) themes()[i].themetoppic = "gameList_theme_" + std::to_string(i + 1) + ".png";
    userdata_util::save_str(setting_key::themeVersionNew(1001), "1.0.1");
    userdata_util::save_str(setting_key::themeVersion(1001), "1.0.0");
    for (int id : {1002, 1004}) userdata_util::save_str(setting_key::themeVersionNew(id), "1.0.0");
    for (int id : {1002, 1004}) userdata_util::save_str(setting_key::themeVersion(id), "1.0.0");
    testing_support::FakeDownloads downloads;
    auto s = enter();
    ASSERT_TRUE(s);
    run(0.2);
    shoot("LobbyScreen_tiles_left");

    s->list()->jumpToRight();
    run(0.2);
    shoot("LobbyScreen_tiles_right");

    s->list()->jumpToLeft();
    tapTile(*s, 1004);
    tapTile(*s, 1003);
    ASSERT_TRUE(downloads.last());
    downloads.last()->report(DownloadEvent::progress(42));
    s->list()->setInnerContainerPosition({-400, 0});
    run(0.4);
    shoot("LobbyScreen_ring_and_level_flag");

    global().role.lv = 9;
    popwnd().open(WND_NAME::UNLOCKNEWTHEME, {std::function<void()>()});
    run(0.3);
    shoot("UnlockNewTheme_popup");
}

// The lobby's shades, flipped lines and stretched strips drawn from copies made ahead show the
// pixels SDL draws when it makes every copy afresh.
TEST_F(LobbyScreenshotTest, CopiesMadeAheadDrawTheLobbyUnchanged) {
    for (const engine::Size frame : {engine::Size{2048, 1536}, engine::Size{1366, 768}}) {
        director().screen().frameSize = frame;
        themes() = {row(1001), row(1002), row(1003, 9), row(1004)};
        auto s = enter();
        ASSERT_TRUE(s);
        run(0.2);
        engine::OffscreenTarget target(static_cast<int>(frame.width), static_cast<int>(frame.height));
        ASSERT_TRUE(target.valid());
        director().setRenderer(&target.renderer());
        target.renderer().setSdlOnly(true);
        director().drawFrame();
        const engine::FrameImage bySdl = target.renderer().readFrame();
        target.renderer().setSdlOnly(false);
        for (int i = 0; i < 3; ++i) {
            director().drawFrame();
            EXPECT_TRUE(target.renderer().readFrame().rgb == bySdl.rgb) << frame.width << "x" << frame.height;
        }
        EXPECT_GT(target.renderer().preparedCopyCount(), 0u);
        director().setRenderer(nullptr);
    }
}

}  // namespace
