// A machine played end to end: the running client signs in to the stand-in game server (its own
// program), the loading screen fetches machine 1002's placeholder package from the stand-in download
// server (packed by the packing tool as tools/run.sh packs it), and the machine manager sends the spins
// of a test machine window. After every answer the client's balance is the server's ledger balance.
//
// The client runs on the test clock: a step waits until no request is on the wire, then lets a
// quarter of a second pass and runs one frame.
#if defined(LUMATIDE_GAME_SERVER_PROGRAM) && defined(LUMATIDE_DOWNLOAD_PACK_PROGRAM)

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/GameStart.h"
#include "app/Global.h"
#include "app/define/game_define.h"
#include "app/define/layer_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/network/support/download_fixture.h"
#include "app/network/support/game_server_process.h"
#include "app/scenes/MainScene.h"
#include "app/utils/int64.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/manager/UIManager.h"
#include "app/world/module/game/GameManager.h"
#include "app/world/module/game/support/machine_road_fixture.h"
#include "app/world/module/login/LoginManager.h"
#include "app/world/module/login/LoginWnd.h"
#include "app/world/support/server_steps.h"
#include "engine/platform/device.h"
#include "engine/render/sprite_frame.h"
#include "engine/ui/widgets.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

GameManager& gameManager() { return dynamic_cast<GameManager&>(*global().gameMgr); }

// A machine window that treats the coins as the machine window does: a paid spin takes its total bet
// off the balance before it is sent, a result adds its experience and win and then each level reached
// with its reward, a won free-spin run is played before paid spins again, and a refused spin leaves
// the machine for the lobby through the loading screen.
class PlayingGameWnd : public GameWndBase {
public:
    void updateFrame(std::int64_t) override { ++frames; }
    void onSuccess(const json& msg) override {
        results.push_back(msg);
        const json reward = msg.value("rewardinfo", json::object());
        Role& role = global().role;
        role.exp = int64::i64_add(role.exp, amount(reward, "exp"));
        role.gold = int64::i64_add(role.gold, amount(reward, "gold"));
        while (gameManager().m_data().getRoleExp(role.lv) <= static_cast<std::uint64_t>(int64::i64_toInt(role.exp))) {
            ++role.lv;
            role.gold = int64::i64_add(role.gold, int64::i64((role.lv - 1) * 100));
        }
        freeSpins += reward.value("spin", 0);
    }
    void onFail(const json& msg) override {
        refusals.push_back(msg);
        gameManager()._closeWnd();
        SceneParams toLobby;
        toLobby.wnd_name = std::string(WND_NAME::GAME_WND);
        global().sceneMgr->enterLoadingScene(toLobby);
    }
    void eventCallback(std::optional<std::string_view>, const std::any&) override {}
    void hideSpinAutoBtn() override {}

    // Sends a spin of `bet` coins on each of `lines` lines; free while a won run lasts.
    void spin(std::int64_t bet, int lines) {
        const bool free = freeSpins > 0;
        const int64::Int64 total = int64::i64_ax(0, static_cast<std::uint32_t>(bet * lines));
        if (free) {
            --freeSpins;
        } else {
            global().role.gold = int64::i64_sub(global().role.gold, total);
            ++paidSpins;
        }
        gameManager().send_user_theme_spin_c2s({{"themeid", 1002},
                                                {"gold", int64::i64_toString(total)},
                                                {"lines", lines},
                                                {"bet", bet},
                                                {"isfree", free ? FREE_SPIN : FREE_SPIN_NOT}});
    }
    std::size_t answers() const { return results.size() + refusals.size(); }

    int frames = 0;
    int freeSpins = 0;
    int paidSpins = 0;  // sent, refused ones included
    std::vector<json> results, refusals;

private:
    static int64::Int64 amount(const json& record, const char* key) {
        const json text = record.value(key, json());
        auto value = text.is_string() ? int64::i64_hexStringToi64(text.get<std::string>()) : std::nullopt;
        return value ? *value : int64::i64(0);
    }
};

class MachineRoadTest : public testing_support::MachineRoadBase {
protected:
    void SetUp() override {
        MachineRoadBase::SetUp();
        gameWindowFactories().gameWnd = [this] {
            machines.push_back(engine::Node::create<PlayingGameWnd>());
            return machines.back();
        };
    }
    void TearDown() override {
        machines.clear();
        MachineRoadBase::TearDown();
    }
    PlayingGameWnd& machine() { return *machines.back(); }
    // One spin of the machine window, stepped until its answer has come.
    void spin(std::int64_t bet, int lines = 25) {
        const std::size_t before = machine().answers();
        machine().spin(bet, lines);
        ASSERT_TRUE(roadUntil([&] { return machine().answers() > before; }));
    }

