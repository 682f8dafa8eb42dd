// Draws the card-win popup with a five-card fan, the set-complete popup with its amount, the album, a
// set page and a card detail, and writes them into the build folder (screenshots/) for a person to
// look at. Each popup loads only its own
// sheets, so a frame it forgets shows as the checker and fails the test.
#include <gtest/gtest.h>

#include "app/define/wnd_define.h"
#include "app/world/module/CollectCard/CardWinWnd.h"
#include "app/world/module/CollectCard/CollectCardManager.h"
#include "app/world/module/CollectCard/CollectFinishWnd.h"
#include "app/world/support/windows_fixture.h"
#include "engine/render/sdl_renderer.h"
#include "support/screenshot.h"

namespace {

// capture() attaches the offscreen renderer for the one frame it draws and detaches it again, so
// the frames stepped before that do not depend on it.
class CardPopupScreenshotTest : public testing_support::WindowsTest {
protected:
    static constexpr int kWidth = 1024, kHeight = 768;

    void SetUp() override {
        // Set before the base SetUp, so whatever that builds from the screen sees the same 1024 x
        // 768 as the offscreen target.
        director().screen().frameSize = {kWidth, kHeight};
        WindowsTest::SetUp();
        target = std::make_unique<engine::OffscreenTarget>(kWidth, kHeight);
        ASSERT_TRUE(target->valid());
        runLobby();
    }
    void TearDown() override {
        // The renderer belongs to target, so the director lets go of it first; otherwise it could
        // be left with a pointer to a destroyed renderer.
        director().setRenderer(nullptr);
        target.reset();
        WindowsTest::TearDown();
    }
    engine::FrameImage capture(const std::string& name) {
        director().stepFrames(70);  // past the fade-in
        director().setRenderer(&target->renderer());
        director().drawFrame();
        director().setRenderer(nullptr);
        engine::FrameImage frame = target->renderer().readFrame();
        testing_support::writeScreenshot(frame, name);
        return frame;
    }
    // The cast to a reference throws std::bad_cast if another kind of manager is installed, so a
    // wrong set-up fails here.
    CollectCardManager& cards() { return dynamic_cast<CollectCardManager&>(*global().cardMgr); }

    std::unique_ptr<engine::OffscreenTarget> target;
};

TEST_F(CardPopupScreenshotTest, CardWinWithFiveCardsTwoOfThemNew) {
    // Cards 100103, 100501 and 100905 are stored as owned before the popup opens. The fan below
    // also holds 100210 and 100707, which makes those the two new ones.
    cards().m_data().updateAllCardsInfo({{100103, 1, 1001}, {100501, 2, 1005}, {100905, 1, 1009}});
    global().popwndMgr->open(WND_NAME::CARDWIN_WND,
                             {WndResultFunc(), std::vector<int>{100103, 100210, 100501, 100707, 100905}});
    ASSERT_TRUE(cards().cardWinWnd());
    const engine::FrameImage frame = capture("CardWinWnd");
    const engine::Color4B corner = frame.at(2, 2);
    // The three channels must sum to less than 180, an average below 60, so a backdrop that is not
    // pure black still passes.
    EXPECT_LT(corner.r + corner.g + corner.b, 3 * 60) << "the black backdrop";
}

TEST_F(CardPopupScreenshotTest, SetCompleteWithSevenDigits) {
    global().popwndMgr->open(WND_NAME::COLLECTFINISH_WND,
                             {WndResultFunc(), std::int64_t{1234567}, *cards().m_data().getGroupInfoByGroupID(1003)});
    ASSERT_TRUE(cards().collectFinishWnd());
    capture("CollectFinishWnd");
}

TEST_F(CardPopupScreenshotTest, AlbumSetPageAndCardDetail) {
    // Three cards of set 1001 and one each of 1002 and 1003. Card 100104 is left out on purpose
    // for the unowned detail below.
    cards().m_data().updateAllCardsInfo({{100101, 1, 1001}, {100102, 3, 1001}, {100103, 1, 1001}, {100201, 1, 1002},
                                         {100305, 1, 1003}});
    global().popwndMgr->open(WND_NAME::CARD_WND);
    capture("CollectCardWnd");
    global().popwndMgr->open(WND_NAME::CARDGROUP_WND, {1001});
    capture("CollectCardGroupWnd");
    global().popwndMgr->open(WND_NAME::CARDINFO_WND, {100102});
    capture("CollectCardInfoWnd");
    // The detail is closed and opened again with 100104, which is not in the list above.
    global().popwndMgr->hide(WND_NAME::CARDINFO_WND);
    global().popwndMgr->open(WND_NAME::CARDINFO_WND, {100104});
    capture("CollectCardInfoWnd_unowned");
    // Clears the stack, so the next popup is not drawn over the album pages.
    global().popwndMgr->hideAll();
    global().popwndMgr->open(WND_NAME::CARDRULE_WND);
    capture("CollectCardRuleWnd");
    global().popwndMgr->hideAll();
    global().popwndMgr->open(WND_NAME::CARDHISTORY_WND);
    capture("CollectCardHistoryWnd");
    global().popwndMgr->hideAll();
    global().popwndMgr->open(WND_NAME::CARDPRIZES_WND);
    capture("CollectCardPrizesWnd");
}

}  // namespace
