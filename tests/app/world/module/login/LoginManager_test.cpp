/*
 * Checks how the login manager turns server replies and social identities into requests, stored
 * settings, session and role data. Requests go to a recording network, and each test feeds replies
 * back by message name, so a step can be checked without a server. The order followed is device
 * login, optional binding, then lobby entry, where a successful binding or archive change ends in
 * a restart. The desktop takes its social identity from environment variables or the
 * configuration, the phone from an answer of the native bridge. Settings and global() are shared
 * state, so tests prepare the values whose change they want to see.
 */
#include "app/world/module/login/LoginManager.h"

#include <string>
#include <vector>

#include "app/GameStart.h"
#include "app/Global.h"
#include "app/bridge/native_env.h"
#include "app/network/SessionData.h"
#include "app/scenes/MainScene.h"
#include "app/utils/int64.h"
#include "app/world/module/login/login_fixture.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/ui/text.h"
#include "support/recording_bridge.h"

namespace {

using login_test::LoginTest;

// Adds a replaceable environment to the login fixture. TearDown installs an empty lookup so that
// one test's variables do not reach the next.
class LoginManagerTest : public LoginTest {
protected:
    void TearDown() override {
        native_env::setLookup({});
        LoginTest::TearDown();
    }
    // The environment the desktop road reads, instead of the process's.
    void environment(std::map<std::string, std::string> values) {
        // The map is captured by value, because the lookup outlives this call. A name that is
        // absent gives nullopt, while a name stored with an empty value gives an empty string; the
        // binding test uses both.
        native_env::setLookup([values](const std::string& name) -> std::optional<std::string> {
            auto it = values.find(name);
            if (it == values.end()) return std::nullopt;
            return it->second;
        });
    }
    std::string setting(std::string_view key) { return userdata_util::get_str(key); }
};

// The handlers are looked for before a window is opened, so creating the manager must already have
// registered them. Opening the window then sends exactly one request.
TEST_F(LoginManagerTest, TheLoginWindowSendsTheDeviceLoginToTheAuthEndpoint) {
    for (const char* name :
         {"user_login_success_s2c", "user_login_failed_s2c", "user_enter_lobby_success_s2c",
          "user_enter_lobby_failed_s2c", "platform_bind_success_s2c", "platform_bind_conflict_s2c",
          "platform_bind_failed_s2c", "platform_bind_use_archive_success_s2c", "platform_bind_use_archive_failed_s2c"})
        EXPECT_TRUE(network->handlers.count(name)) << name;

    openLoginWindow();
    ASSERT_EQ(network->sent.size(), 1u);
    const auto& sent = network->last();
    // The message is compared as a whole, so an extra field fails the test just like a wrong one.
    EXPECT_EQ(sent.msg, (nlohmann::json{{"msgid", 4},
                                        {"msgname", "user_login_c2s"},
                                        {"deviceid", "device-7"},
                                        {"devicename", "desk"},
                                        {"osversion", ""},
                                        {"ostype", "linux"}}));
    EXPECT_TRUE(sent.lock);
    EXPECT_EQ(sent.endpoint, global().NetworkDefine.PATH_AUTH);
    EXPECT_EQ(global().role.device_id, "device-7");

    // The test switch sends the fixed id; the player record keeps the real one.
    global().DEBUG_ = true;
    // startLogin sends again on the manager directly, without a new window, so the switch is read
    // at each login and not just once.
    login->startLogin();
    EXPECT_EQ(network->last().msg["deviceid"], "nannw");
    EXPECT_EQ(global().role.device_id, "device-7");
}

TEST_F(LoginManagerTest, TheLoginReplyFillsTheSessionAndTheBoundAccountsAndLogsNeitherKey) {
    // Both old values are there to be replaced: google gets an entry in the reply, amazon gets
    // none and must end up empty rather than keep its old account.
    userdata_util::save_str("google", "old-google");
    userdata_util::save_str("amazon", "old-amazon");
    openLoginWindow();
    // Open type 5011 is stored under google and 5012 under facobook. The unknown 9999 is passed
    // over, and so is the "5012" given as a string, since the type has to be a number. Of the two
    // valid 5012 entries, f1 is overwritten by f2.
    network->reply("user_login_success_s2c",
                   loginReply(nlohmann::json::array({{{"opentype", 5011}, {"userid", "g1"}},
                                                     {{"opentype", 5012}, {"userid", "f1"}},
                                                     {{"opentype", 9999}, {"userid", "x"}},
                                                     {{"opentype", "5012"}, {"userid", "bad"}},
                                                     {{"opentype", 5012}, {"userid", "f2"}}})));
    EXPECT_EQ(global().SessionData.sessionid, "sess-91");
    EXPECT_EQ(global().SessionData.secretKey, "key-secret-17");
    EXPECT_EQ(global().SessionData.loginTime, "1700000000");
    EXPECT_EQ(setting("google"), "g1");
    EXPECT_EQ(setting("facobook"), "f2");  // the later entry of the same open type
    EXPECT_EQ(setting("amazon"), "");
    EXPECT_EQ(charge->inits, 1);
    EXPECT_FALSE(logged("sess-91"));
    EXPECT_FALSE(logged("key-secret-17"));

    // A reply naming only the session id leaves the other fields; without platinfos every key is empty.
    network->reply("user_login_success_s2c", {{"accinfo", {{{"key", 5003}, {"value", "sess-92"}}}}});
    // Key 5003 carries the session id, so only that field moves from sess-91 to sess-92.
    EXPECT_EQ(global().SessionData.sessionid, "sess-92");
    EXPECT_EQ(global().SessionData.secretKey, "key-secret-17");
    EXPECT_EQ(setting("google"), "");
    EXPECT_EQ(setting("facobook"), "");
    EXPECT_TRUE(login->loginWnd()->facebookBtn->isVisible());
}

TEST_F(LoginManagerTest, ALoginCallbackTakesTheWindowsPlaceForItsOwnLoginOnly) {
    auto wnd = openLoginWindow();
    int callbacks = 0;
    // A login with a callback is a renewal: its reply runs the callback once and skips the
    // window's next step, so charge is not initialised and the window stays hidden.
    login->firstLogin([&] { ++callbacks; });
    EXPECT_EQ(network->sentNames(), (std::vector<std::string>{"user_login_c2s", "user_login_c2s"}));
    network->reply("user_login_success_s2c", loginReply());
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(charge->inits, 0);
    EXPECT_FALSE(wnd->csb->isVisible());  // the renewal's login leaves the window as it was

    // The window's own login afterwards goes on to the window's next step, not to the old callback.
    login->firstLogin();
    network->reply("user_login_success_s2c", loginReply());
    EXPECT_EQ(callbacks, 1);
    // The count goes from 0 to 1 only now, because charge is set up on the window's path and not
    // on the callback's.
    EXPECT_EQ(charge->inits, 1);
}

TEST_F(LoginManagerTest, ARefusedLoginOnlyLogsAndTheWindowKeepsWaiting) {
    auto wnd = openLoginWindow();
    network->reply("user_login_failed_s2c", {{"reasonid", 4}});
    EXPECT_TRUE(logged("device login refused"));
    EXPECT_FALSE(wnd->csb->isVisible());
    EXPECT_TRUE(wnd->loadingAni->isVisible());
    // The count is still the one from opening the window: a refusal does not trigger a retry.
    EXPECT_EQ(network->sent.size(), 1u);
}

TEST_F(LoginManagerTest, TheLobbyEntryEmptiesTheQueueThenAsksAndItsReplyFillsTheRoleAndShowsTheLobby) {
    login->enter_lobby();
    ASSERT_EQ(network->queueClears, 1);
    // Records how many messages had been sent at the moment of the clear. Zero means the clear
    // came first; in the other order it could have thrown away the entry request itself.
    EXPECT_EQ(network->sentAtQueueClear[0], 0u);
    EXPECT_EQ(network->last().msg, (nlohmann::json{{"msgid", 28}, {"msgname", "user_enter_lobby_c2s"}}));
    EXPECT_EQ(network->last().endpoint, global().NetworkDefine.PATH_GAME);

    // exp and gold travel as hexadecimal text because they are 64-bit values. 0x3E8 is 1000, and
    // 0x1000000FF is 4294967296 + 255 = 4294967551, which would shrink to 255 if the upper half
    // were lost.
    const nlohmann::json roleinfo = {{"lv", 12},
                                     {"vip", 3},
                                     {"vipexp", 450},
                                     {"exp", "0x00000000000003E8"},
                                     {"gold", "0x00000001000000FF"},
                                     {"collect_time", 1700000123},
                                     {"themeids", {1001, 1003}}};
    network->reply("user_enter_lobby_success_s2c", {{"roleinfo", roleinfo}});
    const Role& role = global().role;
    EXPECT_EQ(role.lv, 12);
    EXPECT_EQ(role.vip, 3);
    EXPECT_EQ(role.vipexp, 450);
    EXPECT_EQ(role.collect_time, 1700000123);
    EXPECT_EQ(int64::i64_toString10(role.exp), "1000");
    EXPECT_EQ(int64::i64_toString10(role.gold), "4294967551");
    EXPECT_EQ(role.themeids, (std::vector<int>{1001, 1003}));
    auto lobby = std::dynamic_pointer_cast<MainScene>(curScene());
    ASSERT_TRUE(lobby);
    // The scene's data is a variant, and std::get throws on the wrong alternative, so the type is
    // asserted first.
    ASSERT_TRUE(std::holds_alternative<nlohmann::json>(lobby->data));
    EXPECT_EQ(std::get<nlohmann::json>(lobby->data), roleinfo);
}

// Each role field is judged by itself: a bad value is skipped and the good ones beside it still
// count.
TEST_F(LoginManagerTest, MalformedRoleValuesKeepWhatTheRecordHadAndAReplyWithoutRoleinfoStaysPut) {
    global().role.lv = 5;
    global().role.gold = int64::i64(777);
    // The level is a string instead of a number, so 5 stays; the gold lacks the sixteen digits of
    // a full value, so 777 stays. The list with a string in it is not taken even in part, so 1001
    // does not appear, while vip becomes 2.
    network->reply("user_enter_lobby_success_s2c",
                   {{"roleinfo", {{"lv", "12"}, {"gold", "0x12"}, {"themeids", {1001, "x"}}, {"vip", 2}}}});
    EXPECT_EQ(global().role.lv, 5);
    EXPECT_EQ(int64::i64_toString10(global().role.gold), "777");
    EXPECT_TRUE(global().role.themeids.empty());
    EXPECT_EQ(global().role.vip, 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<MainScene>(curScene()));

    // Leaves the lobby first, so that the check below can tell whether the reply without roleinfo
    // brought it back.
    sceneMgr().enterGame();
    network->reply("user_enter_lobby_success_s2c", {{"result", 1}});
    EXPECT_FALSE(std::dynamic_pointer_cast<MainScene>(curScene()));
    EXPECT_TRUE(logged("no roleinfo"));

    network->reply("user_enter_lobby_failed_s2c", {{"reasonid", 5}});
    EXPECT_TRUE(logged("lobby entry refused"));
}

TEST_F(LoginManagerTest, TheDesktopBindsTheEnvironmentsIdentityOrTheConfiguredOneWhenFaceIsEmpty) {
    // One desktop identity: the variables that are set and the id, token, name and photo that must
    // come out of them.
    struct Case {
        std::map<std::string, std::string> env;
        std::string id, token, name, photo;
    };
    const std::string configuredPhoto = global().config.getString("desktop_face_pic");
    // An empty FACE counts the same as a missing one: the whole configured identity is used, and a
    // FACETOKEN set beside it is not mixed in.
    const std::vector<Case> cases = {
        {{{"FACE", "555"}, {"FACETOKEN", "tok-555"}, {"FACENAME", "Eve"}, {"FACEPIC", "http://p/eve.png"}},
         "555",
         "tok-555",
         "Eve",
         "http://p/eve.png"},
        {{{"FACE", ""}, {"FACETOKEN", "ignored"}}, "10001", "quill48263", "user10001", configuredPhoto},
        {{}, "10001", "quill48263", "user10001", configuredPhoto},
    };
    // Were the configured photo empty, the two fallback cases would compare nothing with nothing.
    EXPECT_FALSE(configuredPhoto.empty());
    for (const Case& c : cases) {
        environment(c.env);
        network->sent.clear();
        // The flag is set to true in each round so that the later check sees startBindPlat clear
        // it.
        userdata_util::save_bool(setting_key::isSignOut, true);
        login->startBindPlat();
        ASSERT_EQ(network->sent.size(), 1u);
        EXPECT_EQ(network->last().msg, (nlohmann::json{{"msgid", 21},
                                                       {"msgname", "platform_bind_c2s"},
                                                       {"opentype", 5012},
                                                       {"deviceid", "device-7"},
                                                       {"token", c.token},
                                                       {"name", c.name},
                                                       {"img", c.photo}}));
        EXPECT_EQ(network->last().endpoint, global().NetworkDefine.PATH_BIND);
        // true is passed as the default, so a flag that was never written would fail here too.
        EXPECT_FALSE(userdata_util::get_bool(setting_key::isSignOut, true));
        EXPECT_EQ(setting(setting_key::fbid), c.id);
        EXPECT_EQ(setting(setting_key::fbphoto), c.photo);
        EXPECT_EQ(setting(setting_key::fbusername), c.name);
        // The desktop identity has no expiry of its own; it is given 100 hours, or 360000 seconds,
        // from now.
        EXPECT_EQ(setting(setting_key::fbexpires), expiryIn(100 * 3600));
        EXPECT_FALSE(logged(c.token)) << c.token;
    }
}

TEST_F(LoginManagerTest, WithoutFaceAndWithoutAConfiguredIdentityNothingIsSent) {
    environment({});
    ConfigTable config = global().config;
    nlohmann::json values = config.values();
    // Only id and token are removed from a copy of the configuration. Name and photo stay, which
    // shows that they are not enough for a binding.
    values.erase("desktop_face_id");
    values.erase("desktop_face_token");
    global().config = ConfigTable(values);
    login->startBindPlat();
    EXPECT_TRUE(network->sent.empty());
    EXPECT_TRUE(logged("no test identity is configured"));
}

// Runs the same manager as on a phone. The bridge and downloads are members and so exist before
// SetUp; the platform name is changed next, and the manager is made again last so that it is built
// under the new name.
class PhoneLoginTest : public LoginManagerTest {
protected:
    void SetUp() override {
        LoginManagerTest::SetUp();
        engine::Device::instance().setPlatformName("android");
        makeLoginManager();
    }
    testing_support::InstalledBridge bridge;
    testing_support::FakeDownloads downloads;
};

TEST_F(PhoneLoginTest, TheSocialLoginGoesThroughTheBridgeAndAFailedOrMalformedAnswerBindsNothing) {
    // An answer is split at each #, and four or five fields make an identity. "0" and "-1" report
    // failure, the name "Ann#Lee" yields six fields, "77#Ann#p" yields three, and the empty answer
    // none.
    for (const char* answer : {"0", "-1", "77#Ann#Lee#http://p/a.png#tok#1767229200000", "77#Ann#p", ""}) {
        bridge->calls.clear();
        login->startBindPlat();
        ASSERT_EQ(bridge->calls.size(), 1u);
        EXPECT_EQ(bridge->calls[0].method, "login");
        // The signature is in JNI notation: one int argument and no return value.
        EXPECT_EQ(bridge->calls[0].signature, "(I)V");
        // The sign-out flag is already cleared before the answer comes, so it stays cleared even
        // when the login then fails.
        EXPECT_FALSE(userdata_util::get_bool(setting_key::isSignOut, true));
        bridge->answer(answer);
        EXPECT_TRUE(network->sent.empty()) << answer;
        EXPECT_EQ(setting(setting_key::fbid), "") << answer;
    }
}

TEST_F(PhoneLoginTest, AFirstSocialLoginStoresTheIdentityFetchesThePhotoAndBinds) {
    login->startBindPlat();
    // The fields are id, name, photo, token and expiry in milliseconds, in that order.
    bridge->answer("77#Ann#http://p/a.png#tok-77#1767229200000");
    EXPECT_EQ(login->newid, "77");
    EXPECT_EQ(login->newtoken, "tok-77");
    EXPECT_EQ(setting(setting_key::fbexpires), "1767229200000");
    EXPECT_EQ(setting(setting_key::fbid), "77");
    EXPECT_EQ(setting(setting_key::fbphoto), "http://p/a.png");
    EXPECT_EQ(setting(setting_key::fbusername), "Ann");
    ASSERT_EQ(network->sent.size(), 1u);
    EXPECT_EQ(network->last().msg["token"], "tok-77");
    EXPECT_EQ(network->last().msg["name"], "Ann");
    EXPECT_EQ(network->last().msg["img"], "http://p/a.png");
    EXPECT_FALSE(logged("tok-77"));

    ASSERT_EQ(downloads.made.size(), 1u);
    EXPECT_EQ(downloads.last()->requests.at(0).path, "http://p/a.png");
    // Progress leaves the name alone; only the final failure of the photo download empties it.
    downloads.last()->report(DownloadEvent::progress(40));
    EXPECT_EQ(setting(setting_key::fbusername), "Ann");
    downloads.last()->report(DownloadEvent::failed());
    EXPECT_EQ(setting(setting_key::fbusername), "");  // not connected
}

TEST_F(PhoneLoginTest, ARebindKeepsTheStoredIdentityAndAFourFieldAnswerKeepsTheStoredExpiry) {
    // A stored fbid makes the next login a rebind. The other values differ from the coming answer
    // on purpose, so that an overwrite would show.
    userdata_util::save_str(setting_key::fbid, "77");
    userdata_util::save_str(setting_key::fbphoto, "http://p/old.png");
    userdata_util::save_str(setting_key::fbusername, "Ann");
    userdata_util::save_str(setting_key::fbexpires, "1");
    login->startBindPlat();
    // Four fields bring no expiry, so the stored "1" stays. The new name and photo reach the
    // manager's own fields, but not the settings, and no photo is fetched.
    bridge->answer("77#Ann B#http://p/new.png#tok-2");
    EXPECT_EQ(setting(setting_key::fbexpires), "1");
    EXPECT_EQ(setting(setting_key::fbphoto), "http://p/old.png");
    EXPECT_EQ(setting(setting_key::fbusername), "Ann");
    EXPECT_TRUE(downloads.made.empty());
    EXPECT_EQ(login->name, "Ann B");
    EXPECT_EQ(login->img, "http://p/new.png");
    EXPECT_EQ(network->last().msg["token"], "tok-2");

    // With a fifth field the expiry is replaced even on a rebind.
    login->startBindPlat();
    bridge->answer("77#Ann#http://p/new.png#tok-3#1767229200000");
    EXPECT_EQ(setting(setting_key::fbexpires), "1767229200000");
}

TEST_F(PhoneLoginTest, AnAnswerArrivingAfterItsManagerIsGoneReachesNothing) {
    login->startBindPlat();
    // The global and the fixture each hold a reference, and both must go before the manager is
    // destroyed.
    global().loginMgr.reset();
    login.reset();
    // The bridge still delivers the answer, but the callback finds no manager and so neither sends
    // nor stores anything.
    EXPECT_TRUE(bridge->answer("77#Ann#http://p/a.png#tok#1767229200000"));
    EXPECT_TRUE(network->sent.empty());
    EXPECT_EQ(setting(setting_key::fbid), "");
}

TEST_F(LoginManagerTest, ABoundAccountRestartsTheClientAndRefusalsOnlyLog) {
    // The refusals come first, so that isRestarting is checked before the success below sets it.
    network->reply("platform_bind_failed_s2c", {{"reasonid", 7}});
    network->reply("platform_bind_use_archive_failed_s2c", {{"reasonid", 7}});
    EXPECT_TRUE(logged("binding was refused"));
    EXPECT_TRUE(logged("archive was refused"));
    EXPECT_FALSE(GameStart::isRestarting());

    network->reply("platform_bind_success_s2c");
    EXPECT_EQ(network->queueClears, 1);
    EXPECT_TRUE(GameStart::isRestarting());
}

TEST_F(LoginManagerTest, LoadingTheOtherArchiveRestartsTheClient) {
    network->reply("platform_bind_use_archive_success_s2c");
    EXPECT_TRUE(GameStart::isRestarting());
}

TEST_F(LoginManagerTest, AConflictOpensTheConflictWindowOnlyWithItsRecordAndASecondShowsTheFirst) {
    // A missing record and a record that is plain text are both turned away without opening a
    // window.
    network->reply("platform_bind_conflict_s2c");
    network->reply("platform_bind_conflict_s2c", {{"conflictinfo", "lv 3"}});
    EXPECT_FALSE(popwnd().isOpen(WND_NAME::POP_WND));

    network->reply("platform_bind_conflict_s2c", {{"conflictinfo", {{{"key", 3001}, {"value", 27}}}}});
    auto wnd = login->popWnd();
    ASSERT_TRUE(wnd);
    EXPECT_EQ(wnd->getParent(), layer(MSG_LAYER).get());
    // The window is already open, so it is returned as it is: the level stays 27 and the 99 is
    // dropped.
    network->reply("platform_bind_conflict_s2c", {{"conflictinfo", {{{"key", 3001}, {"value", 99}}}}});
    EXPECT_EQ(login->popWnd(), wnd);
    auto text = std::dynamic_pointer_cast<engine::ui::Text>(wnd->csb->findChildRecursive("Text_lv"));
    EXPECT_EQ(text->getString(), "lv: 27");
}

}  // namespace
