// The friend windows over the lobby's top bar, as drawn: the inbox's backdrop dims the whole bar,
// its idle star included, and keeps dimming it after the picker opened over the inbox has closed
// (by its close button or after a gift was sent); the network waiting cover dims the bar under the
// picker as well. The windows' stacking order is per layer, so the bar (on its own layer, below the
// popups' layer) must never come out above them whatever the window stack does.
#include <algorithm>
#include <memory>
#include <string>

#include "app/define/layer_define.h"
#include "app/define/wnd_define.h"
#include "app/world/module/dialog/DialogManager.h"
#include "app/world/module/friend/friend_windows_fixture.h"
#include "app/world/module/main_ui/TopWnd.h"
#include "engine/render/sdl_renderer.h"

namespace {

class FriendLayeringTest : public friend_window_support::FriendWindowsTest {
protected:
    void SetUp() override {
        FriendWindowsTest::SetUp();
        // The top bar, opened by name on its layer as the lobby controller does.
        popwnd().registFunc(WND_NAME::TOP_WND, {[this](const WndArgs&) -> std::shared_ptr<BaseWnd> {
                                                    return bar.open(TOP_LAYER, "top bar", [] {
                                                        return engine::Node::create<TopWnd>("lobby");
                                                    });
                                                },
                                                [this](const WndArgs&) { bar.close(); }});
        popwnd().open(WND_NAME::TOP_WND);
        ASSERT_TRUE(bar.get());
        target = std::make_unique<engine::OffscreenTarget>(1024, 768);
    }
    void TearDown() override {
        target.reset();
        FriendWindowsTest::TearDown();
    }

    // The brightest channel value inside the top bar's strip, and the strip's mean value, as drawn.
    struct Look {
        int brightest = 0;
        double mean = 0;
    };
    Look topBarLook() {
        auto& director = engine::Director::instance();
        director.setRenderer(&target->renderer());
        director.drawFrame();
        director.setRenderer(nullptr);
        const engine::FrameImage frame = target->renderer().readFrame();
        Look look;
        double sum = 0;
        int count = 0;
        for (int y = 0; y < kStripHeight; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const engine::Color4B c = frame.at(x, y);
                look.brightest = std::max({look.brightest, int(c.r), int(c.g), int(c.b)});
                sum += c.r + c.g + c.b;
                ++count;
            }
        look.mean = sum / (3.0 * count);
        return look;
    }

    static constexpr int kStripHeight = 100;  // the bar's height on a 1024 by 768 screen
    KeptWnd<TopWnd> bar;
    std::unique_ptr<engine::OffscreenTarget> target;
};

TEST_F(FriendLayeringTest, TheInboxKeepsTheTopBarDimmedAfterThePickerCloses) {
    frames(5);
    const Look bare = topBarLook();
    ASSERT_GT(bare.brightest, 200) << "the bar draws bright pictures of its own";

    ASSERT_TRUE(openGifts());
    frames(30);
    const Look underInbox = topBarLook();
    EXPECT_LT(underInbox.mean, bare.mean * 0.5) << "the inbox's backdrop dims the bar";

    for (const char* closing : {"close button", "gift sent"}) {
        auto picker = openPicker(true);
        ASSERT_TRUE(picker) << closing;
        frames(30);
        EXPECT_LT(topBarLook().mean, underInbox.mean) << closing << ": two backdrops over the bar";
        if (std::string(closing) == "gift sent")
            picker->send_gift_success();
        else
            tapControl(picker->csb, "Button_close");
        frames(30);
        ASSERT_FALSE(friends->picker.exists()) << closing;
        ASSERT_TRUE(popwnd().isTrueOpen(WND_NAME::GIFTS_WND)) << closing;
        const Look after = topBarLook();
        EXPECT_NEAR(after.mean, underInbox.mean, underInbox.mean * 0.15) << closing;
        EXPECT_LT(after.brightest, bare.brightest * 0.5) << closing << ": nothing of the bar is drawn above the dim";
    }
}

TEST_F(FriendLayeringTest, TheWaitingCoverDimsTheTopBarAndItsStarUnderThePicker) {
    ASSERT_TRUE(openGifts());
    ASSERT_TRUE(openPicker(true));
    frames(30);
    const Look underPicker = topBarLook();
    ASSERT_TRUE(global().dialogMgr->CreatNetWaitingDialog());
    // The idle star shows in either of its two places over these eight seconds.
    for (int second = 0; second < 8; ++second) {
        frames(60);
        const Look covered = topBarLook();
        EXPECT_LE(covered.brightest, underPicker.brightest) << "second " << second;
        EXPECT_LT(covered.mean, underPicker.mean) << "second " << second;
    }
}

}  // namespace
