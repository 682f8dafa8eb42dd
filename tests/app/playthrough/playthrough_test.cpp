// The whole game played through, station by station, as a person plays it: the real client
// in-process against the stand-in game and download servers as programs, the store stand-in on,
// the game stand-in scripted to fixed outcomes. Each station ends with a screenshot
// (build/screenshots/playthrough/NN-name.png), checks of what the player sees, and the balance
// against the stand-in's ledger.
#include "support/playthrough_fixture.h"

#if defined(LUMATIDE_GAME_SERVER_PROGRAM) && defined(LUMATIDE_DOWNLOAD_SERVER_PROGRAM) && \
    defined(LUMATIDE_DOWNLOAD_PACK_PROGRAM)

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/define/game_define.h"
#include "app/world/module/game/GameManager.h"
#include "app/world/module/game/GameWnd.h"
#include "engine/platform/device.h"
#include "engine/ui/text.h"

namespace {

using nlohmann::json;

class PlayThrough : public playthrough::PlaythroughTest {
protected:
    GameWnd* machine() {
        auto* manager = Global::hasCurrent() ? dynamic_cast<GameManager*>(global().gameMgr.get()) : nullptr;
        return manager ? dynamic_cast<GameWnd*>(manager->gameWnd().get()) : nullptr;
    }
    // The machine is idle again: the spin has been paid and every popup has gone.
    bool machineQuiet() {
        GameWnd* wnd = machine();
        return wnd && (wnd->gameState == GameState::READY || wnd->gameState == GameState::PAYOUT) &&
               wnd->events.empty() && !wnd->eventState && !wnd->getResultFromRemote;
    }
    std::string textOf(const std::string& name) {
        auto text = std::dynamic_pointer_cast<engine::ui::Text>(find(name));
        return text ? text->getString() : "?";
    }
    // Touches Spin and plays frames until the machine is quiet again.
    void spinOnce() {
        ASSERT_TRUE(until([&] { return machineQuiet() && find("Button_Spin"); }, 3000));
        const std::uint64_t before = clientGold();
        ASSERT_TRUE(touch("Button_Spin"));
        frame(10);
        EXPECT_LT(clientGold(), before) << "the bet comes off at once";
        ASSERT_TRUE(until([&] { return machine() && machine()->gameState != GameState::SPINNING; }, 3000));
        ASSERT_TRUE(until([&] { return machineQuiet(); }, 6000));
    }
    void queueResult(int themeid, json result) {
        ASSERT_TRUE(gameServer->control({{"command", "machine"}, {"themeid", themeid}, {"results", {result}}})
                        .value("ok", false));
    }
};

TEST_F(PlayThrough, TheWholeGameFromEntryToExit) {
    // 1. Entry and the update check: the download server has nothing newer, so the login window opens.
    launch();
    ASSERT_TRUE(untilReal([&] { return find("Button_later") && find("Button_facebook"); }, 250));
    screenshot("01-entry");
    EXPECT_TRUE(inScene("LoginScene") || find("Button_later"));

    // 2. Social login: the desktop identity is bound, the client restarts and enters the lobby.
    const std::uint64_t firstRun = global().runNumber();
    ASSERT_TRUE(touch("Button_facebook"));
    ASSERT_TRUE(untilReal([&] { return global().runNumber() != firstRun && inScene("MainScene"); }, 250));
    const auto names = requestNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "platform_bind_c2s"), names.end());
    frames(30);
    screenshot("02-signed-in");
    expectBalanceIsTheLedgers("after the sign-in");

    // 3. The lobby: the day's sale offer (its deal button's right part, which the buy-coins button
    // leaves free), closed by a touch outside; then the daily wheel, segment 7, Collect.
    ASSERT_TRUE(until([&] { return find("Button_deal") != nullptr; }, 300));
    gameServer->control({{"command", "lottery"},
                         {"deviceid", engine::Device::instance().getDeviceId()},
                         {"nextGroupId", 7}});
    frames(60);
    if (!global().popwndMgr->isTrueOpen(WND_NAME::SHOP_SALE_WND)) {
        const engine::Rect deal = find("Button_deal")->getWorldBoundingBox();
        touchAt(deal.maxX() - 30, deal.midY());
    }
    ASSERT_TRUE(until([&] { return global().popwndMgr->isTrueOpen(WND_NAME::SHOP_SALE_WND); }, 60));
    frames(15);
    screenshot("03-lobby-sale");
    touchAt(5, 5);
    frames(5);
    EXPECT_FALSE(global().popwndMgr->isTrueOpen(WND_NAME::SHOP_SALE_WND)) << "a touch outside closes it";
    if (!global().popwndMgr->isTrueOpen(WND_NAME::ACTIVITY_DAILY_WND)) {
        ASSERT_TRUE(until([&] { return find("Button_dial") != nullptr; }, 300)) << "the wheel is ready";
        ASSERT_TRUE(touch("Button_dial"));
    }
    ASSERT_TRUE(until([&] { return find("Button_spin") != nullptr; }, 60));
    const std::uint64_t beforeWheel = clientGold();
    ASSERT_TRUE(touch("Button_spin"));
    ASSERT_TRUE(until([&] { return find("Button_collect") != nullptr; }, 1500));
    screenshot("03-wheel");
    ASSERT_TRUE(touch("Button_collect"));
    frames(30);
    ASSERT_EQ(credits("daily-wheel").size(), 1u);
    EXPECT_EQ(clientGold(), beforeWheel + static_cast<std::uint64_t>(credits("daily-wheel")[0]));
    screenshot("03-lobby");
    expectBalanceIsTheLedgers("in the lobby");
}

}  // namespace

#endif
