/*
 * Checks the lobby's controller with a faked network: which windows it opens and closes, what it
 * sends, and what it does with each reply. A test usually makes the controller, runs the lobby and
 * then either calls the controller or feeds it a message through network->reply. The effects are
 * read from recorded calls, the window stack, the current scene and the log. installFakes swaps
 * windows for recording ones, so it has to come before the windows are opened. The share row tests
 * at the end also replace the platform bridge and put it back afterwards.
 */
#include "app/world/module/main_ui/UICenterManager.h"

#include <gtest/gtest.h>

#include "app/define/layer_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/scenes/LoadingScene.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/SchedulerManager.h"
#include "app/world/module/main_ui/MainUIWnd.h"
#include "app/world/module/main_ui/main_ui_fixture.h"
#include "engine/ui/widgets.h"
#include "support/recording_bridge.h"

namespace {

using nlohmann::json;
using testing_support::LobbyTest;

// The top bar is the real one here and leaves no entry in lobby.calls; its place before the bottom
// bar shows in the window stack. The lobby screen sits on its own layer and is not part of that
// stack.
TEST_F(LobbyTest, InitUIOpensTopBarThenBottomBarThenTheLobbyScreenWithTheSceneData) {
    installFakes();
    auto& c = makeController();
    SceneParams params;
    params.themeid = 1003;
    sceneMgr().showWorld(params);  // the lobby scene stores the record, then builds the lobby
    director().applyPendingScene();
    EXPECT_EQ(lobby.calls, (std::vector<std::string>{"bottom:new", "screen:new"}));
    ASSERT_TRUE(c.topBar());
    EXPECT_EQ(c.topBar()->getParent(), layer(TOP_LAYER).get());
    EXPECT_EQ(c.m_mainUIBottom()->getParent(), layer(TOP_LAYER).get());
    EXPECT_EQ(c.lobbyScreen()->getParent(), layer(MAINUI_LAYER).get());
    ASSERT_EQ(screenData.size(), 1u);
    // The id given to showWorld must come out unchanged at the screen, having passed through the
    // lobby scene's stored record.
    EXPECT_EQ(std::get<SceneParams>(screenData[0]).themeid, 1003);
    EXPECT_EQ(popwnd().stackNames(), (std::vector<std::string>{"TopWnd", "MainBottom"}));

    // Jobs registered once for the three starts; a second initUI keeps the screen and the jobs.
    const int handles = global().schedulerMgr->lastHandle();
    EXPECT_TRUE(c.jobsRunning());
    c.initUI();
    // Each registered job would raise the last handle, so an equal number shows that the second
    // initUI added none.
    EXPECT_EQ(global().schedulerMgr->lastHandle(), handles);
    EXPECT_EQ(lobby.calls.size(), 2u);
}

// Starts from empty factories, so whatever is found afterwards was installed by the start-up
// itself.
TEST_F(LobbyTest, WithoutOtherWindowsInstalledTheLobbyHasItsScreenItsTwoBarsAndStartsTheBanner) {
    lobbyWindowFactories() = {};  // the start-up installs the small windows
    auto& c = makeController();
    runLobby();
    c.initUI();
    EXPECT_TRUE(c.topBar());
    EXPECT_TRUE(std::dynamic_pointer_cast<MainUIWnd>(c.lobbyScreen()));
    EXPECT_TRUE(lobbyWindowFactories().unlockPopup);
    EXPECT_TRUE(c.m_mainUIBottom()) << "the bottom bar installs its own factory";
    EXPECT_NE(std::find(scenes.calls.begin(), scenes.calls.end(), "notifyMgr:start_receiv_notify"), scenes.calls.end());
    // A window without an implementation leaves a line in the log when it is opened.
    popwnd().open(WND_NAME::SETTINGS_WND);
    EXPECT_TRUE(logged("SettingsWnd: this window is not part of the client yet"));
}

// Both bars are closed beforehand, so stopping the jobs can't depend on finding a bar to close.
// The screen must go as well.
TEST_F(LobbyTest, DoCleanStopsTheJobsEvenWhenBothBarsAreAlreadyClosed) {
    installFakes();
    auto& c = makeController();
    runLobby();
    c.initUI();
    popwnd().hide(WND_NAME::TOP_WND);
    popwnd().hide(WND_NAME::MAIN_BOTTOM_WND);
    EXPECT_FALSE(c.topBar());
    c.doClean();
    EXPECT_FALSE(c.jobsRunning());
    EXPECT_FALSE(c.lobbyScreen());
    EXPECT_TRUE(popwnd().stackNames().empty());
}

// doClean stops the jobs on leaving the lobby, and opening the top bar in game mode is enough to
// start them again, without another initUI.
TEST_F(LobbyTest, JobsRunOnInAMachineOnceItsTopBarOpens) {
    installFakes();
    auto& c = makeController();
    runLobby();
    c.initUI();
    c.doClean();
    ASSERT_FALSE(c.jobsRunning());
    popwnd().open(WND_NAME::TOP_WND, {std::string("game")});
    EXPECT_TRUE(c.jobsRunning());
    bool closedWithCallback = false;
    // Held in a std::function variable so the window receives that exact type and not the lambda's
    // own.
    std::function<void()> callback = [&] { closedWithCallback = true; };
    popwnd().open(WND_NAME::UNLOCKNEWTHEME, {callback});
    // Drops the entries from building the windows, so the list below holds only what a single
    // update does.
    lobby.calls.clear();
    // Called directly instead of waiting for the scheduler. With the lobby cleaned up, the popup
    // is the only recording window left to update.
    c.onUpdate(1, 0);
    EXPECT_EQ(lobby.calls, (std::vector<std::string>{"unlock:updateFrame"}));
    popwnd().hide(WND_NAME::UNLOCKNEWTHEME);
    // The callback belongs to closing: hiding the popup runs it, and the controller then no longer
    // holds the popup.
    EXPECT_TRUE(closedWithCallback);
    EXPECT_FALSE(c.unlockPopup());
}

// The reply brings only themeinfo. The controller supplies the id from its latest request, so 1003
// replaces 1002 although both were sent.
TEST_F(LobbyTest, EnterReplyCarriesTheLaterRequestsIdAndTheThemeInfo) {
    auto& c = makeController();
    runLobby();
    c.send_user_enter_theme_c2s(1002);
    c.send_user_enter_theme_c2s(1003);
    ASSERT_EQ(network->sent.size(), 2u);
    // The caller passes just the id; the message number and name are added on the way out.
    EXPECT_EQ(network->sent[1], (json{{"themeid", 1003}, {"msgid", 31}, {"msgname", "user_enter_theme_c2s"}}));
    EXPECT_EQ(network->endpoints[1], global().NetworkDefine.PATH_GAME);
    network->reply("user_enter_theme_success_s2c", {{"themeinfo", {{"bet", 100}}}});
    auto loading = std::dynamic_pointer_cast<LoadingScene>(curScene());
    ASSERT_TRUE(loading);
    const SceneParams* params = &loading->data;
    EXPECT_EQ(params->wnd_name, "MainUIWnd");
    EXPECT_EQ(params->tag, 1003);
    EXPECT_EQ(params->themeinfo, (json{{"bet", 100}}));
}

// A themeinfo of the wrong type doesn't stop the entry: the id is still carried over, the record
// stays null and the log says why.
TEST_F(LobbyTest, ThemeInfoThatIsNoRecordEntersWithoutIt) {
    auto& c = makeController();
    runLobby();
    c.send_user_enter_theme_c2s(1001);
    network->reply("user_enter_theme_success_s2c", {{"themeinfo", "garbled"}});
    auto loading = std::dynamic_pointer_cast<LoadingScene>(curScene());
    ASSERT_TRUE(loading);
    EXPECT_EQ(loading->data.tag, 1001);
    EXPECT_TRUE(loading->data.themeinfo.is_null());
    EXPECT_TRUE(logged("themeinfo is not a record"));
}

TEST_F(LobbyTest, RefusedEntryIsLoggedAndTheLobbyStays) {
    installFakes();
    auto& c = makeController();
    runLobby();
    c.initUI();
    auto scene = curScene();
    // Sent without a request before it, so the handler can't rely on one being open.
    network->reply("user_enter_theme_failed_s2c", {{"reasonid", 7}});
    // Carries out a scene change if one was wrongly asked for, so that the comparison below would
    // notice it.
    director().applyPendingScene();
    EXPECT_EQ(curScene(), scene);
    EXPECT_TRUE(c.lobbyScreen());
    EXPECT_TRUE(logged("user_enter_theme_failed_s2c: reasonid 7"));
}

TEST_F(LobbyTest, ReadinessReplyGoesWholeToTheBottomBarOrIsDropped) {
    auto& c = makeController();
    runLobby();
    c.send_query_lottery_info_c2s(json::object());
    // An empty object goes in, and the message number and name are all that is added.
    EXPECT_EQ(network->sent.at(0), (json{{"msgid", 61}, {"msgname", "query_lottery_info_c2s"}}));
    popwnd().hide(WND_NAME::MAIN_BOTTOM_WND);
    network->reply("query_lottery_info_success_s2c", {{"lottery_info", "[]"}});  // no bottom bar: dropped
    // Comes after the first bar was hidden, so the next one to open is a recording fake.
    installFakes();
    popwnd().open(WND_NAME::MAIN_BOTTOM_WND);
    network->reply("query_lottery_info_success_s2c", {{"lottery_info", "[{}]"}});
    // A single entry with [{}] shows that the earlier [] was dropped for good and not held back
    // for the next bar.
    ASSERT_EQ(lobby.lottery.size(), 1u);
    EXPECT_EQ(lobby.lottery[0]["lottery_info"], "[{}]");
    network->reply("query_lottery_info_failed_s2c", {{"reasonid", 3}});
    EXPECT_TRUE(logged("query_lottery_info_failed_s2c: reasonid 3"));
}

// msg has to be text that parses to a record. Broken JSON, an array and a plain number are each
// skipped, and the good notice after them still gets through. The controller alone handles this,
// so no lobby is run.
TEST_F(LobbyTest, NoticePushIsQueuedAndAGarbledOneIsSkipped) {
    makeController();
    network->reply("notify_user_msg_s2c", {{"msg", R"({"effect":"user","theme_id":1002})"}});
    network->reply("notify_user_msg_s2c", {{"msg", "{not json"}});
    network->reply("notify_user_msg_s2c", {{"msg", "[1, 2]"}});
    network->reply("notify_user_msg_s2c", {{"msg", 12}});
    network->reply("notify_user_msg_s2c", {{"msg", R"({"effect":"system","body":"hi"})"}});
    ASSERT_EQ(notify->notices.size(), 2u);
    EXPECT_EQ(notify->notices[0]["theme_id"], 1002);
    EXPECT_EQ(notify->notices[1]["body"], "hi");
}

// ---- the share row ----

class ShareRowTest : public LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        // setStaticBridge returns the bridge it replaces, which is kept so TearDown can restore it
        // for later tests.
        previousBridge = bridge::setStaticBridge(recorder);
        runLobby();
    }
    void TearDown() override {
        bridge::setStaticBridge(previousBridge);
        LobbyTest::TearDown();
    }
    // The parts of one share row: a tap on the panel toggles the box, and the button confirms.
    struct Row {
        std::shared_ptr<engine::ui::Widget> panel, button;
        std::shared_ptr<engine::ui::CheckBox> box;
    };
    // callbacks is captured as a bare pointer, so the counter must live as long as the row can be
    // tapped.
    Row makeRow(UICenterManager& c, bool ticked, int* callbacks) {
        Row row{engine::Node::create<engine::ui::Widget>(), engine::Node::create<engine::ui::Button>(),
                engine::Node::create<engine::ui::CheckBox>()};
        float x = 200;
        // The list needs one pointer type for all three, hence the casts. The boxes are 100 wide
        // and placed at x 200, 500 and 800, so a tap on one can't land on another.
        for (engine::ui::Widget* w : {row.panel.get(), static_cast<engine::ui::Widget*>(row.button.get()),
                                      static_cast<engine::ui::Widget*>(row.box.get())}) {
            w->setContentSize({100, 100});
            w->setPosition(x, 300);
            x += 300;
        }
        layer(WND_LAYER)->addChild(row.panel);
        layer(WND_LAYER)->addChild(row.button);
        layer(WND_LAYER)->addChild(row.box);
        row.box->setSelected(ticked);
        c.addShareListener(row.panel, row.button, row.box, 5, "I reached level 7", [callbacks] { ++*callbacks; });
        return row;
    }
    // Local (50, 50) is the middle of the 100 by 100 boxes that makeRow sets up.
    void release(engine::ui::Widget& w) {
        const engine::Vec2 at = w.convertToWorldSpace({50, 50});
        tapAt(at.x, at.y);
    }
    std::shared_ptr<testing_support::RecordingBridge> recorder = std::make_shared<testing_support::RecordingBridge>();
    std::shared_ptr<bridge::StaticBridge> previousBridge;
};

