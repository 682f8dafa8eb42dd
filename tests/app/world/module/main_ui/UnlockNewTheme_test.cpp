/*
 * Runs the unlock popup under the lobby controller and checks which machine it picks, when it goes
 * away and where its play button leads. The fixture fills the theme table, opens the popup through
 * the window manager with a counting callback, and finds it again through the controller. A popup
 * that ends raises the count by one, so the tests read it as proof of a single close. The last
 * test follows the choice from a machine through the loading scene into the lobby, where a
 * finished download leads to the enter message.
 */
#include "app/world/module/main_ui/UnlockNewTheme.h"

#include <functional>

#include <gtest/gtest.h>

#include "app/define/layer_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/userdata_option.h"
#include "app/world/module/main_ui/lobby_screen_fixture.h"
#include "app/world/support/fake_download.h"
#include "engine/render/color_layer.h"
#include "engine/render/sprite.h"

namespace {

class UnlockTest : public testing_support::LobbyScreenTest {
protected:
    void SetUp() override {
        LobbyScreenTest::SetUp();
        themes() = {row(1001), row(1002), row(1003, 2), row(1004, 5)};
        // 1003 and 1004 get pictures of their own, so the picture alone can show that 1003 was
        // chosen and not a row with the default one.
        themes()[2].themetoppic = "gameList_theme_3.png";
        themes()[3].themetoppic = "gameList_theme_4.png";
    }
    // Opens the popup in a scene with a message layer, as the machine window does.
    std::shared_ptr<UnlockNewTheme> open(std::optional<int> themeID = std::nullopt) {
        // The callback comes first and the machine id second, and the id is left out when there is
        // none, which leaves the choice to the level rule.
        WndArgs args{std::function<void()>([this] { ++callbacks; })};
        if (themeID) args.push_back(*themeID);
        popwnd().open(WND_NAME::UNLOCKNEWTHEME, args);
        return popup();
    }
    std::shared_ptr<UnlockNewTheme> popup() {
        return std::dynamic_pointer_cast<UnlockNewTheme>(controller->unlockPopup());
    }
    static std::string picture(UnlockNewTheme& p) {
        auto sprite = std::dynamic_pointer_cast<engine::Sprite>(p.csb->findChildRecursive("Sprite_theme"));
        return sprite ? sprite->spriteFrameName() : "";
    }
    int callbacks = 0;
};

TEST_F(UnlockTest, TheMachineShownIsTheOneFoundThenTheLevelRuleThenTheFirstRow) {
    struct Case {
        const char* what;
        int level;
        std::optional<int> themeID;
        int shown;
    };
    // At level 10 the search passes 1001 (level 1) and 1002 (level 10 but opening 0) and stops at
    // 1003, although that one costs 900. No row has level 11, so that case falls back to 1001.
    // 1005 unlocks at 7, so just its id can bring it up.
    themes() = {row(1001), row(1002, 10, 0), row(1003, 10, 1, 900), row(1004, 10), row(1005, 7)};
    const Case cases[] = {
        {"the first opened machine of the level, paid or not", 10, std::nullopt, 1003},
        {"none at the level: the first row", 11, std::nullopt, 1001},
        {"the machine the unlock check found", 11, 1005, 1005},
        {"an id the table lacks: the level rule", 10, 4242, 1003},
    };
    runLobby();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        global().role.lv = c.level;
        auto p = open(c.themeID);
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->lock_theme);
        EXPECT_EQ(p->lock_theme->themeID, c.shown);
        EXPECT_EQ(p->getParent(), layer(MSG_LAYER).get());
        EXPECT_EQ(p->bg_layer->getFillAlpha(), 205);
        EXPECT_TRUE(p->bg_layer->isTouchBlocking());
        EXPECT_EQ(open(4242), p);  // a second open makes no second popup and keeps the choice
        EXPECT_EQ(p->lock_theme->themeID, c.shown);
        popwnd().hide(WND_NAME::UNLOCKNEWTHEME);
        EXPECT_FALSE(popup());
    }
    // Eight opens give four callbacks: the repeated open in each case is dropped together with its
    // callback.
    EXPECT_EQ(callbacks, 4);
    EXPECT_TRUE(logged("4242 is not in the theme table"));
}

