/*
 * Drives the real machine manager without a server: a recording network keeps what the manager
 * sends and plays back replies the test writes, and small recording windows stand in for the
 * machine, its popups and the bonus game. A test installs the window factories, enters the game
 * scene, sends or opens something, replies, and then reads the player's coins and what the windows
 * recorded. The factories are shared state outside the fixture, so they must be set before the
 * scene is entered and cleared afterwards. The fixture also keeps a reference to the machine
 * windows, recorded popups and bonus games it makes, so they can be read after the manager has let
 * go of them.
 */
#include "app/world/module/game/GameManager.h"

#include <algorithm>

#include "app/define/game_define.h"
#include "app/define/wnd_define.h"
#include "app/world/support/fake_network.h"
#include "app/world/support/windows_fixture.h"

namespace {

using nlohmann::json;

// One call of eventCallback. The name is an owned copy, since the callback gets a view whose text
// may not outlive the call; no name means control came back without a result.
struct HandBack {
    std::optional<std::string> name;
    std::any value;
};

// Records calls and leaves the coins alone, so a change of balance in these tests comes from the
// manager or from the test itself.
class TestGameWnd : public GameWndBase {
public:
    void updateFrame(std::int64_t now) override { frames.push_back(now); }
    void onSuccess(const json& msg) override { results.push_back(msg); }
    void onFail(const json& msg) override { refusals.push_back(msg); }
    void eventCallback(std::optional<std::string_view> name, const std::any& value) override {
        handBacks.push_back({name ? std::optional<std::string>(std::string(*name)) : std::nullopt, value});
    }
    void hideSpinAutoBtn() override { ++autoPanelCloses; }
    std::vector<std::int64_t> frames;
    std::vector<json> results, refusals;
    std::vector<HandBack> handBacks;
    int autoPanelCloses = 0;
};

// closeOnFrame lets a popup hide itself from inside the very frame update that drives it. The
// frame is counted first, so the closing frame is included.
class TestPopup : public FramePopupWnd {
public:
    void updateFrame(std::int64_t now) override {
        ++frames;
        if (closeOnFrame) closeOnFrame();
    }
    int frames = 0;
    std::function<void()> closeOnFrame;
};

class TestMiniGame : public MiniGameWndBase {
public:
    void onSuccess() override { ++steps; }
    // The window has to take itself down when told to close; the refused-choice test relies on
    // this hide to see the bonus game gone.
    void onCloseWnd() override { global().popwndMgr->hide(WND_NAME::MINIGAME_WND); }
    int steps = 0;
};

class GameManagerTest : public testing_support::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        network = std::make_shared<testing_support::FakeNetwork>();
        // The fake goes into the globals before the manager is built, so the manager finds it
        // there from its construction on.
        global().networkMgr = network;
        manager = std::make_shared<GameManager>();
        global().gameMgr = manager;
    }
    void TearDown() override {
        // The factories capture this fixture, so they are emptied before it is destroyed and the
        // next test starts with none.
        gameWindowFactories() = {};
        manager.reset();
        WindowsTest::TearDown();
    }
    // Every window the machine opens is one of the test's.
    void installWindows(bool withMiniGame = true) {
        auto& f = gameWindowFactories();
        f.gameWnd = [this] { return made(gameWnds); };
        f.bigWin = [this](const std::any&) { return made(popups); };
        f.levelUp = [this](int) { return made(popups); };
        // These windows are not kept in a list, because no test looks inside them; it is enough
        // that they open and close.
        f.freeSpin = [](const std::any&) { return engine::Node::create<BaseWnd>(); };
        f.miniGameEnd = [](const std::any&) { return engine::Node::create<BaseWnd>(); };
        f.miniGameStart = [] { return engine::Node::create<BaseWnd>(); };
        if (withMiniGame)
            f.miniGame = [this](int, const std::string& info) {
                gameinfos.push_back(info);
                return made(miniGames);
            };
    }
    // The list keeps a shared reference, so a test that expects a window to be destroyed has to
    // clear its list first.
    template <class W>
    static std::shared_ptr<W> made(std::vector<std::shared_ptr<W>>& list) {
        list.push_back(engine::Node::create<W>());
        return list.back();
    }
    // The game scene of machine 1002, entered: the manager opens its windows.
    void enterMachine(int id = 1002) {
        SceneParams params;
        params.wnd_name = std::string(WND_NAME::MAINUI_WND);
        // The tag carries the machine id, which the manager afterwards reports as machineId().
        params.tag = id;
        sceneMgr().enterGameScene(params);
        // The scene change stays pending until it is applied; doing it here means the machine
        // window, if there is a factory for it, is open on return.
        director().applyPendingScene();
    }
    // The newest machine window, also after it was closed. At least one must have been made, as
    // back() of an empty list is undefined.
    TestGameWnd& machine() { return *gameWnds.back(); }
    // gold is the total bet as 64-bit hex text: 0x4E2 is 1250, which is 25 lines of 50. Some tests
    // pass another total, so it need not match lines and bet.
    static json spin(const std::string& gold, int isfree) {
        return {{"themeid", 1002}, {"gold", gold}, {"lines", 25}, {"bet", 50}, {"isfree", isfree}};
    }
    int jobCount() { return static_cast<int>(global().schedulerMgr->jobCount()); }

    std::shared_ptr<testing_support::FakeNetwork> network;
    std::shared_ptr<GameManager> manager;
    std::vector<std::shared_ptr<TestGameWnd>> gameWnds;
    std::vector<std::shared_ptr<TestPopup>> popups;
    std::vector<std::shared_ptr<TestMiniGame>> miniGames;
    std::vector<std::string> gameinfos;
};

