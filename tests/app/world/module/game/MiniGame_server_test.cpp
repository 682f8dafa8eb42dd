// Machine 1001's bonus game played end to end against the stand-in game server: the player enters the
// machine with a pending bonus game, the machine asks for it at once (46), the pick game replays the
// gameinfo with one choice (49) per move, and the result popup's total reaches the balance as the
// server's ledger has it. Screenshots of each stage go to build/screenshots/.
#if defined(LUMATIDE_GAME_SERVER_PROGRAM) && defined(LUMATIDE_DOWNLOAD_PACK_PROGRAM)

#include "app/MiniGame1001/MiniGameWnd.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/game/GameWnd.h"
#include "app/world/module/game/support/machine_road_fixture.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/render/sdl_renderer.h"
#include "engine/ui/text.h"
#include "support/screenshot.h"

namespace {

using nlohmann::json;

// Each accessor looks the window up anew through the game manager and hands back a raw pointer,
// null when the window is absent or of another type. The manager itself is cast by reference, so a
// wrong type there throws instead.
class MiniGameRoadTest : public testing_support::MachineRoadBase {
protected:
    GameManager& gameManager() { return dynamic_cast<GameManager&>(*global().gameMgr); }
    GameWnd* machine() { return dynamic_cast<GameWnd*>(gameManager().gameWnd().get()); }
    MiniGameWnd* bonus() { return dynamic_cast<MiniGameWnd*>(gameManager().miniGameWnd().get()); }
    void screenshot(const std::string& name) { testing_support::writeScreenOf(engine::Director::instance(), name); }
    // Sends the tap through the event dispatcher at the centre of the node's world box, as a
    // finger would, instead of calling a handler. A missing node fails the assertion and leaves
    // only this helper; the test goes on.
    void tapOn(const engine::NodePtr& node) {
        ASSERT_TRUE(node);
        const engine::Rect box = node->getWorldBoundingBox();
        director().eventDispatcher().tap({box.midX(), box.midY()});
    }
    // Keeps the order in which the server received the requests. A request without a message or
    // operate field yields an empty string or is passed over, so nothing throws here.
    std::vector<std::string> operates() {
        std::vector<std::string> list;
        for (const auto& r : gameServer->requests())
            if (r.value("msgname", "") == "play_mini_game_c2s")
                list.push_back(r.value("message", json()).value("operate", std::string()));
        return list;
    }
};

TEST_F(MiniGameRoadTest, ThePendingBonusGameOf1001PlaysThroughToTheBalance) {
    signIn();
    // The scripted figures decide the final sum: the turns 15 and 20 add up to 35, and bet 10
    // times 2 times 35 pays 700.
    ASSERT_TRUE(gameServer
                    ->control({{"command", "machine"},
                               {"themeid", 1001},
                               {"deviceid", device},
                               {"bonus", {{"bet", 10}, {"times", 2}, {"turns", {{15, 20}}}}}})
                    .value("ok", false));
    global().uicenterMgr->send_user_enter_theme_c2s(1001);
    ASSERT_TRUE(roadUntil([&] { return inScene("GameScene") && machine(); }));
    ASSERT_TRUE(framesUntil([&] { return bonus() != nullptr; }));
    auto start = global().popwndMgr->getWndByName(WND_NAME::MINIGAME_START_WND);
    ASSERT_TRUE(start);
    screenshot("MiniGame_start");
    tapOn(start->csb->findChildRecursive("Button_start"));
    ASSERT_FALSE(global().popwndMgr->isTrueOpen(WND_NAME::MINIGAME_START_WND));
    // This raw pointer holds only while the bonus game is open; by the time the result popup is
    // up, bonus() is null.
    MiniGameWnd* game = bonus();
    screenshot("MiniGame_stage1");

    tapOn(game->csb->findChildRecursive("Image_fish_2"));
    ASSERT_TRUE(framesUntil([&] { return game->stepCur == 2 && !game->reportOut; }));
    // The predicate never holds, so the call just lets frames pass up to its limit before the
    // screenshot, and its result is ignored.
    framesUntil([] { return false; }, 500);
    screenshot("MiniGame_stage2");
    for (int k = 0; k < 2; ++k) {
        // Waiting for both the higher pick and the cleared reportOut keeps the second request from
        // going out while the first is still unanswered.
        const int made = game->pick;
        game->askCatch();
        ASSERT_TRUE(framesUntil([&] { return game->pick == made + 1 && !game->reportOut; }));
    }
    ASSERT_EQ(game->stepCur, 3);
    EXPECT_EQ(game->total, 35);
    tapOn(game->csb->findChildRecursive("Image_result_4"));
    framesUntil([] { return false; }, 2500);
    screenshot("MiniGame_stage3");
    std::shared_ptr<BaseWnd> end;
    ASSERT_TRUE(framesUntil([&] { return (end = global().popwndMgr->getWndByName(WND_NAME::MINIGAME_END_WND)) != nullptr; }));
    EXPECT_FALSE(bonus());
    auto detail = std::dynamic_pointer_cast<engine::ui::Text>(end->csb->findChildRecursive("Text_detail"));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->getString(), "10×2×35=700");
    screenshot("MiniGame_end");
    // Step 1 carries the number of the tapped fish, step 2 the running pick number, and step 3 the
    // value 0 although the tapped image is number 4.
    EXPECT_EQ(operates(), (std::vector<std::string>{R"({"gameSerial":1,"step":1,"stepValue":2})",
                                                    R"({"gameSerial":1,"step":2,"stepValue":1})",
                                                    R"({"gameSerial":1,"step":2,"stepValue":2})",
                                                    R"({"gameSerial":1,"step":3,"stepValue":0})"}));
    // Read before the tap, because the 700 is credited within the handling of Button_back, with no
    // frames in between.
    const std::uint64_t before = clientGold();
    tapOn(end->csb->findChildRecursive("Button_back"));
    EXPECT_EQ(clientGold(), before + 700);
    EXPECT_EQ(clientGold(), ledgerBalance());
    // A single ledger entry shows that the win was booked once, which equal balances alone would
    // not tell.
    EXPECT_EQ(ledgerEntries("bonus-win"), 1);
    EXPECT_EQ(machine()->gameid, 0);
    EXPECT_FALSE(machine()->eventState);
}

}  // namespace

#endif