TEST_F(UnlockTest, ItClosesItselfOnceMoreThanThreeSecondsHaveBeenCounted) {
    runLobby();
    for (std::int64_t interval : {1000, 1016}) {
        SCOPED_TRACE(interval);
        auto p = open();
        std::int64_t now = 50'000;
        // The first call just sets the starting time, so four calls span three intervals: 3 x 1000
        // is 3000 ms, 3 x 1016 is 3048 ms.
        for (int call = 1; call <= 4; ++call, now += interval) controller->onUpdate(1, now);
        // Exactly 3000 ms counted stays open; a little more closes at the fourth call.
        EXPECT_EQ(static_cast<bool>(popup()), interval == 1000);
        if (popup()) {
            EXPECT_DOUBLE_EQ(p->start_time, 3.0);
            // The loop has already moved now to 54,000, so this fifth call brings the count to
            // 4000 ms.
            controller->onUpdate(1, now);
            EXPECT_FALSE(popup());
        }
    }
    EXPECT_EQ(callbacks, 2);
}

TEST_F(UnlockTest, ATouchOutsideTheButtonLeavesItOpenAndReachesNothingBelow) {
    global().useroption->editTheme({userdata_option::ThemeEdit(1002, 1)});
    auto s = enter();
    auto p = open();
    // The row is scrolled until 1002 is in view, so a tap let through by the popup would land on
    // its button and send message 31.
    const engine::Vec2 tile = centre(inView(*s, 1002).Button_theme);
    tapAt(tile.x, tile.y);
    tapAt(20, 20);
    EXPECT_TRUE(popup());
    EXPECT_EQ(sentCount(31), 0);
    EXPECT_EQ(callbacks, 0);
}

TEST_F(UnlockTest, PlayNowGoesThroughTheLoadingSceneToTheLobbyWhichDownloadsAndEntersTheMachine) {
    // Two levels in one spin: level 3, the unlock check found 1003 (unlocking at level 2).
    global().role.lv = 3;
    userdata_util::save_str(setting_key::themeVersionNew(1003), "1.0.0");
    testing_support::FakeDownloads downloads;
    SceneParams inMachine;
    inMachine.wnd_name = std::string(WND_NAME::MAINUI_WND);
    inMachine.tag = 1001;
    sceneMgr().enterGameScene(inMachine);
    director().applyPendingScene();
    // No row unlocks at exactly level 3, so the level rule would give 1001; the id passed in is
    // what makes it 1003.
    auto p = open(1003);
    ASSERT_TRUE(p && p->Button_playnow);
    EXPECT_EQ(picture(*p), "gameList_theme_3.png");
    const engine::Vec2 at = centre(p->Button_playnow);
    tapAt(at.x, at.y);
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(popup());
    // Waits at most 400 steps of 20 ms, which is 8 s on the test clock. The screen is checked
    // first because it can be null until the lobby is built.
    for (int i = 0; i < 400 && !(screen() && screen()->tileById(1003)->themeControl->isDownload); ++i) {
        clock.advanceMillis(20);
        director().stepFrames(1);
    }
    auto s = screen();
    ASSERT_TRUE(s);
    const auto* arrival = std::get_if<SceneParams>(&s->sceneData());
    ASSERT_TRUE(arrival);
    EXPECT_EQ(arrival->themeid, 1003);
    auto& tile = *s->tileById(1003);
    ASSERT_TRUE(tile.themeControl->ring && tile.themeControl->ring->display());
    ASSERT_TRUE(downloads.last());
    EXPECT_EQ(downloads.last()->requests.at(0).themetag, 1003);
    downloads.last()->report(DownloadEvent::done());
    ASSERT_EQ(sentCount(31), 1);
    EXPECT_EQ(network->sent.back().value("themeid", 0), 1003);
}

}  // namespace
