#include "app/world/manager/SceneManager.h"

#include <string>
#include <vector>

#include "app/define/wnd_define.h"
#include "app/scenes/GameScene.h"
#include "app/world/module/loading/LoadingWnd.h"
#include "app/world/support/windows_fixture.h"

namespace {

class SceneManagerTest : public testing_support::WindowsTest {
protected:
    // The tags of a scene's layers in drawing order, and their stacking orders.
    static std::vector<int> drawnTags(engine::Scene& scene) {
        std::vector<int> tags;
        for (auto& child : scene.sortedChildren()) tags.push_back(child->getTag());
        return tags;
    }
    static std::vector<int> zOrders(engine::Scene& scene) {
        std::vector<int> orders;
        for (auto& child : scene.sortedChildren()) orders.push_back(child->getLocalZOrder());
        return orders;
    }
};

TEST_F(SceneManagerTest, EachSceneBuildsItsLayerStack) {
    // One scene and the layers expected in it. With zByTag set, each layer's z-order equals its
    // tag; otherwise all are 0.
    struct Case {
        const char* scene;
        std::vector<int> tags;  // bottom to top
        bool zByTag;
    };
    const Case cases[] = {
        {"EnterScene", {MAINUI_LAYER, WND_LAYER, MSG_LAYER, LOADING_LAYER}, false},
        {"MainScene", {MAINUI_LAYER, WND_LAYER_DOWN, MAINUI_LAYER_UP, WND_LAYER, TOP_LAYER, MSG_LAYER}, true},
        {"LoadingScene", {MAINUI_LAYER, WND_LAYER, MSG_LAYER, LOADING_LAYER}, false},
        // The loading layer lies below the top bar and the popups here.
        {"GameScene", {MAINUI_LAYER, WND_LAYER, LOADING_LAYER, TOP_LAYER, MSG_LAYER}, false},
    };
    for (const Case& c : cases) {
        auto scene = sceneMgr().replaceScene(c.scene);
        ASSERT_TRUE(scene) << c.scene;
        EXPECT_EQ(scene->getName(), c.scene);
        EXPECT_EQ(drawnTags(*scene), c.tags) << c.scene;
        std::vector<int> expectedZ = c.zByTag ? c.tags : std::vector<int>(c.tags.size(), 0);
        EXPECT_EQ(zOrders(*scene), expectedZ) << c.scene;
        // The new scene is current before the switch has taken place.
        EXPECT_EQ(curScene(), scene);
        // Completes the switch, so the next case replaces a scene that is really running.
        director().applyPendingScene();
    }
    // An unknown name gives no scene and a log line.
    EXPECT_FALSE(sceneMgr().replaceScene("LobbyScene"));
    EXPECT_TRUE(logged("no scene named LobbyScene"));
}

TEST_F(SceneManagerTest, AWindowOpenedRightAfterASwitchLandsInTheNewScene) {
    runLobby();
    auto lobby = curScene();
    feature.add("popup", MSG_LAYER);

    sceneMgr().enterLoadingScene({});
    popwnd().open("popup");  // same handler, before the engine switches
    auto loading = curScene();
    ASSERT_NE(loading, lobby);
    // The two answers differ between request and switch. Windows must go by curScene: put on the
    // running scene, popup would be lost with the lobby.
    EXPECT_EQ(director().getRunningScene(), lobby);
    EXPECT_EQ(feature["popup"].kept.get()->getParent(), loading->getChildByTag(MSG_LAYER).get());
    EXPECT_EQ(lobby->getChildByTag(MSG_LAYER)->getChildrenCount(), 0u);
}

TEST_F(SceneManagerTest, TheOldSceneExitsBeforeTheNewOneEnters) {
    sceneMgr().enterGame();  // the first scene runs at once
    EXPECT_EQ(scenes.calls, std::vector<std::string>{"entergameMgr:startEnterGame"});

    SceneParams toMachine;
    toMachine.wnd_name = std::string(WND_NAME::MAINUI_WND);
    toMachine.tag = 1001;
    // Forgets the entry scene's call, so the list below starts with the lobby.
    scenes.calls.clear();
    sceneMgr().showWorld(nlohmann::json{{"lv", 3}});
    director().applyPendingScene();
    sceneMgr().enterGameScene(toMachine);
    director().applyPendingScene();
    // The lobby is entered with setData and initUI. Its doClean must come before the machine's
    // setData, or the clean-up would fall into the time of the new scene.
    EXPECT_EQ(scenes.calls,
              (std::vector<std::string>{"uicenterMgr:setData", "uicenterMgr:initUI", "uicenterMgr:doClean",
                                        "notifyMgr:stop_receiv_notify", "gameMgr:setData", "gameMgr:startEnterGame"}));
    EXPECT_EQ(game->data.tag, 1001);
}

TEST_F(SceneManagerTest, TheEntrySceneHidesTheEntryAndLoginWindowsWhenItExits) {
    sceneMgr().enterGame();
    feature.add(WND_NAME::ENTERGAME_WND, WND_LAYER);
    feature.add(WND_NAME::LOGIN_WND, WND_LAYER);
    popwnd().open(WND_NAME::ENTERGAME_WND);
    popwnd().open(WND_NAME::LOGIN_WND);
    runLobby();
    // A count of 1 means the window was closed through the manager; one that just vanished with
    // its scene would leave it at 0.
    EXPECT_EQ(feature[WND_NAME::ENTERGAME_WND].closes, 1);
    EXPECT_EQ(feature[WND_NAME::LOGIN_WND].closes, 1);
    EXPECT_TRUE(popwnd().stackNames().empty());
}

TEST_F(SceneManagerTest, TheLobbyReceivesTheRecordItWasBuiltWith) {
    sceneMgr().showWorld(nlohmann::json{{"lv", 7}});
    director().applyPendingScene();
    // showWorld takes either a JSON record or SceneParams, and the lobby's data holds whichever
    // kind was passed.
    ASSERT_TRUE(std::holds_alternative<nlohmann::json>(uicenter->data));
    EXPECT_EQ(std::get<nlohmann::json>(uicenter->data)["lv"], 7);

    SceneParams back;
    back.wnd_name = std::string(WND_NAME::GAME_WND);
    sceneMgr().showWorld(back);
    director().applyPendingScene();
    ASSERT_TRUE(std::holds_alternative<SceneParams>(uicenter->data));
    const auto& params = std::get<SceneParams>(uicenter->data);
    // Only wnd_name was set, so the optional fields must arrive empty rather than filled with
    // defaults.
    EXPECT_FALSE(params.themeid || params.enterCard || params.enterTournament);
}

TEST_F(SceneManagerTest, LoadingToLoadingShowsOneLoadingWindow) {
    runLobby();
    sceneMgr().enterLoadingScene({});
    director().applyPendingScene();
    auto first = curScene();
    // Asked for while a loading window is still stacked from the first scene. That entry must not
    // stop the second scene from getting its own window, nor stay beside it.
    sceneMgr().enterLoadingScene({});
    director().applyPendingScene();
    auto second = curScene();

    ASSERT_NE(first, second);
    EXPECT_EQ(second->getChildByTag(WND_LAYER)->getChildrenCount(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<LoadingWnd>(second->getChildByTag(WND_LAYER)->getChildren()[0]));
    EXPECT_EQ(popwnd().stackNames(), std::vector<std::string>{std::string(WND_NAME::LOAD_WND)});
}

TEST_F(SceneManagerTest, LeavingAMachineDropsItsSheetsFromTheCaches) {
    auto& frames = engine::SpriteFrameCache::instance();
    ASSERT_TRUE(frames.addSpriteFramesWithFile("ui/csdResources/game_theme/game_theme.plist"));
    ASSERT_TRUE(frames.addSpriteFramesWithFile("ui/csdResources/number/number.plist"));
    // The common sheet is the control: it is loaded like the other two but must survive leaving
    // the machine.
    ASSERT_TRUE(frames.addSpriteFramesWithFile("ui/csdResources/common/common.plist"));
    sceneMgr().enterGameScene({});
    director().applyPendingScene();
    sceneMgr().enterLoadingScene({});
    director().applyPendingScene();

    EXPECT_FALSE(frames.isSpriteFramesWithFileLoaded("ui/csdResources/game_theme/game_theme.plist"));
    EXPECT_FALSE(frames.isSpriteFramesWithFileLoaded("ui/csdResources/number/number.plist"));
    EXPECT_TRUE(frames.isSpriteFramesWithFileLoaded("ui/csdResources/common/common.plist"));
    EXPECT_EQ(scenes.calls.back(), "notifyMgr:stop_receiv_notify");
}

}  // namespace