TEST_F(GameManagerTest, EnteringOpensOneMachineWindowDrivenByOneFrameJob) {
    installWindows();
    // Jobs are compared with the count before entering, since the scheduler may already hold some
    // of its own.
    const int jobsBefore = jobCount();
    enterMachine();
    EXPECT_TRUE(popwnd().isRegistered(WND_NAME::TOP_WND)) << "the lobby controller registers the top bar";
    ASSERT_EQ(gameWnds.size(), 1u);
    EXPECT_TRUE(manager->hasGameWnd());
    EXPECT_EQ(manager->machineId(), 1002);
    EXPECT_EQ(gameWnds[0]->getParent(), layer(WND_LAYER).get());
    EXPECT_TRUE(popwnd().isTrueOpen(WND_NAME::GAME_WND));
    const int handle = manager->jobHandle();
    EXPECT_EQ(jobCount(), jobsBefore + 1);

    // Opening the window again and starting the game again must both change nothing: same window,
    // same job handle, no second job.
    popwnd().open(WND_NAME::GAME_WND);
    manager->startEnterGame();
    EXPECT_EQ(gameWnds.size(), 1u);
    EXPECT_EQ(manager->jobHandle(), handle);
    EXPECT_EQ(jobCount(), jobsBefore + 1);

    director().stepFrames(3);
    // A second frame job would give six updates here, and a frame run while entering would give
    // four.
    EXPECT_EQ(machine().frames.size(), 3u);
    manager->hideSpinAutoBtn();
    EXPECT_EQ(machine().autoPanelCloses, 1);

    // A level-up popup that closes itself in its frame hands the machine the level it showed.
    popwnd().open(WND_NAME::LEVELUP_WND, {WndResultFunc{}, 7});
    ASSERT_EQ(popups.size(), 1u);
    // The level given on opening is kept in the manager's data. The result function passed with it
    // is empty, yet the machine still gets the level through its own eventCallback.
    EXPECT_EQ(manager->data->level, 7);
    EXPECT_EQ(popups[0]->getParent(), layer(MSG_LAYER).get());
    popups[0]->closeOnFrame = [] { global().popwndMgr->hide(WND_NAME::LEVELUP_WND); };
    director().stepFrames(1);
    ASSERT_EQ(machine().handBacks.size(), 1u);
    EXPECT_EQ(machine().handBacks[0].name, std::string(WND_NAME::LEVELUP_WND));
    EXPECT_EQ(std::any_cast<int>(machine().handBacks[0].value), 7);
    EXPECT_EQ(jobCount(), jobsBefore + 1);

    // With the fixture's reference cleared, the weak pointer expires only if the manager, the
    // popup list and the scene have let go too. machine() must not be called after this.
    std::weak_ptr<TestGameWnd> gone = gameWnds[0];
    gameWnds.clear();
    manager->doClean();
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(manager->jobRunning());
    EXPECT_EQ(jobCount(), jobsBefore);
    EXPECT_TRUE(popwnd().stack().empty());
}

