/*
 * Checks the small popups around the lobby: the layer they open on, the taps that close them, the
 * sounds they play and what they leave in the user store. The tests open a window by name, tap its
 * controls at their screen positions, then read the recorded sounds, the recorded login and lobby
 * calls, or the store file. Stored values and the photo file are set up before the settings open,
 * because that window is built from them. Clearing a recording just before the step under test
 * keeps earlier sounds and calls out of the comparison.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/GameStart.h"
#include "app/define/sound_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/userdata_util.h"
#include "app/world/base/BaseWnd.h"
#include "app/world/module/main_ui/FirstBonus.h"
#include "app/world/module/main_ui/SettingsWnd.h"
#include "app/world/module/main_ui/SignOutWnd.h"
#include "app/world/module/main_ui/SmallLobbyWindows.h"
#include "app/world/module/main_ui/UnOpenWnd.h"
#include "app/world/module/main_ui/small_windows_fixture.h"
#include "engine/render/sprite.h"
#include "engine/ui/widgets.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::SmallWindowsTest;

class SmallLobbyWindowsTest : public SmallWindowsTest {
protected:
    void putPhoto() {
        fs::create_directories(writable / "userPhoto");
        fs::copy_file(fs::path(LUMATIDE_TEST_GENERATED_ASSET_DIR) / "ui/common/setting_photo.png",
                      writable / "userPhoto/user.png", fs::copy_options::overwrite_existing);
    }
    // The photo is a sprite added to the image view. The view's own renderer is skipped, since it
    // would otherwise count as a photo if it is listed among the children. Image_fb has to be an
    // image view, as the cast is not checked.
    static bool hasPhoto(SettingsWnd& w) {
        auto holder = std::dynamic_pointer_cast<engine::ui::ImageView>(w.control("Image_fb"));
        for (const auto& child : holder->getChildren())
            if (child.get() != &holder->getVirtualRenderer() && std::dynamic_pointer_cast<engine::Sprite>(child))
                return true;
        return false;
    }
    // The store's values as they are on the disk.
    json storeOnDisk() {
        // Writes may still be pending, so they are flushed before the file is opened. A missing or
        // broken file parses to a discarded value and does not throw, and the result is then an
        // empty object. Otherwise each entry is reduced to its value: {"isSignOut": {"value":
        // true}} becomes {"isSignOut": true}.
        userdata_util::flush_and_wait();
        std::ifstream in(writable / "UserDefault.json");
        const json file = json::parse(in, nullptr, false);
        json values = json::object();
        if (file.is_object())
            for (const auto& [key, entry] : file.items()) values[key] = entry.value("value", json());
        return values;
    }
};

TEST_F(SmallLobbyWindowsTest, EveryWindowOfTheTableOpensByNameOnItsLayer) {
    struct Case {
        std::string_view name;
        int layer;
    };
    for (const Case& c : {Case{WND_NAME::TUTORIAL_WND, WND_LAYER}, Case{WND_NAME::UNOPENED_WND, MSG_LAYER},
                          Case{WND_NAME::SETTINGS_WND, MSG_LAYER}, Case{WND_NAME::SIGNOUT_WND, MSG_LAYER},
                          Case{WND_NAME::FIRSTBONUS_WND, MSG_LAYER}, Case{WND_NAME::REWARDS_WND, MSG_LAYER},
                          Case{WND_NAME::UPDOWN_WND, MSG_LAYER}}) {
        auto w = open<BaseWnd>(c.name);
        ASSERT_TRUE(w) << c.name;
        EXPECT_EQ(w->getParent(), layer(c.layer).get()) << c.name;
        EXPECT_EQ(open<BaseWnd>(c.name), w) << "one of each";
        popwnd().hide(c.name);
        // The test's own pointer keeps the window alive after hide, so its lost parent can still
        // be read.
        EXPECT_FALSE(w->getParent()) << c.name;
    }
}

TEST_F(SmallLobbyWindowsTest, SettingsAccountRowAndWhatItsButtonDoes) {
    struct Case {
        std::optional<std::string> stored;
        bool connected;
        std::string shown;
    };
    // The order matters: the first case needs a name that was never stored, and every later one
    // writes to the same store. The text "Login" counts as no account, just like an empty or
    // missing name.
    for (const Case& c : {Case{std::nullopt, false, "Login"}, Case{"Login", false, "Login"}, Case{"", false, "Login"},
                          Case{"Ann Lee", true, "Ann Lee"}}) {
        if (c.stored) userdata_util::save_str(setting_key::fbusername, *c.stored);
        login->calls.clear();
        auto w = open<SettingsWnd>(WND_NAME::SETTINGS_WND);
        ASSERT_TRUE(w);
        const std::string label = c.stored.value_or("<never stored>");
        EXPECT_EQ(shown(w->control("labe_connect")), !c.connected) << label;
        EXPECT_EQ(shown(w->control("labe_singout")), c.connected) << label;
        EXPECT_FALSE(shown(w->control("Button_close")));
        EXPECT_EQ(textOf(w->control("Text_username")), c.shown);
        // One button has two roles: with an account it opens the sign-out question and starts no
        // binding, without one it starts the binding and asks nothing.
        tapOn(w->control("Button_signout"));
        EXPECT_EQ(isOpen(WND_NAME::SIGNOUT_WND), c.connected) << label;
        EXPECT_EQ(login->calls, c.connected ? std::vector<std::string>{} : std::vector<std::string>{"startBindPlat"});
        EXPECT_TRUE(isOpen(WND_NAME::SETTINGS_WND)) << "the settings stay open";
        popwnd().hide(WND_NAME::SIGNOUT_WND);
        popwnd().hide(WND_NAME::SETTINGS_WND);
    }
}

TEST_F(SmallLobbyWindowsTest, PhotoShowsOnlyWithANameAndTheFile) {
    struct Case {
        const char* name;
        bool file, photo;
    };
    // The file without a name and the name without the file both give no photo; only the last case
    // has the two together.
    for (const Case& c : {Case{"", true, false}, Case{"Ann", false, false}, Case{"Ann", true, true}}) {
        fs::remove_all(writable / "userPhoto");
        if (c.file) putPhoto();
        userdata_util::save_str(setting_key::fbusername, c.name);
        auto w = open<SettingsWnd>(WND_NAME::SETTINGS_WND);
        EXPECT_EQ(hasPhoto(*w), c.photo) << c.name << " " << c.file;
        popwnd().hide(WND_NAME::SETTINGS_WND);
    }
}

TEST_F(SmallLobbyWindowsTest, OpeningTheSettingsStoresTheSoundSettingWhenNeverSaved) {
    // Shows that the key is absent to begin with, so the true found afterwards was written by
    // opening the window.
    EXPECT_FALSE(storeOnDisk().contains("Sounds_ON_OFF"));
    auto w = open<SettingsWnd>(WND_NAME::SETTINGS_WND);
    EXPECT_EQ(storeOnDisk()["Sounds_ON_OFF"], true);
    EXPECT_EQ(w->control("Button_sound")->getPositionX(), SettingsWnd::kKnobOnX);
}

TEST_F(SmallLobbyWindowsTest, SoundSwitchMovesTheKnobStoresTheStateAndGatesTheNextSound) {
    struct Case {
        bool before;
        const char* control;
        bool after;
    };
    // Each panel sets one fixed state whatever came before: a tap on Panel_on leaves the sound off
    // and one on Panel_off leaves it on. Button_sound turns the current state around.
    const Case cases[] = {
        {true, "Panel_on", false}, {false, "Panel_on", false},    {false, "Panel_off", true},
        {true, "Panel_off", true}, {true, "Button_sound", false}, {false, "Button_sound", true},
    };
    for (const Case& c : cases) {
        userdata_util::save_bool(setting_key::Sounds_ON_OFF, c.before);
        auto w = open<SettingsWnd>(WND_NAME::SETTINGS_WND);
        // The knob starts from the value stored just before: 1612 stands for on and 1438 for off.
        EXPECT_EQ(w->control("Button_sound")->getPositionX(), c.before ? 1612 : 1438);
        // The panels' far ends, away from the knob that stands over one of them.
        auto control = w->control(c.control);
        const engine::Size size = control->getContentSize();
        const float x = std::string(c.control) == "Panel_on"    ? 4
                        : std::string(c.control) == "Panel_off" ? size.width - 4
                                                                : size.width / 2;
        const engine::Vec2 at = control->convertToWorldSpace({x, size.height / 2});
        tapAt(at.x, at.y);
        EXPECT_EQ(w->control("Button_sound")->getPositionX(), c.after ? 1612 : 1438) << c.control << c.before;
        EXPECT_EQ(storeOnDisk()["Sounds_ON_OFF"], c.after) << c.control << c.before;
        // The tap above may have played a sound of its own, so the list is emptied and the count
        // below belongs to this one call.
        clearSounds();
        BaseWnd::PlayMusic(COL_COINS_SOUND);  // the next sound of the client obeys the switch
        EXPECT_EQ(played().size(), c.after ? 1u : 0u);
        popwnd().hide(WND_NAME::SETTINGS_WND);
    }
}

TEST_F(SmallLobbyWindowsTest, SettingsCloseOnATapOutsideThePanelOnly) {
    for (bool wide : {false, true}) {
        useAspect(wide);
        auto w = open<SettingsWnd>(WND_NAME::SETTINGS_WND);
        const engine::Rect r = LobbyPopup::tapRect(*w->control("Image_bg"));
        // Works out to half the screen width: 1024 plus half of what the screen has beyond the
        // layout's 2048.
        EXPECT_FLOAT_EQ(r.midX(), 1024 + (director().getVisibleSize().width - 2048) / 2);
        // The panel's edges on the screen are where the rectangle says.
        const engine::Vec2 corner = w->control("Image_bg")->convertToWorldSpace({0, 0});
        EXPECT_NEAR(corner.x, r.minX(), 0.01);
        EXPECT_NEAR(corner.y, r.minY(), 0.01);
        // Three units inside a corner the tap keeps the window, three units past the right edge it
        // closes it, so the rectangle is also the limit for taps.
        tapAt(r.minX() + 3, r.maxY() - 3);
        EXPECT_TRUE(isOpen(WND_NAME::SETTINGS_WND));
        tapAt(r.maxX() + 3, r.midY());
        EXPECT_FALSE(isOpen(WND_NAME::SETTINGS_WND)) << (wide ? "16:9" : "4:3");
    }
}

TEST_F(SmallLobbyWindowsTest, SignOutClearsTheAccountInOrderThenRestarts) {
    userdata_util::save_str(setting_key::fbusername, "Ann");
    userdata_util::save_str(setting_key::fbid, "1234");
    userdata_util::save_str(setting_key::fbphoto, "http://photo");
    userdata_util::save_str(setting_key::fbexpires, "99999999999999");
    // Stored as false so that the true found later comes from the sign-out.
    userdata_util::save_bool(setting_key::isSignOut, false);
    putPhoto();
    auto settings = open<SettingsWnd>(WND_NAME::SETTINGS_WND);
    tapOn(settings->control("Button_signout"));
    auto confirm = std::dynamic_pointer_cast<SighOutWnd>(popwnd().getWndByName(WND_NAME::SIGNOUT_WND));
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(played().empty() || played().back() != UNOPEN_SOUND);
    tapOn(confirm->control("Button_signout"));
    EXPECT_TRUE(GameStart::isRestarting());
    const json store = storeOnDisk();  // every write is on the disk
    EXPECT_EQ(store["isSignOut"], true);
    // The four keys stay in the store with empty texts; they are not removed.
    for (const char* key : {"fbusername", "fbphoto", "fbexpires", "fbid"}) EXPECT_EQ(store[key], "") << key;

    // The settings of the next visit show no account, although the photo file is still there.
    popwnd().hide(WND_NAME::SIGNOUT_WND);
    popwnd().hide(WND_NAME::SETTINGS_WND);
    settings = open<SettingsWnd>(WND_NAME::SETTINGS_WND);
    EXPECT_TRUE(fs::exists(writable / "userPhoto/user.png"));
    EXPECT_EQ(textOf(settings->control("Text_username")), "Login");
    EXPECT_TRUE(shown(settings->control("labe_connect")));
    EXPECT_FALSE(hasPhoto(*settings));
}

TEST_F(SmallLobbyWindowsTest, SignOutCancelReturnsToTheSettingsUnchanged) {
    userdata_util::save_str(setting_key::fbusername, "Ann");
    auto settings = open<SettingsWnd>(WND_NAME::SETTINGS_WND);
    tapOn(settings->control("Button_signout"));
    ASSERT_TRUE(isOpen(WND_NAME::SIGNOUT_WND));
    // Taken while the question is already open, so the comparison further down covers both the
    // outside tap and the cancelling.
    const json before = storeOnDisk();
    auto confirm = std::dynamic_pointer_cast<SighOutWnd>(popwnd().getWndByName(WND_NAME::SIGNOUT_WND));
    tapAt(100, 100);  // outside its panel: nothing
    EXPECT_TRUE(isOpen(WND_NAME::SIGNOUT_WND));
    tapOn(confirm->control("Button_cancel"));
    EXPECT_FALSE(isOpen(WND_NAME::SIGNOUT_WND));
    EXPECT_TRUE(isOpen(WND_NAME::SETTINGS_WND));
    EXPECT_EQ(storeOnDisk(), before);
    EXPECT_FALSE(GameStart::isRestarting());
    EXPECT_EQ(textOf(settings->control("Text_username")), "Ann");
}

TEST_F(SmallLobbyWindowsTest, ComingSoonClosesOnTheFirstTapAnywhereAndPlaysItsSound) {
    // The first tap closes the notice, so each round opens it anew: once for a tap on its own
    // picture, once for a tap near the screen's corner.
    for (bool onItself : {true, false}) {
        clearSounds();
        auto w = open<UnOpenWnd>(WND_NAME::UNOPENED_WND);
        EXPECT_EQ(played(), (std::vector<std::string>{UNOPEN_SOUND}));
        if (onItself)
            tapOn(w->control("Image_bg"));
        else
            tapAt(20, 20);
        EXPECT_FALSE(isOpen(WND_NAME::UNOPENED_WND)) << onItself;
    }
}

TEST_F(SmallLobbyWindowsTest, TopBarButtonsOpenTheSettingsAndTheComingSoonNotice) {
    auto bar = controller->topBar();
    ASSERT_TRUE(bar);
    tapOn(bar->control("Button_goldegg"));
    EXPECT_TRUE(isOpen(WND_NAME::UNOPENED_WND));
    // Closes the notice, which goes away on a tap anywhere, so it is gone before the next bar
    // button is tapped.
    tapAt(20, 20);
    tapOn(bar->control("Button_option"));
    EXPECT_TRUE(isOpen(WND_NAME::SETTINGS_WND));
}

TEST_F(SmallLobbyWindowsTest, FirstBonusShowsTenThousandAndCollectClosesThenPlaysTheCoins) {
    installFakes();
    controller->initUI();  // a lobby screen to refresh
    clearSounds();
    auto w = open<FirstBonus>(WND_NAME::FIRSTBONUS_WND);
    EXPECT_EQ(played(), (std::vector<std::string>{FIRST_BONUS_SOUND}));
    // "10,000": five digits and the separator, then the coin.
    EXPECT_EQ(w->control("Node_coins")->getChildren().size(), 7u);
    tapAt(20, 20);
    EXPECT_TRUE(isOpen(WND_NAME::FIRSTBONUS_WND)) << "an outside tap does not close it";

    // Building the lobby screen and opening the window may already have left records. After
    // clearing, the lists hold what Collect causes: one refresh and the coin sound, with no click
    // sound beside it.
    lobby.calls.clear();
    clearSounds();
    tapOn(w->control("Button_collect"));
    EXPECT_FALSE(isOpen(WND_NAME::FIRSTBONUS_WND));
    EXPECT_FALSE(w->getParent());
    EXPECT_EQ(lobby.calls, (std::vector<std::string>{"screen:refresh"}));
    EXPECT_EQ(played(), (std::vector<std::string>{COL_COINS_SOUND}));
    EXPECT_TRUE(login->calls.empty());
}

TEST_F(SmallLobbyWindowsTest, FirstBonusSocialButtonClosesAndStartsTheBinding) {
    auto w = open<FirstBonus>(WND_NAME::FIRSTBONUS_WND);
    clearSounds();
    // The other way out of the same window: the binding starts, and the click sound is heard in
    // place of the coins.
    tapOn(w->control("Button_facebook"));
    EXPECT_FALSE(isOpen(WND_NAME::FIRSTBONUS_WND));
    EXPECT_EQ(login->calls, (std::vector<std::string>{"startBindPlat"}));
    EXPECT_EQ(played(), (std::vector<std::string>{CLICK_SOUND}));
}

TEST_F(SmallLobbyWindowsTest, ScreenshotsOfTheSmallWindows) {
    useAspect(true);
    global().role.gold = int64::i64(1000000);
    // The bar is given the text "0" for the bonus picture although the role holds 1000000; the
    // call with nullopt further down withdraws it for the other pictures.
    controller->topBar()->SetCredits("0");
    open<FirstBonus>(WND_NAME::FIRSTBONUS_WND);
    screenshot("FirstBonus_16x9");
    popwnd().hide(WND_NAME::FIRSTBONUS_WND);

    userdata_util::save_str(setting_key::fbusername, "Ann Lee");
    putPhoto();
    controller->topBar()->SetCredits(std::nullopt);
    auto settings = open<SettingsWnd>(WND_NAME::SETTINGS_WND);
    screenshot("SettingsWnd_16x9");
    // The settings stay open under the sign-out question, so both windows have to be hidden after
    // its picture.
    tapOn(settings->control("Button_signout"));
    screenshot("SighOutWnd_16x9");
    popwnd().hide(WND_NAME::SIGNOUT_WND);
    popwnd().hide(WND_NAME::SETTINGS_WND);

    open<UnOpenWnd>(WND_NAME::UNOPENED_WND);
    screenshot("UnOpenWnd_16x9");
}

}  // namespace
