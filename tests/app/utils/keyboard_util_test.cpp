/*
 * Drives the key handling that is installed on a scene and differs by platform: a key press may
 * raise an alert, and the answer to it may end the app or restart the game. Each test names the
 * platform, starts a run, shows a scene and registers the handling on it, then sends keys through
 * the director's dispatcher. Alerts are read from the device's history and answered there, so no
 * dialog is needed. Time passes only by stepping frames.
 */
#include "app/utils/keyboard_util.h"

#include "support/app_fixture.h"

namespace {

class KeyboardUtilTest : public testing_support::AppTest {
protected:
    // A lobby-like scene with the key handling of `platform` installed.
    void installOn(const std::string& platform) {
        // The platform is named before registration, so that the handling installed is the one for
        // that platform.
        engine::Device::instance().setPlatformName(platform);
        Global::beginRun();
        scene = runScene("MainScene");
        keyboard_util::regist(*scene);
    }
    void press(engine::KeyCode key) { director().eventDispatcher().keyPressed(key); }
    // The history keeps alerts that were already answered, so tests count entries rather than look
    // for a pending one.
    const std::vector<engine::AlertRequest>& alerts() { return engine::Device::instance().alertHistory(); }

    std::shared_ptr<engine::Scene> scene;
};

TEST_F(KeyboardUtilTest, OnAndroidTheBackKeyAsksBeforeExitingFromHalfASecondOn) {
    installOn("android");
    // Twenty frames fall short of the half second, so the press is ignored; the twenty further
    // down bring the total past it.
    director().stepFrames(20);
    press(engine::KeyCode::Back);
    EXPECT_TRUE(alerts().empty());

    director().stepFrames(20);
    press(engine::KeyCode::Back);
    press(engine::KeyCode::Back);  // every press asks again
    ASSERT_EQ(alerts().size(), 2u);
    EXPECT_EQ(alerts()[0].title, "Exit Lumatide");
    EXPECT_EQ(alerts()[0].message, "Are you sure you want to exit the application?");
    EXPECT_EQ(alerts()[0].yesText, "Yes");
    EXPECT_EQ(alerts()[0].noText, "No");

    // Declining leaves the app running, and a later yes still ends it.
    engine::Device::instance().answerPendingAlert(false);
    EXPECT_FALSE(director().isEnded());
    engine::Device::instance().answerPendingAlert(true);
    EXPECT_TRUE(director().isEnded());

    press(engine::KeyCode::F5);
    EXPECT_EQ(alerts().size(), 2u);
}

TEST_F(KeyboardUtilTest, OnTheWindowsAndMacDesktopsF5AsksBeforeRestarting) {
    for (const char* platform : {"windows", "mac"}) {
        installOn(platform);
        // Counting from a baseline keeps the second pass independent of alerts left in the history
        // by the first.
        size_t before = alerts().size();
        press(engine::KeyCode::Back);
        // Waiting longer shows that the back key is ignored here altogether, not merely during the
        // first half second.
        director().stepFrames(40);
        press(engine::KeyCode::Back);
        EXPECT_EQ(alerts().size(), before) << platform;
        press(engine::KeyCode::F5);
        ASSERT_EQ(alerts().size(), before + 1) << platform;
        EXPECT_EQ(alerts().back().title, "警告");
        EXPECT_EQ(alerts().back().message, "确定要刷新游戏？");
        EXPECT_EQ(alerts().back().yesText, "确定");
        EXPECT_EQ(alerts().back().noText, "取消");
        engine::Device::instance().answerPendingAlert(true);
        EXPECT_TRUE(GameStart::isRestarting()) << platform;
        // Both resets clear what the confirmed restart left behind, so the next platform starts
        // fresh.
        GameStart::resetForTest();
        director().reset();
    }
}

TEST_F(KeyboardUtilTest, OnLinuxNeitherKeyDoesAnything) {
    installOn("linux");
    director().stepFrames(40);
    press(engine::KeyCode::Back);
    press(engine::KeyCode::F5);
    EXPECT_TRUE(alerts().empty());
    // With no child added to the scene, nothing is left waiting there to act later.
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(KeyboardUtilTest, AnAlertOfAnEarlierRunIsAnsweredIntoNothing) {
    installOn("android");
    director().stepFrames(40);
    press(engine::KeyCode::Back);
    // The new run must begin between the question and the answer; the yes then belongs to a run
    // that has ended and must not close the new one.
    Global::beginRun();  // the run that asked is gone
    engine::Device::instance().answerPendingAlert(true);
    EXPECT_FALSE(director().isEnded());
}

TEST_F(KeyboardUtilTest, TheKeyHandlingGoesWithTheScene) {
    installOn("android");
    director().stepFrames(40);
    director().replaceScene(engine::Node::create<engine::Scene>("GameScene"));
    director().stepFrames(1);
    // The fixture's own pointer would keep the old scene alive after the replacement, so it is
    // dropped before the key is pressed.
    scene.reset();
    press(engine::KeyCode::Back);
    EXPECT_TRUE(alerts().empty());
}

}  // namespace