TEST_F(GameManagerTest, AWindowNotInThisClientLogsAndOpensNothing) {
    gameWindowFactories() = {};  // not even the machine window
    enterMachine();
    EXPECT_TRUE(logged("no game window in this client"));
    EXPECT_FALSE(manager->hasGameWnd());
    EXPECT_FALSE(manager->jobRunning());
    EXPECT_FALSE(popwnd().isOpen(WND_NAME::GAME_WND));
    for (std::string_view name :
         {WND_NAME::BIG_WIN_WND, WND_NAME::FREE_SPIN_WND, WND_NAME::PAYTABLE_WND, WND_NAME::LEVELUP_WND,
          WND_NAME::MINIGAME_WND, WND_NAME::MINIGAME_START_WND, WND_NAME::MINIGAME_END_WND, WND_NAME::GAMELEAVE_WND}) {
        // Registering a name does not depend on its factory: the popup manager knows the window,
        // but opening it makes none and leaves nothing listed as open.
        EXPECT_TRUE(popwnd().isRegistered(name)) << name;
        popwnd().open(name);
        EXPECT_FALSE(popwnd().isOpen(name)) << name;
    }
    manager->doClean();  // nothing open: nothing to hide
}

TEST_F(GameManagerTest, RequestsAreStampedAndSentLockedToTheGameEndpoint) {
    installWindows();
    enterMachine();
    // The messages are passed without a name or id; the manager adds both, and the bet text goes
    // through unchanged.
    manager->send_user_theme_spin_c2s(spin("0x00000000000004E2", FREE_SPIN_NOT));
    manager->send_query_mini_game_info_c2s({{"gameid", 88}});
    manager->send_play_mini_game_c2s({{"gameid", 88}, {"operate", "{}"}});
    ASSERT_EQ(network->sent.size(), 3u);
    EXPECT_EQ(network->sentNames(),
              (std::vector<std::string>{"user_theme_spin_c2s", "query_mini_game_info_c2s", "play_mini_game_c2s"}));
    EXPECT_EQ(network->sent[0].msg["msgid"], 34);
    EXPECT_EQ(network->sent[1].msg["msgid"], 46);
    EXPECT_EQ(network->sent[2].msg["msgid"], 49);
    EXPECT_EQ(network->sent[0].msg["gold"], "0x00000000000004E2");
    for (const auto& s : network->sent) {
        EXPECT_TRUE(s.lock);
        ASSERT_TRUE(s.endpoint);
        EXPECT_EQ(s.endpoint->path, "/game");
    }
    // Both bonus requests carry game 88, so this shows that the id is remembered, not which
    // request stored it.
    EXPECT_EQ(manager->data->minigameid, 88);

    // Entering another machine starts from a fresh record.
    manager->doClean();
    enterMachine(1003);
    EXPECT_FALSE(manager->data->minigameid);
    EXPECT_EQ(manager->data->level, 0);
    EXPECT_EQ(manager->machineId(), 1003);
}

