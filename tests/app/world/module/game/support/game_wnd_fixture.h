/*
 * Lets a test play a machine without a server: the fixture puts a fake network, a UI centre with a
 * recording top bar and a real game manager into the globals. A test enters a machine through the
 * scene manager, taps spin, feeds a built reply into the fake network and steps the clock until
 * the reels have landed. Payline tables can be replaced by a file in a temporary folder that is
 * searched first. The window is looked up through the manager each time, so helpers notice when it
 * is gone.
 */
#pragma once
// The machine window on the test clock, with the real machine controller, a recording network and a
// recording top bar: the fixture of the machine window's tests.
#include "app/world/module/game/GameWnd.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/define/game_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/scenes/LoadingScene.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/game/GameManager.h"
#include "app/world/module/game/WheelCell.h"
#include "app/world/module/main_ui/TopWndInterface.h"
#include "app/world/support/fake_network.h"
#include "app/world/module/game/support/machine_top_bar.h"
#include "app/world/support/windows_fixture.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"


namespace game_wnd_test {

namespace fs = std::filesystem;
using nlohmann::json;

using RecordingTopBar = testing_support::MachineTopBar;

// Hands the machine window the same bar that the test holds through top, so whatever the window
// tells the bar can be read back.
class TopBarUICenter : public testing_support::FakeUICenter {
public:
    using FakeUICenter::FakeUICenter;
    std::shared_ptr<TopWndInterface> m_topwnd() const override { return top; }
    std::shared_ptr<RecordingTopBar> top = std::make_shared<RecordingTopBar>();
};

inline std::uint64_t gold() { return static_cast<std::uint64_t>(int64::i64_toInt(global().role.gold)); }
// Splits the value into a signed high and an unsigned low half of 32 bits, as i64_ax takes them:
// 4294967301 becomes 1 and 5.
inline std::string hex(std::uint64_t v) {
    return int64::i64_toString(int64::i64_ax(static_cast<std::int64_t>(v >> 32), static_cast<std::uint32_t>(v)));
}

class GameWndTest : public testing_support::WindowsTest {
protected:
    // The base class goes first, since the UI centre is built from its scenes; the globals are
    // replaced only after that.
    void SetUp() override {
        WindowsTest::SetUp();
        // The process id in the path keeps test processes running side by side from overwriting or
        // deleting each other's tables.
        tables = fs::path(LUMATIDE_TEST_BINARY_DIR) / "test-gamewnd-tables" / std::to_string(::getpid());
        fs::create_directories(tables / "data");
        network = std::make_shared<testing_support::FakeNetwork>();
        global().networkMgr = network;
        center = std::make_shared<TopBarUICenter>(scenes);
        global().uicenterMgr = center;
        manager = std::make_shared<GameManager>();
        global().gameMgr = manager;
        feature.add(WND_NAME::SHOP_SALE_WND, WND_LAYER);
        Role& role = global().role;
        role.lv = 1;
        role.exp = int64::i64(0);
        role.gold = int64::i64(1000000);
        userdata_util::save_int(setting_key::ROLE_BET, 1);
    }
    // Resets the window factories, so one test's replacements do not reach the next, and drops the
    // fixture's hold on the manager before the base class tears down. The folder is removed last.
    void TearDown() override {
        gameWindowFactories() = {};
        manager.reset();
        WindowsTest::TearDown();
        fs::remove_all(tables);
    }
    // The search paths as the loading screen leaves them for machine `id`, with `own` first.
    void pathsFor(int id) {
        const fs::path generated = LUMATIDE_TEST_GENERATED_ASSET_DIR;
        // The temporary folder comes first, so a table written by writeLines is found before the
        // generated one of the same name.
        engine::FileUtils::instance().setSearchPaths(
            {tables.string() + "/", (generated / "themes" / std::to_string(id) / "res").string() + "/", "",
             generated.string() + "/"});
        auto& frames = engine::SpriteFrameCache::instance();
        frames.addSpriteFramesWithFile("ui/csdResources/game_theme/game_theme.plist");
        frames.addSpriteFramesWithFile(GameWnd::kCommonSheet);
    }
    // The stream is a temporary, closed at the end of the statement, so the file is complete when
    // this returns.
    void writeLines(const json& table) { std::ofstream(tables / "data/game_theme_line.json") << table.dump(); }
    // All lines run level through the middle row, cells 6 to 10, and share their colours; only the
    // ids L1, L2 and so on tell them apart.
    static json lineTable(int count) {
        json table = json::array();
        for (int i = 1; i <= count; ++i)
            table.push_back({{"line_id", "L" + std::to_string(i)},
                             {"line_pos", {6, 7, 8, 9, 10}},
                             {"line_color", {1, 2, 3}},
                             {"line_color2", {4, 5, 6}}});
        return table;
    }
    // Enters machine `id` through the game scene, as the loading screen hands it over.
    GameWnd* enter(int id = 1002, json themeinfo = json()) {
        // The paths and sprite sheets must be in place before the scene is built. Applying the
        // pending scene at once makes the window available on return; the result is null if it is
        // not a GameWnd.
        pathsFor(id);
        SceneParams params;
        params.wnd_name = std::string(WND_NAME::MAINUI_WND);
        params.tag = id;
        params.themeinfo = std::move(themeinfo);
        sceneMgr().enterGameScene(params);
        director().applyPendingScene();
        return wnd();
    }
    GameWnd* wnd() { return dynamic_cast<GameWnd*>(manager->gameWnd().get()); }
    RecordingTopBar& top() { return *center->top; }
    // Runs frames of 10 ms for `ms` milliseconds.
    void run(int ms) { director().stepFrames(ms / 10, 0.01f); }
    std::vector<json> spins() {
        std::vector<json> list;
        for (const auto& s : network->sent)
            if (s.msg.value("msgname", "") == "user_theme_spin_c2s") list.push_back(s.msg);
        return list;
    }
    // A reply naming every cell, paying `win` coins and `exp` experience.
    static json reply(std::uint64_t win = 0, std::uint64_t exp = 0, json extra = json::object()) {
        // The symbol ids cycle through 2001 to 2009: cell 1 gets 2002, cell 8 gets 2009 and cell 9
        // starts over at 2001.
        json symbols = json::array();
        for (int i = 1; i <= 15; ++i) symbols.push_back({{"index", i}, {"symbolid", 2000 + (i % 9) + 1}});
        json msg = {{"symbols", symbols},
                    {"lineinfos", json::array()},
                    {"rewardinfo", {{"exp", hex(exp)}, {"gold", hex(win)}, {"gameid", 0}, {"spin", 0}}}};
        // The keys spin, gameid and cardids belong inside rewardinfo, all others at the top level.
        // Either way they replace the default, so an extra spin of 5 overrides the 0 above.
        for (auto& [k, v] : extra.items()) {
            if (k == "spin" || k == "gameid" || k == "cardids")
                msg["rewardinfo"][k] = v;
            else
                msg[k] = v;
        }
        return msg;
    }
    void answer(const json& msg) { network->reply("user_theme_spin_success_s2c", msg); }
    // One whole manual spin: tap, reply, and frames until the machine is in payout.
    void playSpin(const json& msg) {
        // Two frames pass between tap and reply. The final assertion catches a machine that never
        // reached payout, but it ends only this helper, not the calling test.
        wnd()->OnSpinButtonClick();
        run(20);
        answer(msg);
        untilPayout();
        ASSERT_EQ(wnd()->gameState, GameState::PAYOUT);
    }
    // Frames until the reels have landed and the machine pays out (eight seconds at most).
    void untilPayout() {
        // Gives up silently after 800 frames of 10 ms, so callers check the state themselves. The
        // window is tested each round because it may close meanwhile.
        for (int i = 0; i < 800 && wnd() && wnd()->gameState != GameState::PAYOUT; ++i) run(10);
    }
    std::string shown(const std::shared_ptr<engine::ui::Text>& text) { return text ? text->getString() : "?"; }
    // Began leaves the finger down, so Ended needs an earlier Began with the same touch id. Any
    // other type drags the finger 600 up before lifting it, so that the touch ends away from the
    // button's centre.
    void press(const std::shared_ptr<engine::ui::Button>& b, engine::ui::TouchEventType type) {
        ASSERT_TRUE(b);
        const engine::Rect box = b->getWorldBoundingBox();
        auto& touches = director().eventDispatcher();
        if (type == engine::ui::TouchEventType::Began)
            touches.touchBegan(1, {box.midX(), box.midY()});
        else if (type == engine::ui::TouchEventType::Ended)
            touches.touchEnded(1, {box.midX(), box.midY()});
        else {
            touches.touchMoved(1, {box.midX(), box.midY() + 600});
            touches.touchEnded(1, {box.midX(), box.midY() + 600});
        }
    }

    fs::path tables;
    // The network, the centre and the manager are shared with the globals, so a test works on the
    // same objects as the code it runs.
    std::shared_ptr<testing_support::FakeNetwork> network;
    std::shared_ptr<TopBarUICenter> center;
    std::shared_ptr<GameManager> manager;
};


}  // namespace game_wnd_test
