/*
 * Puts a GameWnd under test control by placing doubles in the global() services before the window
 * is built. SetUp installs the network, lobby, card and game managers and a fixed chance; enter()
 * then sets the search paths, loads the sheets, switches the scene and hands back the window. From
 * there a test moves time with run() or untilPayout() and reads what the doubles recorded. The
 * fixture keeps its own pointers to the objects it puts in global(), so a test can change them
 * while the window is running.
 */
#pragma once
// The machine window on the test clock with the real machine controller and its result popups, a
// recording network, recording card and unlock windows, the lobby's real machine table and a seeded
// chance: what the event queue, the popups, the bonus game and the paytable tests share.
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include "app/MiniGame1001/MiniGameWnd.h"
#include "app/define/game_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/CollectCard/CollectCardManagerInterface.h"
#include "app/world/module/game/GameEvents.h"
#include "app/world/module/game/GameManager.h"
#include "app/world/module/game/GamePopups.h"
#include "app/world/module/game/GameWnd.h"
#include "app/world/module/game/MiniGameWindows.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/TopWndInterface.h"
#include "app/world/module/game/support/machine_top_bar.h"
#include "app/world/support/fake_network.h"
#include "app/world/support/windows_fixture.h"
#include "engine/render/sdl_renderer.h"
#include "support/screenshot.h"
#include "engine/base/clock.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace testing_support {


using QuietTopBar = MachineTopBar;

// Starts without tables, so m_data() returns null until enter() fills them. The points of each
// modifyVip call are kept in call order.
class LobbyWithTables : public testing_support::FakeUICenter {
public:
    using FakeUICenter::FakeUICenter;
    std::shared_ptr<TopWndInterface> m_topwnd() const override { return top; }
    MainUIData* m_data() override { return tables.get(); }
    void modifyVip(int points) override { vip.push_back(points); }
    std::shared_ptr<QuietTopBar> top = std::make_shared<QuietTopBar>();
    std::unique_ptr<MainUIData> tables;
    std::vector<int> vip;
};

// One object is both the manager and its data source, as cardData() returns itself. A claim gets
// no answer by itself: the test calls pending with the reply it wants.
class RecordingCards : public CollectCardManagerInterface, public CollectCardDataInterface {
public:
    void send_query_card_info_c2s(bool) override {}
    void send_collect_card_group_reward_c2s(int groupid, engine::NodeHandle owner,
                                            std::function<void(const nlohmann::json&)> callback) override {
        claims.push_back(groupid);
        owners.push_back(owner);
        // Only the latest callback is kept, so a second claim replaces an unanswered first one,
        // while claims and owners keep both at matching indexes.
        pending = std::move(callback);
    }
    const CollectCardDataInterface* cardData() const override { return this; }
    std::vector<CardInfo> getAllCardsInfo() const override { return {}; }
    // Any group id gets the same row. The pointer leads into this object, so a test's change to
    // row shows at the next read.
    const nlohmann::json* getGroupInfoByGroupID(int) const override { return &row; }
    std::vector<int> claims;
    std::vector<engine::NodeHandle> owners;  // the claimant each claim names
    std::function<void(const nlohmann::json&)> pending;
    nlohmann::json row = {{"groupid", 9}};
};

// Cuts the value into the two halves i64_ax takes: 0x100000005 becomes high 1 and low 5.
inline std::string hex(std::uint64_t v) {
    return int64::i64_toString(int64::i64_ax(static_cast<std::int64_t>(v >> 32), static_cast<std::uint32_t>(v)));
}
inline int64::Int64 amount(std::uint64_t v) { return int64::i64_ax(static_cast<std::int64_t>(v >> 32), static_cast<std::uint32_t>(v)); }
// The inverse of amount(): high 1 and low 5 give 4294967301.
inline std::uint64_t gold() {
    const auto& g = global().role.gold;
    return (static_cast<std::uint64_t>(g.h) << 32) + g.l;
}