TEST_F(GameManagerTest, ARefusedSpinGivesBackExactlyItsBetWindowOrNot) {
    struct Case {
        const char* what;
        int isfree;
        bool windowOpen;
        std::uint32_t refunded;
    };
    // 0x4E2 is 1250, so a paid spin goes from 8750 back to 10000 whether or not the window is
    // still there, while a free spin took nothing and stays at 8750.
    for (Case c : {Case{"paid, in the machine", FREE_SPIN_NOT, true, 1250},
                   Case{"paid, machine left", FREE_SPIN_NOT, false, 1250}, Case{"free spin", FREE_SPIN, true, 0}}) {
        installWindows();
        enterMachine();
        // The window takes the bet off before it sends.
        global().role.gold = int64::i64(10000 - 1250);
        manager->send_user_theme_spin_c2s(spin("0x00000000000004E2", c.isfree));
        // Leaving drops the window but not the remembered bet, which still has to come back if the
        // spin is refused.
        if (!c.windowOpen) manager->_closeWnd();
        network->reply("user_theme_spin_failed_s2c", {{"reasonid", 3}});
        EXPECT_TRUE(int64::i64_eq(global().role.gold, int64::i64(10000 - 1250 + c.refunded))) << c.what;
        // Each round makes a new machine window, so its refusals start at zero. The closed one can
        // still be read through the fixture's list.
        EXPECT_EQ(machine().refusals.size(), c.windowOpen ? 1u : 0u) << c.what;
        // A second refusal has no bet of its own to give back.
        network->reply("user_theme_spin_failed_s2c");
        EXPECT_TRUE(int64::i64_eq(global().role.gold, int64::i64(10000 - 1250 + c.refunded))) << c.what;
        manager->doClean();
    }

    // A result clears the remembered bet: a later refusal gives nothing back.
    enterMachine();
    // The factories of the loop are still installed. Had the bet of 0x64 (100) been kept after the
    // result, the refusal would raise 500 to 600.
    global().role.gold = int64::i64(500);
    manager->send_user_theme_spin_c2s(spin("0x0000000000000064", FREE_SPIN_NOT));
    network->reply("user_theme_spin_success_s2c", json::object());
    network->reply("user_theme_spin_failed_s2c");
    EXPECT_TRUE(int64::i64_eq(global().role.gold, int64::i64(500)));
    EXPECT_EQ(machine().results.size(), 1u);
}

TEST_F(GameManagerTest, AResultAfterTheMachineWasLeftIsCreditedUnseen) {
    installWindows();
    enterMachine();
    global().role.gold = int64::i64(1000);
    global().role.exp = int64::i64(40);
    global().role.lv = 2;
    manager->send_user_theme_spin_c2s(spin("0x0000000000000064", FREE_SPIN_NOT));
    // With no window left to apply the result, the manager itself must add it: 1000 + 0x3E8 (1000)
    // is 2000 coins, and 40 + 0x64 (100) is 140 experience. The bet is not taken off here, as that
    // is the window's part.
    manager->_closeWnd();  // the leave popup
    EXPECT_FALSE(manager->hasGameWnd());
    EXPECT_TRUE(popwnd().isTrueOpen(WND_NAME::GAME_WND));  // listed until the teardown hides it
    network->reply("user_theme_spin_success_s2c",
                   {{"symbols", json::array()},
                    {"rewardinfo", {{"gold", "0x00000000000003E8"}, {"exp", "0x0000000000000064"}, {"spin", 5}}}});
    EXPECT_TRUE(int64::i64_eq(global().role.gold, int64::i64(2000)));
    EXPECT_TRUE(int64::i64_eq(global().role.exp, int64::i64(140)));
    EXPECT_EQ(global().role.lv, 2);  // the level catches up in the next spin
    EXPECT_FALSE(manager->pendingDebit());
    // A malformed amount credits nothing.
    network->reply("user_theme_spin_success_s2c", {{"rewardinfo", {{"gold", "1000"}}}});
    EXPECT_TRUE(int64::i64_eq(global().role.gold, int64::i64(2000)));
    manager->doClean();
}

