/*
 * Checks what the login window shows and does, from opening through the login reply to the
 * buttons. Opening sends the device login and leaves the layout hidden behind a looping animation.
 * The reply reveals the layout, and the stored account, sign-out flag and token expiry decide
 * whether the window enters the lobby, rebinds or waits for a tap. Since those settings are read
 * when the reply arrives, a test must store them before it sends the reply.
 */
#include "app/world/module/login/LoginWnd.h"

#include <string>
#include <vector>

#include "app/GameStart.h"
#include "app/define/sound_define.h"
#include "app/world/module/login/login_fixture.h"
#include "engine/skeleton/skeleton_animation.h"

namespace {

using Entry = LoginWnd::Entry;

// Adds helpers that write the settings behind the entry decision and swap in an empty store
// between cases.
class LoginWndTest : public login_test::LoginTest {
protected:
    // An unset field means the key is left unwritten, which is different from writing an empty
    // string or false.
    struct Settings {
        std::optional<std::string> facebookId;
        std::optional<bool> signedOut;
        std::optional<std::string> expires;
    };
    void store(const Settings& s) {
        if (s.facebookId) userdata_util::save_str("facobook", *s.facebookId);
        if (s.signedOut) userdata_util::save_bool(setting_key::isSignOut, *s.signedOut);
        if (s.expires) userdata_util::save_str(setting_key::fbexpires, *s.expires);
    }
    // An empty settings store, as on a fresh install.
    void freshSettings() {
        // The counter gives each call a new file name, first UserDefault-1.json, then
        // UserDefault-2.json, so no value carries over from an earlier case.
        engine::UserDefault::instance().setFilePath(
            (writable / ("UserDefault-" + std::to_string(++stores) + ".json")).string());
    }
    int stores = 0;
};

TEST_F(LoginWndTest, TheEntryDependsOnTheBoundAccountTheSignOutAndTheExpiry) {
    struct Case {
        const char* what;
        Settings settings;
        Entry entry;
    };
    // The two values lie on either side of the limit. Exactly 86400 seconds ahead still means a
    // rebind; one millisecond more is enough to enter the lobby.
    const std::string oneDay = expiryIn(24 * 3600);
    const std::string oneDayAndAMillisecond = expiryIn(24 * 3600, 1);
    // The account and the sign-out flag are judged before the expiry, as the first three cases
    // offer the choice despite a good one. An empty expiry leaves the window as it is, but an
    // unreadable one counts as expired.
    const std::vector<Case> cases = {
        {"fresh install: isSignOut never written", {"f1", std::nullopt, oneDayAndAMillisecond}, Entry::OfferChoice},
        {"no bound account", {"", false, oneDayAndAMillisecond}, Entry::OfferChoice},
        {"signed out", {"f1", true, oneDayAndAMillisecond}, Entry::OfferChoice},
        {"no stored expiry", {"f1", false, ""}, Entry::StayAsLaidOut},
        {"exactly one day ahead", {"f1", false, oneDay}, Entry::Rebind},
        {"one day and one millisecond ahead", {"f1", false, oneDayAndAMillisecond}, Entry::EnterLobby},
        {"already expired", {"f1", false, expiryIn(-60)}, Entry::Rebind},
        {"a damaged expiry", {"f1", false, "soon"}, Entry::Rebind},
    };
    for (const Case& c : cases) {
        freshSettings();
        store(c.settings);
        EXPECT_EQ(LoginWnd::decideEntry(), c.entry) << c.what;
    }
}

TEST_F(LoginWndTest, TheLoginReplyShowsTheLayoutAndEntersRebindsWaitsOrOffersTheChoice) {
    struct Case {
        const char* what;
        Settings settings;
        std::vector<std::string> sentAfterLogin;
        bool facebookShown;
        bool logoShown;
    };
    const std::vector<Case> cases = {
        {"valid token", {"f1", false, expiryIn(2 * 24 * 3600)}, {"user_enter_lobby_c2s"}, true, true},
        {"expiring token", {"f1", false, expiryIn(3600)}, {"platform_bind_c2s"}, false, false},
        {"no expiry", {"f1", false, ""}, {}, true, true},
        {"guest", {"", std::nullopt, std::nullopt}, {}, true, true},
    };
    for (const Case& c : cases) {
        freshSettings();
        // The last round's window is closed, because an open one would be reused and would not
        // send a new device login.
        popwnd().hide(WND_NAME::LOGIN_WND);
        network->sent.clear();
        auto wnd = openLoginWindow();
        ASSERT_TRUE(wnd);
        store(c.settings);
        // The reply rewrites the stored accounts, so a bound account has to be named in it as
        // well; otherwise facobook would be emptied before the decision is made.
        network->reply("user_login_success_s2c", loginReply(c.settings.facebookId && !c.settings.facebookId->empty()
                                                                ? facebookAccount(*c.settings.facebookId)
                                                                : nullptr));
        EXPECT_TRUE(wnd->csb->isVisible()) << c.what;
        EXPECT_FALSE(wnd->loadingAni->isVisible()) << c.what;
        std::vector<std::string> after = network->sentNames();
        // The first name is the request sent on opening, so what remains was caused by the reply.
        after.erase(after.begin());  // the device login
        EXPECT_EQ(after, c.sentAfterLogin) << c.what;
        // Only the rebinding case hides the button and the logo, as the window then acts without
        // the player.
        EXPECT_EQ(wnd->facebookBtn->isVisible(), c.facebookShown) << c.what;
        EXPECT_EQ(wnd->logoCon->isVisible(), c.logoShown) << c.what;
    }
    // The automatic entry remembers the bound account.
    EXPECT_EQ(userdata_util::get_str(setting_key::fbid), "");
    // A new store again, so that the f9 found at the end can only come from this automatic entry.
    freshSettings();
    popwnd().hide(WND_NAME::LOGIN_WND);
    openLoginWindow();
    store({"f9", false, expiryIn(2 * 24 * 3600)});
    network->reply("user_login_success_s2c", loginReply(facebookAccount("f9")));
    EXPECT_EQ(userdata_util::get_str(setting_key::fbid), "f9");
}

TEST_F(LoginWndTest, TheWindowWaitsHiddenWithTheLoopingAnimationAboveTheCentredLayout) {
    auto wnd = openLoginWindow();
    ASSERT_TRUE(wnd);
    EXPECT_EQ(wnd->getParent(), layer(WND_LAYER).get());
    ASSERT_TRUE(wnd->csb);
    EXPECT_FALSE(wnd->csb->isVisible());
    const engine::Size win = director().getWinSize();
    EXPECT_FLOAT_EQ(wnd->csb->getPositionX(), win.width / 2);
    ASSERT_TRUE(wnd->loadingAni);
    EXPECT_EQ(wnd->loadingAni->getCurrentAnimationName(), "login_loading");
    EXPECT_TRUE(wnd->loadingAni->isCurrentLooping());
    EXPECT_FLOAT_EQ(wnd->loadingAni->getPositionY(), win.height / 2);
    // The animation is drawn above the layout, which matters once both share the centre of the
    // screen.
    EXPECT_GT(wnd->loadingAni->getLocalZOrder(), wnd->csb->getLocalZOrder());
    // An open window is reused; closing destroys it.
    EXPECT_EQ(login->_openWnd({}), wnd);
    popwnd().hide(WND_NAME::LOGIN_WND);
    EXPECT_FALSE(wnd->getParent());
    // The test still holds wnd, so the manager's answer depends on the closing and not on the
    // object's lifetime.
    EXPECT_FALSE(login->loginWnd());
}

TEST_F(LoginWndTest, OnAndroidARefusedPermissionEndsTheAppBeforeAnyRequest) {
    engine::Device::instance().setPlatformName("android");
    // The empty string stands for a permission that was never stored, since the save below is
    // skipped for it; it ends the app just as "0" does.
    for (const char* answer : {"", "0"}) {
        GameStart::resetForTest();
        if (*answer) userdata_util::save_str(setting_key::READ_PHONE_STATE, answer);
        openLoginWindow();
        EXPECT_TRUE(director().isEnded()) << answer;
        EXPECT_TRUE(network->sent.empty());
        popwnd().hide(WND_NAME::LOGIN_WND);
        // The ended state would otherwise carry over, and the next round could not show that it
        // ended the app itself.
        director().resetEnded();
    }
    userdata_util::save_str(setting_key::READ_PHONE_STATE, "1");
    openLoginWindow();
    EXPECT_FALSE(director().isEnded());
    EXPECT_EQ(network->sentNames(), std::vector<std::string>{"user_login_c2s"});
}

TEST_F(LoginWndTest, TheButtonsPlayTheClickSoundAndActWhenTheTouchEnds) {
    auto wnd = openLoginWindow();
    network->reply("user_login_success_s2c", loginReply());
    // A name is stored so that the later button has something to empty.
    userdata_util::save_str(setting_key::fbusername, "Ann");

    tapOn(wnd->laterBtn);
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{CLICK_SOUND});
    // The default "unset" tells the two outcomes apart: the key is kept with an empty value, not
    // removed.
    EXPECT_EQ(userdata_util::get_str(setting_key::fbusername, "unset"), "");
    EXPECT_EQ(network->sentNames().back(), "user_enter_lobby_c2s");
    // The single clear comes from the lobby entry, which empties the queue before it asks.
    EXPECT_EQ(network->queueClears, 1);

    tapOn(wnd->facebookBtn);
    // The count rises from one to two, so each tap plays the sound once.
    EXPECT_EQ(soundsPlayed().size(), 2u);
    EXPECT_EQ(network->sentNames().back(), "platform_bind_c2s");
    EXPECT_FALSE(userdata_util::get_bool(setting_key::isSignOut, true));
}

}  // namespace