    std::vector<std::shared_ptr<PlayingGameWnd>> machines;
};

TEST_F(MachineRoadTest, TheDownloadedMachineSpinsOnTheServerAndTheBalanceStaysTheLedgers) {
    signIn();
    EXPECT_EQ(userdata_util::get_str(setting_key::themeVersionNew(1002)), "1.0.0");
    EXPECT_EQ(clientGold(), ledgerBalance());

    // The loading screen fetches the package, then the game scene opens the top bar in machine mode
    // and the machine window, driven by the frame job.
    enterMachine();
    ASSERT_TRUE(roadUntil([&] { return inScene("GameScene") && !machines.empty(); }));
    EXPECT_EQ(server->countOf("/slots/themes/1002-1.0.0.thm"), 1);
    EXPECT_TRUE(fs::exists(writable / "deploy/themes/1002/res/data/game_theme_line.json"));
    EXPECT_EQ(engine::FileUtils::instance().getSearchPaths().front(), (writable / "deploy/themes/1002/res/").string());
    EXPECT_TRUE(engine::SpriteFrameCache::instance().findSpriteFrame("theme_sprite12.png"));
    EXPECT_FALSE(logged(std::string("NO this WND regist ") + std::string(WND_NAME::TOP_WND)));
    EXPECT_TRUE(global().popwndMgr->isOpen(WND_NAME::TOP_WND));
    EXPECT_EQ(gameManager().machineId(), 1002);
    EXPECT_EQ(machine().getParent(), UIManager::getCurSceneLayer(WND_LAYER).get());
    ASSERT_TRUE(roadUntil([&] { return machine().frames > 0; }));

    const std::vector<BetRecord>& ladder = gameManager().m_data().getConfigBet();
    ASSERT_GE(ladder.size(), 2u);
    const std::int64_t lowest = ladder.front().bet;

    // A canned spin: five of the first symbol on the middle row.
    queueMiddleRowWin();
    spin(lowest);
    ASSERT_EQ(machine().results.size(), 1u);
    EXPECT_EQ(spinsOnServer(), 1);
    const json& first = machine().results[0];
    EXPECT_EQ(first.value("msgname", ""), "user_theme_spin_success_s2c");
    EXPECT_EQ(first["symbols"].size(), 15u);
    EXPECT_NE(first["rewardinfo"].value("gold", ""), "0x0000000000000000") << first.dump();
    EXPECT_FALSE(gameManager().pendingDebit());
    EXPECT_EQ(clientGold(), ledgerBalance());

    // Seeded random spins at the lowest bet, with any free spins they win.
    for (int i = 0; i < 8; ++i) {
        spin(lowest);
        EXPECT_EQ(clientGold(), ledgerBalance()) << "spin " << i + 2;
    }
    EXPECT_EQ(machine().results.size(), 9u);
    EXPECT_GT(global().role.lv, 1) << "level 1 ends after a few lowest-bet spins";
    EXPECT_EQ(ledgerEntries("level-up"), global().role.lv - 1);

    // A bet above the player's level is refused: the bet taken off comes back and the machine is left.
    ASSERT_LT(gameManager().m_data().getMaxBet(), ladder.back().betpos);
    machine().freeSpins = 0;  // a paid spin, even with free spins left
    const std::uint64_t before = clientGold();
    spin(ladder.back().bet, 1);
    ASSERT_EQ(machine().refusals.size(), 1u);
    EXPECT_EQ(machine().refusals[0].value("reasonid", 0), 314) << "the bet above the level";
    EXPECT_EQ(clientGold(), before);
    EXPECT_EQ(clientGold(), ledgerBalance());
    EXPECT_FALSE(gameManager().hasGameWnd());
    ASSERT_TRUE(roadUntil([&] { return inScene("MainScene"); }));

    // Back in: the package is installed, so nothing is downloaded, and the spins go on.
    enterMachine();
    ASSERT_TRUE(roadUntil([&] { return inScene("GameScene") && machines.size() == 2; }));
    EXPECT_EQ(server->countOf("/slots/themes/1002-1.0.0.thm"), 1);
    for (int i = 0; i < 3; ++i) {
        spin(lowest);
        EXPECT_EQ(clientGold(), ledgerBalance()) << "spin " << i + 1 << " after coming back";
    }
    EXPECT_EQ(spinsOnServer(), 13);
    // One debit for each paid spin the server took, none for the free ones or the refused one.
    EXPECT_EQ(ledgerEntries("spin-bet"), machines[0]->paidSpins - 1 + machine().paidSpins);
}

}  // namespace

#endif