TEST_F(ShareRowTest, ButtonSavesTheChoiceSharesOnlyWithANameAndAlwaysRunsTheCallback) {
    struct Case {
        bool ticked;
        std::optional<std::string> name;
        std::string platform;
        bool posted;
    };
    std::vector<Case> cases;
    for (bool ticked : {true, false})
        for (const auto& name : {std::optional<std::string>(), std::optional<std::string>("I"),
                                 std::optional<std::string>(""), std::optional<std::string>("Ann")})
            for (const char* platform : {"android", "ios", "linux"})
                cases.push_back(
                    {ticked, name, platform, ticked && name && *name == "Ann" && platform != std::string("linux")});
    for (const Case& c : cases) {
        const std::string what =
            std::string(c.ticked ? "ticked" : "clear") + " name=" + c.name.value_or("(unset)") + " " + c.platform;
        engine::Device::instance().setPlatformName(c.platform);
        // A fresh store for each case, so "unset" is truly never written.
        engine::UserDefault::instance().setFilePath(
            (writable / ("case" + std::to_string(&c - cases.data()) + ".json")).string());
        // An unset name must stay unwritten, since a stored empty string is a case of its own.
        if (c.name) userdata_util::save_str(setting_key::fbusername, *c.name);
        recorder->calls.clear();
        int callbacks = 0;
        auto& controller = makeController();
        Row row = makeRow(controller, c.ticked, &callbacks);
        release(*row.button);
        // Every case puts its row at the same spot, so the old one has to go before the next is
        // tapped.
        for (auto& n : {row.panel, row.button}) n->removeFromParent();
        row.box->removeFromParent();
        // The default is the opposite of the expected value, so a choice that was never saved
        // fails the check.
        EXPECT_EQ(userdata_util::get_bool(setting_key::IS_SHARE, !c.ticked), c.ticked) << what;
        EXPECT_EQ(callbacks, 1) << what;
        ASSERT_EQ(recorder->calls.size(), c.posted ? 1u : 0u) << what;
        if (!c.posted) continue;
        const auto& call = recorder->calls[0];
        const std::string image = global().config.getString("CONFIG_PHOTO_URL") + "shares/share_levelup.png";
        EXPECT_EQ(call.method, "share") << what;
        // Both platforms get the same texts, but android takes them by position under a full class
        // path, while ios takes them by name.
        if (c.platform == "android") {
            EXPECT_EQ(call.cls, "com/morvel/lib/FacebookHelper");
            EXPECT_EQ(call.argList(), (std::vector<std::string>{"callback", "text:Level Up", "text:" + image,
                                                                "text:I reached level 7", "text:lumatide:reach"}));
        } else {
            EXPECT_EQ(call.cls, "FacebookHelper");
            EXPECT_EQ(call.namedList(), (std::map<std::string, std::string>{{"callback", "callback"},
                                                                            {"contentTitle", "text:Level Up"},
                                                                            {"imageUrl", "text:" + image},
                                                                            {"desc", "text:I reached level 7"},
                                                                            {"actionType", "text:lumatide:reach"}}));
        }
        // Answers the pending share with 0, which the controller logs as a failure. The row's
        // callback had already run by then, without waiting for this answer.
        EXPECT_TRUE(recorder->answer("0"));
        EXPECT_TRUE(logged("share: failed"));
    }
}

// The panel is a larger target for the checkbox: one tap clears it and the next ticks it again.
// Neither runs the callback, which belongs to the button.
TEST_F(ShareRowTest, TwoTapsOnThePanelLeaveTheCheckboxAsItWas) {
    int callbacks = 0;
    auto& controller = makeController();
    Row row = makeRow(controller, true, &callbacks);
    release(*row.panel);
    EXPECT_FALSE(row.box->isSelected());
    release(*row.panel);
    EXPECT_TRUE(row.box->isSelected());
    EXPECT_EQ(callbacks, 0);
}

// Ticked, with a name and on android, this row would share if its controller still lived, so the
// empty call list comes from the missing controller alone.
TEST_F(ShareRowTest, RowOfAGoneControllerOnlyRunsItsCallback) {
    userdata_util::save_str(setting_key::fbusername, "Ann");
    engine::Device::instance().setPlatformName("android");
    int callbacks = 0;
    Row row = makeRow(makeController(), true, &callbacks);
    controller.reset();
    // The fixture and the global each hold the controller, so both must let go before it is
    // destroyed. The row's listeners stay on the widgets and outlive it.
    global().uicenterMgr.reset();
    release(*row.button);
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(recorder->calls.empty());
}

}  // namespace