TEST_F(GameManagerTest, BonusGameRepliesOpenTheGameOrHandControlBack) {
    installWindows();
    enterMachine();
    manager->send_query_mini_game_info_c2s({{"gameid", 5}});
    // gameinfo is JSON text inside a string, and the factory gets that text exactly as it was
    // sent.
    network->reply("query_mini_game_info_success_s2c", {{"gameinfo", "{\"times\":3}"}});
    ASSERT_EQ(miniGames.size(), 1u);
    EXPECT_EQ(gameinfos.back(), "{\"times\":3}");
    EXPECT_TRUE(popwnd().isTrueOpen(WND_NAME::MINIGAME_WND));
    // The start popup lies on top of the bonus game, which is already open beneath it.
    EXPECT_EQ(popwnd().getUpWndName(), WND_NAME::MINIGAME_START_WND);
    network->reply("play_mini_game_success_s2c");
    EXPECT_EQ(miniGames[0]->steps, 1);
    EXPECT_TRUE(machine().handBacks.empty());

    // A refused choice closes the bonus game and hands back without a result.
    network->reply("play_mini_game_failed_s2c", {{"reasonid", 2}});
    EXPECT_FALSE(popwnd().isOpen(WND_NAME::MINIGAME_WND));
    ASSERT_EQ(machine().handBacks.size(), 1u);
    // No name and an empty value tell the machine to go on without a bonus total, unlike the named
    // hand-back of the result popup below.
    EXPECT_FALSE(machine().handBacks[0].name);
    EXPECT_FALSE(machine().handBacks[0].value.has_value());

    // A refused query hands back as well.
    network->reply("query_mini_game_info_failed_s2c");
    EXPECT_EQ(machine().handBacks.size(), 2u);

    // A machine without a bonus module: the query's answer hands back, and nothing opens.
    gameWindowFactories().miniGame = nullptr;
    network->reply("query_mini_game_info_success_s2c", {{"gameinfo", "{}"}});
    EXPECT_EQ(machine().handBacks.size(), 3u);
    EXPECT_EQ(miniGames.size(), 1u);
    EXPECT_FALSE(popwnd().isOpen(WND_NAME::MINIGAME_WND));

    // The bonus result popup hands the machine its total when it closes.
    manager->data->minigame_total = 4200;
    popwnd().open(WND_NAME::MINIGAME_END_WND, {json::object()});
    popwnd().hide(WND_NAME::MINIGAME_END_WND);
    ASSERT_EQ(machine().handBacks.size(), 4u);
    EXPECT_EQ(machine().handBacks[3].name, std::string(WND_NAME::MINIGAME_END_WND));
    // any_cast needs the exact stored type, so the total must be handed over as a 64-bit integer;
    // an int would throw.
    EXPECT_EQ(std::any_cast<std::int64_t>(machine().handBacks[3].value), 4200);
}

TEST_F(GameManagerTest, PopupsHandBackOnlyWhileTheMachineWindowExists) {
    installWindows();
    enterMachine();
    int calls = 0;
    // A callback passed as the first parameter is counted here: hiding the big win calls it once,
    // and the teardown must not add a second call.
    WndResultFunc back = [&](std::optional<std::string_view>, const std::any&) { ++calls; };
    popwnd().open(WND_NAME::BIG_WIN_WND, {back, json::object()});
    popwnd().open(WND_NAME::FREE_SPIN_WND, {back, json::object()});
    popwnd().hide(WND_NAME::BIG_WIN_WND);
    EXPECT_EQ(calls, 1);
    // The teardown hides the machine window first, so the free-spin popup hands nothing back.
    manager->doClean();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(popwnd().stack().empty());
}

}  // namespace
