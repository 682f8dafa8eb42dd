// Draws each scene with a modal dialog open and writes the frames as PNG files into the build folder
// (screenshots/), so that a reviewer can look at them. The scenes load their sheets as the client
// does: a picture the client forgets to load shows as the checker and fails the test.
#include <string>

#include "app/define/wnd_define.h"
#include "app/world/module/dialog/DialogManager.h"
#include "app/world/support/windows_fixture.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite.h"
#include "support/screenshot.h"

namespace {

class SceneScreenshotTest : public testing_support::WindowsTest {
protected:
    static constexpr int kWidth = 1024, kHeight = 768;

    void SetUp() override {
        director().screen().frameSize = {kWidth, kHeight};
        WindowsTest::SetUp();
        target = std::make_unique<engine::OffscreenTarget>(kWidth, kHeight);
        ASSERT_TRUE(target->valid());
    }
    void TearDown() override {
        director().setRenderer(nullptr);
        target.reset();
        WindowsTest::TearDown();
    }

    static DialogParams answerable() {
        DialogParams p;
        p.yesFun = {[](const std::any&) {}, {}};
        p.noFun = {[](const std::any&) {}, {}};
        return p;
    }

    // Draws the running scene and writes it; gives the frame.
    engine::FrameImage capture(const std::string& name) {
        engine::FrameImage frame = draw();
        testing_support::writeScreenshot(frame, name);
        return frame;
    }
    engine::FrameImage draw() {
        director().setRenderer(&target->renderer());
        director().drawFrame();
        director().setRenderer(nullptr);
        return target->renderer().readFrame();
    }
    // The dim layer darkens the corners, where no dialog is drawn.
    static void expectDimmedCorner(const engine::FrameImage& frame) {
        const engine::Color4B corner = frame.at(2, 2);
        EXPECT_LT(corner.r + corner.g + corner.b, 3 * 90);
    }

    std::unique_ptr<engine::OffscreenTarget> target;
};

// The check every screenshot goes through sees the checker, large or small, bright or dimmed.
TEST_F(SceneScreenshotTest, TheMissingPictureCheckSeesTheChecker) {
    runLobby();
    auto scene = curScene();
    EXPECT_FALSE(testing_support::showsMissingPicture(draw()));
    for (float scale : {1.0f, 0.6f, 3.0f}) {
        auto missing = engine::Sprite::createWithSpriteFrameName("no_such_frame.png");
        missing->setPosition(300, 300);
        missing->setScale(scale);
        scene->addChild(missing);
        EXPECT_TRUE(testing_support::showsMissingPicture(draw())) << scale;
        missing->removeFromParent();
    }
    auto hidden = engine::Sprite::create("no/such/picture.png");
    hidden->setPosition(600, 400);
    scene->addChild(hidden);
    ASSERT_TRUE(global().dialogMgr->CreatDialog(answerable()));  // dims what lies behind it
    director().stepFrames(2);
    EXPECT_TRUE(testing_support::showsMissingPicture(draw()));
}

TEST_F(SceneScreenshotTest, EntrySceneWithTheNewVersionDialog) {
    sceneMgr().enterGame();
    ASSERT_TRUE(global().dialogMgr->CreatUpdateVersion(answerable()));
    director().stepFrames(2);
    expectDimmedCorner(capture("EnterScene_UpdateVersion"));
}

TEST_F(SceneScreenshotTest, LobbySceneWithTheGenericDialog) {
    runLobby();
    ASSERT_TRUE(global().dialogMgr->CreatDialog(answerable(), std::string("YOUR ORDER ID IS :\n20260101-0042")));
    director().stepFrames(2);
    expectDimmedCorner(capture("MainScene_netConnect"));
}

TEST_F(SceneScreenshotTest, LoadingSceneTowardTheLobbyWithTheSpinnerAndTheDeviceInfo) {
    runLobby();
    SceneParams back;
    back.wnd_name = std::string(WND_NAME::GAME_WND);
    sceneMgr().enterLoadingScene(back);
    director().stepFrames(2);
    ASSERT_TRUE(global().dialogMgr->CreatNetWaitingDialog());
    global().dialogMgr->CreatSurfaceWnd();
    director().stepFrames(10);
    expectDimmedCorner(capture("LoadingScene_spinner"));
}

TEST_F(SceneScreenshotTest, LoadingSceneTowardAMachineWithTheGenericDialog) {
    runLobby();
    SceneParams toMachine;
    toMachine.wnd_name = std::string(WND_NAME::MAINUI_WND);
    toMachine.tag = 1001;
    sceneMgr().enterLoadingScene(toMachine);
    director().stepFrames(3);
    ASSERT_TRUE(global().dialogMgr->CreatDialog(answerable()));
    director().stepFrames(1);
    expectDimmedCorner(capture("LoadingScene_machine_netConnect"));
}

TEST_F(SceneScreenshotTest, GameSceneWithTheAlreadyLoggedInDialog) {
    sceneMgr().enterGameScene({});
    director().stepFrames(1);
    ASSERT_TRUE(global().dialogMgr->CreatAlreadyLogged(answerable()));
    director().stepFrames(1);
    expectDimmedCorner(capture("GameScene_AlreadyLogged"));
}

}  // namespace
