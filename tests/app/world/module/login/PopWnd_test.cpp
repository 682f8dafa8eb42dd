/*
 * Tests the window that appears when a social bind meets an account that already has an archive.
 * SetUp leaves a bind pending, conflict() then delivers the server's conflict reply, and the
 * sign-in manager hands back the window it opened. The tests read the labels inside wnd->csb, tap
 * the buttons at their place on screen, and check what reached the recording network, the stored
 * identity and the sound recorder.
 */
#include "app/world/module/login/PopWnd.h"

#include <string>
#include <vector>

#include "app/Global.h"
#include "app/utils/time_util.h"
#include "app/world/module/login/login_fixture.h"
#include "engine/render/color_layer.h"
#include "engine/ui/text.h"

namespace {

class PopWndTest : public login_test::LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        // A pending bind, as the social login leaves it.
        userdata_util::save_str(setting_key::fbid, "10001");
        userdata_util::save_str(setting_key::fbusername, "user10001");
        userdata_util::save_str(setting_key::fbexpires, "1767585600000");
        // These three values have to come back unchanged in the request the load button sends. The
        // clear that follows drops whatever the set-up sent, so the tests count requests from
        // zero.
        login->bind_platform(5012, "quill48263", "user10001", "http://p/u.png");
        network->sent.clear();
    }
    std::shared_ptr<PopWnd> conflict(nlohmann::json info) {
        network->reply("platform_bind_conflict_s2c", {{"conflictinfo", std::move(info)}});
        return login->popWnd();
    }
    std::string text(const std::shared_ptr<PopWnd>& wnd, const char* name) {
        auto label = std::dynamic_pointer_cast<engine::ui::Text>(wnd->csb->findChildRecursive(name));
        // The marker keeps an absent or wrongly typed label apart from one whose text is empty.
        return label ? label->getString() : "<missing>";
    }
    engine::NodePtr button(const std::shared_ptr<PopWnd>& wnd, const char* name) {
        return wnd->csb->findChildRecursive(name);
    }
};

TEST_F(PopWndTest, TheConflictShowsTheOtherArchivesValuesAsTheyCome) {
    // Values come as numbers and as strings, and both must be shown. Key 5003 belongs to no label
    // checked here.
    auto wnd = conflict({{{"key", 3001}, {"value", 27}},
                         {{"key", 4001}, {"value", "123456"}},
                         {{"key", 4002}, {"value", "98765432"}},
                         {{"key", 3002}, {"value", 1767139200}},
                         {{"key", 5003}, {"value", "ignored"}}});
    ASSERT_TRUE(wnd);
    EXPECT_EQ(text(wnd, "Text_lv"), "lv: 27");
    EXPECT_EQ(text(wnd, "Text_exp"), "exp: 123456");
    EXPECT_EQ(text(wnd, "Text_coin"), "gold: 98765432");
    EXPECT_EQ(text(wnd, "Text_date"), "time: " + time_util::getSecondString(1767139200));
    // 1767139200 is midnight UTC on 31 December 2025. The literal pins the format, which has no
    // zero padding, so midnight reads 0:0:0.
    EXPECT_EQ(text(wnd, "Text_date"), "time: 2025/12/31 0:0:0");
    // Dimmed and touch-taking behind the centred layout.
    auto backdrop = std::dynamic_pointer_cast<engine::ColorLayer>(wnd->getChildren().front());
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->getFillAlpha(), 205);
    EXPECT_TRUE(backdrop->isTouchBlocking());
    EXPECT_FLOAT_EQ(wnd->csb->getPositionX(), director().getWinSize().width / 2);
}

TEST_F(PopWndTest, AnUnreadableLoginTimeIsSkippedAndTheOtherTextsStillShow) {
    // The bad time comes first and a bare string last, so a handler that gave up at the first bad
    // entry would lose the level text.
    auto wnd = conflict({{{"key", 3002}, {"value", "yesterday"}}, {{"key", 3001}, {"value", 4}}, "junk"});
    ASSERT_TRUE(wnd);
    EXPECT_EQ(text(wnd, "Text_date"), "time: ");  // as laid out
    EXPECT_EQ(text(wnd, "Text_lv"), "lv: 4");
    EXPECT_TRUE(logged("last login time is not a number"));
}

TEST_F(PopWndTest, LoadAsksForTheOtherArchiveWithTheBindValuesThenClosesWithoutASound) {
    auto wnd = conflict({{{"key", 3001}, {"value", 27}}});
    tapOn(button(wnd, "Button_load"));
    ASSERT_EQ(network->sent.size(), 1u);
    // Comparing the whole message makes an extra field fail as well as a missing one. The device
    // id comes from the base fixture.
    EXPECT_EQ(network->last().msg, (nlohmann::json{{"msgid", 25},
                                                   {"msgname", "platform_bind_use_archive_c2s"},
                                                   {"opentype", 5012},
                                                   {"token", "quill48263"},
                                                   {"name", "user10001"},
                                                   {"img", "http://p/u.png"},
                                                   {"deviceid", "device-7"}}));
    EXPECT_EQ(network->last().endpoint, global().NetworkDefine.PATH_BIND);
    EXPECT_FALSE(popwnd().isOpen(WND_NAME::POP_WND));
    EXPECT_FALSE(login->popWnd());
    EXPECT_TRUE(soundsPlayed().empty());
}

TEST_F(PopWndTest, CancelAndCloseOnlyCloseAndTheStoredIdentityStays) {
    for (const char* name : {"Button_cancel", "Button_close"}) {
        auto wnd = conflict({{{"key", 3001}, {"value", 27}}});
        ASSERT_TRUE(wnd) << name;
        tapOn(button(wnd, name));
        EXPECT_FALSE(popwnd().isOpen(WND_NAME::POP_WND)) << name;
        // The test's own pointer keeps the window alive after closing, so its detachment from the
        // scene can still be checked.
        EXPECT_FALSE(wnd->getParent()) << name;
    }
    EXPECT_TRUE(network->sent.empty());
    EXPECT_TRUE(soundsPlayed().empty());
    EXPECT_EQ(userdata_util::get_str(setting_key::fbid), "10001");
    EXPECT_EQ(userdata_util::get_str(setting_key::fbusername), "user10001");
    EXPECT_EQ(userdata_util::get_str(setting_key::fbexpires), "1767585600000");
}

}  // namespace