class MachineWindowTest : public testing_support::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        // The process id keeps test processes that run side by side from deleting each other's
        // tables.
        tables = std::filesystem::path(LUMATIDE_TEST_BINARY_DIR) / "test-gameevents-tables" / std::to_string(::getpid());
        std::filesystem::create_directories(tables / "data");
        network = std::make_shared<testing_support::FakeNetwork>();
        global().networkMgr = network;
        lobby = std::make_shared<LobbyWithTables>(scenes);
        global().uicenterMgr = lobby;
        cards = std::make_shared<RecordingCards>();
        global().cardMgr = cards;
        manager = std::make_shared<GameManager>();
        global().gameMgr = manager;
        feature.add(WND_NAME::CARDWIN_WND, WND_LAYER, true);
        feature.add(WND_NAME::COLLECTFINISH_WND, WND_LAYER, true);
        // As the lobby controller's: the first open argument is a plain callback, called as the popup closes.
        TestFeature::Window& unlock = feature.add(WND_NAME::UNLOCKNEWTHEME, MSG_LAYER);
        // The lambda holds a reference to the window entry, so that entry has to stay in place
        // until the popup has closed. With no kept popup, or an empty callback, closing does
        // nothing more.
        unlock.duringClose = [&unlock](const WndArgs&) {
            auto popup = unlock.kept.get();
            const auto* callback =
                popup ? wndArg<std::function<void()>>(popup->openArgs, 0, WND_NAME::UNLOCKNEWTHEME) : nullptr;
            if (callback && *callback) (*callback)();
        };
        feature.add(WND_NAME::SHOP_SALE_WND, WND_LAYER);
        Role& role = global().role;
        role.lv = 1;
        role.exp = int64::i64(0);
        role.gold = int64::i64(1000000);
        userdata_util::save_int(setting_key::ROLE_BET, 1);
        engine::setRandom(&fixed);
    }
    void TearDown() override {
        // The engine was given a pointer to a member of this fixture, so it must let go before the
        // fixture is destroyed.
        engine::setRandom(nullptr);
        gameWindowFactories() = {};
        manager.reset();
        WindowsTest::TearDown();
        std::filesystem::remove_all(tables);
    }
    GameWnd* enter(int id = 1002, nlohmann::json themeinfo = nlohmann::json()) {
        const std::filesystem::path generated = LUMATIDE_TEST_GENERATED_ASSET_DIR;
        // The paths come first because the sheets below are named relative to them. The machine's
        // own res folder leads the list, ahead of the shared generated assets.
        engine::FileUtils::instance().setSearchPaths(
            {(generated / "themes" / std::to_string(id) / "res").string() + "/", "", generated.string() + "/"});
        auto& frames = engine::SpriteFrameCache::instance();
        frames.addSpriteFramesWithFile("ui/csdResources/game_theme/game_theme.plist");
        frames.addSpriteFramesWithFile(GameWnd::kCommonSheet);
        frames.addSpriteFramesWithFile("ui/csdResources/paytable/paytable.plist");
        // Made on the first entry and kept, so entering again in the same test reuses the same
        // tables.
        if (!lobby->tables) lobby->tables = std::make_unique<MainUIData>();
        SceneParams params;
        params.wnd_name = std::string(WND_NAME::MAINUI_WND);
        params.tag = id;
        params.themeinfo = std::move(themeinfo);
        sceneMgr().enterGameScene(params);
        // Carries out the requested switch at once, without running a frame, so that wnd() can
        // find the new window.
        director().applyPendingScene();
        return wnd();
    }
    // Null when the manager has no window or holds one of another type. The manager keeps
    // ownership.
    GameWnd* wnd() { return dynamic_cast<GameWnd*>(manager->gameWnd().get()); }
    // Runs whole 10 ms frames: 25 gives two frames, and anything below 10 gives none.
    void run(int ms) { director().stepFrames(ms / 10, 0.01f); }
    int sentCount(const std::string& name) {
        int n = 0;
        for (const auto& s : network->sent) n += s.msg.value("msgname", "") == name;
        return n;
    }
    // Builds a spin reply without line wins. Symbols cycle through nine ids: index 1 gets 2002,
    // index 8 gets 2009, index 9 gets 2001.
    static nlohmann::json reply(std::uint64_t win, std::uint64_t exp, nlohmann::json extra = nlohmann::json::object()) {
        nlohmann::json symbols = nlohmann::json::array();
        for (int i = 1; i <= 15; ++i) symbols.push_back({{"index", i}, {"symbolid", 2000 + (i % 9) + 1}});
        nlohmann::json msg = {{"symbols", symbols},
                    {"lineinfos", nlohmann::json::array()},
                    {"rewardinfo", {{"exp", hex(exp)}, {"gold", hex(win)}, {"gameid", 0}, {"spin", 0}}}};
        // Entries of extra land inside rewardinfo and replace defaults of the same name, so
        // {"spin", 5} overrides the 0 above.
        for (auto& [k, v] : extra.items()) msg["rewardinfo"][k] = v;
        return msg;
    }
    // Gives up quietly after 800 frames, eight seconds of stepped time, or when the window is
    // gone, so a caller that needs PAYOUT must check the state itself.
    void untilPayout() {
        for (int i = 0; i < 800 && wnd() && wnd()->gameState != GameState::PAYOUT; ++i) run(10);
    }
    std::vector<std::string> names() {
        std::vector<std::string> list;
        for (const auto& e : wnd()->events) list.push_back(e.name);
        return list;
    }
    void screenshot(const std::string& name) { testing_support::writeScreenOf(engine::Director::instance(), name); }
    bool isOpen(std::string_view name) { return popwnd().isTrueOpen(name); }
    // Taps the centre of the node's world box through the dispatcher, as a finger would. A null
    // node fails the test but returns only from this helper.
    void tap(const engine::NodePtr& node) {
        ASSERT_TRUE(node);
        const engine::Rect box = node->getWorldBoundingBox();
        director().eventDispatcher().tap({box.midX(), box.midY()});
    }

    // Picks the low end of each range, so that draws are the same on every run.
    struct FixedRandom : engine::Random {
        int nextInt(int lo, int) override { return lo; }
        double nextDouble() override { return 0; }
    } fixed;
    std::filesystem::path tables;
    std::shared_ptr<testing_support::FakeNetwork> network;
    std::shared_ptr<LobbyWithTables> lobby;
    std::shared_ptr<RecordingCards> cards;
    std::shared_ptr<GameManager> manager;
};

}  // namespace testing_support
